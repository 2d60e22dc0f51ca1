// Map geometry and thing linking: distance and side tests, the blockmap
// thing walk with its neighbour fix, and the sector, cell and touching-sector
// links kept by set/unset.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

#include <string>
#include <vector>

#include "actors/p_mobj.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "support/play_level.h"
#include "world/p_map.h"
#include "world/p_blockmap.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"

namespace test_maputl
{

namespace
{

// One map unit in 16.16 fixed point. Table values written with U are whole units, while bare
// numbers such as 3 or 0x40 are counts of 1/65536 of a unit.
constexpr fixed_t U = FRACUNIT;

// Shared by the line and divline tables: a start point, its deltas, the point to classify, and the
// side expected of each variant, 0 for front and 1 for back. The two sides are separate fields
// because rounding and range make the variants disagree on some rows.
struct LineCase
{
    const char *label;
    fixed_t vx, vy, dx, dy;
    fixed_t x, y;
    int classic, precise;
};

// The estimate is the larger magnitude plus half the smaller one, so 3 and 4 units give 4 + 1.5 =
// 5.5 rather than the true 5. Swapping the axes or their signs must not change it.
TEST(MapUtilGeometry, ApproximateDistance)
{
    struct Case
    {
        const char *label;
        fixed_t dx, dy, expected;
    };
    const Case cases[] = {
        {"3 and 4 units", 3 * U, 4 * U, 5 * U + U / 2},
        {"4 and 3 units", 4 * U, 3 * U, 5 * U + U / 2},
        {"negative axes", -3 * U, -4 * U, 5 * U + U / 2},
        {"equal magnitudes", 2 * U, -2 * U, 3 * U},
        {"odd fixed value halved by shift", 0, 3, 3},
        {"zero", 0, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(P_AproxDistance(c.dx, c.dy), c.expected);
    }
}

// A point exactly on the line counts as front or back by the line's direction, so the on-line rows
// pin the tie rule. On the fractional line the deltas 1.5 and 2.5 are cut to 1 and 2: the classic
// products become 2 * 1.5 = 3 and 1 * 2.5 = 2.5, which reads as front, while the precise ones are
// equal and give back. In the far row the point lies 60000 units from the start, more than a
// signed 16.16 value can hold.
TEST(MapUtilGeometry, PointOnLineSideClassicAndPrecise)
{
    const LineCase cases[] = {
        {"right of an upward line is front", 0, 0, 0, 10 * U, 5 * U, 5 * U, 0, 0},
        {"left of an upward line is back", 0, 0, 0, 10 * U, -5 * U, 5 * U, 1, 1},
        {"on an upward vertical line is back", 0, 0, 0, 10 * U, 0, 5 * U, 1, 1},
        {"on a downward vertical line is front", 0, 0, 0, -10 * U, 0, 5 * U, 0, 0},
        {"above a rightward line is back", 0, 0, 10 * U, 0, 5 * U, 1 * U, 1, 1},
        {"on a rightward horizontal line is front", 0, 0, 10 * U, 0, 5 * U, 0, 0, 0},
        {"on a leftward horizontal line is back", 0, 0, -10 * U, 0, 5 * U, 0, 1, 1},
        {"below a diagonal is front", 0, 0, 10 * U, 10 * U, 6 * U, 2 * U, 0, 0},
        {"above a diagonal is back", 0, 0, 10 * U, 10 * U, 2 * U, 6 * U, 1, 1},
        {"exactly on a diagonal is back", 0, 0, 10 * U, 10 * U, 3 * U, 3 * U, 1, 1},
        // The classic test drops the fraction of the line's deltas.
        {"on a fractional line", 0, 0, 3 * U / 2, 5 * U / 2, 3 * U / 2, 5 * U / 2, 0, 1},
        {"far coordinates wrap in 32 bits", -30000 * U, 0, 60000, 60000, 30000 * U, 0, 1, 0},
    };
    for (const LineCase &c : cases)
    {
        SCOPED_TRACE(c.label);
        vertex_t v{};
        v.x = c.vx;
        v.y = c.vy;
        // Only the start vertex and the deltas are filled in. Everything else in the line stays
        // zero, so a side test that came to read another field would need it set here.
        line_t line{};
        line.v1 = &v;
        line.dx = c.dx;
        line.dy = c.dy;
        EXPECT_EQ(P_PointOnLineSide_Classic(c.x, c.y, &line), c.classic);
        EXPECT_EQ(P_PointOnLineSide_Precise(c.x, c.y, &line), c.precise);
    }
}

// When the two products differ in sign, the sign alone settles the side, which the shortcut rows
// cover. In the last row 0x40 and 0x10 shifted right by 8 are both 0, so the classic products tie
// and give back, while the exact ones, 0x40 * 1 = 64 against 0x10 * 3 = 48, give front.
TEST(MapUtilGeometry, PointOnDivlineSide)
{
    const LineCase cases[] = {
        {"left of a rising divline", 0, 0, 2 * U, 1 * U, 1 * U, 2 * U, 1, 1},
        {"right of a rising divline", 0, 0, 2 * U, 1 * U, 2 * U, U / 2, 0, 0},
        {"sign shortcut: point behind and left", 0, 0, U, U, -U, U, 1, 1},
        {"sign shortcut: point behind and right", 0, 0, U, U, U, -U, 0, 0},
        {"vertical divline, point on it", 0, 0, 0, U, 0, 5 * U, 1, 1},
        {"horizontal divline, point on it", 0, 0, U, 0, 5 * U, 0, 0, 0},
        // Classic drops the low 8 bits of each term before multiplying.
        {"tiny offsets vanish in the classic test", 0, 0, 3 * U, U, 0x40, 0x10, 1, 0},
    };
    for (const LineCase &c : cases)
    {
        SCOPED_TRACE(c.label);
        // The braces fill the divline by position, so the test relies on its fields being ordered
        // as start x, start y, delta x, delta y.
        divline_t dl{c.vx, c.vy, c.dx, c.dy};
        EXPECT_EQ(P_PointOnDivlineSide_Classic(c.x, c.y, &dl), c.classic);
        EXPECT_EQ(P_PointOnDivlineSide_Precise(c.x, c.y, &dl), c.precise);
    }
}

// The result is 0 or 1 when the whole box lies on one side and -1 when it crosses. Edges on a
// horizontal line are not symmetric: only what is strictly above counts as above, so a box from 0
// to 5 crosses while a box from -5 to 0 lies wholly below.
TEST(MapUtilGeometry, BoxOnLineSide)
{
    struct Case
    {
        const char *label;
        fixed_t dx, dy;
        int slope;
        fixed_t top, bottom, left, right;
        int expected;
    };
    const Case cases[] = {
        {"bottom edge on a horizontal line crosses it", 10 * U, 0, ST_HORIZONTAL, 5 * U, 0, 1 * U, 2 * U, -1},
        {"top edge on a horizontal line is below it", 10 * U, 0, ST_HORIZONTAL, 0, -5 * U, 1 * U, 2 * U, 0},
        {"above a rightward line", 10 * U, 0, ST_HORIZONTAL, 5 * U, 1 * U, 1 * U, 2 * U, 1},
        {"above a leftward line", -10 * U, 0, ST_HORIZONTAL, 5 * U, 1 * U, 1 * U, 2 * U, 0},
        {"left of an upward line", 0, 10 * U, ST_VERTICAL, 5 * U, 1 * U, -5 * U, -1 * U, 1},
        {"left of a downward line", 0, -10 * U, ST_VERTICAL, 5 * U, 1 * U, -5 * U, -1 * U, 0},
        {"straddling a vertical line", 0, 10 * U, ST_VERTICAL, 5 * U, 1 * U, -1 * U, 1 * U, -1},
        {"below a rising diagonal", 10 * U, 10 * U, ST_POSITIVE, 4 * U, 2 * U, 6 * U, 8 * U, 0},
        {"across a rising diagonal", 10 * U, 10 * U, ST_POSITIVE, 6 * U, 2 * U, 2 * U, 6 * U, -1},
        {"above a falling diagonal", 10 * U, -10 * U, ST_NEGATIVE, 9 * U, 7 * U, 1 * U, 2 * U, 1},
        {"across a falling diagonal", 10 * U, -10 * U, ST_NEGATIVE, 1 * U, -9 * U, 1 * U, 6 * U, -1},
    };
    // The side test is chosen through a global pointer. Pinning it keeps these results from
    // depending on which variant was selected before the test ran.
    P_PointOnLineSide = P_PointOnLineSide_Classic;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        vertex_t v{};
        line_t line{};
        line.v1 = &v;
        line.dx = c.dx;
        line.dy = c.dy;
        // The slope type is set by hand because no level loader computes it here. It has to agree
        // with dx and dy, or the wrong corners of the box would be compared.
        line.slopetype = c.slope;
        fixed_t box[4];
        box[BOXTOP] = c.top;
        box[BOXBOTTOM] = c.bottom;
        box[BOXLEFT] = c.left;
        box[BOXRIGHT] = c.right;
        EXPECT_EQ(P_BoxOnLineSide(box, &line), c.expected);
    }
}

// Things linked into an in-memory level by hand-made records.
class MapUtilLinking : public testing::Test
{
  protected:
    // Each global is saved before it is overwritten, and TearDown puts the same five back. The
    // values set here are the baseline in which the neighbour walk is active: level 221, neither
    // critical nor strict, the switch on and the intercepts emulation off.
    void SetUp() override
    {
        kvtest::ResetPlayState();
        saved_demo_version = demo_version;
        saved_critical = critical;
        saved_strictmode = strictmode;
        saved_blockmapfix = blockmapfix;
        saved_intercepts = overflow[emu_intercepts].enabled;
        demo_version = 221;
        critical = 0;
        strictmode = 0;
        blockmapfix = 1;
        overflow[emu_intercepts].enabled = 0;
        // Place hands out pointers into this vector, and the level's lists keep them too. Growing
        // past the reserved 16 would move the things and leave those pointers dangling, so a test
        // needing more must raise this number.
        things.reserve(16);
    }

    // This runs before the fixture's members are destroyed, so the things still exist while the
    // play state is reset.
    void TearDown() override
    {
        demo_version = saved_demo_version;
        critical = saved_critical;
        strictmode = saved_strictmode;
        blockmapfix = saved_blockmapfix;
        overflow[emu_intercepts].enabled = saved_intercepts;
        kvtest::ResetPlayState();
    }

    // Builds a zeroed thing without the spawning code and links it. Position, radius and flags
    // must be filled in before P_SetThingPosition, because the cell, the sector and the touched
    // sectors follow from them. Type 1 is the default so that a thing is not taken for a teleport
    // destination unless a test asks for it.
    mobj_t *Place(fixed_t x, fixed_t y, fixed_t radius, uint32_t flags = 0, int type = 1)
    {
        things.push_back(mobj_t{});
        mobj_t *mo = &things.back();
        mo->x = x;
        mo->y = y;
        mo->radius = radius;
        mo->flags = flags;
        mo->type = type;
        P_SetThingPosition(mo);
        return mo;
    }

    // Follows the thing's own thread through the nodes (m_tnext). The list order is kept, not
    // sorted, because the tests also check where new nodes are put in.
    static std::vector<sector_t *> Touched(const mobj_t *mo)
    {
        std::vector<sector_t *> result;
        for (msecnode_t *node = mo->touching_sectorlist; node; node = node->m_tnext)
        {
            result.push_back(node->m_sector);
        }
        return result;
    }

    // Follows the other thread through the same nodes, from the sector's side (m_snext). A count
    // of 1 shows that the thing was neither missed nor entered twice.
    static int CountSectorNodes(const sector_t *sec)
    {
        int n = 0;
        for (msecnode_t *node = sec->touching_thinglist; node; node = node->m_snext)
        {
            ++n;
        }
        return n;
    }

    std::vector<mobj_t> things;
    int saved_demo_version = 0, saved_critical = 0, saved_strictmode = 0, saved_blockmapfix = 0,
        saved_intercepts = 0;
};

// The callbacks receive nothing but a thing, so they record through this global. It must be
// cleared before a walk whose visits are compared.
std::vector<mobj_t *> visited;

bool RecordThing(mobj_t *mo)
{
    visited.push_back(mo);
    return true;
}

// Returning false ends the walk and makes the iterator itself return false. A true result with
// this callback therefore proves that no thing was visited.
bool StopAtFirst(mobj_t *mo)
{
    visited.push_back(mo);
    return false;
}

TEST_F(MapUtilLinking, StraddlingThingTouchesBothSectorsAndMovesWithoutAllocating)
{
    kvtest::PlayLevel level(2, 1, 128);
    mobj_t *mo = Place(128 * U, 64 * U, 16 * U);

    // New nodes go to the head: the line's front (room 1) is added first,
    // then its back (room 0), whose node the thing's own sector reuses.
    EXPECT_EQ(Touched(mo), (std::vector<sector_t *>{&sectors[0], &sectors[1]}));
    EXPECT_EQ(sectors[0].thinglist, mo);
    EXPECT_EQ(CountSectorNodes(&sectors[0]), 1);
    EXPECT_EQ(CountSectorNodes(&sectors[1]), 1);

    // Unsetting leaves the nodes for the next set to reuse. The steps alternate between x 129 and
    // 128, so both sectors stay touched, and an unmoved arena cursor proves that ten relinks
    // allocated no node.
    unsigned char *cursor = msecnodes_arena->cursor;
    for (int step = 0; step < 10; ++step)
    {
        P_UnsetThingPosition(mo);
        mo->x += (step & 1) ? -U : U;
        P_SetThingPosition(mo);
    }
    EXPECT_EQ(msecnodes_arena->cursor, cursor);
    EXPECT_EQ(Touched(mo).size(), 2u);

    // Moved well inside room 0: the node of room 1 goes to the free list.
    P_UnsetThingPosition(mo);
    mo->x = 40 * U;
    P_SetThingPosition(mo);
    EXPECT_EQ(Touched(mo), (std::vector<sector_t *>{&sectors[0]}));
    EXPECT_EQ(sectors[1].touching_thinglist, nullptr);
    ASSERT_NE(headsecnode, nullptr);
    EXPECT_EQ(sector_list, nullptr);
}

// A cell whose list is only its -1, the last entry of the blockmap: with
// the leading entry skipped (levels 200 to 220) the touched-sector walk
// still stops at the -1 instead of reading past the blockmap.
TEST_F(MapUtilLinking, EmptyLastCellListEndsTheWalk)
{
    kvtest::PlayLevel level(1, 1, 128);
    const size_t cells = 4;   // 2 x 2
    const size_t n = level.blockmapdata.size() + 1;
    // The copy is exactly n entries long with the added -1 last, so a walk that missed the -1
    // would read beyond the allocation.
    std::unique_ptr<int32_t[]> data(new int32_t[n]);
    std::copy(level.blockmapdata.begin(), level.blockmapdata.end(), data.get());
    data[n - 1] = -1;
    // Four header entries come before the cell offsets, so the offset of cell 3, the last of the 2
    // x 2, sits at index 7. It now points at the added -1.
    data[4 + cells - 1] = int32_t(n - 1);
    blockmaplump = data.get();
    blockmap = data.get() + 4;
    demo_version = 210;
    // At 200, 200 the thing's box lies inside cell 3 (column 1, row 1) and meets no line of the
    // room. The one touched sector is thus the thing's own, not one found by the line walk.
    mobj_t *mo = Place(200 * U, 200 * U, 16 * U);
    EXPECT_EQ(Touched(mo), (std::vector<sector_t *>{&sectors[0]}));
    EXPECT_EQ(blocklinks[3], mo);
    P_UnsetThingPosition(mo);
}

// Blockmap dimensions changed after loading (as the intercepts overflow
// emulation does): linking, the thing and line walks and the position check
// stay inside the arrays made for the level.
TEST_F(MapUtilLinking, RewrittenDimensionsStayInsideTheArrays)
{
    kvtest::PlayLevel level(1, 1, 128);
    bmapwidth = 1000;
    bmapheight = 1000;
    // With the false width, row 1 and column 1 give 1 * 1000 + 1 = 1001, which passes a check
    // against the width and height alone. Only a check against the real cell count keeps the thing
    // unlinked.
    mobj_t *mo = Place(200 * U, 200 * U, 16 * U);   // cell 1001 of 4
    EXPECT_EQ(mo->block_prev, nullptr);
    visited.clear();
    EXPECT_TRUE(P_BlockThingsIterator(1, 1, RecordThing, true));
    // The callback refuses the first line it is given, so a true result means that no line was
    // visited.
    EXPECT_TRUE(P_BlockLinesIterator(1, 1, [](line_t *) { return false; }));
    EXPECT_TRUE(P_CheckPosition(mo, 200 * U, 200 * U));
    P_UnsetThingPosition(mo);
    // The real 2 x 2 size is put back before the level object goes out of scope.
    bmapwidth = 2;
    bmapheight = 2;
}

TEST_F(MapUtilLinking, SectorAndCellListsLinkAndUnlinkInAnyOrder)
{
    kvtest::PlayLevel level(2, 2, 128);
    mobj_t *a = Place(10 * U, 10 * U, 8 * U);
    mobj_t *b = Place(20 * U, 20 * U, 8 * U);
    mobj_t *c = Place(30 * U, 30 * U, 8 * U);
    EXPECT_EQ(sectors[0].thinglist, c);
    EXPECT_EQ(blocklinks[0], c);

    // Remove the middle one, then the head.
    P_UnsetThingPosition(b);
    // Unsetting parks the thing's touching nodes in sector_list for its next set. Another thing
    // comes next here, so they are released and the pointer cleared; otherwise that thing would
    // start from nodes that belong to b.
    P_DelSeclist(sector_list);
    sector_list = nullptr;
    EXPECT_EQ(c->sector_next, a);
    EXPECT_EQ(c->block_next, a);
    P_UnsetThingPosition(c);
    P_DelSeclist(sector_list);
    sector_list = nullptr;
    EXPECT_EQ(sectors[0].thinglist, a);
    EXPECT_EQ(blocklinks[0], a);
    // The back link holds the address of the pointer that leads to the thing, not the previous
    // thing. For the first thing that is the list head itself, so unlinking needs no special case
    // for the head.
    EXPECT_EQ(a->sector_prev, &sectors[0].thinglist);

    // Outside the blockmap: in no cell, and unsetting it is harmless.
    mobj_t *out = Place(-10 * U, 10 * U, 8 * U);
    EXPECT_EQ(out->block_prev, nullptr);
    EXPECT_EQ(out->block_next, nullptr);
    P_UnsetThingPosition(out);
    EXPECT_EQ(blocklinks[0], a);
}

// An unchanged validcount shows that the touched-sector walk did not run at all. The flag keeps
// the thing out of the sector lists only; it is still linked into its cell.
TEST_F(MapUtilLinking, NoSectorThingLeavesTheNodeListAndStampAlone)
{
    kvtest::PlayLevel level(1, 1, 128);
    int stamp = validcount;
    mobj_t *mo = Place(64 * U, 64 * U, 16 * U, MF_NOSECTOR);
    EXPECT_EQ(validcount, stamp);
    EXPECT_EQ(mo->touching_sectorlist, nullptr);
    EXPECT_EQ(sectors[0].thinglist, nullptr);
    EXPECT_EQ(blocklinks[0], mo);
}

// Linking a thing runs through the same tm globals as a move check, and the level decides which of
// them are put back. The test never writes the box of the other thing, so at 109 its top of 6 + 4
// = 10 and left of 5 - 4 = 1 must be rebuilt from the restored position and radius. At 221 the box
// stays that of the new thing, 60 + 16 = 76 and 64 - 16 = 48.
TEST_F(MapUtilLinking, CollisionGlobalsAfterSetFollowTheLevel)
{
    kvtest::PlayLevel level(1, 1, 128);
    struct Case
    {
        const char *label;
        int version;
        bool thing_kept, xy_kept;
    };
    const Case cases[] = {
        {"109 restores everything", 109, false, false},
        {"203 keeps the set thing's values", 203, true, true},
        {"221 restores the thing and flags only", 221, false, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        demo_version = c.version;
        mobj_t other{};
        other.radius = 4 * U;
        tmthing = &other;
        tmflags = 77;
        tmx = 5 * U;
        tmy = 6 * U;
        mobj_t *mo = Place(64 * U, 60 * U, 16 * U, MF_SOLID);
        EXPECT_EQ(tmthing, c.thing_kept ? mo : &other);
        EXPECT_EQ(tmflags, c.thing_kept ? MF_SOLID : 77u);
        EXPECT_EQ(tmx, c.xy_kept ? 64 * U : 5 * U);
        EXPECT_EQ(tmy, c.xy_kept ? 60 * U : 6 * U);
        EXPECT_EQ(tmbbox[BOXTOP], c.xy_kept ? 76 * U : 10 * U);
        EXPECT_EQ(tmbbox[BOXLEFT], c.xy_kept ? 48 * U : 1 * U);
        P_UnsetThingPosition(mo);
        P_DelSeclist(sector_list);
        sector_list = nullptr;
        // The other thing lives on the stack of this loop pass, so the global must not keep
        // pointing at it.
        tmthing = nullptr;
    }
}

// The cached destination of a sector goes stale when a destination leaves it or enters it, so both
// unset and set must clear the flag. Sector 1 keeps its flag, which shows that only the thing's
// own sector is cleared.
TEST_F(MapUtilLinking, TeleportDestinationClearsTheCacheOfItsSector)
{
    kvtest::PlayLevel level(2, 1, 128);
    mobj_t *dest = Place(64 * U, 64 * U, 16 * U, 0, MT_TeleportDest);
    ASSERT_NE(sectors_telept, nullptr);
    sectors_telept[0].valid = 1;
    sectors_telept[1].valid = 1;
    P_UnsetThingPosition(dest);
    EXPECT_EQ(sectors_telept[0].valid, 0);
    sectors_telept[0].valid = 1;
    P_SetThingPosition(dest);
    EXPECT_EQ(sectors_telept[0].valid, 0);
    EXPECT_EQ(sectors_telept[1].valid, 1);

    // Other things leave the cache alone.
    sectors_telept[0].valid = 1;
    Place(70 * U, 64 * U, 16 * U);
    EXPECT_EQ(sectors_telept[0].valid, 1);
}

// The walk of cell 0 also looks at things linked in neighbouring cells whose box reaches back
// across the border: the one at x 130 with radius 16 has its left edge at 114, below 128. The
// things at 200 reach down only to 184 and are left out.
TEST_F(MapUtilLinking, BlockThingsIteratorVisitsNeighboursWhoseBoxReachesIn)
{
    kvtest::PlayLevel level(2, 2, 128);   // 3 x 3 cells
    mobj_t *own = Place(64 * U, 64 * U, 16 * U);
    mobj_t *east = Place(130 * U, 64 * U, 16 * U);      // left edge in column 0
    mobj_t *north_east = Place(130 * U, 130 * U, 16 * U);
    mobj_t *north = Place(64 * U, 130 * U, 16 * U);      // bottom edge in row 0
    Place(200 * U, 64 * U, 16 * U);                       // wholly in column 1
    Place(64 * U, 200 * U, 16 * U);                       // wholly in row 1

    struct Case
    {
        const char *label;
        bool use_fix;
        int critical, strict, fix_switch, version, emu;
        std::vector<mobj_t *> expected;
    };
    // Each row after the first changes what its label names, so a failure points at one condition
    // of the neighbour walk. The last two rows differ only in the intercepts emulation, showing
    // that the old level alone does not turn the walk off. The order of the expected things is
    // part of the check.
    const std::vector<Case> cases = {
        {"fix on", true, 0, 0, 1, 221, 0, {own, east, north_east, north}},
        {"caller without the fix", false, 0, 0, 1, 221, 0, {own}},
        {"critical play", true, 1, 0, 1, 221, 0, {own}},
        {"strict mode", true, 0, 1, 1, 221, 0, {own}},
        {"switch off", true, 0, 0, 0, 221, 0, {own}},
        {"old level with intercepts emulation", true, 0, 0, 1, 109, 1, {own}},
        {"old level without intercepts emulation", true, 0, 0, 1, 109, 0, {own, east, north_east, north}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        critical = c.critical;
        strictmode = c.strict;
        blockmapfix = c.fix_switch;
        demo_version = c.version;
        overflow[emu_intercepts].enabled = c.emu;
        visited.clear();
        EXPECT_TRUE(P_BlockThingsIterator(0, 0, RecordThing, c.use_fix));
        EXPECT_EQ(visited, c.expected);
    }

    visited.clear();
    EXPECT_FALSE(P_BlockThingsIterator(0, 0, StopAtFirst, true));
    EXPECT_EQ(visited.size(), 1u);
    // Column -1 and row 3 lie outside the 3 x 3 cells. The walk must report true without calling
    // back, as the callback would have turned the result false.
    EXPECT_TRUE(P_BlockThingsIterator(-1, 0, StopAtFirst, true));
    EXPECT_TRUE(P_BlockThingsIterator(0, 3, StopAtFirst, true));
}

} // namespace

} // namespace test_maputl
