// Damage: skill halving, armour classes, god mode, invulnerability and
// buddha, the floor that never kills, the push of the blow (direction,
// amount, the fall-forward rule and the wrapped product of a telefrag), the
// damage tint and flinch, the survivor's move to the front of its class
// list, pain and retaliation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "actors/p_cheats.h"
#include "actors/p_inter.h"
#include "core/m_random.h"
#include "state/d_state.h"
#include "frame/g_compat.h"
#include "state/g_optbind.h"
#include "core/r_tables.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "render/r_settings.h"

namespace test_damage
{

namespace
{

constexpr fixed_t U = FRACUNIT;

enum
{
    T_PLAYER = 0,
    T_MONSTER = 1,
    T_OTHER = 2,
    T_ROCKET = 3,
};
// Three different indices, so comparing a thing's state pointer with these entries tells whether
// it stayed idle, woke up or flinched in pain.
constexpr int S_SPAWN = 1;
constexpr int S_SEE = 2;
constexpr int S_PAIN = 3;

// Every global the damage rules read, put back after each test.
struct SavedDamageGlobals
{
    // The member initialisers take the snapshot when the object is built, so it has to exist
    // before the first setting is changed. A new global needs an initialiser here and a line in
    // the destructor.
    int version = demo_version, insurance = demo_insurance, half = halfplayerdamage, god = comp[comp_god];
    int strict = strictmode, cap = damagecount_cap, flinch = flinching, infight = monster_infighting;
    int override_value = rng_override;
    skill_t skill = gameskill;
    rng_t random = rng;
    // The complete weapon entry is kept, because one test adds a flag to the fist.
    weaponinfo_t fist = weaponinfo[WP_FIST];
    ~SavedDamageGlobals()
    {
        demo_version = version;
        demo_insurance = insurance;
        halfplayerdamage = half;
        comp[comp_god] = god;
        strictmode = strict;
        damagecount_cap = cap;
        flinching = flinch;
        monster_infighting = infight;
        rng_override = override_value;
        gameskill = skill;
        rng = random;
        weaponinfo[WP_FIST] = fist;
    }
};

// Each test gets a fresh map and neutral settings, spawns its things, deals one or more blows
// through P_DamageMobjBy and reads the fields that the blow changed.
class DamageRules : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_ = std::make_unique<SavedDamageGlobals>();
        harness_ = std::make_unique<kvtest::TicHarness>(kvtest::SquareRoomMap("MAP01", 1024));
        demo_version = 221;
        demo_insurance = 1; // every class its own seed: draws are visible per class
        halfplayerdamage = 0;
        comp[comp_god] = 0;
        strictmode = 0;
        damagecount_cap = 100;
        flinching = 0;
        monster_infighting = 1;
        // A value of -1 leaves the generator in charge; tests that depend on a draw put the wanted
        // byte here instead.
        rng_override = -1;
        gameskill = SKILL_3;
        for (int type : {T_PLAYER, T_MONSTER, T_OTHER})
        {
            mobjinfo_t &info = mobjinfo[type];
            info.flags = MF_SOLID | MF_SHOOTABLE | (type == T_PLAYER ? 0 : MF_COUNTKILL);
            info.health = 100;
            // With a mass of 100 the expected push is simply damage * 819200 / 100. The pain
            // chance of 0 below keeps the pain state from covering up the state a test looks at.
            info.mass = 100;
            info.painchance = 0;
            info.spawnstate = S_SPAWN;
            info.seestate = S_SEE;
            info.painstate = S_PAIN;
        }
        mobjinfo[T_ROCKET].flags = MF_MISSILE | MF_NOGRAVITY;
    }
    void TearDown() override
    {
        // The harness goes before the snapshot, so the globals are put back only once the map is
        // gone.
        harness_.reset();
        saved_.reset();
    }
    mobj_t *Spawn(int type, int x, fixed_t z = SPAWN_ON_FLOOR)
    {
        return harness_->Spawn(x, 512, type, z);
    }
    // A player body of player 0 with the given health.
    mobj_t *SpawnPlayer(int health, int x = 512)
    {
        mobj_t *mo = Spawn(T_PLAYER, x);
        // Player 0 is wiped on each call, so armour, cheats, powers and tint from an earlier case
        // can't leak into the next.
        player_t *p = &players[0];
        *p = player_t{};
        playeringame[0] = 1;
        p->mo = mo;
        // Body and player must point at each other, and both carry a health value: the body's may
        // go far below zero while the player's stops at 0.
        mo->player = p;
        p->health = mo->health = health;
        return mo;
    }
    std::unique_ptr<SavedDamageGlobals> saved_;
    std::unique_ptr<kvtest::TicHarness> harness_;
};

TEST_F(DamageRules, PlayerProtectionSkillAndArmour)
{
    struct Case
    {
        const char *label;
        skill_t skill;
        int half, armortype, armorpoints, cheats, invulnerable, comp_god, damage;
        int health, body, armor_after, type_after;
    };
    // Halving rounds down, 7 to 3. Green armour takes 10 / 3 = 3 points, leaving 7 to hurt; blue
    // takes 5. With 2 points of green armour left, those 2 are all it can save, so 8 get through
    // and the armour type drops to 0. The pair 999 and 1000 brackets the damage at which
    // invulnerability stops helping.
    const Case cases[] = {
        {"skill 0 halves 7 to 3", SKILL_1, 0, 0, 0, 0, 0, 0, 7, 97, 97, 0, 0},
        {"custom half damage", SKILL_3, 1, 0, 0, 0, 0, 0, 7, 97, 97, 0, 0},
        {"green armour saves a third", SKILL_3, 0, 1, 100, 0, 0, 0, 10, 93, 93, 97, 1},
        {"blue armour saves a half", SKILL_3, 0, 2, 100, 0, 0, 0, 10, 95, 95, 95, 2},
        {"last armour points used up", SKILL_3, 0, 1, 2, 0, 0, 0, 10, 92, 92, 0, 0},
        {"god mode", SKILL_3, 0, 0, 0, PLAYER_CHEAT_GOD, 0, 0, 999, 100, 100, 0, 0},
        {"invulnerable", SKILL_3, 0, 0, 0, 0, 30, 0, 999, 100, 100, 0, 0},
        {"1000 kills the invulnerable", SKILL_3, 0, 0, 0, 0, 30, 0, 1000, 0, -900, 0, 0},
        {"god survives 10000", SKILL_3, 0, 0, 0, PLAYER_CHEAT_GOD, 0, 0, 10000, 100, 100, 0, 0},
        {"god is not absolute", SKILL_3, 0, 0, 0, PLAYER_CHEAT_GOD, 0, 1, 10000, 0, -9900, 0, 0},
        {"buddha keeps 1", SKILL_3, 0, 0, 0, PLAYER_CHEAT_BUDDHA, 0, 0, 150, 1, 1, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        gameskill = c.skill;
        halfplayerdamage = c.half;
        comp[comp_god] = c.comp_god;
        mobj_t *mo = SpawnPlayer(100);
        player_t *p = mo->player;
        p->armortype = c.armortype;
        p->armorpoints = c.armorpoints;
        p->cheats = c.cheats;
        p->powers[pw_invulnerability] = c.invulnerable;

        // No inflictor and no source: the blow neither pushes nor gives the body an attacker,
        // which leaves protection as the one thing measured.
        P_DamageMobjBy(mo, nullptr, nullptr, c.damage, DAMAGE_KIND_NONE);

        EXPECT_EQ(p->health, c.health);
        EXPECT_EQ(mo->health, c.body);
        EXPECT_EQ(p->armorpoints, c.armor_after);
        EXPECT_EQ(p->armortype, c.type_after);
        // Death is judged by the body's health; Buddha's remaining point therefore counts as
        // alive.
        EXPECT_EQ(p->playerstate, c.body <= 0 ? PLAYER_DEAD : PLAYER_LIVE);
    }
}

TEST_F(DamageRules, FloorThatNeverKillsLeavesOneHealth)
{
    mobj_t *mo = SpawnPlayer(20);
    // Special 11 on the sector under the player limits the blow: 20 - 50 would be -30, but one
    // point is left.
    mo->subsector->sector->special = 11;
    P_DamageMobjBy(mo, nullptr, nullptr, 50, DAMAGE_KIND_NONE);
    EXPECT_EQ(mo->player->health, 1);
    EXPECT_EQ(mo->health, 1);
    EXPECT_EQ(mo->player->playerstate, PLAYER_LIVE);
    mo->subsector->sector->special = 0;
}

TEST_F(DamageRules, PushDirectionAndAmount)
{
    struct Case
    {
        const char *label;
        int health, damage, mass;
        int dx, dy;        // inflictor relative to the target, units
        fixed_t target_z;  // the inflictor stands on the floor
        int override_value;
        uint32_t extra_flags;
        fixed_t momx, momy;
    };
    // 20 * 819200 / 100 is 163840, or 2.5 map units per tic.
    const fixed_t thrust20 = 20 * 819200 / 100;
    // Falling forward needs all of its conditions: health 10 below damage 15, a drop of more than
    // 64 units and an odd draw. The push of 122880 is then reversed and made four times as strong.
    // For the telefrag, 10000 * 819200 = 8192000000 wraps in 32 bits to -397934592, and dividing
    // by 100 gives -3979345.
    const Case cases[] = {
        {"away from an inflictor to the west", 100, 20, 100, -64, 0, 0, -1, 0, thrust20, 0},
        {"away from an inflictor to the north", 100, 20, 100, 0, 64, 0, -1, 0, 0, -thrust20},
        {"falls forward off a ledge on an odd draw", 10, 15, 100, -64, 0, 65 * U, 1, 0, -4 * (15 * 819200 / 100), 0},
        {"pushed away on an even draw", 10, 15, 100, -64, 0, 65 * U, 0, 0, 15 * 819200 / 100, 0},
        {"64 units up is not a ledge", 10, 15, 100, -64, 0, 64 * U, 1, 0, 15 * 819200 / 100, 0},
        {"telefrag product wraps", 100, 10000, 100, -64, 0, 0, -1, 0, -3979345, 0},
        {"mass 0 is not pushed", 100, 20, 0, -64, 0, 0, -1, 0, 0, 0},
        {"no-clip things are not pushed", 100, 20, 100, -64, 0, 0, -1, MF_NOCLIP, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        rng_override = c.override_value;
        mobjinfo[T_MONSTER].mass = c.mass;
        mobj_t *target = Spawn(T_MONSTER, 512, c.target_z);
        // Health is set on the thing itself, since the forward fall depends on the blow exceeding
        // what is left.
        target->health = c.health;
        target->flags |= c.extra_flags;
        // The harness is called directly because the fixture's Spawn fixes y at 512, and here the
        // inflictor also has to stand to the north.
        mobj_t *inflictor = harness_->Spawn(512 + c.dx, 512 + c.dy, T_ROCKET);
        P_DamageMobjBy(target, inflictor, nullptr, c.damage, DAMAGE_KIND_NONE);
        // The fine table's angle 0 is half a step off the axis: allow the
        // thousandth of the push that leaks into the other axis.
        const double slack = (std::abs(c.momx) + std::abs(c.momy)) / 1000.0 + 8;
        // For the push of 163840 the allowance is about 171; where no push is expected it is still
        // 8, far below one map unit (65536).
        EXPECT_NEAR(target->momx, c.momx, slack);
        EXPECT_NEAR(target->momy, c.momy, slack);
    }
}

TEST_F(DamageRules, GodModeIsPushedAndNoThrustWeaponsDoNotPush)
{
    mobj_t *mo = SpawnPlayer(100);
    mo->player->cheats = PLAYER_CHEAT_GOD;
    mobj_t *rocket = Spawn(T_ROCKET, 448);
    P_DamageMobjBy(mo, rocket, nullptr, 100, DAMAGE_KIND_NONE);
    EXPECT_EQ(mo->health, 100);
    // The rocket stands 64 units to the west, so the push goes east. That it arrives with health
    // untouched shows that god mode cancels the damage but not the thrust.
    EXPECT_GT(mo->momx, 0);

    // A fist marked as not pushing: its hits leave the target in place.
    weaponinfo[WP_FIST].flags |= WEAPON_NOTHRUST;
    mobj_t *monster = Spawn(T_MONSTER, 700);
    // The player was value-initialised, so its ready weapon is number 0, the fist marked above.
    // The player is passed as inflictor as well as source, so a push would otherwise be due.
    P_DamageMobjBy(monster, mo, mo, 10, DAMAGE_KIND_MELEE);
    // The flag removes the push alone: 10 of the 100 points are still lost.
    EXPECT_EQ(monster->health, 90);
    EXPECT_EQ(monster->momx, 0);
    EXPECT_EQ(monster->momy, 0);
}

TEST_F(DamageRules, DamageTintAndFlinch)
{
    struct Case
    {
        const char *label;
        int strict, cap, flinch_setting, damage;
        bool inflictor_ahead;
        int override_value;
        int damagecount;
        int32_t flinch;
    };
    // One step of flinch is 5965232, half a degree when a full turn is 2^32. A blow of 20 gives 11
    // steps from ahead and 10 with no inflictor, where the parity of the forced byte picks the
    // side. The limit of 143165568 is 24 steps, or 12 degrees. Strict mode ignores the cap of 50
    // as well as the flinch setting.
    const Case cases[] = {
        {"strict mode caps the tint at 100 and never flinches", 1, 50, 3, 150, true, -1, 100, 0},
        {"the tint cap setting", 0, 50, 0, 80, true, -1, 50, 0},
        {"hit from ahead flinches by h + 1 half degrees", 0, 100, 2, 20, true, -1, 20, 11 * 5965232},
        {"flinch stops at 12 degrees", 0, 100, 2, 100, true, -1, 100, 143165568},
        {"landing-only flinch ignores damage", 0, 100, 1, 20, true, -1, 20, 0},
        {"no inflictor, odd byte turns the other way", 0, 100, 2, 20, false, 1, 20, -10 * 5965232},
        {"no inflictor, even byte", 0, 100, 2, 20, false, 0, 20, 10 * 5965232},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        strictmode = c.strict;
        damagecount_cap = c.cap;
        flinching = c.flinch_setting;
        rng_override = c.override_value;
        // 200 health keeps the player alive through the largest blow here, 150.
        mobj_t *mo = SpawnPlayer(200);
        // Angle 0 faces east, so the rocket at x 600 is straight ahead of the player at 512.
        mo->angle = 0;
        mobj_t *inflictor = c.inflictor_ahead ? Spawn(T_ROCKET, 600) : nullptr;
        P_DamageMobjBy(mo, inflictor, nullptr, c.damage, DAMAGE_KIND_NONE);
        EXPECT_EQ(mo->player->damagecount, c.damagecount);
        // Angles are unsigned; read as signed, a turn the other way becomes a small negative
        // number instead of one near 2^32.
        EXPECT_EQ(static_cast<int32_t>(mo->player->flinch), c.flinch);
    }
}

// Hurts the second of two monsters below half its health; returns whether
// it then leads the enemy list (checking that the list stays whole).
bool SurvivorLeadsList(kvtest::TicHarness &harness)
{
    mobj_t *first = harness.Spawn(300, 512, T_MONSTER);
    mobj_t *second = harness.Spawn(600, 512, T_MONSTER);
    // The list is circular and its cap is a sentinel that carries no thing, so cnext of the cap is
    // the first enemy.
    thinker_t *cap = &thinkerclasscap[THINKER_CLASS_ENEMY];
    EXPECT_EQ(cap->cnext, &first->thinker);
    P_DamageMobjBy(second, nullptr, nullptr, 40, DAMAGE_KIND_NONE); // 60 left: not below half
    EXPECT_EQ(cap->cnext, &first->thinker);
    P_DamageMobjBy(second, nullptr, nullptr, 20, DAMAGE_KIND_NONE); // 40 left
    int count = 0;
    // The walk ends when it returns to the cap. Checking each back link as well catches a move
    // that repaired one direction only.
    for (thinker_t *th = cap->cnext; th != cap; th = th->cnext)
    {
        EXPECT_EQ(th->cnext->cprev, th);
        ++count;
    }
    // Two entries mean that the move neither lost a monster nor linked one twice.
    EXPECT_EQ(count, 2);
    return cap->cnext == &second->thinker;
}

TEST_F(DamageRules, BadlyHurtSurvivorLeadsItsClassListAboveSarn)
{
    demo_version = 221;
    EXPECT_TRUE(SurvivorLeadsList(*harness_));
}

TEST_F(DamageRules, BadlyHurtSurvivorKeepsItsPlaceAtSarn)
{
    // The same two blows at level 202 leave the order as spawned; the move to the front belongs to
    // higher levels.
    demo_version = 202;
    EXPECT_FALSE(SurvivorLeadsList(*harness_));
}

TEST_F(DamageRules, PainDrawIsAlwaysMadeAndSetsJustHit)
{
    mobj_t *mo = Spawn(T_MONSTER, 512);
    // With one seed per class, a pain draw shows as a change in this seed, even when its result
    // has no effect.
    const uint64_t before = rng.seeds[6];
    P_DamageMobjBy(mo, nullptr, nullptr, 1, DAMAGE_KIND_NONE); // painchance 0
    EXPECT_NE(rng.seeds[6], before);
    EXPECT_EQ(mo->state, &states[S_SPAWN]);
    EXPECT_FALSE(mo->flags & MF_JUSTHIT);
    EXPECT_EQ(mo->reactiontime, 0);

    // A draw is a byte from 0 to 255, so a chance of 256 makes pain certain without forcing the
    // generator.
    mobjinfo[T_MONSTER].painchance = 256;
    P_DamageMobjBy(mo, nullptr, nullptr, 1, DAMAGE_KIND_NONE);
    EXPECT_EQ(mo->state, &states[S_PAIN]);
    EXPECT_TRUE(mo->flags & MF_JUSTHIT);

    // Dead or unshootable things are left alone: no draw at all.
    mobj_t *scenery = Spawn(T_OTHER, 700);
    scenery->flags &= ~MF_SHOOTABLE;
    // Copied after the spawn, so that draws made while spawning don't count against the blow.
    const rng_t quiet = rng;
    P_DamageMobjBy(scenery, nullptr, nullptr, 10, DAMAGE_KIND_NONE);
    EXPECT_EQ(scenery->health, 100);
    EXPECT_EQ(memcmp(&quiet, &rng, sizeof(rng)), 0);
}

TEST_F(DamageRules, Retaliation)
{
    struct Case
    {
        const char *label;
        int version, infighting;
        int target_group, source_group;
        uint32_t source_flags2, target_flags2;
        int threshold;
        bool source_friend;
        bool switches;
    };
    // Equal groups 3 and 3 keep the peace, but 0 and 0 do not, so 0 stands for no group. A
    // threshold of 50 holds the monster to its old target unless MF2_NOTHRESHOLD is set. Turning
    // infighting off protects a shooter on the same side, not a friend who hits a foe, and level
    // 202 ignores the setting.
    const Case cases[] = {
        {"fights back", 221, 1, 0, 0, 0, 0, 0, false, true},
        {"same infighting group", 221, 1, 3, 3, 0, 0, 0, false, false},
        {"different infighting groups", 221, 1, 3, 4, 0, 0, 0, false, true},
        {"damage-ignored shooter", 221, 1, 0, 0, MF2_DMGIGNORED, 0, 0, false, false},
        {"busy with another target", 221, 1, 0, 0, 0, 0, 50, false, false},
        {"no threshold", 221, 1, 0, 0, 0, MF2_NOTHRESHOLD, 50, false, true},
        {"infighting off between foes of a kind", 221, 0, 0, 0, 0, 0, 0, false, false},
        {"infighting off: a friend's shot is answered", 221, 0, 0, 0, 0, 0, 0, true, true},
        {"infighting off is not consulted at sarn", 202, 0, 0, 0, 0, 0, 0, false, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        demo_version = c.version;
        monster_infighting = c.infighting;
        mobjinfo[T_MONSTER].infightinggroup = c.target_group;
        mobjinfo[T_OTHER].infightinggroup = c.source_group;
        mobj_t *target = Spawn(T_MONSTER, 300);
        mobj_t *source = Spawn(T_OTHER, 600);
        mobj_t *old_enemy = Spawn(T_OTHER, 800);
        source->flags2 |= c.source_flags2;
        target->flags2 |= c.target_flags2;
        if (c.source_friend)
        {
            source->flags |= MF_FRIEND;
        }
        // The old target is stored through the counted setter, so that replacing it during the
        // blow finds its reference count in order.
        P_SetCountedRef(&target->target, old_enemy);
        target->threshold = static_cast<int16_t>(c.threshold);

        P_DamageMobjBy(target, source, source, 5, DAMAGE_KIND_NONE);

        EXPECT_EQ(target->target, c.switches ? source : old_enemy);
        if (c.switches)
        {
            // Switching sets the threshold to 100, whatever it was before; this is the value that
            // holds later provocations off, as in the busy case.
            EXPECT_EQ(target->threshold, 100);
            EXPECT_EQ(target->state, &states[S_SEE]);
            EXPECT_EQ(target->lastenemy, old_enemy); // remembered
            // The source is new in each case, so a count of 1 is the victim's target pointer and
            // nothing else.
            EXPECT_EQ(source->thinker.references, 1);
        }
        else
        {
            // A monster that ignores the shot isn't woken either: it keeps its old target, stays
            // in its spawn state and remembers no last enemy.
            EXPECT_EQ(target->state, &states[S_SPAWN]);
            EXPECT_EQ(target->lastenemy, nullptr);
        }
    }
}

TEST_F(DamageRules, HurtPlayerBodyTargetsItsAttackerAboveSarn)
{
    for (int version : {221, 202})
    {
        SCOPED_TRACE(version);
        demo_version = version;
        mobj_t *mo = SpawnPlayer(100);
        mobj_t *imp = Spawn(T_MONSTER, 800);
        imp->flags2 |= MF2_DMGIGNORED; // no retaliation: only the survivor rule sets the target
        P_DamageMobjBy(mo, imp, imp, 10, DAMAGE_KIND_NONE);
        // The player's attacker is recorded at both levels; the body's target follows only above
        // 202.
        EXPECT_EQ(mo->player->attacker, imp);
        EXPECT_EQ(mo->target, version > 202 ? imp : nullptr);
        EXPECT_EQ(mo->player->health, 90);
    }
}

} // namespace

} // namespace test_damage
