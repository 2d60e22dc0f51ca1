// Traces on levels written with the map builder: crossings in order of
// distance, the two forms of the traversal, the hitbox sides of things, the
// classic overrun of the crossing array, a trace run from inside another,
// the blocking-line test, the puff correction and the seeking missile's
// cell check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/m_fixed.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/play_level.h"
#include "render/r_geom.h"
#include "support/test_env.h"
#include "world/p_blockmap.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"
#include "world/p_sight.h"
#include "world/p_trace.h"
#include "world/p_map.h"
#include "actors/p_pspr.h"

namespace test_trace
{

namespace
{

// Runs the engine's tracing code over small levels built in memory and compares what its callbacks
// receive with fractions worked out by hand. Each test starts on a freshly loaded corridor, links
// things into it and calls a traversal whose callback copies the crossings into a shared list,
// which must be emptied before every trace that is to be checked. The code under test reads and
// writes engine globals, so the fixture saves those it changes, sets fixed values before loading
// the level and puts them back afterwards. Tests that disturb further globals set or restore them
// themselves.
constexpr fixed_t U = FRACUNIT;


// A corridor 512 units long and 128 wide, cut by two-sided lines at x = 128,
// 256 and 384 into sectors 0..3; a pillar (one-sided lines) stands in
// sector 3 between x = 448 and 480, y = 96 and 112.
struct Corridor
{
    kvtest::MapData map;
    int cut[3] = {};
    int blocking = -1;   // the cut at x = 256, also blocking monsters
};

// Walls are drawn with their sector on the right-hand side: the bottom wall runs west and the top
// wall east, so both face into the corridor. The line numbers that AddWall returns are kept,
// because the tests later use them as indices into the loaded lines.
Corridor CorridorMap()
{
    Corridor c;
    kvtest::MapData &m = c.map;
    for (int i = 0; i < 4; ++i)
    {
        kvtest::MapSector s;
        // Floors climb in steps of 8, giving 0, 8, 16 and 24.
        s.floor = (int16_t)(8 * i);
        m.AddSector(s);
    }
    m.AddWall(0, 0, 0, 128, 0);
    for (int i = 0; i < 4; ++i)
    {
        m.AddWall(128 * (i + 1), 0, 128 * i, 0, i);
        m.AddWall(128 * i, 128, 128 * (i + 1), 128, i);
    }
    m.AddWall(512, 128, 512, 0, 3);
    for (int i = 1; i < 4; ++i)
    {
        // Drawn northward, so the front (right-hand) side is the eastern sector i and the back is
        // sector i - 1. The cut at x = 128 thus has sector 1 in front and sector 0 behind.
        c.cut[i - 1] = m.AddWall(128 * i, 0, 128 * i, 128, i, i - 1);
    }
    c.blocking = c.cut[1];
    m.lines[(size_t)c.blocking].flags |= 2;   // blocks monsters
    // The loop below takes the last four lines to be this room's walls, so nothing may be added
    // between the two.
    m.AddRoom(3, {{448, 96}, {448, 112}, {480, 112}, {480, 96}});
    // The room's walls face outward into sector 3: turn them round.
    for (size_t i = m.lines.size() - 4; i < m.lines.size(); ++i)
    {
        std::swap(m.lines[i].v1, m.lines[i].v2);
    }
    // A dash is the map format's name for no texture, so the level asks for no wall graphics.
    for (kvtest::MapSide &side : m.sides)
    {
        side.top = side.bottom = side.mid = "-";
    }
    return c;
}

// A copy of one crossing, taken because the next trace writes over the intercepts array. The index
// is the element's place in that array, which is the order of collection and not of distance; what
// is only compared as an address.
struct Seen
{
    ptrdiff_t index;
    fixed_t frac;
    bool isaline;
    const void *what;
};
std::vector<Seen> seen;
size_t stop_after = SIZE_MAX;

// The crossing is stored before the limit is tested, so the call that reaches the limit is counted
// too: with stop_after at 2 the second call returns false and two crossings are on record.
bool Record(intercept_t *in)
{
    seen.push_back({in - intercepts, in->frac, in->isaline != 0,
                    in->isaline ? (const void *)in->crossed.line : (const void *)in->crossed.thing});
    return seen.size() < stop_after;
}

// Holds the loaded corridor and the things linked into it, along with copies of the engine
// settings the tests change.
class TraceLevel : public testing::Test
{
  protected:
    void SetUp() override
    {
        kvtest::ResetPlayState();
        // The renderer's geometry (angles, point location) is linked in place of
        // the world's stand-ins by calling it.
        (void)R_PointToAngle(FRACUNIT, FRACUNIT);
        saved_demo_version = demo_version;
        saved_casual = casual_play;
        saved_hitbox = hitbox_hitscan;
        saved_blockmapfix = blockmapfix;
        saved_deathmatch = deathmatch;
        saved_sight = P_CheckSight;
        memcpy(saved_overflow, overflow, sizeof(overflow));
        memcpy(saved_starts, playerstarts, sizeof(playerstarts));
        // These settings come before the level is loaded, so that loading already runs under them.
        // A test that wants another rule changes it afterwards and relies on TearDown to put it
        // back.
        demo_version = 221;
        casual_play = 0;
        hitbox_hitscan = 0;
        blockmapfix = 0;
        deathmatch = 0;
        // Every overrun emulation starts switched off and not yet triggered, whatever an earlier
        // test left, so only a test that enables one can see it fire.
        for (overflow_t &o : overflow)
        {
            o.enabled = o.triggered = 0;
        }
        seen.clear();
        stop_after = SIZE_MAX;
        corridor = CorridorMap();
        kvtest::LoadLevel(dir.File("trace.wad"), corridor.map);
        // The level's lists point straight at the elements of this vector, so it must not
        // reallocate while things are linked. The largest test places 160 things, well within the
        // reserve.
        things.reserve(512);
    }

    void TearDown() override
    {
        demo_version = saved_demo_version;
        casual_play = saved_casual;
        hitbox_hitscan = saved_hitbox;
        blockmapfix = saved_blockmapfix;
        deathmatch = saved_deathmatch;
        P_CheckSight = saved_sight;
        memcpy(overflow, saved_overflow, sizeof(overflow));
        memcpy(playerstarts, saved_starts, sizeof(playerstarts));
        things.clear();
        kvtest::ResetPlayState();
        W_ResetDirectory();
    }

    // Adds a thing and links it into the level. The position and radius are filled in before
    // P_SetThingPosition, which links by them. The pointer returned stays good until things is
    // cleared or grows past its reserve.
    mobj_t *Place(fixed_t x, fixed_t y, fixed_t radius, uint32_t flags = 0)
    {
        things.push_back(mobj_t{});
        mobj_t *mo = &things.back();
        mo->x = x;
        mo->y = y;
        mo->radius = radius;
        mo->height = 56 * U;
        mo->flags = flags;
        mo->type = 1;
        P_SetThingPosition(mo);
        return mo;
    }

    // Relies on the loader keeping the builder's line order, so that a number from AddWall is also
    // an index here.
    const line_t *Line(int n) const { return &lines[n]; }

    kvtest::TempDir dir;
    Corridor corridor;
    std::vector<mobj_t> things;
    int saved_demo_version = 0, saved_casual = 0, saved_hitbox = 0, saved_blockmapfix = 0, saved_deathmatch = 0;
    bool (*saved_sight)(mobj_t *, mobj_t *) = nullptr;
    overflow_t saved_overflow[EMU_TOTAL] = {};
    mapthing_t saved_starts[4] = {};
};

TEST_F(TraceLevel, CrossingsComeNearestFirstInBothForms)
{
    for (int version : {202, 221})
    {
        SCOPED_TRACE(testing::Message() << "demo_version " << version);
        demo_version = version;
        // Both rounds start from a new level, because clearing the vector alone would leave the
        // old level's lists pointing at things that are gone.
        things.clear();
        kvtest::ResetPlayState();
        kvtest::LoadLevel(dir.File("trace.wad"), corridor.map);
        mobj_t *thing = Place(320 * U, 64 * U, 16 * U);

        seen.clear();
        // The path is 384 units long and passes below the pillar, which starts at y = 96, so only
        // the three cuts and the thing are met.
        EXPECT_TRUE(P_PathTraverse(64 * U, 64 * U, 448 * U, 64 * U, Record));
        ASSERT_EQ(seen.size(), 4u);
        const void *order[4] = {Line(corridor.cut[0]), Line(corridor.cut[1]), thing, Line(corridor.cut[2])};
        // 64/384, 192/384, 256/384 (the thing's diagonal crosses at its
        // centre), 320/384.
        const double expected[4] = {64.0 / 384, 192.0 / 384, 256.0 / 384, 320.0 / 384};
        for (size_t i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(testing::Message() << "crossing " << i);
            EXPECT_EQ(seen[i].what, order[i]);
            EXPECT_EQ(seen[i].isaline, i != 2);
            // Fractions are fixed point, with 65536 for the whole path: the first cut is due at 64
            // / 384, about 10923. The margin of 3 allows for rounding in the engine's divisions.
            EXPECT_NEAR(seen[i].frac, expected[i] * 65536, 3);
        }

        seen.clear();
        // The same path through the lines-only form must drop the thing and keep the three cuts.
        EXPECT_TRUE(P_PathTraverseLines(64 * U, 64 * U, 448 * U, 64 * U, Record));
        ASSERT_EQ(seen.size(), 3u);
        for (const Seen &s : seen)
        {
            EXPECT_TRUE(s.isaline);
        }
    }
}

// The traversal returns false just when the callback stopped it. Reaching the end is true, even
// when nothing was crossed.
TEST_F(TraceLevel, StoppingShortAndEndingEarly)
{
    struct Case
    {
        const char *label;
        fixed_t x1, x2;
        size_t stop;
        bool result;
        size_t calls;
    };
    const Case cases[] = {
        {"callback stops at the second line", 64 * U, 448 * U, 2, false, 2},
        {"ends before any line", 20 * U, 100 * U, SIZE_MAX, true, 0},
        {"lines beyond the end are not reported", 64 * U, 200 * U, SIZE_MAX, true, 1},
        {"backwards, nearest first", 448 * U, 64 * U, SIZE_MAX, true, 3},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        seen.clear();
        stop_after = c.stop;
        EXPECT_EQ(P_PathTraverseLines(c.x1, 64 * U, c.x2, 64 * U, Record), c.result);
        EXPECT_EQ(seen.size(), c.calls);
        // Checks order only. Starting at 1 also keeps the empty case from reading an element that
        // is not there.
        for (size_t i = 1; i < seen.size(); ++i)
        {
            EXPECT_LE(seen[i - 1].frac, seen[i].frac);
        }
    }
    // Rising fractions alone do not show which line came first, so the backward trace is run
    // again: from x = 448 the nearest cut is the one at x = 384.
    seen.clear();
    stop_after = SIZE_MAX;
    P_PathTraverseLines(448 * U, 64 * U, 64 * U, 64 * U, Record);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].what, Line(corridor.cut[2]));
}

// Three things on the same spot give the same fraction, 80 / 100, so distance cannot order them.
// The array index must then rise from call to call, which a sort that swaps equal elements would
// break.
TEST_F(TraceLevel, EqualFractionsComeInCollectionOrder)
{
    Place(100 * U, 64 * U, 8 * U);
    Place(100 * U, 64 * U, 8 * U);
    Place(100 * U, 64 * U, 8 * U);
    P_PathTraverse(20 * U, 64 * U, 120 * U, 64 * U, Record);
    ASSERT_EQ(seen.size(), 3u);
    for (size_t i = 1; i < seen.size(); ++i)
    {
        EXPECT_EQ(seen[i].frac, seen[0].frac);
        EXPECT_LT(seen[i - 1].index, seen[i].index);
    }
}

// A start lying exactly on a cell border is pushed one unit up the axis while the end stays put,
// so the length shrinks as well: from 128 to 200 becomes 129 with a run of 71. The second trace
// shows the same on the y axis, 0 to 100 becoming 1 with a run of 99.
TEST_F(TraceLevel, StartOnACellBorderMovesOneUnit)
{
    P_PathTraverseLines(128 * U, 64 * U, 200 * U, 64 * U, Record);
    EXPECT_EQ(trace.x, 129 * U);
    EXPECT_EQ(trace.y, 64 * U);
    EXPECT_EQ(trace.dx, 71 * U);
    P_PathTraverseLines(100 * U, 0, 100 * U, 100 * U, Record);
    EXPECT_EQ(trace.y, U);
    EXPECT_EQ(trace.dy, 99 * U);
}

TEST_F(TraceLevel, HitboxSidesGiveEntryAndExit)
{
    // Both switches are needed for the hitbox sides; the end of the test clears just this one and
    // gets the classic single crossing.
    casual_play = 1;
    hitbox_hitscan = 1;
    mobj_t *thing = Place(100 * U, 64 * U, 16 * U);
    struct Case
    {
        const char *label;
        fixed_t x1, y1, x2, y2;
        std::vector<double> fracs;   // of the thing's crossings
    };
    // The box spans x 84 to 116 and y 48 to 80. From x = 20 over 100 units the left side is met at
    // 84 - 20 = 64 and the right at 116 - 20 = 96. The diagonal meets the left side 14 units along
    // x, at y = 54, and leaves by the top 40 units along, at x = 110.
    const Case cases[] = {
        {"from the left, level", 20 * U, 64 * U, 120 * U, 64 * U, {64.0 / 100, 96.0 / 100}},
        {"from the right, level", 124 * U, 64 * U, 24 * U, 64 * U, {8.0 / 100, 40.0 / 100}},
        {"from below", 100 * U, 10 * U, 100 * U, 110 * U, {38.0 / 100, 70.0 / 100}},
        {"from left and below: in by the left, out by the top", 70 * U, 40 * U, 130 * U, 100 * U,
         {14.0 / 60, 40.0 / 60}},
        {"from inside: one crossing", 100 * U, 64 * U, 124 * U, 64 * U, {16.0 / 24}},
        {"misses every entry side", 20 * U, 100 * U, 60 * U, 120 * U, {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        seen.clear();
        P_PathTraverse(c.x1, c.y1, c.x2, c.y2, Record);
        std::vector<fixed_t> got;
        for (const Seen &s : seen)
        {
            // Lines are skipped here because the diagonal trace ends at x = 130 and so also
            // crosses the cut at x = 128.
            if (s.what == thing)
            {
                got.push_back(s.frac);
            }
        }
        ASSERT_EQ(got.size(), c.fracs.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_NEAR(got[i], c.fracs[i] * 65536, 3);
        }
    }
    // The classic diagonal gives at most one crossing.
    casual_play = 0;
    seen.clear();
    P_PathTraverse(20 * U, 64 * U, 120 * U, 64 * U, Record);
    ASSERT_EQ(seen.size(), 1u);
}

TEST_F(TraceLevel, ParallelSegmentHasFractionZero)
{
    for (int version : {202, 221})
    {
        SCOPED_TRACE(testing::Message() << "demo_version " << version);
        demo_version = version;
        // P_InterceptVector takes one segment and measures it against this global, here a run of
        // 100 units along the x axis.
        trace = {0, 0, 100 * U, 0};
        const divline_t parallel = {10 * U, 5 * U, 50 * U, 0};
        // A parallel segment never meets the trace, yet the answer is 0, the same as for a
        // crossing right at the start. Callers cannot tell the two apart by the fraction.
        EXPECT_EQ(P_InterceptVector(&parallel), 0);
        const divline_t across = {50 * U, -10 * U, 0, 20 * U};
        EXPECT_NEAR(P_InterceptVector(&across), 32768, 2);
        // A segment behind the start gives a negative fraction, here about -0.5, which a caller
        // has to reject itself.
        const divline_t behind = {-50 * U, -10 * U, 0, 20 * U};
        EXPECT_LT(P_InterceptVector(&behind), 0);
    }
}

TEST_F(TraceLevel, ArrayGrowsByDoublingAndKeepsItsElements)
{
    if (intercepts)
    {
        Z_Free(intercepts);
    }
    // The pointers and the count are reset together, so that the next check_intercept allocates
    // from nothing and growth can be watched from its first step.
    intercepts = intercept_p = nullptr;
    num_intercepts = 0;
    for (int i = 0; i < 129; ++i)
    {
        // Must come before each write, as it makes room for one more element and may move the
        // array. For that reason intercept_p is read afresh afterwards and never kept in a local.
        check_intercept();
        intercept_p->frac = i;
        intercept_p->isaline = 1;
        intercept_p->crossed.line = &lines[0];
        ++intercept_p;
        // Elements 0 to 127 fit in the first 128; the 129th, at i = 128, forces the doubling to
        // 256.
        EXPECT_EQ(num_intercepts, i < 128 ? 128u : 256u);
    }
    for (int i = 0; i < 129; ++i)
    {
        EXPECT_EQ(intercepts[i].frac, i);
    }
}

// A row of 160 small things in the first cell of the corridor, all crossed
// by one trace: more than the classic array held.
struct OverrunCase
{
    const char *label;
    int version;
    int enabled;
    bool fires;
};

class TraceOverrun : public TraceLevel, public testing::WithParamInterface<OverrunCase>
{
};

// Collects 160 crossings in one trace and checks which globals the emulated overrun changes. It
// must write when the version calls for it and the switch is on, and leave them alone otherwise.
TEST_P(TraceOverrun, WritesOnlyItsNamedVariables)
{
    const OverrunCase &c = GetParam();
    demo_version = c.version;
    overflow[emu_intercepts].enabled = c.enabled;
    for (int i = 0; i < 160; ++i)
    {
        // Centres run from x = 4 to 123.25 in steps of 0.75, and each thing is 0.5 wide, so they
        // do not overlap and every crossing has its own fraction.
        Place(4 * U + i * (3 * U / 4), 64 * U, U / 4);
    }
    // Marker values that the overrun would replace, so that a write, or the lack of one, shows.
    lowfloor = openbottom = opentop = openrange = 0x1234;
    bulletslope = 0x5678;
    playerstarts[0].x = playerstarts[0].y = 7 * U;
    // Kept because the overrun replaces the blockmap's size and origin, and the fixture holds no
    // copies of them.
    const int width = bmapwidth, height = bmapheight;
    const fixed_t orgx = bmaporgx, orgy = bmaporgy;

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(P_PathTraverse(2 * U, 64 * U, 126 * U, 64 * U, Record));
    std::string out = testing::internal::GetCapturedStdout();
    out += testing::internal::GetCapturedStderr();

    ASSERT_EQ(seen.size(), 160u);
    // Crossings arrive by distance, but the overrun depends on the place in the array, so they are
    // put back in array order before element numbers are used.
    std::vector<Seen> by_index(160);
    for (const Seen &s : seen)
    {
        by_index[(size_t)s.index] = s;
    }
    // The emulated variables are 32 bits wide, so only the low half of a 64-bit pointer can land
    // in them.
    auto address = [&](size_t n) { return (int32_t)(uint32_t)(uintptr_t)by_index[n].what; };

    const std::string message = "Triggered INTERCEPTS overflow!";
    size_t count = 0;
    for (size_t at = out.find(message); at != std::string::npos; at = out.find(message, at + 1))
    {
        ++count;
    }
    if (!c.fires)
    {
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(overflow[emu_intercepts].triggered, 0);
        EXPECT_EQ(lowfloor, 0x1234);
        EXPECT_EQ(opentop, 0x1234);
        EXPECT_EQ(bmapwidth, width);
        EXPECT_EQ(bmapheight, height);
        EXPECT_EQ(bmaporgx, orgx);
        EXPECT_EQ(playerstarts[0].x, 7 * U);
        return;
    }
    // Many elements lie past the classic limit, but the warning may be printed only once.
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(overflow[emu_intercepts].triggered, 1);
    // Element 130 fills lowfloor, openbottom and opentop.
    EXPECT_EQ(lowfloor, by_index[130].frac);
    // The second field of an element is its line flag, which is 0 because everything crossed here
    // is a thing.
    EXPECT_EQ(openbottom, 0);
    EXPECT_EQ(opentop, address(130));
    // Element 131: openrange gets its fraction, the rest lands nowhere.
    EXPECT_EQ(openrange, by_index[131].frac);
    // Element 142's line-or-thing flag lands on the autoaim slope.
    EXPECT_EQ(bulletslope, 0);
    // Element 143's address covers the first start's x and y (16 bits each).
    EXPECT_EQ(playerstarts[0].x, (fixed_t)((uint32_t)(int32_t)(int16_t)(address(143) & 0xFFFF) << 16));
    // The address is split into two signed 16-bit map coordinates, each then shifted to fixed
    // point. An address of 0x12345678 would give x = 0x5678 << 16 and y = 0x1234 << 16.
    EXPECT_EQ(playerstarts[0].y, (fixed_t)((uint32_t)(int32_t)(int16_t)((uint32_t)address(143) >> 16) << 16));
    // The blockmap values.
    EXPECT_EQ(bmapwidth, 0);
    EXPECT_EQ(bmaporgx, by_index[148].frac);
    EXPECT_EQ(bmaporgy, 0);
    // A fraction used as a height is far too large: even the nearest thing, 2 units into a path of
    // 124, gives about 1057 rows.
    EXPECT_EQ(bmapheight, by_index[149].frac);

    // Later traces and sight tests stay inside the level's arrays.
    bmapwidth = 1;
    // With a width of 1 and that height, a bounds test on these two values alone would let rows
    // far outside the level through. The results are not looked at; the trace and the sight test
    // only have to return.
    seen.clear();
    P_PathTraverse(2 * U, 64 * U, 500 * U, 100 * U, Record);
    mobj_t a{}, b{};
    a.x = 10 * U, a.y = 10 * U, b.x = 500 * U, b.y = 100 * U;
    a.subsector = b.subsector = &subsectors[0];
    P_CheckSight_12(&a, &b);
    bmapwidth = width;
    bmapheight = height;
    bmaporgx = orgx;
    bmaporgy = orgy;
}

INSTANTIATE_TEST_SUITE_P(TraceOverrunLevels, TraceOverrun,
                         testing::Values(OverrunCase{"vanilla, on", 109, 1, true},
                                         OverrunCase{"sarn, on", 202, 1, false},
                                         OverrunCase{"vanilla, off", 109, 0, false}),
                         [](const testing::TestParamInfo<OverrunCase> &info) {
                             // The test framework accepts only letters, digits and underscores in
                             // these names, so "vanilla, on" becomes "vanilla__on".
                             std::string name = info.param.label;
                             for (char &ch : name)
                             {
                                 if (!isalnum((unsigned char)ch))
                                 {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

// A trace run from a callback that grows the shared array.
bool inner_ran;
std::vector<const void *> outer_seen;

bool Inner(intercept_t *)
{
    return true;
}

bool OuterRunsInner(intercept_t *in)
{
    // The line is stored before the nested trace runs, because that trace may move the array and
    // leave this pointer dangling.
    outer_seen.push_back(in->crossed.line);
    if (!inner_ran)
    {
        // Set before the call, so that only the first crossing starts a nested trace.
        inner_ran = true;
        P_PathTraverse(2 * U, 64 * U, 126 * U, 64 * U, Inner);
    }
    return true;
}

TEST_F(TraceLevel, NestedTraceMayMoveTheArray)
{
    // An array already grown by an earlier test would hide the move. Starting from none, the outer
    // trace gets 128 elements and the nested one, with its 160 things, must double that.
    if (intercepts)
    {
        Z_Free(intercepts);
    }
    intercepts = intercept_p = nullptr;
    num_intercepts = 0;
    for (int i = 0; i < 160; ++i)
    {
        Place(4 * U + i * (3 * U / 4), 64 * U, U / 4);
    }
    inner_ran = false;
    outer_seen.clear();
    EXPECT_TRUE(P_PathTraverseLines(64 * U, 32 * U, 448 * U, 32 * U, OuterRunsInner));
    EXPECT_TRUE(inner_ran);
    EXPECT_EQ(num_intercepts, 256u);
    ASSERT_FALSE(outer_seen.empty());
    // Only the first crossing is checked, since the nested trace writes into the same array the
    // outer one is reading.
    EXPECT_EQ(outer_seen[0], Line(corridor.cut[0]));
}

TEST_F(TraceLevel, LongTraceStopsAfterSixtyFourCells)
{
    // A corridor of 80 cells with a two-sided line across its 70th.
    kvtest::MapData m;
    m.AddSector();
    m.AddSector();
    m.AddWall(0, 0, 0, 64, 0);
    m.AddWall(8960, 0, 0, 0, 0);
    m.AddWall(0, 64, 8960, 64, 0);
    m.AddWall(10240, 0, 8960, 0, 1);
    m.AddWall(8960, 64, 10240, 64, 1);
    m.AddWall(10240, 64, 10240, 0, 1);
    // At x = 8960, which is 70 cells of 128 units from the left end.
    const int far_line = m.AddWall(8960, 0, 8960, 64, 1, 0);
    for (kvtest::MapSide &side : m.sides)
    {
        side.top = side.bottom = side.mid = "-";
    }
    kvtest::ResetPlayState();
    kvtest::LoadLevel(dir.File("long.wad"), m);
    struct Case
    {
        const char *label;
        fixed_t x1;
        size_t calls;
    };
    // From x = 10 the line is 70 cells away and out of reach. From x = 8000, in cell 62, it is 8
    // cells on and is found.
    const Case cases[] = {
        {"from the far start: 70 cells", 10 * U, 0},
        {"from near the line", 8000 * U, 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        seen.clear();
        // Running out of cells still returns true, so the result does not tell a caller that the
        // trace was cut short.
        EXPECT_TRUE(P_PathTraverseLines(c.x1, 32 * U, 10000 * U, 32 * U, Record));
        ASSERT_EQ(seen.size(), c.calls);
        if (c.calls)
        {
            EXPECT_EQ(seen[0].what, &lines[far_line]);
        }
    }
}

TEST_F(TraceLevel, BlockingLineBetweenTwoPoints)
{
    struct Case
    {
        const char *label;
        fixed_t x1, y1, x2, y2;
        bool blocked;
    };
    const Case cases[] = {
        {"same sector", 20 * U, 20 * U, 100 * U, 100 * U, false},
        {"across a plain two-sided line", 100 * U, 64 * U, 150 * U, 64 * U, false},
        {"across a line that blocks monsters", 200 * U, 64 * U, 300 * U, 64 * U, true},
        {"across the pillar", 440 * U, 104 * U, 490 * U, 104 * U, true},
        {"out through the outer wall", 500 * U, 64 * U, 520 * U, 64 * U, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(P_CheckSidesBetween(c.x1, c.y1, c.x2, c.y2), c.blocked);
        // The test leaves the bounding box of the two points in tmbbox, whichever way round they
        // were given.
        EXPECT_EQ(tmbbox[BOXLEFT], std::min(c.x1, c.x2));
        EXPECT_EQ(tmbbox[BOXTOP], std::max(c.y1, c.y2));
    }
    mobj_t *actor = Place(200 * U, 64 * U, 16 * U);
    // Here the thing's own position is the start: going from x = 200 to 300 crosses the
    // monster-blocking cut at 256, while stopping at 250 does not.
    EXPECT_TRUE(Check_Sides(actor, 300 * U, 64 * U));
    EXPECT_FALSE(Check_Sides(actor, 250 * U, 64 * U));
}

TEST_F(TraceLevel, PuffMovesOntoThePlaneItPassed)
{
    // CorrectPuffPosition reads the path, the muzzle height, the range and the slope from globals,
    // so all four are set before it is called.
    trace = {0, 0, 1000 * U, 0};
    shootz = 40 * U;
    attackrange = 1000 * U;
    struct Case
    {
        const char *label;
        fixed_t slope, z, floor, ceiling;
        int result;
        fixed_t newz, frac;
    };
    // A height exactly on a plane counts as inside. In the inverted sector 140 is both above the
    // ceiling and below the floor, and nothing is moved.
    const Case cases[] = {
        {"above the ceiling", U / 10, 140 * U, 0, 128 * U, 1, 128 * U, 0},
        {"below the floor", -U / 10, -20 * U, 0, 128 * U, -1, 0, 0},
        {"exactly on the ceiling", U / 10, 128 * U, 0, 128 * U, 0, 0, 0},
        {"exactly on the floor", -U / 10, 0, 0, 128 * U, 0, 0, 0},
        {"inverted sector", U / 10, 140 * U, 200 * U, 128 * U, 0, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        aimslope = c.slope;
        // Values the function would not produce here, so the cases with result 0 can show that the
        // outputs were left untouched.
        fixed_t x = -1, y = -1, z = -1, frac = -1;
        EXPECT_EQ(CorrectPuffPosition(c.z, c.floor, c.ceiling, &x, &y, &z, &frac), c.result);
        if (c.result == 0)
        {
            EXPECT_EQ(x, -1);
            EXPECT_EQ(z, -1);
            continue;
        }
        EXPECT_EQ(z, c.newz);
        // The plane is reached after (plane - 40) / (slope * 1000) of the
        // trace: 88/100 above, 40/100 below.
        const double expected = c.result > 0 ? 0.88 : 0.40;
        EXPECT_NEAR(frac, expected * 65536, 16);
        EXPECT_EQ(x, FixedMul(frac, trace.dx));
        EXPECT_EQ(y, 0);
    }
}

bool sight_answer = true;
// Stands in for the sight test through the P_CheckSight pointer, so each case picks the answer
// without depending on the level. TearDown restores the real one.
bool FakeSight(mobj_t *, mobj_t *)
{
    return sight_answer;
}

TEST_F(TraceLevel, SeekingMissileTakesTheFirstAcceptableTarget)
{
    P_CheckSight = FakeSight;
    player_t players_of_test[2] = {};
    // Angles use the full 32-bit range for a circle, so an eighth of it is 0x20000000 and twice
    // that is 90 degrees.
    constexpr angle_t deg45 = 0x20000000u;
    struct Case
    {
        const char *label;
        bool has_shooter;
        uint32_t candidate_flags;
        bool candidate_is_shooters_target;
        bool players_in_deathmatch;
        fixed_t cx, cy;     // candidate position (the missile is at 40, 40 facing east)
        angle_t missile_angle, fov;
        bool in_sight;
        bool taken;
    };
    // A view of 90 degrees reaches 45 to either side. Facing east it runs from 315 through 0 to
    // 45, and the candidate at (80, 60) lies at about 27 degrees, inside. Facing north it runs
    // from 45 to 135, so a candidate due east is outside. A view of 0 accepts every direction.
    const Case cases[] = {
        {"not shootable", true, MF_FRIEND, false, false, 80 * U, 40 * U, 0, 0, true, false},
        {"the same side as the shooter", true, MF_SHOOTABLE, false, false, 80 * U, 40 * U, 0, 0, true, false},
        {"the other side", true, MF_SHOOTABLE | MF_FRIEND, false, false, 80 * U, 40 * U, 0, 0, true, true},
        {"the shooter's own target", true, MF_SHOOTABLE, true, false, 80 * U, 40 * U, 0, 0, true, true},
        {"two players in a deathmatch", true, MF_SHOOTABLE, false, true, 80 * U, 40 * U, 0, 0, true, true},
        {"no shooter: anything shootable", false, MF_SHOOTABLE, false, false, 80 * U, 40 * U, 0, 0, true, true},
        {"behind, outside the view", false, MF_SHOOTABLE, false, false, 10 * U, 40 * U, 0, 2 * deg45, true, false},
        {"behind, any direction", false, MF_SHOOTABLE, false, false, 10 * U, 40 * U, 0, 0, true, true},
        {"view wraps through east: north-east", false, MF_SHOOTABLE, false, false, 80 * U, 60 * U, 0, 2 * deg45,
         true, true},
        {"view wraps through east: south-east", false, MF_SHOOTABLE, false, false, 80 * U, 20 * U, 0, 2 * deg45,
         true, true},
        {"view without wrap, outside", false, MF_SHOOTABLE, false, false, 80 * U, 40 * U, 2 * deg45, 2 * deg45,
         true, false},
        {"out of sight", false, MF_SHOOTABLE, false, false, 80 * U, 40 * U, 0, 0, false, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        things.clear();
        kvtest::ResetPlayState();
        kvtest::LoadLevel(dir.File("trace.wad"), corridor.map);
        // The shooter is shootable and stands in the same cell as the candidate, so a null result
        // also shows that it was not chosen itself.
        mobj_t *shooter = c.has_shooter ? Place(20 * U, 20 * U, 16 * U, MF_SHOOTABLE) : nullptr;
        mobj_t *candidate = Place(c.cx, c.cy, 16 * U, c.candidate_flags);
        // Added without Place, so the missile is in none of the level's lists and cannot be found
        // as a target.
        things.push_back(mobj_t{});
        mobj_t *missile = &things.back();
        missile->x = 40 * U;
        missile->y = 40 * U;
        missile->angle = c.missile_angle;
        missile->target = shooter;
        if (shooter && c.candidate_is_shooters_target)
        {
            shooter->target = candidate;
        }
        deathmatch = c.players_in_deathmatch ? 1 : 0;
        // A case that sets this must also have a shooter, since the pointer is used without a
        // test.
        if (c.players_in_deathmatch)
        {
            shooter->player = &players_of_test[0];
            candidate->player = &players_of_test[1];
        }
        sight_answer = c.in_sight;
        EXPECT_EQ(RoughBlockCheck(missile, 0, c.fov), c.taken ? candidate : nullptr);
    }
    // Cell numbers before and past the blockmap must give no target. The last case's missile is
    // still the final element of things.
    EXPECT_EQ(RoughBlockCheck(&things.back(), -1, 0), nullptr);
    EXPECT_EQ(RoughBlockCheck(&things.back(), 1 << 20, 0), nullptr);
}

} // namespace

} // namespace test_trace
