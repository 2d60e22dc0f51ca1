// Scrollers, friction and pushers, one thinker call per tic on a loaded
// level with things standing in its sectors: what moves, by how much, and
// which things are carried or pushed, as tables per kind and level.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "state/d_state.h"
#include "frame/g_compat.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/p_levelsvc.h"
#include "world/p_maputl.h"
#include "world/p_scroll.h"
#include "world/p_setup.h"
#include "world/p_sight.h"

namespace test_scrollers
{

namespace
{

constexpr fixed_t U = FRACUNIT;
constexpr int kThing = 1;     // plain solid thing
constexpr int kMonster = 2;   // counts as a kill
constexpr int kPusher = 137;  // point pusher type number

// A 256 x 256 room (sector 0) with a 64 x 64 control sector (sector 1)
// beside it, joined by a two-sided line.
kvtest::MapData Room()
{
    // Each wall runs so that the first sector named lies on its right. The shared line goes south
    // from (256, 64) to (256, 0), which puts sector 0 to the west in front and sector 1 to the
    // east behind.
    kvtest::MapData map;
    map.AddSector({0, 128});
    map.AddSector({0, 128});
    map.AddWall(0, 0, 0, 256, 0);
    map.AddWall(0, 256, 256, 256, 0);
    map.AddWall(256, 0, 0, 0, 0);
    map.AddWall(256, 256, 256, 64, 0);
    map.AddWall(256, 64, 256, 0, 0, 1);
    map.AddWall(256, 64, 320, 64, 1);
    map.AddWall(320, 64, 320, 0, 1);
    map.AddWall(320, 0, 256, 0, 1);
    return map;
}

// Gives each test a fresh level and known global settings. A test builds its scroller, friction or
// pusher as a local, hands the embedded thinker straight to the T_ adapter, and reads the result
// from the sectors, sides or things. No thinker list runs these locals, so one adapter call is one
// tic and nothing moves between calls except what the test changes itself.
class Scrollers : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_version_ = demo_version;
        saved_friction_ = variable_friction;
        saved_pushers_ = allow_pushers;
        saved_compat_ = compatibility;
        saved_gametic_ = gametic;
        demo_version = 221;
        variable_friction = 1;
        allow_pushers = 1;
        compatibility = 0;
        harness_ = std::make_unique<kvtest::TicHarness>(Room(), 900, 140);
        // The type entries are filled in before a test spawns anything. The kill flag is what sets
        // a monster apart from a plain thing here; a player is told apart by its player pointer
        // instead.
        mobjinfo[kThing].flags = MF_SOLID | MF_SHOOTABLE;
        mobjinfo[kMonster].flags = MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
        mobjinfo[kMonster].seestate = 1;
        mobjinfo[kPusher].flags = MF_NOBLOCKMAP;
        memset(&player_, 0, sizeof(player_));
    }
    void TearDown() override
    {
        // The harness goes first, while the settings it was built under are still in force.
        harness_.reset();
        demo_version = saved_version_;
        variable_friction = saved_friction_;
        allow_pushers = saved_pushers_;
        compatibility = saved_compat_;
        gametic = saved_gametic_;
        // P_CheckSight is a function pointer that a test may replace, so it is put back after each
        // one.
        P_CheckSight = saved_sight_;
    }
    mobj_t *Spawn(int x, int y, int type, fixed_t z = SPAWN_ON_FLOOR)
    {
        mobj_t *mo = harness_->Spawn(x, y, type, z);
        // Starting from rest lets the tests compare momentum with exact values.
        mo->momx = mo->momy = 0;
        return mo;
    }
    // Links a plain thing and player_ to each other. There is one player_ per fixture, so a second
    // call in the same test would leave two things sharing it.
    mobj_t *SpawnPlayer(int x, int y)
    {
        mobj_t *mo = Spawn(x, y, kThing);
        mo->player = &player_;
        player_.mo = mo;
        return mo;
    }
    // A control of -1 means that no sector drives the scroller. The affectee is a side number or a
    // sector number, depending on the type.
    static scroller_t Scroller(int type, fixed_t dx, fixed_t dy, int affectee, int control = -1, int accel = 0)
    {
        scroller_t s{};
        s.type = type;
        s.dx = dx;
        s.dy = dy;
        s.affectee = affectee;
        s.control = control;
        s.accel = accel;
        if (control != -1)
        {
            // Starts from the control sector's present floor plus ceiling height, so the first tic
            // sees no movement. Left at 0, the whole height would count as a change: 0 + 128 units
            // for the room's sectors.
            s.last_height = sectors[control].floorheight + sectors[control].ceilingheight;
        }
        return s;
    }
    std::unique_ptr<kvtest::TicHarness> harness_;
    player_t player_;
    // Initialised when the fixture object is made, which is before SetUp and before a test can
    // replace the pointer.
    bool (*saved_sight_)(mobj_t *, mobj_t *) = P_CheckSight;
    int saved_version_ = 0, saved_friction_ = 0, saved_pushers_ = 0, saved_compat_ = 0, saved_gametic_ = 0;
};

TEST_F(Scrollers, WallAndFlatOffsetsPerTic)
{
    side_t *side = &sides[lines[0].sidenum[0]];
    sector_t *sec = &sectors[0];
    const int side_number = (int)(side - sides);

    scroller_t wall = Scroller(0, U, -2 * U, side_number);
    scroller_t floor = Scroller(1, 3 * U, 0, 0);
    scroller_t ceiling = Scroller(2, 0, 4 * U, 0);
    scroller_t part = Scroller(6, U / 2, U, side_number);
    // Aimed at sector 0 with a speed of its own: if this type shifted the floor or ceiling, the
    // exact offsets checked below would no longer match.
    scroller_t nothing = Scroller(4, U, U, 0);
    for (int tic = 1; tic <= 3; ++tic)
    {
        SCOPED_TRACE(tic);
        // Advances with each pass, so that the oldgametic check can tell this tic's stamp from the
        // last one.
        gametic = 100 + tic;
        const fixed_t before = side->textureoffset;
        for (scroller_t *s : {&wall, &floor, &ceiling, &part, &nothing})
        {
            T_ScrollAdapter(&s->thinker);
        }
        EXPECT_EQ(side->textureoffset, tic * U);
        EXPECT_EQ(side->rowoffset, -2 * tic * U);
        EXPECT_EQ(side->oldtextureoffset, before);
        EXPECT_EQ(side->oldgametic, gametic);
        EXPECT_EQ(sec->floor_xoffs, 3 * tic * U);
        // The old offset trails by one tic: in tic 3 the floor is at 9 units and the old value is
        // 6.
        EXPECT_EQ(sec->old_floor_xoffs, 3 * (tic - 1) * U);
        EXPECT_EQ(sec->ceiling_yoffs, 4 * tic * U);
        // This type moves the middle texture's own offset, apart from the textureoffset of the
        // whole side. Half a unit per tic gives 1.5 units in tic 3, and the top part stays at 0.
        EXPECT_EQ(side->offsetx_mid, tic * U / 2);
        EXPECT_EQ(side->offsety_mid, tic * U);
        EXPECT_EQ(side->offsetx_top, 0);
    }
}

// Displacement and accelerative scrollers follow the control sector's
// movement: nothing while it stands, the accelerative one keeps its speed.
TEST_F(Scrollers, ControlSectorDrivesTheSpeed)
{
    scroller_t displace = Scroller(1, U / 8, 0, 0, 1, 0);
    scroller_t accel = Scroller(2, U / 8, 0, 0, 1, 1);
    const fixed_t moves[] = {0, 8 * U, 0, 0, -8 * U};
    // A rise of 8 units times a speed of 1/8 shifts the floor by one unit in that tic only, and
    // the fall in the last tic takes it back.
    const fixed_t floor_x[] = {0, U, U, U, 0};
    // The same rise adds one unit per tic to a speed that is kept, giving 1, 2, 3. The fall
    // cancels that speed, so the offset stops at 3 instead of returning.
    const fixed_t ceiling_x[] = {0, U, 2 * U, 3 * U, 3 * U};
    for (int tic = 0; tic < 5; ++tic)
    {
        SCOPED_TRACE(tic);
        gametic = 200 + tic;
        // The sector moves before the thinkers run, so they see the change in the same tic.
        sectors[1].floorheight += moves[tic];
        T_ScrollAdapter(&displace.thinker);
        T_ScrollAdapter(&accel.thinker);
        EXPECT_EQ(sectors[0].floor_xoffs, floor_x[tic]);
        EXPECT_EQ(sectors[0].ceiling_xoffs, ceiling_x[tic]);
    }
}

TEST_F(Scrollers, CarriersTakeWhatTheirModesSay)
{
    mobj_t *thing = Spawn(64, 64, kThing);
    mobj_t *monster = Spawn(128, 64, kMonster);
    mobj_t *player = SpawnPlayer(192, 64);
    mobj_t *floating = Spawn(64, 192, kThing, 32 * U);
    floating->flags |= MF_NOGRAVITY;
    mobj_t *ghost = Spawn(128, 192, kThing);
    // This one stands on the floor like the carried things, so only the no-clip flag can exempt
    // it.
    ghost->flags |= MF_NOCLIP;
    // Only seen, on this machine alone: nothing carries it over lines.
    mobj_t *seen = P_SpawnVisualMobj(192 * U, 192 * U, 0, 8);
    ASSERT_NE(seen, nullptr);

    struct Row
    {
        const char *label;
        int kind;   // -1 classic carrier, else text-map mode bits
        bool thing, monster, player;
    };
    const Row rows[] = {
        {"classic carrier", -1, true, true, true},
        {"mode 2: other things", 2, true, false, false},
        {"mode 4: players", 4, false, false, true},
        {"mode 8: monsters", 8, false, true, false},
        {"mode 1: flat only", 1, false, false, false},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        for (mobj_t *mo : {thing, monster, player, floating, ghost, seen})
        {
            // Clears what the previous row left, or its momentum and scrolled flag would count in
            // this one.
            mo->momx = mo->momy = 0;
            mo->intflags = 0;
        }
        if (row.kind < 0)
        {
            scroller_t s = Scroller(3, 32 * U, 0, 0);
            T_ScrollAdapter(&s.thinker);
        }
        else
        {
            scroller_t s = Scroller(row.kind, 32 * U, 0, 0);
            T_ParamScrollFloorAdapter(&s.thinker);
        }
        const fixed_t carry = row.kind < 0 ? 32 * U : 3 * U;   // (3 x 32) / 32
        EXPECT_EQ(thing->momx, row.thing ? carry : 0);
        EXPECT_EQ(monster->momx, row.monster ? carry : 0);
        EXPECT_EQ(player->momx, row.player ? carry : 0);
        EXPECT_EQ((thing->intflags & MIF_SCROLLED) != 0, row.thing);
        EXPECT_EQ(floating->momx, 0);
        EXPECT_EQ(ghost->momx, 0);
        EXPECT_EQ(seen->momx, 0);
        EXPECT_EQ(seen->intflags & MIF_SCROLLED, 0u);
    }
}

TEST_F(Scrollers, LowestFrictionWins)
{
    sectors[0].special = 0x100;
    mobj_t *player = SpawnPlayer(64, 64);
    // Ice is above the starting 0xE800 and mud below it. The ice row therefore shows that the
    // starting value gives way even to a higher one; the lowest wins only among the friction
    // thinkers themselves.
    friction_t icy{{}, 0xF900, 0x200, 0};
    friction_t mud{{}, 0xE000, 0x1000, 0};
    struct Row
    {
        const char *label;
        std::vector<friction_t *> order;
        int compat;
        int expected;
    };
    const Row rows[] = {
        {"ice alone", {&icy}, 0, 0xF900},
        {"ice then mud", {&icy, &mud}, 0, 0xE000},
        {"mud then ice", {&mud, &icy}, 0, 0xE000},
        {"switched off by compatibility", {&icy}, 1, 0xE800},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        // Without this reset the 0xE000 of one row would hold on into the next.
        player->friction = 0xE800;
        compatibility = row.compat;
        for (friction_t *f : row.order)
        {
            T_FrictionAdapter(&f->thinker);
        }
        EXPECT_EQ(player->friction, row.expected);
    }
}

// Wind over deep water: full push above the surface, half while wading with
// the eyes out, none fully under; a current only under the surface.
TEST_F(Scrollers, WindAndCurrentInDeepWater)
{
    sectors[0].special = 0x200;
    sectors[0].heightsec = 1;
    sectors[0].floorheight = 0;
    sectors[1].floorheight = 40 * U;   // the water's surface
    mobj_t *player = SpawnPlayer(64, 64);
    struct Row
    {
        const char *label;
        int type;
        // With the surface at 40 units, z = 48 is clear of the water. At z = 0 the eye height
        // decides: 41 is wading, 39 is under.
        fixed_t z, viewz;
        // A full push is x_mag times 512, so 8 gives 4096 in fixed point, and the wading row
        // expects half, 2048.
        fixed_t momx;
    };
    const Row rows[] = {
        {"wind above the surface", 2, 48 * U, 88 * U, 8 * 512},
        {"wind wading, eyes out", 2, 0, 41 * U, 4 * 512},
        {"wind fully under", 2, 0, 39 * U, 0},
        {"current under", 3, 0, 39 * U, 8 * 512},
        {"current above", 3, 48 * U, 88 * U, 0},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        pusher_t p{};
        p.type = row.type;
        p.x_mag = 8;
        p.affectee = 0;
        player->z = row.z;
        player_.viewz = row.viewz;
        player->momx = 0;
        player->intflags = 0;
        T_PusherAdapter(&p.thinker);
        EXPECT_EQ(player->momx, row.momx);
        // Expected in every row, including those where the push is zero.
        EXPECT_TRUE(player->intflags & MIF_SCROLLED);
    }
}

TEST_F(Scrollers, PointPusherByLevel)
{
    sectors[0].special = 0x200;
    // Everything sees the source here; the sight test has tests of its own.
    P_CheckSight = [](mobj_t *, mobj_t *) { return true; };
    mobj_t *source = Spawn(128, 128, kPusher);
    mobj_t *monster = Spawn(160, 128, kMonster);
    mobj_t *player = SpawnPlayer(128, 160);
    pusher_t p{};
    p.type = 0;
    p.source = source;
    p.magnitude = 64;
    // 64 << 17 is 128 units in fixed point, twice the magnitude. Monster and player both start 32
    // units from the source, well within reach.
    p.radius = 64 << 17;
    p.x = source->x;
    p.y = source->y;
    p.affectee = 0;
    struct Row
    {
        int level;
        bool monster_pushed;
    };
    for (const Row &row : {Row{202, false}, Row{203, true}})
    {
        SCOPED_TRACE(row.level);
        demo_version = row.level;
        monster->momx = monster->momy = player->momx = player->momy = 0;
        T_PusherAdapter(&p.thinker);
        // Only the level differs between the rows: the monster is spared at 202 and pushed from
        // 203, while the player is pushed at both.
        EXPECT_EQ(monster->momx > 0, row.monster_pushed);   // pushed away, east
        EXPECT_LE(std::abs(monster->momy), 256);                // the fine tables' sine of 180 degrees
        EXPECT_GT(player->momy, 0);                          // pushed away, north
    }
    // A thing exactly at the edge (distance = magnitude) is not pushed.
    demo_version = 202;
    // Unlinked before its coordinates change and linked again after, because the sector and
    // blockmap links depend on the position.
    P_UnsetThingPosition(player);
    player->x = source->x;
    player->y = source->y + (64 << 17);
    P_SetThingPosition(player);
    player->momx = player->momy = 0;
    T_PusherAdapter(&p.thinker);
    EXPECT_EQ(player->momy, 0);
}

} // namespace

} // namespace test_scrollers
