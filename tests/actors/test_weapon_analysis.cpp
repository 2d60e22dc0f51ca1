// Weapon attack analysis: the results for every built-in weapon, weapons
// rewritten by a patch (harmless projectile before a hitscan attack, a
// refire loop, ammunition use, melee reach, jumps taken only with a chance,
// the older BFG's chain reached from the weapon's own states, a weapon with
// no attack), the choice among several projectiles, and the vertical
// lock-on trace reaching only as far as the ready weapon.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/p_cheats.h"
#include "actors/p_deh.h"
#include "state/p_info.h"
#include "actors/p_ticcost.h"
#include "actors/p_user.h"
#include "state/p_wanl.h"
#include "audio/s_sound.h"
#include "core/m_array.h"
#include "core/m_fixed.h"
#include "frame/d_main.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "world/p_hitscan.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "support/definition_tables.h"

namespace test_weapon_analysis
{

namespace
{

constexpr fixed_t U = FRACUNIT;

void FreeAnalyses()
{
    for (weaponinfo_t &w : weaponinfo)
    {
        array_free(w.analysis.projectiles);
    }
}

std::vector<int> Projectiles(const weapon_analysis_t &a)
{
    return std::vector<int>(a.projectiles, a.projectiles + array_size(a.projectiles));
}

struct Expected
{
    const char *label;
    int weapon;
    int uses_ammo, deals_damage, hitscan;
    std::vector<int> projectiles;
    int projectile;
    fixed_t range;
};

void ExpectAnalysis(const Expected &e)
{
    SCOPED_TRACE(e.label);
    const weapon_analysis_t &a = weaponinfo[e.weapon].analysis;
    EXPECT_EQ(a.uses_ammo, e.uses_ammo);
    EXPECT_EQ(a.deals_damage, e.deals_damage);
    EXPECT_EQ(a.hitscan, e.hitscan);
    EXPECT_EQ(Projectiles(a), e.projectiles);
    EXPECT_EQ(a.projectile, e.projectile);
    EXPECT_EQ(a.range, e.range);
}

// The game's own definition tables, rebuilt for each test; the weapon rows
// and the tables are put back afterwards.
class WeaponAnalysis : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::memcpy(saved_weapons_, weaponinfo, sizeof weaponinfo);
        saved_verbosity_ = verbosity;
        verbosity = PRINT_ERROR;
        DEH_Reset();
        kvtest::UseBuiltInDefinitionTables();
    }
    void TearDown() override
    {
        FreeAnalyses();
        DEH_Reset();
        D_FreeDefinitionTables();
        QSPH_Reset();
        std::memcpy(weaponinfo, saved_weapons_, sizeof weaponinfo);
        verbosity = saved_verbosity_;
    }

    static void LoadPatch(const std::string &text)
    {
        DEH_LoadBuffer("weapons.deh", text.data(), text.size());
        DEH_ValidateStateArgs();
    }

    // One step of a hand-made state chain.
    struct Step
    {
        actionid_t action;
        std::vector<int> args;
    };
    // Writes the steps into states first, first + 1, ...; each runs into
    // the next and the last ends the chain (next 0) unless loop_to is set.
    static void Chain(int first, const std::vector<Step> &steps, int loop_to = 0)
    {
        for (size_t i = 0; i < steps.size(); ++i)
        {
            state_t &st = states[first + static_cast<int>(i)];
            st.action = steps[i].action;
            std::memset(st.args, 0, sizeof st.args);
            for (size_t k = 0; k < steps[i].args.size() && k < 8; ++k)
            {
                st.args[k] = steps[i].args[k];
            }
            st.tics = 2;
            st.nextstate = i + 1 < steps.size() ? first + static_cast<int>(i) + 1 : loop_to;
        }
    }
    // A weapon whose only state chain is the attack chain starting at state.
    static void AttackOnly(int weapon, int state)
    {
        weaponinfo_t &w = weaponinfo[weapon];
        w.raisingstate = w.loweringstate = w.readystate = 0;
        w.attackstate = state;
    }

    weaponinfo_t saved_weapons_[NUMWEAPONINFO];
    print_level_t saved_verbosity_ = PRINT_INFO;
};

TEST_F(WeaponAnalysis, BuiltInWeapons)
{
    WANL_AnalyzeWeapons();
    const fixed_t far = 2048 * U;
    const Expected cases[] = {
        {"fist", WP_FIST, 0, 1, 1, {}, -1, 64 * U},
        {"pistol", WP_PISTOL, 1, 1, 1, {}, -1, far},
        {"shotgun", WP_SHOTGUN, 1, 1, 1, {}, -1, far},
        {"chaingun", WP_CHAINGUN, 1, 1, 1, {}, -1, far},
        {"rocket launcher", WP_MISSILE, 1, 1, 0, {MT_Rocket}, MT_Rocket, -1},
        {"plasma rifle", WP_PLASMA, 1, 1, 0, {MT_PlasmaBall}, MT_PlasmaBall, -1},
        // The older BFG's chain is only reached by substitution at play.
        {"BFG", WP_BFG, 1, 1, 0, {MT_BFGBall}, MT_BFGBall, -1},
        {"chainsaw", WP_CHAINSAW, 0, 1, 1, {}, -1, 64 * U + 1},
        {"super shotgun", WP_SUPERSHOTGUN, 1, 1, 1, {}, -1, far},
    };
    for (const Expected &e : cases)
    {
        ExpectAnalysis(e);
    }

    // A second pass starts each weapon afresh.
    WANL_AnalyzeWeapons();
    for (const Expected &e : cases)
    {
        ExpectAnalysis(e);
    }
}

// Weapons whose states a patch rewrote with the parameterised actions.
TEST_F(WeaponAnalysis, PatchedWeapons)
{
    LoadPatch("[CODEPTR]\n"
              "FRAME 1100 = WeaponProjectile\nFRAME 1101 = WeaponBulletAttack\nFRAME 1102 = RefireTo\n"
              "FRAME 1110 = ConsumeAmmo\nFRAME 1111 = WeaponMeleeAttack\nFRAME 1112 = WeaponJump\n"
              "FRAME 1113 = WeaponProjectile\n"
              "FRAME 1120 = WeaponMeleeAttack\nFRAME 1121 = WeaponJump\n\n"
              // A harmless puff, then bullets, then a refire back to the start.
              "Thing 38\nMissile damage = 0\n\n"
              "Frame 1100\nDuration = 2\nNext frame = 1101\nArgs1 = 38\n\n"
              "Frame 1101\nDuration = 2\nNext frame = 1102\n\n"
              "Frame 1102\nDuration = 2\nNext frame = 1103\nArgs1 = 1100\n\n"
              "Frame 1103\nDuration = 2\nNext frame = 1100\n\n"
              "Weapon 1\nShooting frame = 1100\n\n"
              // Ammunition, a 100-unit blow, a jump that is never taken.
              "Frame 1110\nDuration = 2\nNext frame = 1111\n\n"
              "Frame 1111\nDuration = 2\nNext frame = 1112\nArgs5 = 6553600\n\n"
              "Frame 1112\nDuration = 2\nNext frame = 0\nArgs1 = 1113\nArgs2 = 0\n\n"
              "Frame 1113\nDuration = 2\nNext frame = 0\nArgs1 = 34\n\n"
              "Weapon 2\nShooting frame = 1110\n\n"
              // The same blow, then a jump on chance to a rocket.
              "Frame 1120\nDuration = 2\nNext frame = 1121\nArgs5 = 6553600\n\n"
              "Frame 1121\nDuration = 2\nNext frame = 0\nArgs1 = 1113\nArgs2 = 128\n\n"
              "Weapon 3\nShooting frame = 1120\n\n"
              // No attack at all: every chain is one state looping on itself.
              "Frame 1130\nDuration = 5\nNext frame = 1130\n\n"
              "Weapon 4\nDeselect frame = 1130\nSelect frame = 1130\nBobbing frame = 1130\n"
              "Shooting frame = 1130\n\n"
              // The older BFG's chain reached from the weapon's own states.
              "Weapon 5\nShooting frame = 999\n");
    WANL_AnalyzeWeapons();

    ExpectAnalysis({"harmless projectile, then bullets, refire loop", WP_PISTOL, 0, 1, 1, {MT_BulletPuff},
                    MT_BulletPuff, 2048 * U});
    ExpectAnalysis({"ammunition, blow, jump without chance", WP_SHOTGUN, 1, 1, 1, {}, -1, 100 * U});
    ExpectAnalysis({"blow, then a jump to a rocket", WP_CHAINGUN, 0, 1, 1, {MT_Rocket}, MT_Rocket, -1});
    ExpectAnalysis({"no attack", WP_MISSILE, 0, 0, 0, {}, -1, 0});
    const weapon_analysis_t &old_bfg = weaponinfo[WP_PLASMA].analysis;
    EXPECT_EQ(Projectiles(old_bfg), (std::vector<int>{MT_PlasmaBall1, MT_PlasmaBall2}));
    EXPECT_EQ(old_bfg.uses_ammo, 1);
    EXPECT_EQ(old_bfg.range, -1);
}

// Hand-made chains for the rules of reach and the walk itself.
TEST_F(WeaponAnalysis, ReachRules)
{
    struct Case
    {
        const char *label;
        std::vector<Step> steps;
        int ammo;       // the weapon's ammo type
        int ammopershot;
        Expected expected;
    };
    const fixed_t far = 2048 * U;
    const Case cases[] = {
        {"bullets without damage before any damage keep a 2048 reach",
         {{ACT_WeaponBulletAttack, {0, 0, 1, 0, 3}}},
         AMMO_CLIP, 1, {"", 0, 0, 0, 0, {}, -1, far}},
        {"a melee reach of -1 after bullets means no fixed reach",
         {{ACT_FirePistol, {}}, {ACT_WeaponMeleeAttack, {2, 10, U, 0, -1}}},
         AMMO_CLIP, 1, {"", 0, 1, 1, 1, {}, -1, -1}},
        {"a negative first melee reach counts as 0",
         {{ACT_WeaponMeleeAttack, {2, 10, U, 0, -5}}},
         AMMO_NONE, 0, {"", 0, 0, 1, 1, {}, -1, 0}},
        {"melee reach 0 is the player type's",
         {{ACT_WeaponMeleeAttack, {2, 10, U, 0, 0}}},
         AMMO_NONE, 0, {"", 0, 0, 1, 1, {}, -1, 64 * U}},
        {"a longer blow after the fist raises the reach",
         {{ACT_Punch, {}}, {ACT_WeaponMeleeAttack, {2, 10, U, 0, 300 * U}}},
         AMMO_NONE, 0, {"", 0, 0, 1, 1, {}, -1, 300 * U}},
        {"ammunition use needs an ammo type",
         {{ACT_ConsumeAmmo, {5}}},
         AMMO_NONE, 1, {"", 0, 0, 0, 0, {}, -1, 0}},
        {"ammunition use of 0 with 0 per shot uses none",
         {{ACT_ConsumeAmmo, {0}}},
         AMMO_CELL, 0, {"", 0, 0, 0, 0, {}, -1, 0}},
        {"a projectile argument outside the types fires nothing",
         {{ACT_WeaponProjectile, {100000}}, {ACT_WeaponProjectile, {0}}},
         AMMO_CELL, 1, {"", 0, 0, 0, 0, {}, -1, 0}},
        {"bullets after a damaging projectile keep no fixed reach",
         {{ACT_FireMissile, {}}, {ACT_FireShotgun, {}}},
         AMMO_ROCKET, 1, {"", 0, 1, 1, 1, {MT_Rocket}, MT_Rocket, -1}},
        {"a harmless projectile after bullets changes no reach",
         {{ACT_FireShotgun, {}}, {ACT_WeaponProjectile, {MT_BulletPuff + 1}}},
         AMMO_SHELL, 1, {"", 0, 1, 1, 1, {MT_BulletPuff}, MT_BulletPuff, far}},
        {"a jump out of range ends its walk",
         {{ACT_CheckAmmo, {-7}}, {ACT_WeaponJump, {1 << 30, 10}}, {ACT_Punch, {}}},
         AMMO_NONE, 0, {"", 0, 0, 1, 1, {}, -1, 64 * U}},
    };
    mobjinfo[MT_BulletPuff].damage = 0;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        Chain(300, c.steps);
        AttackOnly(WP_FIST, 300);
        weaponinfo[WP_FIST].ammo = static_cast<ammotype_t>(c.ammo);
        weaponinfo[WP_FIST].ammopershot = c.ammopershot;
        weaponinfo[WP_FIST].flashstate = 0;
        WANL_AnalyzeWeapons();
        Expected e = c.expected;
        e.label = c.label;
        e.weapon = WP_FIST;
        ExpectAnalysis(e);
    }
}

// Each state is walked once: a jump back into the chain and a state that
// jumps to itself end; every state reached is still seen.
TEST_F(WeaponAnalysis, LoopsAreWalkedOnce)
{
    // 300 jumps to 302 first (a projectile); 302 runs into 303, which
    // refires back to 300 and then loops to 301 (bullets) on its own.
    Chain(300, {{ACT_WeaponJump, {302, 200}},
                 {ACT_WeaponBulletAttack, {0, 0, 1, 5, 3}},
                 {ACT_WeaponProjectile, {MT_Rocket + 1}},
                 {ACT_RefireTo, {300}}},
          301);
    Chain(310, {{ACT_GunFlashTo, {310}}}, 310);
    AttackOnly(WP_FIST, 300);
    weaponinfo[WP_FIST].readystate = 310;
    WANL_AnalyzeWeapons();
    ExpectAnalysis({"rocket, then bullets", WP_FIST, 0, 1, 1, {MT_Rocket}, MT_Rocket, -1});

    // Without the rocket the bullets give the reach.
    states[302].action = ACT_NULL;
    WANL_AnalyzeWeapons();
    ExpectAnalysis({"bullets only", WP_FIST, 0, 1, 1, {}, -1, 2048 * U});
}

// The projectile kept: larger wins unless it trades damage for harmlessness;
// a damaging one beats a harmless one; on a tie the first stays.
TEST_F(WeaponAnalysis, ProjectileChoice)
{
    struct Case
    {
        const char *label;
        fixed_t first_radius, first_damage, second_radius, second_damage;
        int chosen; // 0 the first, 1 the second
    };
    const Case cases[] = {
        {"larger damaging replaces damaging", 8, 5, 16, 5, 1},
        {"larger harmless replaces harmless", 8, 0, 16, 0, 1},
        {"larger harmless does not replace damaging", 8, 5, 16, 0, 0},
        {"smaller damaging replaces harmless", 16, 0, 8, 5, 1},
        {"smaller damaging does not replace damaging", 16, 5, 8, 5, 0},
        {"same size keeps the first", 8, 5, 8, 5, 0},
    };
    const int first = 120, second = 121;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        mobjinfo[first].radius = c.first_radius * U;
        mobjinfo[first].height = 8 * U;
        mobjinfo[first].damage = c.first_damage;
        mobjinfo[second].radius = c.second_radius * U;
        mobjinfo[second].height = 8 * U;
        mobjinfo[second].damage = c.second_damage;
        Chain(300, {{ACT_WeaponProjectile, {first + 1}}, {ACT_WeaponProjectile, {second + 1}},
                     {ACT_WeaponProjectile, {first + 1}}});
        AttackOnly(WP_PLASMA, 300);
        WANL_AnalyzeWeapons();
        const weapon_analysis_t &a = weaponinfo[WP_PLASMA].analysis;
        EXPECT_EQ(Projectiles(a), (std::vector<int>{first, second}));
        EXPECT_EQ(a.projectile, c.chosen ? second : first);
    }
}

// The vertical lock-on traces as far as the ready weapon reaches (at most
// the autoaim range); a target 200 units ahead and below the eye pulls the
// pitch only for a weapon that reaches it.
class WeaponAnalysisLockon : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::memcpy(saved_weapons_, weaponinfo, sizeof weaponinfo);
        saved_display_ = displayplayer;
        saved_casual_ = casual_play;
        saved_player_ = players[0];
        harness_ = std::make_unique<kvtest::TicHarness>(kvtest::SquareRoomMap("MAP01", 1024), 900, 40);
        mobjinfo[0].flags = mobjinfo[1].flags = MF_SOLID | MF_SHOOTABLE;
        mobjinfo[1].height = 16 * U;
        displayplayer = 0;
        casual_play = 0;
        mo_ = harness_->Spawn(256, 512, 0);
        mo_->angle = 0;
        players[0] = player_t{};
        players[0].mo = mo_;
        mo_->player = &players[0];
        players[0].viewz = mo_->z + 41 * U;
        harness_->Spawn(456, 512, 1);
    }
    void TearDown() override
    {
        harness_.reset();
        players[0] = saved_player_;
        casual_play = saved_casual_;
        displayplayer = saved_display_;
        std::memcpy(weaponinfo, saved_weapons_, sizeof weaponinfo);
    }

    weaponinfo_t saved_weapons_[NUMWEAPONINFO];
    int saved_display_ = 0, saved_casual_ = 0;
    player_t saved_player_{};
    std::unique_ptr<kvtest::TicHarness> harness_;
    mobj_t *mo_ = nullptr;
};

TEST_F(WeaponAnalysisLockon, TraceFollowsTheReadyWeaponsReach)
{
    struct Case
    {
        const char *label;
        fixed_t range;
        bool locks;
    };
    const Case cases[] = {
        {"fist reach", 64 * U, false},
        {"no attack", 0, false},
        {"hitscan reach, capped at the autoaim range", 2048 * U, true},
        {"damaging projectiles", -1, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        weaponinfo[WP_FIST].analysis = weapon_analysis_t{};
        weaponinfo[WP_FIST].analysis.range = c.range;
        players[0].readyweapon = WP_FIST;
        players[0].pitch = 0;
        P_VerticalLockon(&players[0]);
        // The target's middle lies below the eye: a lock pitches down.
        EXPECT_EQ(players[0].pitch != 0, c.locks);
    }
}

// Only the display player's machine aims its lock-on: the aims draw nothing
// from the play tic's budget, or the players of a net game would cut the
// same tic in different places.  The view aid of the line-target cheat
// draws nothing either.
TEST_F(WeaponAnalysisLockon, OneMachinesAimsDrawNothingFromTheTicBudget)
{
    weaponinfo[WP_FIST].analysis = weapon_analysis_t{};
    weaponinfo[WP_FIST].analysis.range = 2048 * U;
    players[0].readyweapon = WP_FIST;
    P_BeginTicBudget();
    P_VerticalLockon(&players[0]);
    players[0].cheats |= PLAYER_CHEAT_LINETARGET;
    P_PlayerCounters(&players[0]);
    const int64_t spent = P_TicBudgetSpent();
    P_AimLineAttack(mo_, 0, 2048 * U, 0);
    const int64_t shot = P_TicBudgetSpent();
    P_EndTicBudget();
    EXPECT_NE(players[0].pitch, 0) << "the lock-on aimed";
    EXPECT_EQ(spent, 0);
    EXPECT_GT(shot, 0) << "the aim of a shot draws what its trace visits";
}

} // namespace

} // namespace test_weapon_analysis
