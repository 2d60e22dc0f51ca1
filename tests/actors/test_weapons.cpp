// Weapons: a scripted player fires each classic weapon at a target on a
// built level (damage, ammunition left and random draws per shot, by
// compatibility level), the weapon chosen for each set of owned weapons and
// request, the switch when ammunition runs out, raising and lowering, and
// the older BFG substitution.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "state/info_sounds.h"
#include "actors/p_actions.h"
#include "actors/p_cheats.h"
#include "actors/p_inter.h"
#include "actors/p_pspr.h"
#include "actors/p_user.h"
#include "core/d_mode.h"
#include "core/m_random.h"
#include "frame/d_main.h"
#include "state/d_state.h"
#include "frame/g_compat.h"
#include "state/g_optbind.h"
#include "frame/g_weapon.h"
#include "core/r_tables.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/p_hitscan.h"
#include "state/g_input.h"

namespace test_weapons
{

namespace
{

// One map unit in fixed point, the scale for the distances written into mobjinfo below. The
// harness's Spawn takes plain whole units instead.
constexpr fixed_t U = FRACUNIT;
constexpr int T_PLAYER = 0;
constexpr int T_TARGET = 1;

// Draws made inside damage calls (pain chances and the like), kept apart
// from the weapon's own draws.
int damage_draws;
// Sum of the damage asked for in the hook, added before P_DamageMobjBy runs. SetUp zeroes it but
// Fire does not, so a test that reads it clears it just before the action.
int damage_total;
// Sound numbers in the order they were started; the thing and the other arguments are dropped.
std::vector<int> sounds;

// Takes the place of the damage service: it notes the amount and then passes the hit on, so the
// target's health really falls and Fire can measure it.
void RecordDamage(mobj_t *target, mobj_t *inflictor, mobj_t *source, int damage, int kind)
{
    damage_total += damage;
    const int before = rng.rndindex;
    P_DamageMobjBy(target, inflictor, source, damage, kind);
    // The random index wraps at 256, hence the mask: from 250 to 4 gives (4 - 250) & 0xff = 10
    // draws.
    damage_draws += (rng.rndindex - before) & 0xff;
}

// Empty replacements for puff and blood, so that a hit spawns nothing through these services and
// adds no draws to the count Fire takes.
void NoPuff(fixed_t, fixed_t, fixed_t) {}
void NoBlood(fixed_t, fixed_t, fixed_t, int, mobj_t *) {}
void RecordSound(mobj_t *, int sfx, int, int)
{
    sounds.push_back(sfx);
}

// Keeps the globals that the tests change. The member initializers copy them on construction and
// the destructor writes them back, so the object must exist before the first assignment. A new
// global needs both a member here and a line in the destructor, or its value leaks into later
// tests.
struct SavedWeaponGlobals
{
    int version = demo_version, insurance = demo_insurance, override_value = rng_override;
    int strict = strictmode, casual = casual_play, interrupt = weapswitch_interruption, crit = critical;
    int vaim = vertical_aiming, recoil = weapon_recoil, rpitch = weapon_recoilpitch, longaim = comp_longautoaim;
    int sxfix = sx_fix, oldbfg = classic_bfg, beta = beta_emulation, display = displayplayer,
        console = consoleplayer;
    gamemode_t mode = gamemode;
    rng_t random = rng;
    weaponinfo_t weapons[NUMWEAPONINFO];
    int prefs[2][9];
    attack_services_t services = attack_services;
    void (*sound)(mobj_t *, int, int, int) = p_player_sound;
    player_t player0 = players[0];
    int ingame0 = playeringame[0];
    SavedWeaponGlobals()
    {
        // Arrays cannot be copied by a member initializer as the scalars and structs are, so these
        // two are filled here.
        std::memcpy(weapons, weaponinfo, sizeof weapons);
        std::memcpy(prefs, weapon_preferences, sizeof prefs);
    }
    ~SavedWeaponGlobals()
    {
        demo_version = version;
        demo_insurance = insurance;
        rng_override = override_value;
        strictmode = strict;
        casual_play = casual;
        weapswitch_interruption = interrupt;
        critical = crit;
        vertical_aiming = vaim;
        weapon_recoil = recoil;
        weapon_recoilpitch = rpitch;
        comp_longautoaim = longaim;
        sx_fix = sxfix;
        classic_bfg = oldbfg;
        beta_emulation = beta;
        displayplayer = display;
        consoleplayer = console;
        gamemode = mode;
        rng = random;
        std::memcpy(weaponinfo, weapons, sizeof weapons);
        std::memcpy(weapon_preferences, prefs, sizeof prefs);
        attack_services = services;
        p_player_sound = sound;
        // Puts back the whole struct, pointers included, so players[0] no longer refers to the
        // thing spawned for the test.
        players[0] = player0;
        playeringame[0] = ingame0;
        // Cleared rather than restored; its earlier value is not kept.
        switch_interrupted = 0;
    }
};

class WeaponFire : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Saved before the harness is built and before any assignment below, so the copy holds the
        // values from before the test.
        saved_ = std::make_unique<SavedWeaponGlobals>();
        harness_ = std::make_unique<kvtest::TicHarness>(kvtest::SquareRoomMap("MAP01", 1024), 1100, 150);
        // The default level for every test; those that need another one assign demo_version
        // themselves.
        demo_version = 221;
        demo_insurance = 0;
        // With -1 the draws run freely. A value of 0 or more, such as the 7 used below, is what
        // each draw then gives.
        rng_override = -1;
        strictmode = 0;
        casual_play = 0;
        weapswitch_interruption = 0;
        critical = 0;
        vertical_aiming = 0;
        weapon_recoil = 0;
        weapon_recoilpitch = 0;
        comp_longautoaim = 0;
        sx_fix = 0;
        classic_bfg = 0;
        beta_emulation = 0;
        displayplayer = consoleplayer = 0;
        gamemode = GAMEMODE_COMMERCIAL;
        // Most wanted weapon first. The 6 in front is the plasma rifle, which is why it wins the
        // "plasma first in the order" case. Both lists get the same order, so it does not matter
        // which one is read.
        const int prefs[9] = {6, 9, 4, 3, 2, 8, 5, 7, 1};
        std::memcpy(weapon_preferences[0], prefs, sizeof prefs);
        std::memcpy(weapon_preferences[1], prefs, sizeof prefs);
        damage_draws = damage_total = 0;
        sounds.clear();
        // Replaced after the services were saved, so the destructor brings the former functions
        // back.
        attack_services.damage = RecordDamage;
        attack_services.spawn_puff = NoPuff;
        attack_services.spawn_blood = NoBlood;
        p_player_sound = RecordSound;

        // Both type entries are filled in before the two things are spawned from them.
        mobjinfo_t &pinfo = mobjinfo[T_PLAYER];
        pinfo.flags = MF_SOLID | MF_SHOOTABLE;
        pinfo.meleerange = 64 * U;
        mobjinfo_t &tinfo = mobjinfo[T_TARGET];
        tinfo.flags = MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
        // Far more than the tests can take off (the largest single shot below is 200), so the
        // target stays alive and health differences remain exact over many shots.
        tinfo.health = 100000;
        tinfo.painchance = 0;

        // The player faces angle 0, due east, and the target stands on the same line at x = 312.
        // That is 56 units away, inside the melee range of 64, so one setup serves fists, chainsaw
        // and guns.
        mo_ = harness_->Spawn(256, 512, T_PLAYER);
        mo_->angle = 0;
        // The struct is wiped before the links are made, which also clears ammunition, cheats,
        // powers and owned weapons from an earlier test. Player and thing must point at each
        // other.
        player_ = &players[0];
        *player_ = player_t{};
        playeringame[0] = 1;
        player_->mo = mo_;
        mo_->player = player_;
        player_->health = mo_->health = 100;
        // Set by hand because zeroing alone would leave weapon number 0 standing as a request.
        player_->pendingweapon = WP_NOCHANGE;
        target_ = harness_->Spawn(256 + 56, 512, T_TARGET);
    }
    void TearDown() override
    {
        // The harness goes first and the globals are restored last, so the saved values win over
        // anything its destruction writes.
        harness_.reset();
        saved_.reset();
    }

    // What one call did: health lost by the target, ammunition left and the weapon's own draws. An
    // ammo of -1 means that the weapon uses none, but it is also a real count when a gun goes
    // below zero at older levels.
    struct Shot
    {
        int damage;
        int ammo;
        int draws;
    };
    // One call of action with the given ready weapon and ammunition.
    Shot Fire(void (*action)(player_t *, psprite_t *), int weapon, int ammo, int refire, int state = 0)
    {
        player_->readyweapon = weapon;
        const int type = weaponinfo[weapon].ammo;
        // The fist and the chainsaw have an ammunition type outside the array, so it must not be
        // used as an index.
        if (type < NUMAMMO)
        {
            player_->ammo[type] = ammo;
        }
        player_->refire = refire;
        psprite_t *psp = &player_->psprites[PSPRITE_WEAPON];
        // The pointer is written directly instead of through P_SetPspritePtr, so no state action
        // runs and the measurement covers just the action passed in.
        psp->state = &states[state];
        const int health = target_->health;
        damage_draws = 0;
        const int before = rng.rndindex;
        action(player_, psp);
        // Index movement during the whole call less the part made inside damage calls. If the
        // index moves by 22 and 1 of those draws was in a damage call, the weapon itself made 21.
        const int draws = ((rng.rndindex - before) & 0xff) - damage_draws;
        return {health - target_->health, type < NUMAMMO ? player_->ammo[type] : -1, draws};
    }

    std::unique_ptr<SavedWeaponGlobals> saved_;
    std::unique_ptr<kvtest::TicHarness> harness_;
    mobj_t *mo_ = nullptr;
    mobj_t *target_ = nullptr;
    player_t *player_ = nullptr;
};

// Each classic hitscan and melee weapon fired once at a target 56 units
// ahead.  With the random override every draw is 7, so the damage of each
// hit is fixed (5 x (7 % 3 + 1) = 10 a bullet, 2 x (7 % 10 + 1) = 16 a blow)
// and no pellet spreads; the draws are counted on a second, free shot.
TEST_F(WeaponFire, DamageAmmunitionAndDrawsPerWeapon)
{
    // One row per shot: level goes into demo_version, strength into the berserk power, and the
    // last three fields are the expected Shot.
    struct Case
    {
        const char *label;
        void (*action)(player_t *, psprite_t *);
        int weapon, level, ammo, refire, strength;
        int damage, ammo_left, draws;
    };
    // The totals split into pellets. The shotgun's 70 is 7 hits of 10, and its 21 draws are 3 a
    // pellet. The super shotgun's 200 is 20 hits of 10, with 5 draws a pellet. An accurate pistol
    // or chaingun shot makes 1 draw, for damage, and a refire adds 2 for spread. Pistol and super
    // shotgun fire in full even when short of ammunition, and the level decides whether the count
    // stops at 0 or goes below; the chaingun alone refuses when empty.
    const Case cases[] = {
        {"fist", A_Punch, WP_FIST, 221, 0, 0, 0, 16, -1, 3},
        {"fist, berserk", A_Punch, WP_FIST, 221, 0, 0, 1, 160, -1, 3},
        {"chainsaw", A_Saw, WP_CHAINSAW, 221, 0, 0, 0, 16, -1, 3},
        {"pistol, first shot", A_FirePistol, WP_PISTOL, 221, 10, 0, 0, 10, 9, 1},
        {"pistol, refire spreads", A_FirePistol, WP_PISTOL, 221, 10, 1, 0, 10, 9, 3},
        {"pistol, empty at 221 stays 0", A_FirePistol, WP_PISTOL, 221, 0, 0, 0, 10, 0, 1},
        {"pistol, empty below 221 goes negative", A_FirePistol, WP_PISTOL, 202, 0, 0, 0, 10, -1, 1},
        {"shotgun", A_FireShotgun, WP_SHOTGUN, 221, 5, 0, 0, 70, 4, 21},
        {"super shotgun", A_FireShotgun2, WP_SUPERSHOTGUN, 221, 5, 0, 0, 200, 3, 100},
        {"super shotgun, one shell at 221", A_FireShotgun2, WP_SUPERSHOTGUN, 221, 1, 0, 0, 200, 0, 100},
        {"super shotgun, one shell at 109", A_FireShotgun2, WP_SUPERSHOTGUN, 109, 1, 0, 0, 200, -1, 100},
        {"chaingun, first shot", A_FireCGun, WP_CHAINGUN, 221, 10, 0, 0, 10, 9, 1},
        {"chaingun, refire", A_FireCGun, WP_CHAINGUN, 221, 10, 1, 0, 10, 9, 3},
        {"chaingun without bullets makes no shot", A_FireCGun, WP_CHAINGUN, 221, 0, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        demo_version = c.level;
        player_->powers[pw_strength] = c.strength;
        rng_override = 7;
        const Shot fixed = Fire(c.action, c.weapon, c.ammo, c.refire, 52);
        EXPECT_EQ(fixed.damage, c.damage);
        EXPECT_EQ(fixed.ammo, c.ammo_left);
        rng_override = -1;
        // Fire loads the same ammunition again, so both shots start alike. This shot's damage
        // varies and is left to the range test below.
        const Shot free = Fire(c.action, c.weapon, c.ammo, c.refire, 52);
        EXPECT_EQ(free.draws, c.draws);
        // Fist and chainsaw can turn the player toward the target; without the reset the next row
        // would start from another facing.
        mo_->angle = 0;
    }
}

// The free shots' damage lies in each weapon's range.
TEST_F(WeaponFire, FreeShotsStayInRange)
{
    // The random stream runs on from round to round, so the twenty rounds see different draws.
    for (int i = 0; i < 20; i++)
    {
        SCOPED_TRACE(i);
        const Shot pistol = Fire(A_FirePistol, WP_PISTOL, 50, 0);
        // A bullet does 5 x (r % 3 + 1), which allows just these three values; a blow does 2 x (r
        // % 10 + 1), the even numbers from 2 to 20.
        EXPECT_TRUE(pistol.damage == 5 || pistol.damage == 10 || pistol.damage == 15);
        const Shot punch = Fire(A_Punch, WP_FIST, 0, 0);
        EXPECT_GE(punch.damage, 2);
        EXPECT_LE(punch.damage, 20);
        EXPECT_EQ(punch.damage % 2, 0);
        mo_->angle = 0;
    }
}

// Projectile weapons: ammunition used and the thing type sent.
TEST_F(WeaponFire, ProjectileWeaponsUseAmmunition)
{
    // draws_at_least is a floor and not an exact count; the plasma rifle is the one weapon asked
    // to make a draw of its own.
    struct Case
    {
        const char *label;
        void (*action)(player_t *, psprite_t *);
        int weapon, level, ammo, ammo_left, draws_at_least;
    };
    // The BFG subtracts 40 cells whatever is left: 100 becomes 60, and 30 becomes -10 at 202 but
    // is held at 0 at 221.
    const Case cases[] = {
        {"rocket launcher", A_FireMissile, WP_MISSILE, 221, 3, 2, 0},
        {"plasma rifle", A_FirePlasma, WP_PLASMA, 221, 10, 9, 1},
        {"BFG takes 40 cells", A_FireBFG, WP_BFG, 221, 100, 60, 0},
        {"BFG with 30 cells at 221 stops at 0", A_FireBFG, WP_BFG, 221, 30, 0, 0},
        {"BFG with 30 cells at 202 goes negative", A_FireBFG, WP_BFG, 202, 30, -10, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        demo_version = c.level;
        const Shot shot = Fire(c.action, c.weapon, c.ammo, 0);
        EXPECT_EQ(shot.ammo, c.ammo_left);
        EXPECT_GE(shot.draws, c.draws_at_least);
    }
}

// The chainsaw snaps the player toward a target beside the facing.
TEST_F(WeaponFire, ChainsawSnapsTowardTarget)
{
    rng_override = 0;
    mo_->angle = 0x08000000;   // about 11 degrees left of the target
    // Starting from 0, the look angle ends up holding the turn itself.
    player_->lookangle = 0;
    Fire(A_Saw, WP_CHAINSAW, 0, 0);
    // The target lies due east: the player ends 0x30C30C3 short of it, on
    // the side it came from.
    EXPECT_EQ(mo_->angle, 0x30C30C3u);
    // The same turn as the thing's own angle, about 4.3 - 11.25 = -7 degrees. The subtraction is
    // unsigned and wraps, which is how angles express a turn to the right.
    EXPECT_EQ(player_->lookangle, 0x30C30C3u - 0x08000000u);
    EXPECT_TRUE(mo_->flags & MF_JUSTATTACKED);
    // Asserted because back() on an empty vector is undefined.
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back(), sfx_sawhit);
}

// The BFG spray: each ray that finds the target damages it by 15 draws of
// (r & 7) + 1; a fan that finds nothing damages nothing.
TEST_F(WeaponFire, BfgSprayDamagesWhatTheFanFinds)
{
    // The ball stands at x = 600, beyond the target at 312. It loses MF_SHOOTABLE so that the
    // spray cannot hit the ball itself, which is spawned from the same type.
    mobj_t *ball = harness_->Spawn(600, 512, T_TARGET);
    ball->flags &= ~MF_SHOOTABLE;
    // The fan starts at this thing, the shooter, and takes only its direction from the ball. That
    // is why an eastward fan finds a target lying west of the ball.
    P_SetCountedRef(&ball->target, mo_);
    ball->angle = 0;
    // Every draw is 3, so a ray does 15 x ((3 & 7) + 1) = 60. The total must be a multiple of 60
    // however many rays hit, so the test does not depend on that number.
    rng_override = 3;
    damage_total = 0;
    A_BFGSpray(ball);
    EXPECT_GT(damage_total, 0);
    EXPECT_EQ(damage_total % (15 * 4), 0);

    ball->angle = ANG180;   // the fan points away from the target
    damage_total = 0;
    A_BFGSpray(ball);
    EXPECT_EQ(damage_total, 0);
}

// One call of P_SwitchWeapon: the weapons owned, the four ammunition counts, the weapon in hand
// and the weapon that must be returned.
struct SwitchCase
{
    const char *label;
    int level;
    std::vector<int> owned;
    int clip, shell, cell, rocket;
    int ready;
    int expected;
};

// Owned weapons and ammunition x compatibility level -> the weapon chosen.
TEST_F(WeaponFire, SwitchWeaponByPreference)
{
    // At 109 the BFG and the super shotgun need more than one shot's worth, so 40 cells or 2
    // shells are not enough but 41 cells are; at 202 the exact amount will do. The ready weapon
    // can also be passed over: at 202 a plasma rifle in hand with 5 cells still yields the
    // chaingun.
    const SwitchCase cases[] = {
        {"nothing but fists: fist", 109, {WP_FIST, WP_PISTOL}, 0, 0, 0, 0, WP_PISTOL, WP_FIST},
        {"bullets: pistol before fist", 109, {WP_FIST, WP_PISTOL}, 5, 0, 0, 0, WP_SHOTGUN, WP_PISTOL},
        {"plasma first in the order", 109, {WP_PISTOL, WP_PLASMA, WP_SHOTGUN}, 5, 5, 5, 0, WP_PISTOL, WP_PLASMA},
        {"40 cells: no BFG below 200", 109, {WP_FIST, WP_BFG}, 0, 0, 40, 0, WP_PISTOL, WP_FIST},
        {"40 cells: BFG at 202", 202, {WP_FIST, WP_BFG}, 0, 0, 40, 0, WP_PISTOL, WP_BFG},
        {"41 cells: BFG below 200", 109, {WP_FIST, WP_BFG}, 0, 0, 41, 0, WP_PISTOL, WP_BFG},
        {"2 shells: no super shotgun below 200", 109, {WP_SUPERSHOTGUN, WP_SHOTGUN}, 0, 2, 0, 0, WP_PISTOL, WP_SHOTGUN},
        {"2 shells: super shotgun at 202", 202, {WP_SUPERSHOTGUN, WP_SHOTGUN}, 0, 2, 0, 0, WP_PISTOL, WP_SUPERSHOTGUN},
        {"202 skips the ready weapon", 202, {WP_PLASMA, WP_CHAINGUN}, 5, 0, 5, 0, WP_PLASMA, WP_CHAINGUN},
        {"221 keeps the ready weapon when nothing else", 221, {WP_PISTOL}, 0, 0, 0, 0, WP_PISTOL, WP_FIST},
        {"221 needs the weapon owned for the pistol", 221, {WP_CHAINGUN}, 5, 0, 0, 0, WP_MISSILE, WP_CHAINGUN},
        {"221 rockets", 221, {WP_MISSILE, WP_PISTOL}, 5, 0, 0, 2, WP_PISTOL, WP_MISSILE},
    };
    for (const SwitchCase &c : cases)
    {
        SCOPED_TRACE(c.label);
        demo_version = c.level;
        // The player is shared by all rows, so the weapons of the row before must be cleared
        // first.
        for (int &w : player_->weaponowned)
        {
            w = 0;
        }
        player_->weaponowned[WP_FIST] = 1;   // every player owns the fist at 221
        for (int w : c.owned)
        {
            player_->weaponowned[w] = 1;
        }
        player_->ammo[AMMO_CLIP] = c.clip;
        player_->ammo[AMMO_SHELL] = c.shell;
        player_->ammo[AMMO_CELL] = c.cell;
        player_->ammo[AMMO_ROCKET] = c.rocket;
        player_->readyweapon = c.ready;
        EXPECT_EQ(P_SwitchWeapon(player_), c.expected);
    }
}

// Running dry: below 200 the ammunition test itself picks the next weapon
// and starts lowering; from 200 it only reports; after the super shotgun's
// shot at 221 the reload check asks the ticcmd builder to choose.
TEST_F(WeaponFire, RunningOutOfAmmunition)
{
    // Four shells and no bullets: the pistol in hand is dry and the shotgun is the one that can
    // follow it.
    player_->weaponowned[WP_SHOTGUN] = 1;
    player_->ammo[AMMO_SHELL] = 4;
    player_->ammo[AMMO_CLIP] = 0;
    player_->readyweapon = WP_PISTOL;

    demo_version = 109;
    EXPECT_FALSE(P_CheckAmmo(player_));
    EXPECT_EQ(player_->pendingweapon, WP_SHOTGUN);
    EXPECT_EQ(player_->switching, WEAPSWITCH_LOWERING);
    EXPECT_EQ(player_->psprites[PSPRITE_WEAPON].state, &states[weaponinfo[WP_PISTOL].loweringstate]);

    // Undoes what the 109 step left behind; otherwise the unchanged request expected at 210 would
    // prove nothing.
    player_->pendingweapon = WP_NOCHANGE;
    player_->switching = WEAPSWITCH_NONE;
    demo_version = 210;
    EXPECT_FALSE(P_CheckAmmo(player_));
    EXPECT_EQ(player_->pendingweapon, WP_NOCHANGE);

    // The pistol still has no bullets, so the cheat alone makes the test pass. The fist passes
    // after it without the cheat because it needs no ammunition.
    player_->cheats = PLAYER_CHEAT_INFAMMO;
    EXPECT_TRUE(P_CheckAmmo(player_));
    player_->cheats = 0;
    player_->readyweapon = WP_FIST;
    EXPECT_TRUE(P_CheckAmmo(player_));

    demo_version = 221;
    // SavedWeaponGlobals does not keep this flag, so the test clears it before use and again at
    // the end.
    sarn_weapon_state_injection = 0;
    player_->readyweapon = WP_SUPERSHOTGUN;
    // One shell is less than the two a shot takes. Switching was last set to none, so the lowering
    // seen below comes from the reload check.
    player_->ammo[AMMO_SHELL] = 1;
    A_CheckReload(player_, &player_->psprites[PSPRITE_WEAPON]);
    EXPECT_EQ(sarn_weapon_state_injection, 1);
    EXPECT_EQ(player_->switching, WEAPSWITCH_LOWERING);
    sarn_weapon_state_injection = 0;
}

// Raising and lowering through the state machine: states 10 (lower),
// 11 (raise) and 12 (ready) run their actions each tic.
class WeaponChange : public WeaponFire
{
  protected:
    void SetUp() override
    {
        // Must come first: it saves weaponinfo before the entries below are changed and sets up
        // the player used here.
        WeaponFire::SetUp();
        states[10] = kvtest::TicState(1, ACT_Lower, 10);
        states[11] = kvtest::TicState(1, ACT_Raise, 11);
        states[12] = kvtest::TicState(1, ACT_WeaponReady, 12);
        // Both weapons share the three states, so the sprite's state tells the phase of the change
        // and readyweapon tells which weapon is up.
        for (int w : {WP_PISTOL, WP_SHOTGUN})
        {
            weaponinfo[w].loweringstate = 10;
            weaponinfo[w].raisingstate = 11;
            weaponinfo[w].readystate = 12;
        }
        player_->readyweapon = WP_PISTOL;
        player_->weaponowned[WP_PISTOL] = player_->weaponowned[WP_SHOTGUN] = 1;
        player_->ammo[AMMO_CLIP] = player_->ammo[AMMO_SHELL] = 10;
        psp_ = &player_->psprites[PSPRITE_WEAPON];
        // The height is set before the ready state is entered, so each test begins with the pistol
        // fully raised.
        psp_->sy = WEAPONTOP;
        P_SetPspritePtr(player_, PSPRITE_WEAPON, 12);
    }
    // Tics until pred holds (at most 100).
    template <class Pred>
    int TicsUntil(Pred pred)
    {
        // The tic is run before the test, so the result includes the tic in which pred became true
        // and is at least 1. On failure it is -1, which matches none of the expected counts.
        for (int t = 1; t <= 100; t++)
        {
            P_MovePsprites(player_);
            if (pred())
            {
                return t;
            }
        }
        return -1;
    }
    // Points into players[0], so it stays usable even when the sprite's state has become null.
    psprite_t *psp_ = nullptr;
};

TEST_F(WeaponChange, LowerThenRaiseTheNewWeapon)
{
    struct Case
    {
        const char *label;
        int level, cheats, lower_tics, raise_tics;
    };
    // The raise takes one tic less than the lowering, 15 after 16, because the new weapon already
    // makes its first step in the tic that brings it up. Fast weapons double the step: 8 and 7.
    // Starting from 130 units costs one more tic, 16.
    const Case cases[] = {
        {"classic", 202, 0, 16, 15},
        {"fast weapons", 202, PLAYER_CHEAT_FASTWEAPS, 8, 7},
        {"from 130 units at 203", 221, 0, 16, 16},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        demo_version = c.level;
        player_->cheats = c.cheats;
        // The row before ended with the shotgun up, so weapon, height and state are all put back.
        player_->readyweapon = WP_PISTOL;
        psp_->sy = WEAPONTOP;
        P_SetPspritePtr(player_, PSPRITE_WEAPON, 12);
        player_->pendingweapon = WP_SHOTGUN;
        // The ready weapon changes when the old one reaches the bottom, so this count is the
        // lowering and the next one, which starts there, is the raising.
        EXPECT_EQ(TicsUntil([&] { return player_->readyweapon == WP_SHOTGUN; }), c.lower_tics);
        EXPECT_EQ(player_->lastweapon, WP_PISTOL);
        EXPECT_EQ(player_->switching, WEAPSWITCH_RAISING);
        EXPECT_EQ(TicsUntil([&] { return psp_->state == &states[12]; }), c.raise_tics);
        EXPECT_EQ(psp_->sy, WEAPONTOP);
        // The ready state gets one more tic before the switch must count as finished.
        P_MovePsprites(player_);
        EXPECT_EQ(player_->switching, WEAPSWITCH_NONE);
    }
}

TEST_F(WeaponChange, DeadPlayerKeepsTheWeaponDown)
{
    player_->pendingweapon = WP_SHOTGUN;
    player_->playerstate = PLAYER_DEAD;
    player_->health = 0;
    // The condition is never true, so all 100 tics run, far more than the 16 a lowering takes.
    // This shows that the weapon stays down and the pending shotgun is not taken up.
    TicsUntil([] { return false; });
    EXPECT_EQ(psp_->sy, WEAPONBOTTOM);
    EXPECT_EQ(player_->readyweapon, WP_PISTOL);
    EXPECT_EQ(psp_->state, &states[10]);

    // Health 0 without being dead yet: the weapon sprite goes away.
    player_->playerstate = PLAYER_LIVE;
    // Back at the top, so the lowering has to run its whole way again before the sprite is
    // removed.
    psp_->sy = WEAPONTOP;
    P_SetPspritePtr(player_, PSPRITE_WEAPON, 10);
    // The count is not needed; if the tics run out, the check below fails.
    TicsUntil([&] { return psp_->state == nullptr; });
    EXPECT_EQ(psp_->state, nullptr);
}

TEST_F(WeaponChange, InterruptionRaisesTheSameWeaponAgain)
{
    // SetUp turns both settings off, so this test switches them on itself.
    casual_play = 1;
    weapswitch_interruption = 1;
    demo_version = 221;
    player_->pendingweapon = WP_SHOTGUN;
    // Four tics are well short of the 16 of a full lowering, so the weapon is caught halfway.
    for (int t = 0; t < 4; t++)
    {
        P_MovePsprites(player_);
    }
    const fixed_t height = psp_->sy;
    // A larger sy is lower on the screen, so "greater" means partly lowered and the "less" further
    // down means rising.
    EXPECT_GT(height, WEAPONTOP);
    // The player picks the ready weapon again while it goes down.
    player_->pendingweapon = WP_PISTOL;
    P_MovePsprites(player_);
    EXPECT_EQ(player_->readyweapon, WP_PISTOL);
    EXPECT_EQ(player_->switching, WEAPSWITCH_RAISING);
    EXPECT_LT(psp_->sy, height);   // raised from where it was, not from the bottom
}

TEST_F(WeaponChange, OlderBfgChainReplacesTheAttack)
{
    struct Case
    {
        const char *label;
        int classic, strict, beta, expected;
    };
    // State 84 is requested in every row. The classic setting swaps it for 999 unless strict mode
    // is on, while beta emulation swaps it even in strict mode.
    const Case cases[] = {
        {"default", 0, 0, 0, 84},
        {"classic BFG", 1, 0, 0, 999},
        {"classic BFG in strict mode", 1, 1, 0, 84},
        {"beta emulation", 0, 1, 1, 999},
    };
    // Both states last several tics and have no action, so the sprite rests in the one that was
    // chosen and its pointer can be compared.
    states[84] = kvtest::TicState(5, ACT_NULL, 84);
    states[999] = kvtest::TicState(5, ACT_NULL, 999);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        classic_bfg = c.classic;
        strictmode = c.strict;
        beta_emulation = c.beta;
        P_SetPspritePtr(player_, PSPRITE_WEAPON, 84);
        EXPECT_EQ(psp_->state, &states[c.expected]);
    }
}

} // namespace

} // namespace test_weapons
