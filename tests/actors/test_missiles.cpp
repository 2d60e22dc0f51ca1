// Missiles, puffs and blood: the monster missile's aim (shadow spread and
// its draws, a crouching target, a speed of 0), the player missile's aim
// (the autoaim rounds and tries, direct aiming, the smart-autoaim
// description), recoil pitch, the puff's drift and melee frames, and the
// blood splat's size and colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "actors/p_inter.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "frame/d_main.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "core/r_tables.h"
#include "screens/v_colors.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/p_map.h"
#include "state/g_input.h"

namespace test_missiles
{

namespace
{

// Spawns missiles, puffs and blood in a square room and compares the resulting things with
// expected values, with the real aiming trace replaced by a scripted one. The fixture saves the
// globals, builds the room, then sets neutral values and hooks; teardown undoes this in reverse.
// An autoaim test fills script, places the shooter, fires, and reads both the returned missile and
// the calls that ScriptedAim recorded. script and shooter_angle are shared by the hook and the
// tests, so SpawnPlayer must run before a shot, and script must be replaced between shots whose
// calls are compared.
constexpr fixed_t U = FRACUNIT;
// A full circle is 2^32, so 2^26 is 1/64 of a turn, or 5.625 degrees.
constexpr angle_t SPREAD = 1u << 26;
constexpr int SKIP_FRIENDS = 0x40000000;

// Indices into mobjinfo. SetUp gives these slots their flags and sizes before any thing is spawned
// from them.
enum
{
    T_PLAYER = 0,
    T_MONSTER = 1,
    T_MISSILE = 2,
};

// The scripted aiming trace: one target at a fixed angle from the shooter's
// facing; a friend is only found by a round that does not skip friends.
struct AimScript
{
    // Relative to shooter_angle and matched exactly: a target at SPREAD is missed by a trace at
    // offset 0.
    angle_t target_offset = 0;
    bool has_target = false;
    bool target_is_friend = false;
    mobj_t *target = nullptr;
    std::vector<std::pair<angle_t, int>> calls; // (offset, flags)
    // sa_z and firing_player_projectile are copied during the call, because the shot has cleared
    // them by the time it returns.
    std::vector<fixed_t> sa_z_seen;
    std::vector<int> firing_seen;
};
AimScript script;
// Written by SpawnPlayer together with the player's angle. Replacing script does not reset it.
angle_t shooter_angle;

// Stands in for the trace through P_MissileAimHook. A hit is reported twice, by linetarget and by
// the slope 0x2000 (an eighth of a unit up per unit forward); a miss gives nullptr and 0.
fixed_t ScriptedAim(mobj_t *, angle_t angle, fixed_t, int flags)
{
    // Unsigned subtraction wraps, so a trace to the right of the shooter gives 0 - SPREAD, the
    // same value the tables use for R.
    const angle_t offset = angle - shooter_angle;
    script.calls.emplace_back(offset, flags);
    script.sa_z_seen.push_back(sa_z);
    script.firing_seen.push_back(firing_player_projectile);
    const bool skipped = script.target_is_friend && (flags & SKIP_FRIENDS);
    // Assigned on a miss too, so a target found by an earlier call cannot pass for a hit of this
    // one.
    linetarget = (script.has_target && offset == script.target_offset && !skipped) ? script.target : nullptr;
    return linetarget ? 0x2000 : 0;
}

// The member initialisers take the snapshot at construction and the destructor writes it back. A
// test that changes a further global needs it added in both places, or the change leaks into later
// tests.
struct SavedMissileGlobals
{
    int version = demo_version, insurance = demo_insurance, override_value = rng_override;
    int casual = casual_play, smart = smart_autoaim, nohor = no_hor_autoaim, longaim = comp_longautoaim;
    int vertical = vertical_aiming, beta = beta_emulation, aim = autoaim, recoil = weapon_recoilpitch;
    int recoil_pct = weapon_recoilpitch_scale_pct, fuzzy = comp_fuzzyblood, zog = zogaf;
    int display = displayplayer;
    fixed_t range = attackrange;
    // The whole generator state is copied, so the draws made in one test do not shift those of the
    // next.
    rng_t random = rng;
    fixed_t (*hook)(mobj_t *, angle_t, fixed_t, int) = P_MissileAimHook;
    bool (*spawn_check)(mobj_t *) = P_MissileSpawnCheckHook;
    ~SavedMissileGlobals()
    {
        demo_version = version;
        demo_insurance = insurance;
        rng_override = override_value;
        casual_play = casual;
        smart_autoaim = smart;
        no_hor_autoaim = nohor;
        comp_longautoaim = longaim;
        vertical_aiming = vertical;
        beta_emulation = beta;
        autoaim = aim;
        weapon_recoilpitch = recoil;
        weapon_recoilpitch_scale_pct = recoil_pct;
        comp_fuzzyblood = fuzzy;
        zogaf = zog;
        displayplayer = display;
        attackrange = range;
        rng = random;
        P_MissileAimHook = hook;
        P_MissileSpawnCheckHook = spawn_check;
        // Not restored but cleared, so that it does not go on pointing at a thing of the finished
        // test.
        linetarget = nullptr;
    }
};

class CombatThings : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Must come before the harness and the assignments below, or the snapshot would hold test
        // values.
        saved_ = std::make_unique<SavedMissileGlobals>();
        harness_ = std::make_unique<kvtest::TicHarness>(kvtest::SquareRoomMap("MAP01", 1024));
        demo_version = 221;
        demo_insurance = 0;
        // -1 turns the forced value off, so draws come from the generator.
        rng_override = -1;
        casual_play = smart_autoaim = no_hor_autoaim = comp_longautoaim = 0;
        vertical_aiming = beta_emulation = autoaim = 0;
        weapon_recoilpitch = 0;
        weapon_recoilpitch_scale_pct = 100;
        comp_fuzzyblood = zogaf = 0;
        displayplayer = 0;
        // Long enough not to count as a melee attack; the puff test lowers it to 64 units for that
        // case.
        attackrange = 2048 * U;
        P_MissileAimHook = ScriptedAim;
        // These tests look at the missile as spawned; its first half step
        // belongs to the movement tests.
        P_MissileSpawnCheckHook = [](mobj_t *) { return true; };
        script = AimScript{};
        mobjinfo[T_MONSTER].flags = MF_SOLID | MF_SHOOTABLE;
        mobjinfo[T_PLAYER].flags = MF_SOLID | MF_SHOOTABLE;
        mobjinfo[T_MISSILE].flags = MF_MISSILE | MF_NOGRAVITY;
        mobjinfo[T_MISSILE].speed = 10 * U;
        mobjinfo[T_MISSILE].radius = 11 * U;
        mobjinfo[T_MISSILE].height = 8 * U;
    }
    void TearDown() override
    {
        // The harness goes first, so anything its teardown writes to the saved globals is
        // overwritten by the restore.
        harness_.reset();
        saved_.reset();
        script = AimScript{};
    }
    // y is fixed at 512, so things differ only in x and height, and a target with a larger x lies
    // at angle 0.
    mobj_t *Spawn(int type, int x, fixed_t z = SPAWN_ON_FLOOR)
    {
        return harness_->Spawn(x, 512, type, z);
    }
    // Leaves the other fields of players[0] alone, so slope and crouchoffset carry over from one
    // call to the next within a test. Facing ANG45 instead of 0 makes an absolute angle mistaken
    // for an offset show up.
    mobj_t *SpawnPlayer()
    {
        mobj_t *mo = Spawn(T_PLAYER, 200);
        playeringame[0] = 1;
        players[0].mo = mo;
        mo->player = &players[0];
        mo->angle = shooter_angle = ANG45;
        return mo;
    }
    std::unique_ptr<SavedMissileGlobals> saved_;
    std::unique_ptr<kvtest::TicHarness> harness_;
};

TEST_F(CombatThings, MonsterMissileAim)
{
    struct Case
    {
        const char *label;
        fixed_t speed;
        // Also picks the type of the target: 0 or more spawns a player with that crouch offset.
        fixed_t crouch; // -1: the target is a monster
        fixed_t momx, momz;
    };
    // The target is 400 units away, which at 10 units a tic takes 40 tics. A climb of 40 units
    // then gives a momz of U; a crouch of 20 leaves 20 units to climb, hence U / 2.
    const Case cases[] = {
        {"travel time of 40 tics", 10 * U, -1, 10 * U, U},
        {"aims at a crouching player's crouched height", 10 * U, 20 * U, 10 * U, U / 2},
        {"a speed of 0 does not divide by zero", 0, -1, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        mobjinfo[T_MISSILE].speed = c.speed;
        mobj_t *source = Spawn(T_MONSTER, 200);
        mobj_t *dest = Spawn(c.crouch >= 0 ? T_PLAYER : T_MONSTER, 600, 40 * U);
        if (c.crouch >= 0)
        {
            // Clears what an earlier row or test left in the player before the crouch offset is
            // set.
            players[0] = player_t{};
            players[0].mo = dest;
            players[0].crouchoffset = c.crouch;
            dest->player = &players[0];
        }
        mobj_t *missile = P_SpawnMissile(source, dest, T_MISSILE);
        ASSERT_NE(missile, nullptr);
        EXPECT_EQ(missile->z, source->z + 32 * U);
        EXPECT_EQ(missile->angle, 0u);
        EXPECT_EQ(missile->target, source);
        // The missile's target pointer is counted. The source is new in each row, so the count
        // starts from 0.
        EXPECT_EQ(source->thinker.references, 1);
        EXPECT_EQ(missile->momx, c.momx);
        EXPECT_EQ(missile->momz, c.momz);
    }
}

TEST_F(CombatThings, ShadowTargetSpreadsMissilesWithTwoDraws)
{
    mobj_t *source = Spawn(T_MONSTER, 200);
    mobj_t *dest = Spawn(T_MONSTER, 600);
    dest->flags |= MF_SHADOW;
    // The draws expected: the spawn's, then two of the spread in order.
    const rng_t before = rng;
    // Rehearses the draws on the live generator and then rewinds it, so the real spawn below meets
    // the same numbers. The first stands for the draw made by spawning any ordinary thing.
    P_Random(10);
    // Drawn in two statements because C++ does not fix which operand of a subtraction is evaluated
    // first, and the order decides the sign of the spread.
    const int a = P_Random(15);
    const int b = P_Random(15);
    const rng_t after = rng;
    rng = before;

    mobj_t *missile = P_SpawnMissile(source, dest, T_MISSILE);
    // With draws of 3 and 5 the difference is -2, which as an unsigned angle wraps to just below a
    // full circle, a small turn to the right.
    EXPECT_EQ(missile->angle, static_cast<angle_t>(static_cast<uint32_t>(a - b) << 20));
    // Comparing the whole state also catches a surplus draw from another class.
    EXPECT_EQ(memcmp(&rng, &after, sizeof(rng)), 0);
    // At most about 22 degrees either way.
    const int32_t spread = static_cast<int32_t>(missile->angle);
    // Read as signed, the angle is at most 255 steps of 2^20, about 22.4 degrees. Widening to 64
    // bits keeps abs defined even for the lowest 32-bit value.
    EXPECT_LE(std::abs(static_cast<int64_t>(spread)), 255LL << 20);
}

TEST_F(CombatThings, PlayerMissileAutoaim)
{
    struct Case
    {
        const char *label;
        int version, casual, no_hor, vertical;
        bool has_target, friend_target;
        angle_t target_offset;
        // The exact sequence of traces, so a surplus try or a wrong order fails even if the
        // missile flies correctly.
        std::vector<std::pair<angle_t, int>> calls;
        angle_t angle_offset;
        bool aimed; // slope from the trace
    };
    const angle_t L = SPREAD, R = 0u - SPREAD;
    // A round tries ahead, left, right and stops at the first hit. Skipping friends, it is
    // followed by a second round without the flag if nothing was found: the friend straight ahead
    // is passed over three times and hit by the fourth call. Without horizontal autoaim, or with
    // direct aiming, a round has just the try ahead, so two calls in all.
    const Case cases[] = {
        {"straight ahead", 221, 0, 0, 0, true, false, 0, {{0, SKIP_FRIENDS}}, 0, true},
        {"five degrees left: second try", 221, 0, 0, 0, true, false, L, {{0, SKIP_FRIENDS}, {L, SKIP_FRIENDS}}, L,
         true},
        {"five degrees right: third try",
         221, 0, 0, 0, true, false, R,
         {{0, SKIP_FRIENDS}, {L, SKIP_FRIENDS}, {R, SKIP_FRIENDS}},
         R, true},
        {"no horizontal autoaim in casual play", 221, 1, 1, 0, true, false, L, {{0, SKIP_FRIENDS}, {0, 0}}, 0,
         false},
        {"a friend only when nothing else is found",
         221, 0, 0, 0, true, true, 0,
         {{0, SKIP_FRIENDS}, {L, SKIP_FRIENDS}, {R, SKIP_FRIENDS}, {0, 0}},
         0, true},
        {"sarn does not skip friends", 202, 0, 0, 0, true, true, 0, {{0, 0}}, 0, true},
        {"direct aiming keeps the look slope",
         221, 0, 0, 1, false, false, 0,
         {{0, 1 | SKIP_FRIENDS}, {0, 1}},
         0, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        demo_version = c.version;
        casual_play = c.casual;
        no_hor_autoaim = c.no_hor;
        vertical_aiming = c.vertical;
        script = AimScript{};
        script.has_target = c.has_target;
        script.target_is_friend = c.friend_target;
        script.target_offset = c.target_offset;
        script.target = Spawn(T_MONSTER, 800);
        mobj_t *mo = SpawnPlayer();
        // Differs from the 0x2000 of the trace, so momz tells which of the two slopes was used.
        players[0].slope = 0x1000;

        mobj_t *missile = P_SpawnPlayerMissile(mo, T_MISSILE);
        ASSERT_NE(missile, nullptr);
        EXPECT_EQ(script.calls, c.calls);
        EXPECT_EQ(missile->angle, ANG45 + c.angle_offset);
        // Three outcomes: the trace's slope, the look slope under direct aiming, or flat. For a
        // hit, momz is 10 units times 1/8, or 1.25 units a tic.
        const fixed_t slope = c.aimed ? 0x2000 : (c.vertical == 1 ? 0x1000 : 0);
        EXPECT_EQ(missile->momz, FixedMul(10 * U, slope));
        EXPECT_EQ(missile->z, mo->z + 32 * U);
        EXPECT_EQ(missile->interp, -1);
        EXPECT_EQ(missile->target, mo);
    }
}

TEST_F(CombatThings, AutoaimFallbacksAndSmartDescription)
{
    // Nothing found: direct aiming with autoaim falls back to the look slope.
    vertical_aiming = 2;
    mobj_t *mo = SpawnPlayer();
    players[0].slope = 0x1000;
    // Stays set for all the shots of this test and lowers the missile's start from 32 to 24 units
    // above the player's feet.
    players[0].crouchoffset = 8 * U;
    EXPECT_EQ(P_SpawnPlayerMissile(mo, T_MISSILE)->momz, FixedMul(10 * U, 0x1000));

    // Casual play with smart autoaim describes the projectile to the trace
    // and clears the description afterwards.
    casual_play = smart_autoaim = 1;
    // Drops the calls of the shot above, so index 0 below belongs to the smart-autoaim shot.
    script = AimScript{};
    mobj_t *missile = P_SpawnPlayerMissile(mo, T_MISSILE);
    EXPECT_EQ(missile->z, mo->z + 24 * U);
    // Has to be an ASSERT: the lines below index the first element, which an empty vector does not
    // have.
    ASSERT_FALSE(script.calls.empty());
    EXPECT_EQ(script.firing_seen[0], 1);
    EXPECT_EQ(script.sa_z_seen[0], mo->z + 24 * U);
    EXPECT_EQ(firing_player_projectile, 0);
    EXPECT_EQ(sa_z, 0);
    EXPECT_EQ(sa_r, 0);

    // Beta emulation without autoaim: flat, no trace.
    casual_play = 0;
    vertical_aiming = 0;
    beta_emulation = 1;
    script = AimScript{};
    // The look slope is still 0x1000 here, so a momz of 0 shows that it is ignored.
    EXPECT_EQ(P_SpawnPlayerMissile(mo, T_MISSILE)->momz, 0);
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(CombatThings, RecoilPitch)
{
    weapon_recoilpitch = 1;
    mobj_t *mo = SpawnPlayer();
    players[0].readyweapon = WP_MISSILE;
    P_SpawnPlayerMissile(mo, T_MISSILE);
    // 11930464 is 2^32 / 360 rounded down, one degree, so the kick is 7 degrees.
    EXPECT_EQ(players[0].recoilpitch, 7u * 11930464u);
    weapon_recoilpitch_scale_pct = 50;
    P_SpawnPlayerMissile(mo, T_MISSILE);
    // Half of 7 degrees, though the first shot had left 7: a shot sets the pitch and does not add
    // to it.
    EXPECT_EQ(players[0].recoilpitch, 7u * 11930464u / 2);
}

TEST_F(CombatThings, PuffsDriftAndMeleePuffsSkipAhead)
{
    mobjinfo[MT_BulletPuff].spawnstate = 50;
    states[50].tics = 8;
    // Forces the draws to 3, which makes the outcome exact: the height stays at 40 units and the 8
    // tics of the state become 8 - 3 = 5.
    rng_override = 3;
    P_SpawnPuff(300 * U, 512 * U, 40 * U);
    // P_SpawnPuff's result is picked up from the end of the thinker list, where a new thing is
    // linked. The cast relies on the thinker being the first member of mobj_t.
    mobj_t *puff = reinterpret_cast<mobj_t *>(thinkercap.prev);
    ASSERT_EQ(puff->type, MT_BulletPuff);
    EXPECT_EQ(puff->z, 40 * U);
    EXPECT_EQ(puff->momz, U);
    EXPECT_EQ(puff->tics, 5);
    EXPECT_EQ(puff->state, &states[50]);
    EXPECT_EQ(puff->interp, -1);

    // At melee range the puff starts in state 95 instead of the type's spawn state 50.
    attackrange = 64 * U;
    P_SpawnPuff(300 * U, 512 * U, 40 * U);
    EXPECT_EQ(reinterpret_cast<mobj_t *>(thinkercap.prev)->state, &states[95]);

    // Draws of the puff: class 12 three times (and the spawn's).
    rng_override = -1;
    // The generator runs for real again. The check is that the seed of class 12 moves, not how
    // many draws were made.
    demo_insurance = 1;
    const uint64_t seed = rng.seeds[12];
    P_SpawnPuff(300 * U, 512 * U, 40 * U);
    EXPECT_NE(rng.seeds[12], seed);
}

TEST_F(CombatThings, BloodSizeAndColour)
{
    struct Case
    {
        const char *label;
        int damage, bloodcolor_index, zog, casual, fuzzy;
        int state;
        bool colored;
        // Compared only when colored is true.
        int colour;
        bool shadow;
    };
    // Damage picks the state and the other columns the look. The cheat's white wins over the
    // type's colour, green for index 2, and also tints blood of index 0, which is otherwise left
    // uncoloured.
    const Case cases[] = {
        {"damage 10: medium splat", 10, 0, 0, 0, 0, 91, false, 0, false},
        {"damage 5: small splat", 5, 0, 0, 0, 0, 92, false, 0, false},
        {"damage 20: full splat", 20, 0, 0, 0, 0, 1, false, 0, false},
        {"green blood", 20, 2, 0, 0, 0, 1, true, CR_GREEN, false},
        {"orange blood", 20, 8, 0, 0, 0, 1, true, CR_ORANGE, false},
        {"white under the cheat", 20, 2, 1, 0, 0, 1, true, CR_WHITE, false},
        {"red blood turns white under the cheat", 20, 0, 1, 0, 0, 1, true, CR_WHITE, false},
        {"fuzzy blood of a shadow", 20, 0, 0, 1, 1, 1, false, 0, true},
        {"fuzzy blood needs casual play", 20, 0, 0, 0, 1, 1, false, 0, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        zogaf = c.zog;
        casual_play = c.casual;
        comp_fuzzyblood = c.fuzzy;
        mobjinfo[T_MONSTER].bloodcolor = c.bloodcolor_index;
        mobj_t *target = Spawn(T_MONSTER, 600);
        // Set in all rows, so whether the blood takes over the shadow depends on the casual and
        // fuzzy switches alone: it needs both.
        target->flags |= MF_SHADOW;
        P_SpawnBlood(600 * U, 512 * U, 30 * U, c.damage, target);
        mobj_t *blood = reinterpret_cast<mobj_t *>(thinkercap.prev);
        ASSERT_EQ(blood->type, MT_Blood);
        EXPECT_EQ(blood->momz, 2 * U);
        EXPECT_EQ(blood->state, &states[c.state]);
        EXPECT_EQ((blood->flags_extra & MFX_COLOREDBLOOD) != 0, c.colored);
        if (c.colored)
        {
            EXPECT_EQ(blood->bloodcolor, c.colour);
        }
        EXPECT_EQ((blood->flags & MF_SHADOW) != 0, c.shadow);
    }
    // Neither SetUp nor SavedMissileGlobals covers this field, so it is put back here for later
    // tests.
    mobjinfo[T_MONSTER].bloodcolor = 0;
}

} // namespace

} // namespace test_missiles
