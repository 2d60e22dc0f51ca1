// Thing against thing: missiles and their shooter's kind, rippers,
// bouncers, touchy things, items, hanging bodies, the level rule for
// non-solid movers, and the lost soul's charge.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/m_random.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/p_map.h"
#include "world/p_maputl.h"

namespace
{

constexpr fixed_t U = FRACUNIT;

// Types of the fixture.
enum
{
    T_PLAYER = 0,
    T_IMP = 1,       // group 0: its own kind only
    T_MISSILE = 2,
    T_BARON = 3,     // group 5
    T_KNIGHT = 4,    // group 5
    T_LONER = 5,     // group -1: no immunity
    T_ITEM = 6,
    T_SKULL = 7,
};

// The rules are tested by calling PIT_CheckThing directly, without running a move: Check loads the
// globals that describe the mover, and the tests compare the return value and the side effects.
// Several tests rewrite mobjinfo just before a spawn, because the new thing takes its flags from
// there.
class CollisionThings : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The settings are copied before the lines below overwrite them, and TearDown writes the
        // same set back. A further setting changed by a test has to be added in both places.
        saved_version_ = demo_version;
        saved_casual_ = casual_play;
        saved_riot_ = riotmode;
        saved_hang_ = hangsolid;
        saved_strict_ = strictmode;
        saved_lscollision_ = comp_lscollision;
        saved_lsamnesia_ = comp_lsamnesia;
        saved_rng_ = rng;
        demo_version = 221;
        casual_play = 0;
        riotmode = 0;
        hangsolid = 0;
        strictmode = 0;
        harness_ = std::make_unique<kvtest::TicHarness>(kvtest::SquareRoomMap("MAP01", 512));
        const uint32_t monster = MF_SOLID | MF_SHOOTABLE;
        Type(T_PLAYER, monster, 0);
        Type(T_IMP, monster, 0);
        Type(T_MISSILE, MF_MISSILE | MF_NOGRAVITY, 0);
        mobjinfo[T_MISSILE].damage = 3;
        // With a height of 8 units, a missile spawned at 16 spans 16 to 24, which is what the
        // overhead case at 25 counts on.
        mobjinfo[T_MISSILE].radius = 8 * U;
        mobjinfo[T_MISSILE].height = 8 * U;
        Type(T_BARON, monster, 5);
        Type(T_KNIGHT, monster, 5);
        Type(T_LONER, monster, -1);
        Type(T_ITEM, MF_SPECIAL, 0);
        Type(T_SKULL, monster | MF_FLOAT | MF_NOGRAVITY, 0);
        mobjinfo[T_SKULL].damage = 3;
        // The see state and the spawn state get different numbers, so the state a skull ends in
        // shows which of the two it was sent to.
        mobjinfo[T_SKULL].seestate = 7;
        mobjinfo[T_SKULL].spawnstate = 5;
    }
    void TearDown() override
    {
        // The harness is taken down while the test's settings still hold; the old values return
        // afterwards.
        harness_.reset();
        demo_version = saved_version_;
        casual_play = saved_casual_;
        riotmode = saved_riot_;
        hangsolid = saved_hang_;
        strictmode = saved_strict_;
        comp_lscollision = saved_lscollision_;
        comp_lsamnesia = saved_lsamnesia_;
        rng = saved_rng_;
    }
    static void Type(int type, uint32_t flags, int group)
    {
        // Replaces the flags as a whole, so bits set by an earlier call for the same type are
        // gone.
        mobjinfo[type].flags = flags;
        mobjinfo[type].projectilegroup = group;
    }
    mobj_t *Spawn(int type, int x = 256, fixed_t z = SPAWN_ON_FLOOR)
    {
        return harness_->Spawn(x, 256, type, z);
    }
    // Tests `thing` against `mover` placed at its own position; whether the
    // test drew a random number is returned in drew.
    bool Check(mobj_t *mover, mobj_t *thing, bool *drew = nullptr)
    {
        // PIT_CheckThing reads the mover from these globals, so they must agree with it before the
        // call. The ceiling starts at 128 units, which lets a test see whether the contact lowered
        // it.
        tmthing = mover;
        tmflags = mover->flags;
        tmx = mover->x;
        tmy = mover->y;
        tmceilingz = 128 * U;
        // The whole generator state is copied, so a draw from whichever random class shows up as a
        // difference afterwards.
        const rng_t before = rng;
        const bool result = PIT_CheckThing(thing);
        if (drew)
        {
            *drew = memcmp(&before, &rng, sizeof(rng)) != 0;
        }
        return result;
    }
    std::unique_ptr<kvtest::TicHarness> harness_;
    int saved_version_ = 0, saved_casual_ = 0, saved_riot_ = 0, saved_hang_ = 0, saved_strict_ = 0;
    int saved_lscollision_ = 0, saved_lsamnesia_ = 0;
    rng_t saved_rng_{};
};

TEST_F(CollisionThings, MissilesAndTheirShootersKind)
{
    struct Case
    {
        const char *label;
        int shooter, victim;
        bool shooter_is_victim, riot;
        // Stopping and hurting are separate results: a missile that meets the shooter's kind is
        // stopped (passes is false) yet rolls no damage.
        bool passes, hurts;
    };
    // Group 0 protects the shooter's own type, an equal positive group such as 5 protects across
    // types, and -1 protects nobody. Riot mode and player victims lift the protection, while the
    // shooter itself is passed through even in group -1.
    const Case cases[] = {
        {"own shooter", T_IMP, T_IMP, true, false, true, false},
        {"shooter's kind", T_IMP, T_IMP, false, false, false, false},
        {"shooter's kind in riot mode", T_IMP, T_IMP, false, true, false, true},
        {"another kind", T_IMP, T_BARON, false, false, false, true},
        {"shared group", T_BARON, T_KNIGHT, false, false, false, false},
        {"player of the shooter's kind", T_PLAYER, T_PLAYER, false, false, false, true},
        {"no immunity", T_LONER, T_LONER, false, false, false, true},
        {"no immunity, own shooter", T_LONER, T_LONER, true, false, true, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        riotmode = c.riot;
        mobj_t *shooter = Spawn(c.shooter, 100);
        mobj_t *victim = c.shooter_is_victim ? shooter : Spawn(c.victim, 300);
        mobj_t *missile = Spawn(T_MISSILE, 100, 16 * U);
        missile->target = shooter;
        // The missile is unlinked before its x changes and linked again afterwards, so that the
        // map's lists agree with its position. Sharing the victim's x and y makes the overlap
        // certain.
        P_UnsetThingPosition(missile);
        missile->x = victim->x;
        P_SetThingPosition(missile);
        bool drew = false;
        EXPECT_EQ(Check(missile, victim, &drew), c.passes);
        EXPECT_EQ(drew, c.hurts) << "the damage roll";
    }
}

TEST_F(CollisionThings, MissilesMissAndHitByHeightAndFlags)
{
    mobj_t *missile = Spawn(T_MISSILE, 256, 16 * U);
    struct Case
    {
        const char *label;
        uint32_t flags;
        fixed_t z;
        bool passes, draws;
    };
    // The missile's top is 16 + 8 = 24, so a thing at 25 is cleared. From -57 a thing is cleared
    // as long as its height is under 73, since -57 + 73 = 16. Of the things at height 0, the solid
    // one stops the missile without a roll and the item does neither.
    const Case cases[] = {
        {"overhead", MF_SOLID | MF_SHOOTABLE, 25 * U, true, false},
        {"below", MF_SOLID | MF_SHOOTABLE, -57 * U, true, false},
        {"solid, not shootable", MF_SOLID, 0, false, false},
        {"an item", MF_SPECIAL, 0, true, false},
        {"shootable", MF_SOLID | MF_SHOOTABLE, 0, false, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        // The type is changed before the spawn; things left over from earlier cases keep the flags
        // they were given.
        mobjinfo[T_BARON].flags = c.flags;
        mobj_t *thing = Spawn(T_BARON, 256, c.z);
        bool drew = false;
        EXPECT_EQ(Check(missile, thing, &drew), c.passes);
        EXPECT_EQ(drew, c.draws);
    }
}

TEST_F(CollisionThings, RipperTearsThroughAndForgetsLines)
{
    mobj_t *ripper = Spawn(T_MISSILE, 256, 16 * U);
    ripper->flags2 |= MF2_RIP;
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        mobj_t *victim = Spawn(T_IMP, 250 + 4 * i);
        // A made-up count of pending special lines, so that the reset to 0 made by the ripper's
        // hit can be seen.
        numspechit = 5;
        bool drew = false;
        EXPECT_TRUE(Check(ripper, victim, &drew));
        EXPECT_TRUE(drew);
        EXPECT_EQ(numspechit, 0);
    }
}

TEST_F(CollisionThings, BouncersReboundFromSolidThings)
{
    struct Case
    {
        const char *label;
        uint32_t extra;
        uint32_t thing_flags;
        bool passes;
        fixed_t momx;
    };
    // A bouncer under gravity comes back with a quarter of its speed, 8 to -2, while one without
    // gravity keeps it all, 8 to -8. Against a non-solid thing there is no rebound and the
    // momentum stays as it was.
    const Case cases[] = {
        {"falling bouncer", 0, MF_SOLID, false, -2 * U},
        {"floating bouncer", MF_NOGRAVITY, MF_SOLID, false, -8 * U},
        {"non-solid thing", 0, MF_SHOOTABLE, true, 8 * U},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        // The item type serves as the bouncer here; its MF_SPECIAL bit is replaced, so no pickup
        // rule interferes.
        mobjinfo[T_ITEM].flags = MF_BOUNCES | c.extra;
        mobj_t *bouncer = Spawn(T_ITEM, 256, 8 * U);
        bouncer->momx = 8 * U;
        mobjinfo[T_BARON].flags = c.thing_flags;
        mobj_t *thing = Spawn(T_BARON, 260);
        EXPECT_EQ(Check(bouncer, thing), c.passes);
        EXPECT_EQ(bouncer->momx, c.momx);
    }
}

TEST_F(CollisionThings, ContactRulesOfOrdinaryThings)
{
    struct Case
    {
        const char *label;
        uint32_t mover_flags, thing_flags;
        int level;
        bool hang, strict, touchy_settled;
        bool passes;
        fixed_t ceiling;   // tmceilingz afterwards
    };
    constexpr uint32_t S = MF_SOLID;
    // The non-solid pair differs only in the level, 200 against 199, which marks where the rule
    // changes. With hangsolid the body at 72 units lets the mover under it and pulls the ceiling
    // from 128 down to 72; strict mode overrides that setting and the body blocks like other solid
    // things.
    const Case cases[] = {
        {"solid blocks solid", S, S, 221, false, false, false, false, 128 * U},
        {"non-solid passes solid", 0, S, 200, false, false, false, true, 128 * U},
        {"non-solid blocked at 199", 0, S, 199, false, false, false, false, 128 * U},
        {"item", S | MF_PICKUP, MF_SPECIAL, 221, false, false, false, true, 128 * U},
        {"solid item", S | MF_PICKUP, MF_SPECIAL | S, 221, false, false, false, false, 128 * U},
        {"hanging body overhead", S, S | MF_SPAWNCEILING, 221, true, false, false, true, 72 * U},
        {"hanging body, strict mode", S, S | MF_SPAWNCEILING, 221, true, true, false, false, 128 * U},
        {"settled touchy thing goes off", S, S | MF_TOUCHY | MF_SHOOTABLE, 221, false, false, true, true,
         128 * U},
        {"unsettled touchy thing", S, S | MF_TOUCHY | MF_SHOOTABLE, 221, false, false, false, false, 128 * U},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        demo_version = c.level;
        hangsolid = c.hang;
        strictmode = c.strict;
        mobjinfo[T_IMP].flags = c.mover_flags;
        mobjinfo[T_BARON].flags = c.thing_flags;
        mobj_t *mover = Spawn(T_IMP, 256);
        // A hanging body needs an explicit height, because its underside becomes the expected
        // ceiling of 72 units.
        mobj_t *thing = Spawn(T_BARON, 270, (c.thing_flags & MF_SPAWNCEILING) ? 72 * U : SPAWN_ON_FLOOR);
        if (c.touchy_settled)
        {
            // Without this bit a touchy thing acts as a plain solid obstacle; with it the contact
            // sets it off and the mover gets through.
            thing->intflags |= MIF_SETTLED;
        }
        EXPECT_EQ(Check(mover, thing), c.passes);
        EXPECT_EQ(tmceilingz, c.ceiling);
    }
}

TEST_F(CollisionThings, ChargingSkullSlams)
{
    struct Case
    {
        const char *label;
        int casual, lscollision, lsamnesia;
        uint32_t hit_flags;
        bool passes, stops;
        int state;
    };
    // The first case has comp_lscollision on but no casual play, and the skull still stops: the
    // switch counts in casual play alone. With it on, neither a solid thing that can't be shot nor
    // an item ends the charge, though the solid one still blocks the move.
    const Case cases[] = {
        {"demo", 0, 1, 0, MF_SOLID, false, true, 5},
        {"casual play", 1, 0, 0, MF_SOLID | MF_SHOOTABLE, false, true, 7},
        {"casual play, amnesia", 1, 0, 1, MF_SOLID | MF_SHOOTABLE, false, true, 5},
        {"non-shootable solid, comp_lscollision", 1, 1, 0, MF_SOLID, false, false, 5},
        {"item, comp_lscollision", 1, 1, 0, MF_SPECIAL, true, false, 5},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        casual_play = c.casual;
        comp_lscollision = c.lscollision;
        comp_lsamnesia = c.lsamnesia;
        mobj_t *skull = Spawn(T_SKULL, 256, 8 * U);
        // The charge is set up by hand, flag and momentum, in place of the attack that would start
        // it.
        skull->flags |= MF_SKULLFLY;
        skull->momx = 20 * U;
        mobjinfo[T_BARON].flags = c.hit_flags;
        mobj_t *hit = Spawn(T_BARON, 280);
        bool drew = false;
        EXPECT_EQ(Check(skull, hit, &drew), c.passes);
        EXPECT_TRUE(drew) << "the damage roll is drawn first";
        EXPECT_EQ((skull->flags & MF_SKULLFLY) == 0, c.stops);
        EXPECT_EQ(skull->momx, c.stops ? 0 : 20 * U);
        // A skull that goes on charging is expected in state 5 too, because that is the spawn
        // state it began in.
        EXPECT_EQ(skull->state, &states[c.state]);
    }
}

} // namespace
