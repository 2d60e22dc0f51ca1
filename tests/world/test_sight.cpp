// Line of sight on a level written with the map builder: pairs of points
// through open rooms, a window, a closed door, REJECT and deep water, for
// both tests; the side test; the shortcuts that skip the walk; the missing
// back side of the classic levels; and the choice of test.
#include <gtest/gtest.h>

#include <cstring>

#include "actors/p_mobj.h"
#include "core/w_wad.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "render/r_geom.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/play_level.h"
#include "support/test_env.h"
#include "world/p_maputl.h"
#include "state/p_records.h"
#include "world/p_setup.h"
#include "world/p_sight.h"

namespace test_sight
{

namespace
{

// Converts whole map units to fixed point.
constexpr fixed_t U = FRACUNIT;


// Along x, 256 units deep: room A (sector 0, 0..256), a window (sector 1,
// 256..320, floor 64, ceiling 96), room B (sector 2, 320..576), a closed
// door (sector 3, 576..640) and room C (sector 4, 640..896).  Sector 5 is a
// small closed room away from the rest, used as a deep-water control sector
// (floor 40, ceiling 100).
kvtest::MapData SightMap()
{
    kvtest::MapData m;
    // Five sectors in a row need six borders: sector i reaches from xs[i] to xs[i + 1].
    const int xs[6] = {0, 256, 320, 576, 640, 896};
    const int16_t floors[5] = {0, 64, 0, 0, 0};
    const int16_t ceilings[5] = {128, 96, 128, 0, 128};
    for (int i = 0; i < 5; ++i)
    {
        kvtest::MapSector s;
        s.floor = floors[i];
        s.ceiling = ceilings[i];
        m.AddSector(s);
    }
    kvtest::MapSector control;
    control.floor = 40;
    control.ceiling = 100;
    m.AddSector(control);

    // Each wall is drawn with its front sector on the right-hand side: the west wall runs up, the
    // south walls run west, the north walls run east and the east wall runs down. A wall drawn the
    // other way would face out of the room.
    m.AddWall(0, 0, 0, 256, 0);
    for (int i = 0; i < 5; ++i)
    {
        m.AddWall(xs[i + 1], 0, xs[i], 0, i);
        m.AddWall(xs[i], 256, xs[i + 1], 256, i);
    }
    m.AddWall(896, 256, 896, 0, 4);
    for (int i = 1; i < 5; ++i)
    {
        // The borders between neighbours run upward, so the sector to the east, i, is in front and
        // i - 1 is behind.
        m.AddWall(xs[i], 0, xs[i], 256, i, i - 1);
    }
    m.AddRoom(5, {{0, 300}, {0, 364}, {64, 364}, {64, 300}});
    for (kvtest::MapSide &side : m.sides)
    {
        // "-" is the name for no texture, so the level needs no texture lumps.
        side.top = side.bottom = side.mid = "-";
    }
    return m;
}

// A place and a body height in whole map units, with z at the feet; Thing turns it into fixed
// point.
struct Spot
{
    int x, y, z, height;
};

// Loads the sight level afresh for each test and restores the globals that the tests change, among
// them the function pointer P_CheckSight.
class SightLevel : public testing::Test
{
  protected:
    void SetUp() override
    {
        kvtest::ResetPlayState();
        // The renderer's geometry (angles, point location) is linked in place of
        // the world's stand-ins by calling it.
        (void)R_PointToAngle(FRACUNIT, FRACUNIT);
        saved_demo_version = demo_version;
        saved_critical = critical;
        saved_strictmode = strictmode;
        saved_checksight12 = checksight12;
        saved_sight = P_CheckSight;
        memcpy(saved_overflow, overflow, sizeof(overflow));
        demo_version = 221;
        // Starts with no overflow emulation enabled or recorded, so a test that enables one can
        // tell that it was triggered there.
        for (overflow_t &o : overflow)
        {
            o.enabled = o.triggered = 0;
        }
        kvtest::LoadLevel(dir.File("sight.wad"), SightMap());
        // The sight lines are derived from the segs of each subsector, so they can be built only
        // after the level is loaded.
        P_BuildSightLines();
    }

    void TearDown() override
    {
        demo_version = saved_demo_version;
        critical = saved_critical;
        strictmode = saved_strictmode;
        checksight12 = saved_checksight12;
        P_CheckSight = saved_sight;
        memcpy(overflow, saved_overflow, sizeof(overflow));
        kvtest::ResetPlayState();
        W_ResetDirectory();
    }

    // Makes a body by value that is not placed in the level; fields not set here are zero. The
    // subsector is looked up in the loaded level, because the sight tests get from it to the
    // sector and its REJECT row.
    static mobj_t Thing(const Spot &s)
    {
        mobj_t mo{};
        mo.x = s.x * U;
        mo.y = s.y * U;
        mo.z = s.z * U;
        mo.height = s.height * U;
        mo.radius = 16 * U;
        mo.subsector = R_PointInSubsector(mo.x, mo.y);
        return mo;
    }

    void SetReject(int s1, int s2, bool on)
    {
        // One bit per ordered pair, row by row. With the six sectors here, the pair 1 to 3 is bit
        // 9, which is byte 1, mask 2. The pair 3 to 1 is another bit and is left as it was.
        const int bit = s1 * numsectors + s2;
        if (on)
        {
            rejectmatrix[bit >> 3] |= (byte)(1 << (bit & 7));
        }
        else
        {
            rejectmatrix[bit >> 3] &= (byte) ~(1 << (bit & 7));
        }
    }

    kvtest::TempDir dir;
    int saved_demo_version = 0, saved_critical = 0, saved_strictmode = 0, saved_checksight12 = 0;
    bool (*saved_sight)(mobj_t *, mobj_t *) = nullptr;
    overflow_t saved_overflow[EMU_TOTAL] = {};
};

TEST_F(SightLevel, PairsOfPointsForBothTests)
{
    struct Case
    {
        const char *label;
        Spot looker, target;
        bool reject;       // REJECT bit of room A to itself
        bool deep_water;   // room A's heights come from sector 5
        bool tvq, older;
    };
    // The low target fails because both bodies end at 56, under the window's floor of 64. Raised
    // by 60, the target's top is at 116, and a line from top to top crosses the window at 80 and
    // 92, inside 64 to 96. In deep water the fake floor is at 40 and the fake ceiling at 100; the
    // TVQ test refuses a pair on different sides of either, while the older test ignores them.
    const Case cases[] = {
        {"same room", {64, 128, 0, 56}, {200, 128, 0, 56}, false, false, true, true},
        {"same room, across its width", {20, 20, 0, 56}, {230, 230, 0, 56}, false, false, true, true},
        {"through the window to a low target", {128, 128, 0, 56}, {448, 128, 0, 56}, false, false, false, false},
        {"through the window to a raised target", {128, 128, 0, 56}, {448, 128, 60, 56}, false, false, true, true},
        {"through the window, the other way", {448, 128, 60, 56}, {128, 128, 0, 56}, false, false, true, true},
        {"a closed door", {448, 128, 0, 56}, {768, 128, 0, 56}, false, false, false, false},
        {"beyond the door and the window", {128, 128, 60, 56}, {768, 128, 60, 56}, false, false, false, false},
        {"REJECT", {64, 128, 0, 56}, {200, 128, 0, 56}, true, false, false, false},
        {"deep water: looker under the fake floor", {64, 128, 0, 16}, {200, 128, 48, 56}, false, true, false, true},
        {"deep water: target under the fake floor", {64, 128, 48, 56}, {200, 128, 0, 16}, false, true, false, true},
        {"deep water: both under", {64, 128, 0, 16}, {200, 128, 0, 16}, false, true, true, true},
        {"deep water: looker above the fake ceiling", {64, 128, 100, 8}, {200, 128, 40, 56}, false, true, false,
         true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        mobj_t looker = Thing(c.looker), target = Thing(c.target);
        ASSERT_NE(looker.subsector, nullptr);
        SetReject(0, 0, c.reject);
        sectors[0].heightsec = c.deep_water ? 5 : -1;
        EXPECT_EQ(P_CheckSight_TVQ(&looker, &target), c.tvq);
        EXPECT_EQ(P_CheckSight_12(&looker, &target), c.older);
        // Both changes are undone in each round, so a case depends on its own flags alone.
        SetReject(0, 0, false);
        sectors[0].heightsec = -1;
    }
}

TEST_F(SightLevel, ShortcutsLeaveTheWalkUntouched)
{
    mobj_t a = Thing({64, 128, 0, 56}), b = Thing({70, 130, 0, 56});
    // The first shortcut depends on both bodies being in one subsector, so this is checked before
    // the cases count on it.
    ASSERT_EQ(a.subsector, b.subsector);
    struct Case
    {
        const char *label;
        int version;
        bool reject;
        bool walked;
        bool visible;
    };
    const Case cases[] = {
        {"same subsector from 203 on", 203, false, false, true},
        {"same subsector at 202: the walk runs", 202, false, true, true},
        {"REJECT", 221, true, false, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        demo_version = c.version;
        SetReject(0, 0, c.reject);
        // A walk through the level advances validcount, so an unchanged count shows that the
        // answer came from a shortcut.
        const int before = validcount;
        EXPECT_EQ(P_CheckSight_TVQ(&a, &b), c.visible);
        EXPECT_EQ(validcount != before, c.walked);
        if (c.reject)
        {
            // The older test has the same REJECT shortcut, and has to leave the count alone as
            // well.
            const int again = validcount;
            EXPECT_FALSE(P_CheckSight_12(&a, &b));
            EXPECT_EQ(validcount, again);
        }
        SetReject(0, 0, false);
    }
}

TEST_F(SightLevel, OlderTestRefusesThingsOutsideTheBlockmap)
{
    mobj_t inside = Thing({64, 128, 0, 56});
    // A copy keeps a valid subsector; just the position is moved away. The map spans x from 0 to
    // 896, so -40 lies off its left side and 5000 off its right. For -40 both orders are tried, as
    // either body may be the one outside.
    mobj_t outside = inside;
    outside.x = -40 * U;
    EXPECT_FALSE(P_CheckSight_12(&inside, &outside));
    EXPECT_FALSE(P_CheckSight_12(&outside, &inside));
    outside.x = 5000 * U;
    EXPECT_FALSE(P_CheckSight_12(&inside, &outside));
}

TEST_F(SightLevel, MissingBackSideOfTheClassicLevels)
{
    // The window's first line loses its back sector in every seg.
    const line_t *window = nullptr;
    // Just one line has both ends at x = 256: the border between room A and the window.
    for (int i = 0; i < numlines; ++i)
    {
        if (lines[i].v1->x == 256 * U && lines[i].v2->x == 256 * U)
        {
            window = &lines[i];
        }
    }
    ASSERT_NE(window, nullptr);
    // The nodes may cut a line into several segs, so each seg of it is changed. The line itself
    // keeps its back side, which is the mismatch being tested.
    for (int i = 0; i < numsegs; ++i)
    {
        if (segs[i].linedef == window)
        {
            segs[i].backsector = nullptr;
        }
    }
    mobj_t looker = Thing({128, 128, 0, 56}), target = Thing({448, 128, 60, 56});
    // The same pair sees each other through the intact window in the table of pairs, so the
    // refusal here comes from the missing back sector. With the emulation disabled nothing is
    // recorded; once enabled, the case must be noted as triggered, and the answer is not compared.
    demo_version = 109;
    overflow[emu_missedbackside].enabled = 0;
    EXPECT_FALSE(P_CheckSight_TVQ(&looker, &target));
    EXPECT_EQ(overflow[emu_missedbackside].triggered, 0);
    overflow[emu_missedbackside].enabled = 1;
    P_CheckSight_TVQ(&looker, &target);
    EXPECT_EQ(overflow[emu_missedbackside].triggered, 1);
}

TEST(SightSides, DivlineSide)
{
    // This test uses no fixture, so it saves and restores demo_version itself.
    const int saved = demo_version;
    struct Case
    {
        const char *label;
        int version;
        divline_t line;
        fixed_t x, y;
        int side;
    };
    // The result is 0 for front, 1 for back and 2 for on the line. Up to 220 a horizontal line is
    // tested with x against the line's y: x = 7 against 20 is not on it, though y is 20, while x =
    // 20 counts as on it at y = 3. In the last case the 5 fraction units of x drop out, since a
    // slanted line is compared in whole units.
    const Case cases[] = {
        {"vertical, on it", 221, {10 * U, 0, 0, 5 * U}, 10 * U, 99 * U, 2},
        {"vertical up, left is back", 221, {10 * U, 0, 0, 5 * U}, 5 * U, 0, 1},
        {"vertical up, right is front", 221, {10 * U, 0, 0, 5 * U}, 15 * U, 0, 0},
        {"vertical down, left is front", 221, {10 * U, 0, 0, -5 * U}, 5 * U, 0, 0},
        {"horizontal, on its y at 221", 221, {0, 20 * U, 5 * U, 0}, 7 * U, 20 * U, 2},
        {"horizontal, on its y at 220: x is compared", 220, {0, 20 * U, 5 * U, 0}, 7 * U, 20 * U, 0},
        {"horizontal at 220, x equal to the line's y", 220, {0, 20 * U, 5 * U, 0}, 20 * U, 3 * U, 2},
        {"horizontal east, above is back", 221, {0, 20 * U, 5 * U, 0}, 0, 30 * U, 1},
        {"diagonal, left is back", 221, {0, 0, 4 * U, 4 * U}, 0, 4 * U, 1},
        {"diagonal, right is front", 221, {0, 0, 4 * U, 4 * U}, 4 * U, 0, 0},
        {"diagonal, on it in whole units", 221, {0, 0, 4 * U, 4 * U}, 3 * U + 5, 3 * U, 2},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        demo_version = c.version;
        EXPECT_EQ(DivlineSide(c.x, c.y, &c.line), c.side);
    }
    demo_version = saved;
}

TEST_F(SightLevel, ChoiceOfTest)
{
    struct Case
    {
        const char *label;
        int critical, strict, fast;
        bool older;
    };
    // The fast test is used when it is asked for and neither strict mode nor a critical session
    // forbids it.
    const Case cases[] = {
        {"default", 0, 0, 0, false},
        {"fast test asked for", 0, 0, 1, true},
        {"strict mode", 0, 1, 1, false},
        {"critical session", 1, 0, 1, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        critical = c.critical;
        strictmode = c.strict;
        checksight12 = c.fast;
        // The choice is kept in a function pointer, so it has to be made again after the three
        // settings change.
        P_UpdateCheckSight();
        EXPECT_EQ(P_CheckSight == P_CheckSight_12, c.older);
        EXPECT_EQ(P_CheckSight == P_CheckSight_TVQ, !c.older);
    }
}

} // namespace

} // namespace test_sight
