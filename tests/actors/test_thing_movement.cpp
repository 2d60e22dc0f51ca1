// Thing movement tic by tic on map-builder levels: half steps by level,
// friction decay, the player's wall slide, bounces and the short-line
// guard, missiles exploding on walls, floors and ceilings or vanishing into
// a sky, falling and landing, the lost soul's floor bounce, resting
// bouncers, things toppling off ledges and nightmare respawning.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>

#include "actors/p_mobj.h"
#include "world/p_spec.h"
#include "actors/p_player.h"
#include "core/d_mode.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "state/d_state.h"
#include "frame/g_compat.h"
#include "state/g_optbind.h"
#include "core/r_tables.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/p_map.h"
#include "world/p_setup.h"

extern int skyflatnum;

namespace test_thing_movement
{

namespace
{

constexpr fixed_t U = FRACUNIT;
constexpr int kThing = 1;     // solid, shootable
constexpr int kMissile = 2;   // flying missile
constexpr int kBouncer = 3;   // bouncing, under gravity
constexpr int kCorpse = 4;    // dead, not solid
constexpr int kMonster = 5;   // counted monster
constexpr int kDeathState = 20;
constexpr int kSkyPic = 77;

// A room 0..256 x 0..256 (sector 0) with an east annex 256..384 x 64..192
// (sector 1, floor floor1, ceiling ceiling1) behind the two-sided line
// x = 256.
kvtest::MapData Annexed(int floor1 = 0, int ceiling1 = 128)
{
    kvtest::MapData map;
    map.AddSector({0, 128});
    kvtest::MapSector s1;
    s1.floor = static_cast<int16_t>(floor1);
    s1.ceiling = static_cast<int16_t>(ceiling1);
    map.AddSector(s1);
    map.AddWall(0, 0, 0, 256, 0);
    map.AddWall(0, 256, 256, 256, 0);
    map.AddWall(256, 256, 256, 192, 0);
    map.AddWall(256, 192, 256, 64, 0, 1);
    map.AddWall(256, 64, 256, 0, 0);
    map.AddWall(256, 0, 0, 0, 0);
    map.AddWall(256, 192, 384, 192, 1);
    map.AddWall(384, 192, 384, 64, 1);
    map.AddWall(384, 64, 256, 64, 1);
    map.AddThing(64, 64, 1);
    return map;
}

class ThingMovement : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_version_ = demo_version;
        memcpy(saved_comp_, comp, sizeof(comp));
        saved_casual_ = casual_play;
        saved_over_under_ = over_under;
        saved_compatibility_ = compatibility;
        saved_friction_ = variable_friction;
        saved_sky_ = skyflatnum;
        saved_override_ = rng_override;
        saved_respawn_ = respawnmonsters;
        saved_gameversion_ = gameversion;
        memset(comp, 0, sizeof(comp));
        casual_play = 0;
        over_under = 0;
        compatibility = 0;
        variable_friction = 1;
        rng_override = 0;
        respawnmonsters = 0;
        demo_version = 221;
        skyflatnum = kSkyPic;
        gameversion = GAMEVERSION_1_9;
    }
    void TearDown() override
    {
        harness_.reset();
        demo_version = saved_version_;
        memcpy(comp, saved_comp_, sizeof(comp));
        casual_play = saved_casual_;
        over_under = saved_over_under_;
        compatibility = saved_compatibility_;
        variable_friction = saved_friction_;
        skyflatnum = saved_sky_;
        rng_override = saved_override_;
        respawnmonsters = saved_respawn_;
        gameversion = saved_gameversion_;
    }
    kvtest::TicHarness &Load(const kvtest::MapData &map)
    {
        harness_.reset();
        harness_ = std::make_unique<kvtest::TicHarness>(map);
        mobjinfo[kThing].flags = MF_SOLID | MF_SHOOTABLE;
        mobjinfo_t &missile = mobjinfo[kMissile];
        missile.flags = MF_MISSILE | MF_NOGRAVITY | MF_DROPOFF | MF_NOBLOCKMAP;
        missile.radius = 11 * U;
        missile.height = 8 * U;
        missile.deathstate = kDeathState;
        states[kDeathState].tics = 8;
        states[kDeathState].nextstate = kDeathState;
        mobjinfo[kBouncer].flags = MF_BOUNCES | MF_DROPOFF;
        mobjinfo[kBouncer].radius = 8 * U;
        mobjinfo[kBouncer].height = 8 * U;
        mobjinfo[kCorpse].flags = MF_CORPSE | MF_DROPOFF;
        mobjinfo[kCorpse].radius = 20 * U;
        mobjinfo[kMonster].flags = MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
        return *harness_;
    }
    void Think(mobj_t *mo, int tics)
    {
        for (int i = 0; i < tics && mo->thinker.function == P_MobjThinker; ++i, ++leveltime)
        {
            P_MobjThinker(&mo->thinker);
        }
    }
    static bool Gone(const mobj_t *mo)
    {
        return mo->thinker.function == P_RemoveMobjThinkerDelayed;
    }
    std::unique_ptr<kvtest::TicHarness> harness_;
    int saved_version_ = 0, saved_casual_ = 0, saved_over_under_ = 0, saved_compatibility_ = 0;
    int saved_friction_ = 0, saved_sky_ = 0, saved_override_ = 0, saved_respawn_ = 0;
    gameversion_t saved_gameversion_ = GAMEVERSION_1_9;
    int saved_comp_[COMP_TOTAL] = {};
};

TEST_F(ThingMovement, FastMovesGoInHalfStepsByLevel)
{
    // A thing 15 units short of a wall: a 20-unit move in one step is
    // refused, in two steps of 10 the first one is taken.
    struct Case
    {
        int level;
        int startx;
        fixed_t momx;
        fixed_t moved;
    };
    const Case cases[] = {
        {202, 225, 20 * U, 10 * U},  {221, 225, 20 * U, 10 * U},  {202, 31, -20 * U, 0},
        {203, 31, -20 * U, -10 * U}, {109, 31, -20 * U, 0},       {221, 31, -20 * U, -10 * U},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " momx " << (c.momx >> 16));
        kvtest::TicHarness &h = Load(Annexed());
        demo_version = c.level;
        mobj_t *mo = h.Spawn(c.startx, 20, kThing);
        mo->momx = c.momx;
        Think(mo, 1);
        EXPECT_EQ(mo->x - c.startx * U, c.moved);
        EXPECT_EQ(mo->momx, 0);   // a blocked thing stops
    }
}

TEST_F(ThingMovement, FrictionDecaysMomentumEachTicUntilItStops)
{
    // momx and x after each tic, from 8 units a tic: x 0.90625 a tic, and
    // a stop below 1/16 unit.
    const fixed_t expected_mom[] = {0x74000, 0x69200, 0x5F450, 0x56568};
    for (int level : {109, 202, 221})
    {
        SCOPED_TRACE(testing::Message() << "level " << level);
        kvtest::TicHarness &h = Load(Annexed());
        demo_version = level;
        mobj_t *mo = h.Spawn(40, 128, kThing);
        mo->momx = 8 * U;
        fixed_t x = mo->x;
        for (fixed_t mom : expected_mom)
        {
            const fixed_t before = mo->momx;
            Think(mo, 1);
            EXPECT_EQ(mo->x, x + before);
            EXPECT_EQ(mo->momx, mom);
            x = mo->x;
        }
        mo->momx = 0xFFF;
        mo->momy = -0xFFF;
        Think(mo, 1);
        EXPECT_EQ(mo->momx, 0);
        EXPECT_EQ(mo->momy, 0);
    }
}

TEST_F(ThingMovement, PlayerSlidesAlongAWall)
{
    // A player's body running into the east wall at an angle ends against
    // the wall and keeps the part of its move along it.
    for (int level : {109, 202, 203, 221})
    {
        SCOPED_TRACE(testing::Message() << "level " << level);
        kvtest::TicHarness &h = Load(Annexed());
        demo_version = level;
        mobj_t *mo = h.Spawn(230, 20, kThing);
        player_t *player = &players[0];
        mo->player = player;
        player->mo = mo;
        player->cmd.forwardmove = 50;
        mo->momx = 12 * U;
        mo->momy = 6 * U;
        Think(mo, 1);
        // Up to the wall (less the slide fudge), then the rest of the move
        // turned along it: the momentum keeps only that rest.
        EXPECT_LE(mo->x, 240 * U);
        EXPECT_GT(mo->x, 239 * U);
        EXPECT_GT(mo->y, 25 * U);
        EXPECT_LT(mo->y, 26 * U);
        EXPECT_EQ(mo->momx, 0);
        EXPECT_GT(mo->momy, 0);
        EXPECT_LT(mo->momy, U);
        // Pushed on into the wall tic after tic, it keeps sliding north.
        for (int tic = 0; tic < 4; ++tic)
        {
            const fixed_t y = mo->y;
            mo->momx = 12 * U;
            mo->momy = 6 * U;
            Think(mo, 1);
            EXPECT_GT(mo->x, 239 * U);
            EXPECT_LE(mo->x, 240 * U);
            EXPECT_GT(mo->y, y + 5 * U);
        }
    }
}

TEST_F(ThingMovement, BouncerReflectsOffWallsAndStopsAtShortLines)
{
    kvtest::TicHarness &h = Load(Annexed());
    // In the air, away from friction.
    mobj_t *mo = h.Spawn(230, 20, kBouncer, 40 * U);
    mo->flags |= MF_NOGRAVITY;
    mo->momx = 20 * U;
    mo->momy = 4 * U;
    Think(mo, 1);
    // Mirrored about the wall x = 256 (running south): x reverses.
    EXPECT_EQ(mo->momx, -20 * U);
    EXPECT_EQ(mo->momy, 4 * U);

    // With gravity the bounce averages with the projection on the wall.
    mo = h.Spawn(230, 40, kBouncer, 40 * U);
    mo->momx = 20 * U;
    mo->momy = 4 * U;
    Think(mo, 1);
    EXPECT_EQ(mo->momx, -10 * U);
    EXPECT_EQ(mo->momy, 4 * U);

    // A wall shorter than a unit on both axes gives no direction: the
    // thing stops instead of dividing by zero.
    line_t *east = &lines[4];   // x = 256 from y 64 down to 0
    ASSERT_EQ(east->v1->x, 256 * U);
    const fixed_t saved_dy = east->dy;
    east->dy = 0x8000;
    mo = h.Spawn(230, 20, kBouncer, 40 * U);
    mo->flags |= MF_NOGRAVITY;
    mo->momx = 20 * U;
    mo->momy = 4 * U;
    Think(mo, 1);
    east->dy = saved_dy;
    EXPECT_EQ(mo->momx, 0);
    EXPECT_EQ(mo->momy, 0);
}

TEST_F(ThingMovement, MissilesExplodeOnWallsFloorsAndCeilingsAndVanishIntoSky)
{
    struct Case
    {
        const char *what;
        int x, y;
        fixed_t z, momx, momz;
        bool sky;        // the annex has a sky ceiling at 64
        bool explodes;   // else retired silently
    };
    const Case cases[] = {
        {"one-sided wall", 200, 20, 32 * U, 20 * U, 0, false, true},
        {"floor", 100, 100, 10 * U, 0, -20 * U, false, true},
        {"ceiling", 100, 100, 100 * U, 0, 30 * U, false, true},
        {"upper wall under a sky", 200, 128, 100 * U, 20 * U, 0, true, false},
        {"lower wall below a sky", 200, 128, 40 * U, 20 * U, 0, true, true},
    };
    for (int level : {109, 221})
    {
        for (const Case &c : cases)
        {
            SCOPED_TRACE(testing::Message() << "level " << level << ": " << c.what);
            kvtest::TicHarness &h = Load(Annexed(48, 64));
            demo_version = level;
            if (c.sky)
            {
                sectors[1].ceilingpic = kSkyPic;
            }
            mobj_t *mo = h.Spawn(c.x, c.y, kMissile, c.z);
            mo->momx = c.momx;
            mo->momz = c.momz;
            Think(mo, 4);
            if (c.explodes)
            {
                ASSERT_FALSE(Gone(mo));
                EXPECT_EQ(mo->state, &states[kDeathState]);
                EXPECT_FALSE(mo->flags & MF_MISSILE);
                EXPECT_EQ(mo->momx, 0);
                EXPECT_EQ(mo->momz, 0);
            }
            else
            {
                EXPECT_TRUE(Gone(mo));
            }
        }
    }
}

TEST_F(ThingMovement, ExplosionShortensTheDeathStateByTheDraw)
{
    struct Case
    {
        int draw;
        int tics;
    };
    const Case cases[] = {{0, 8}, {2, 6}, {7, 5}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "draw " << c.draw);
        kvtest::TicHarness &h = Load(Annexed());
        mobj_t *mo = h.Spawn(100, 100, kMissile, 32 * U);
        rng_override = c.draw;
        P_ExplodeMissile(mo);
        EXPECT_EQ(mo->tics, c.tics);
        states[kDeathState].tics = 1;
        mo = h.Spawn(100, 100, kMissile, 32 * U);
        P_ExplodeMissile(mo);
        EXPECT_EQ(mo->tics, 1);   // at least one tic
        states[kDeathState].tics = 8;
    }
}

TEST_F(ThingMovement, NewMissileStartingInsideAWallExplodes)
{
    kvtest::TicHarness &h = Load(Annexed());
    mobj_t *mo = h.Spawn(230, 20, kMissile, 32 * U);
    mo->momx = 40 * U;
    EXPECT_FALSE(P_CheckMissileSpawn(mo));
    EXPECT_EQ(mo->state, &states[kDeathState]);

    mo = h.Spawn(100, 20, kMissile, 32 * U);
    mo->momx = 20 * U;
    EXPECT_TRUE(P_CheckMissileSpawn(mo));
    EXPECT_EQ(mo->x, 110 * U);
    EXPECT_TRUE(mo->flags & MF_MISSILE);
}

TEST_F(ThingMovement, FallingThingsLandOnTheFloor)
{
    // Gravity: -2 units on the first tic off the floor, then -1 a tic.
    kvtest::TicHarness &h = Load(Annexed());
    mobj_t *mo = h.Spawn(100, 100, kThing, 20 * U);
    const fixed_t heights[] = {20 * U, 18 * U, 15 * U, 11 * U, 6 * U, 0};
    const fixed_t moms[] = {-2 * U, -3 * U, -4 * U, -5 * U, -6 * U, 0};
    for (size_t i = 0; i < std::size(heights); ++i)
    {
        SCOPED_TRACE(testing::Message() << "tic " << i);
        Think(mo, 1);
        EXPECT_EQ(mo->z, heights[i]);
        EXPECT_EQ(mo->momz, moms[i]);
    }
}

TEST_F(ThingMovement, PlayerLandingHardDipsTheView)
{
    struct Case
    {
        fixed_t momz;
        fixed_t delta;   // deltaviewheight after landing
    };
    const Case cases[] = {{-4 * U, 0}, {-8 * U, 0}, {-16 * U, -2 * U}, {-20 * U, -20 * U / 8}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "momz " << c.momz / double(U));
        kvtest::TicHarness &h = Load(Annexed());
        mobj_t *mo = h.Spawn(100, 100, kThing, 2 * U);
        player_t *player = &players[0];
        mo->player = player;
        player->mo = mo;
        player->viewheight = 41 * U;
        mo->momz = c.momz;
        P_ZMovement(mo);
        EXPECT_EQ(mo->z, 0);
        EXPECT_EQ(mo->momz, 0);
        EXPECT_EQ(player->deltaviewheight, c.delta);
    }
}

TEST_F(ThingMovement, ChargingLostSoulBouncesOffTheFloor)
{
    struct Case
    {
        int level;
        int comp_soul;
        fixed_t momz;   // after hitting the floor at -8 units a tic
    };
    // Newer levels reverse the charge; vanilla with comp_soul reverses only
    // after the landing has stopped it; vanilla without it reverses both
    // before and after the landing.
    const Case cases[] = {{221, 0, 8 * U}, {202, 1, 8 * U}, {109, 1, 0}, {109, 0, -8 * U}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " comp_soul " << c.comp_soul);
        kvtest::TicHarness &h = Load(Annexed());
        demo_version = c.level;
        comp[comp_soul] = c.comp_soul;
        mobj_t *mo = h.Spawn(100, 100, kThing, 4 * U);
        mo->flags |= MF_SKULLFLY | MF_NOGRAVITY;
        mo->momz = -8 * U;
        P_ZMovement(mo);
        EXPECT_EQ(mo->z, 0);
        EXPECT_EQ(mo->momz, c.momz);
    }
}

TEST_F(ThingMovement, BouncerComesToRestWhenItsBounceFallsToMassOver64)
{
    kvtest::TicHarness &h = Load(Annexed());
    mobjinfo[kBouncer].mass = 100;
    mobj_t *mo = h.Spawn(100, 100, kBouncer, 2 * U);
    mo->momz = -4 * U;
    P_ZMovement(mo);
    EXPECT_EQ(mo->z, 0);
    EXPECT_EQ(mo->momz, FixedMul(4 * U, 0x7333));   // 1.8 units > 100/64

    mo->z = U;
    mo->momz = -3 * U;
    P_ZMovement(mo);
    EXPECT_EQ(mo->z, 0);
    EXPECT_EQ(mo->momz, 0);   // 1.35 units is not above 100/64
}

TEST_F(ThingMovement, CorpseHangingOverALedgeToppleOff)
{
    // The annex floor is 48 units lower; a corpse whose centre lies past
    // the edge is pushed off by torque above the sarn level only.
    for (int level : {202, 221})
    {
        SCOPED_TRACE(testing::Message() << "level " << level);
        kvtest::TicHarness &h = Load(Annexed(-48, 128));
        demo_version = level;
        mobj_t *mo = h.Spawn(262, 128, kCorpse, 0);
        mo->health = 0;
        ASSERT_TRUE(P_CheckPosition(mo, mo->x, mo->y));
        mo->floorz = tmfloorz;
        mo->dropoffz = tmdropoffz;
        ASSERT_EQ(mo->floorz, 0);
        ASSERT_EQ(mo->dropoffz, -48 * U);
        Think(mo, 1);
        if (level == 202)
        {
            EXPECT_EQ(mo->momx, 0);
            EXPECT_EQ(mo->gear, 0);
            continue;
        }
        EXPECT_GT(mo->momx, 0);          // toward the lower side
        EXPECT_TRUE(mo->intflags & MIF_TOPPLING);
        EXPECT_EQ(mo->gear, 1);
        Think(mo, 40);
        EXPECT_EQ(mo->z, -48 * U);       // fell off and landed
        EXPECT_GT(mo->x, 276 * U);   // off the edge: centre past 256 + radius
    }
}

TEST_F(ThingMovement, NightmareMonstersRespawnUnlessTheirSpotIsTaken)
{
    for (bool blocked : {false, true})
    {
        SCOPED_TRACE(blocked ? "spot taken" : "spot free");
        kvtest::TicHarness &h = Load(Annexed());
        respawnmonsters = 1;
        mobj_t *mo = h.Spawn(200, 200, kMonster);
        mo->spawnpoint.x = 60 * U;
        mo->spawnpoint.y = 60 * U;
        mo->spawnpoint.angle = 100;
        mo->tics = -1;
        if (blocked)
        {
            h.Spawn(60, 60, kThing);
        }
        mo->movecount = 419;
        leveltime = 64;
        Think(mo, 1);
        EXPECT_EQ(Gone(mo), !blocked);
        int at_spot = 0;
        for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        {
            const mobj_t *other = reinterpret_cast<mobj_t *>(th);
            if (th->function == P_MobjThinker && other->type == kMonster && other->x == 60 * U)
            {
                ++at_spot;
                EXPECT_EQ(other->angle, ANG90);
                EXPECT_EQ(other->reactiontime, 18);
            }
        }
        EXPECT_EQ(at_spot, blocked ? 0 : 1);
    }
}

TEST_F(ThingMovement, IceTurnsWallHitsIntoBouncesAboveSarn)
{
    constexpr int kIce = 0xF900;
    for (int level : {202, 221})
    {
        SCOPED_TRACE(testing::Message() << "level " << level);
        kvtest::TicHarness &h = Load(Annexed());
        demo_version = level;
        sectors[0].special |= 0x100;
        sectors[0].friction = kIce;

        // A thing: reflected (and averaged with the wall's direction, 0 on
        // x), then the ice's friction; at sarn it just stops.
        mobj_t *mo = h.Spawn(230, 20, kThing);
        mo->momx = 20 * U;
        Think(mo, 1);
        EXPECT_EQ(mo->momx, level == 221 ? FixedMul(-10 * U, kIce) : 0);

        // A player's body slides up to the wall and bounces back off it with
        // half the rest of its move.
        mobj_t *body = h.Spawn(230, 200, kThing);
        player_t *player = &players[0];
        body->player = player;
        player->mo = body;
        player->cmd.forwardmove = 50;
        body->momx = 24 * U;
        body->momy = 2 * U;
        Think(body, 1);
        if (level == 221)
        {
            EXPECT_LT(body->momx, 0);
            EXPECT_LT(body->x, 236 * U);
        }
        else
        {
            EXPECT_EQ(body->momx, 0);
            EXPECT_GT(body->x, 239 * U);
        }
    }
}

TEST_F(ThingMovement, LiftsAreFoundByTheirMoverOrTheirTaggedLines)
{
    Load(Annexed());
    mobj_t *mo = harness_->Spawn(100, 100, kThing);
    sector_t *sec = mo->subsector->sector;
    EXPECT_FALSE(P_IsOnLift(mo));   // tag 0

    // Tag 5 on the sector; the tag chain of the lines by hand: bucket
    // 5 % numlines holds line 2, then line 6.
    sec->tag = 5;
    for (int i = 0; i < numlines; ++i)
    {
        lines[i].tag_chain_head = lines[i].tag_chain_next = -1;
    }
    lines[5 % numlines].tag_chain_head = 2;
    lines[2].tag_chain_next = 6;
    lines[2].tag = 5;
    lines[6].tag = 5;
    lines[6].special = 88;   // a lift line
    EXPECT_TRUE(P_IsOnLift(mo));
    lines[6].special = 1;    // a door
    EXPECT_FALSE(P_IsOnLift(mo));
    lines[6].tag = 4;        // in the bucket but another tag
    lines[6].special = 88;
    EXPECT_FALSE(P_IsOnLift(mo));

    // A running lift on the sector floor.
    static thinker_t lift;
    lift.function = T_PlatRaiseAdapter;
    sec->floordata = &lift;
    EXPECT_TRUE(P_IsOnLift(mo));
}

} // namespace

} // namespace test_thing_movement
