// The blockmap: choosing the lump or the builder, reading both lump
// formats, refusing damaged lumps, the built cell lists and the cell line
// walk, over levels filled in memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/m_random.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "support/command_line.h"
#include "support/level_memory.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "world/p_blockmap.h"
#include "state/p_records.h"

namespace
{

// Fills small levels in memory, has P_LoadBlockMap take a lump or build the map itself, and
// compares the resulting globals with lists worked out by hand or by geometry. Lumps are composed
// as bytes and loaded through a WAD file in a temporary directory. The level must be filled before
// the load, because the builder reads its lines and vertices and a lump's line numbers are checked
// against them. Loops that load several times free the level memory before each refill. U is one
// map unit in fixed point.
constexpr fixed_t U = FRACUNIT;

// Writes each 16-bit word low byte first, so 0xFF80 becomes the bytes 0x80, 0xFF.
std::vector<uint8_t> ClassicLump(const std::vector<uint16_t> &words)
{
    std::vector<uint8_t> out;
    for (uint16_t w : words)
    {
        out.push_back((uint8_t)(w & 0xFF));
        out.push_back((uint8_t)(w >> 8));
    }
    return out;
}

// Puts eight bytes, the mark XBM1 and four zeros, before the values, each stored as four bytes
// from the lowest up. The cast to unsigned makes the shift of a negative value well defined: -1
// becomes four bytes of 0xFF.
std::vector<uint8_t> Xbm1Lump(const std::vector<int32_t> &values)
{
    std::vector<uint8_t> out = {'X', 'B', 'M', '1', 0, 0, 0, 0};
    for (int32_t v : values)
    {
        for (int i = 0; i < 4; ++i)
        {
            out.push_back((uint8_t)((uint32_t)v >> (8 * i)));
        }
    }
    return out;
}

// The values of a cell's list, from its first entry to its -1.
std::vector<int32_t> CellList(int col, int row)
{
    std::vector<int32_t> out;
    // Entries of blockmap are offsets counted from blockmaplump, not from blockmap itself. The
    // loop tests after storing, so the closing -1 is part of the result and a list is never
    // returned empty.
    const int32_t *p = blockmaplump + blockmap[row * bmapwidth + col];
    do
    {
        out.push_back(*p);
    } while (*p++ != -1);
    return out;
}

// No length is kept with the values, so it is found by following every list to its -1 and taking
// the furthest. For good_classic the list starts at 5 and its -1 is at 10, giving 11 values.
// Padding after the last list is left out.
std::vector<int32_t> LumpValues()
{
    int32_t count = 4 + bmapwidth * bmapheight;
    for (int cell = 0; cell < bmapwidth * bmapheight; ++cell)
    {
        const int32_t *p = blockmaplump + blockmap[cell];
        while (*p != -1)
        {
            ++p;
        }
        count = std::max(count, (int32_t)(p - blockmaplump) + 1);
    }
    return std::vector<int32_t>(blockmaplump, blockmaplump + count);
}

// A classic lump holding the current blockmap (whole map units).
std::vector<uint8_t> SerialiseClassic()
{
    std::vector<uint16_t> words;
    for (int32_t v : LumpValues())
    {
        // Narrowing turns the closing -1 into 0xFFFF, the end mark of the classic format.
        words.push_back((uint16_t)v);
    }
    // A built map keeps its origin in fixed point, whose low 16 bits would be wrong here, so both
    // origin words are replaced by whole units. An origin of -70 is stored as 0xFFBA.
    words[0] = (uint16_t)(bmaporgx >> FRACBITS);
    words[1] = (uint16_t)(bmaporgy >> FRACBITS);
    return ClassicLump(words);
}

// Gives each test an empty lump directory and a known demo version, and afterwards frees the level
// and clears the globals that pointed into it. The globals are shared by the whole test program,
// so a test must not rely on what an earlier one left in them.
class BlockmapBuild : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The arena is made once and then only cleared between tests, so later tests find it
        // already there.
        if (!world_arena)
        {
            world_arena = M_ArenaInit(64 * 1024 * 1024, 1024 * 1024);
        }
        saved_demo_version = demo_version;
        demo_version = 109;
        // Starts at 0 so that a test expecting 1 sees the loader's work and not a leftover.
        skipblstart = 0;
        W_ResetDirectory();
    }
    void TearDown() override
    {
        W_ResetDirectory();
        Z_FreeTag(TAG_LEVEL);
        M_ArenaClear(world_arena);
        demo_version = saved_demo_version;
        // The memory behind these pointers has just been released; null keeps a later test from
        // reading it through them.
        blockmaplump = blockmap = nullptr;
        blocklinks = nullptr;
        bmapwidth = bmapheight = 0;
        numlines = numvertexes = numsides = numsectors = 0;
        lines = nullptr;
        vertexes = nullptr;
    }

    // Makes the lump the directory's only entry (lump 0).
    void UseLump(const std::string &name, const std::vector<uint8_t> &data)
    {
        // A fatal failure returns only from the function it occurs in, so callers wrap UseLump in
        // the same macro to stop as well.
        ASSERT_NO_FATAL_FAILURE(kvtest::LoadWad(dir.File("level.wad"), {{name, data}}));
    }

    int saved_demo_version = 0;
    kvtest::TempDir dir;
};

// Square room from (0, 0) to (256, 256): four lines; built, 3 x 3 cells.
const std::vector<uint16_t> good_classic = {0, 0, 1, 1, 5, 0, 0, 1, 2, 3, 0xFFFF};
// One cell whose offset 5 leads to the list 0, 3, -1. It differs from the classic list, which
// names all four lines.
const std::vector<int32_t> good_xbm1 = {0, 0, 1, 1, 5, 0, 3, -1};

// Adds zero words behind the last list, where no offset leads, so only the lump's size changes.
std::vector<uint16_t> Padded(std::vector<uint16_t> words, size_t count)
{
    words.resize(count, 0);
    return words;
}

TEST_F(BlockmapBuild, ChoosesLumpOrBuilder)
{
    struct Case
    {
        const char *label;
        const char *name;     // null: no lump
        std::vector<uint8_t> data;
        bool force_build;
        int state;
    };
    std::vector<uint8_t> seven = ClassicLump(good_classic);
    // One byte less than the four header words, which take 8.
    seven.resize(7);
    std::vector<uint8_t> xbm1_short = Xbm1Lump({0, 0, 1, 1});
    // The mark and four values need 8 + 16 = 24 bytes; this leaves 23.
    xbm1_short.resize(23);
    const Case cases[] = {
        {"no lump", nullptr, {}, false, BLOCKMAP_BUILT},
        {"classic", "BLOCKMAP", ClassicLump(good_classic), false, BLOCKMAP_CLASSIC},
        {"XBM1", "BLOCKMAP", Xbm1Lump(good_xbm1), false, BLOCKMAP_XBM1},
        {"classic of 65535 words", "BLOCKMAP", ClassicLump(Padded(good_classic, 65535)), false, BLOCKMAP_CLASSIC},
        {"classic of 65535 words and an odd byte", "BLOCKMAP",
         [] {
             auto d = ClassicLump(Padded(good_classic, 65535));
             // Makes 131071 bytes, which still halve to 65535 whole words, so the lump stays
             // within the classic limit.
             d.push_back(7);
             return d;
         }(),
         false, BLOCKMAP_CLASSIC},
        {"classic of 65536 words", "BLOCKMAP", ClassicLump(Padded(good_classic, 65536)), false, BLOCKMAP_BUILT},
        {"lump of another name", "REJECT", ClassicLump(good_classic), false, BLOCKMAP_BUILT},
        {"7 bytes", "BLOCKMAP", seven, false, BLOCKMAP_BUILT},
        {"XBM1 without a whole header", "BLOCKMAP", xbm1_short, false, BLOCKMAP_BUILT},
        {"-blockmap over a classic lump", "BLOCKMAP", ClassicLump(good_classic), true, BLOCKMAP_BUILT},
        {"-blockmap over an XBM1 lump", "BLOCKMAP", Xbm1Lump(good_xbm1), true, BLOCKMAP_BUILT},
        // Damaged lumps would lead the walks outside the lump or the lines.
        {"offset 0xFFFF", "BLOCKMAP", ClassicLump({0, 0, 1, 1, 0xFFFF, 0, 1, 0xFFFF}), false, BLOCKMAP_BUILT},
        {"offset past the end", "BLOCKMAP", ClassicLump({0, 0, 1, 1, 8, 0, 1, 0xFFFF}), false, BLOCKMAP_BUILT},
        {"line past the level's lines", "BLOCKMAP", ClassicLump({0, 0, 1, 1, 5, 0, 4, 0xFFFF}), false,
         BLOCKMAP_BUILT},
        {"list without its end", "BLOCKMAP", ClassicLump({0, 0, 1, 1, 5, 0, 1, 2}), false, BLOCKMAP_BUILT},
        {"more cells than the lump holds", "BLOCKMAP", ClassicLump({0, 0, 300, 300, 5, 0, 0xFFFF}), false,
         BLOCKMAP_BUILT},
        {"65535 x 65535 cells", "BLOCKMAP", ClassicLump({0, 0, 0xFFFF, 0xFFFF, 5, 0, 0xFFFF}), false,
         BLOCKMAP_BUILT},
        {"XBM1 with negative columns", "BLOCKMAP", Xbm1Lump({0, 0, -1, 1, 5, 0, -1}), false, BLOCKMAP_BUILT},
        {"XBM1 line number below -1", "BLOCKMAP", Xbm1Lump({0, 0, 1, 1, 5, -7, -1}), false, BLOCKMAP_BUILT},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        Z_FreeTag(TAG_LEVEL);
        kvtest::FillLevel(kvtest::SquareRoom(256));
        // -1 stands for a level without a blockmap lump.
        int lump = -1;
        if (c.name)
        {
            ASSERT_NO_FATAL_FAILURE(UseLump(c.name, c.data));
            lump = 0;
        }
        std::vector<std::string> args;
        if (c.force_build)
        {
            args.push_back("-blockmap");
        }
        // Declared before the load and alive until the end of this pass, so the option is present
        // for that one call.
        kvtest::CommandLine command_line(args);
        EXPECT_EQ(P_LoadBlockMap(lump), c.state);
        // The room spans 0 to 256, and 256 / 128 + 1 = 3 cells each way, so 9 when built. The good
        // lumps describe a single cell, so the count alone tells which source was used.
        const int cells = c.state == BLOCKMAP_BUILT ? 9 : 1;
        EXPECT_EQ(bmapwidth * bmapheight, cells);
        // The offsets follow the four header values: origin x, origin y, columns and rows.
        EXPECT_EQ(blockmap, blockmaplump + 4);
        EXPECT_EQ(blocklinks_size, cells * sizeof(*blocklinks));
        for (int i = 0; i < cells; ++i)
        {
            EXPECT_EQ(blocklinks[i], nullptr);
        }
    }
}

TEST_F(BlockmapBuild, LumpValuesAreConverted)
{
    // Classic: the origin is signed map units, every other word unsigned
    // with 0xFFFF as -1, so line 0x8000 is line 32768.
    kvtest::MemLevel many = kvtest::SquareRoom(256);
    // Line number 32768 is accepted only if the level has at least 32769 lines.
    many.lines.resize(32769, {0, 1, 0, -1});
    kvtest::FillLevel(many);
    // Two cells in one row: offset 6 leads to 0, 0x8000, end and offset 9 to 0, end. The origin
    // word 0xFF80 is read as signed, -128, while 0x8000 in a list must not turn negative.
    ASSERT_NO_FATAL_FAILURE(UseLump("BLOCKMAP", ClassicLump({0xFF80, 0x0040, 2, 1, 6, 9, 0, 0x8000, 0xFFFF, 0, 0xFFFF})));
    EXPECT_EQ(P_LoadBlockMap(0), BLOCKMAP_CLASSIC);
    EXPECT_EQ(LumpValues(), (std::vector<int32_t>{-128, 64, 2, 1, 6, 9, 0, 32768, -1, 0, -1}));
    EXPECT_EQ(bmaporgx, -128 * U);
    EXPECT_EQ(bmaporgy, 64 * U);
    EXPECT_EQ(bmapwidth, 2);
    EXPECT_EQ(bmapheight, 1);
    EXPECT_EQ(skipblstart, 1);

    // XBM1: values as they stand, the origin in fixed point, offsets
    // counted from the origin field.
    Z_FreeTag(TAG_LEVEL);
    kvtest::FillLevel(kvtest::SquareRoom(256));
    // One column of two rows, with lists at 6 and 8. The extra 3 is a fraction of a map unit,
    // which has to survive because this format stores the origin in fixed point.
    const std::vector<int32_t> values = {-5 * U + 3, 7 * U, 1, 2, 6, 8, 3, -1, 0, 2, -1};
    ASSERT_NO_FATAL_FAILURE(UseLump("BLOCKMAP", Xbm1Lump(values)));
    EXPECT_EQ(P_LoadBlockMap(0), BLOCKMAP_XBM1);
    EXPECT_EQ(LumpValues(), values);
    EXPECT_EQ(bmaporgx, -5 * U + 3);
    EXPECT_EQ(bmaporgy, 7 * U);
    EXPECT_EQ(CellList(0, 0), (std::vector<int32_t>{3, -1}));
    EXPECT_EQ(CellList(0, 1), (std::vector<int32_t>{0, 2, -1}));
    // A list begins with line 3, not the 0 entry.
    EXPECT_EQ(skipblstart, 0);
}

TEST_F(BlockmapBuild, BuiltGridCoversTheVertices)
{
    struct Case
    {
        const char *label;
        fixed_t minx, miny, maxx, maxy;
        fixed_t orgx, orgy;
        int width, height;
    };
    // The origin is the lowest vertex rounded down to a whole unit, and a side has (highest -
    // origin) / 128 + 1 cells. From -129 to 0 that is 129 / 128 + 1 = 2. In the last case -0.5
    // rounds down to -1 and 255.5 to 255, so 256 / 128 + 1 = 3.
    const Case cases[] = {
        {"0 to 127 is one column", 0, 0, 127 * U, 10 * U, 0, 0, 1, 1},
        {"0 to 128 is two columns", 0, 0, 128 * U, 10 * U, 0, 0, 2, 1},
        {"negative coordinates", -129 * U, -300 * U, 0, 0, -129 * U, -300 * U, 2, 3},
        {"fractions round down", -U / 2, U / 2, 255 * U + U / 2, 128 * U - 1, -U, 0, 3, 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        Z_FreeTag(TAG_LEVEL);
        kvtest::FillLevel(kvtest::SquareRoom(1));
        // Written into the filled level because MemLevel takes whole units and one case needs
        // fractions.
        vertexes[0].x = c.minx;
        vertexes[0].y = c.miny;
        vertexes[2].x = c.maxx;
        vertexes[2].y = c.maxy;
        // The two spare vertices go to the low corner, where they cannot widen the box.
        vertexes[1].x = vertexes[3].x = c.minx;
        vertexes[1].y = vertexes[3].y = c.miny;
        EXPECT_EQ(P_LoadBlockMap(-1), BLOCKMAP_BUILT);
        EXPECT_EQ(bmaporgx, c.orgx);
        EXPECT_EQ(bmaporgy, c.orgy);
        EXPECT_EQ(bmapwidth, c.width);
        EXPECT_EQ(bmapheight, c.height);
        // A built map keeps the origin in fixed point here, unlike a loaded classic lump, whose
        // first two values are whole units.
        EXPECT_EQ(blockmaplump[0], c.orgx);
        EXPECT_EQ(blockmaplump[2], c.width);
        EXPECT_EQ(blockmaplump[3], c.height);
        EXPECT_EQ(skipblstart, 1);
    }
}

// A 4 x 4 grid from (0, 0) to (511, 511) with a few lines in it.
kvtest::MemLevel SmallLevel()
{
    kvtest::MemLevel level;
    // No line uses the first two vertices; they only fix the bounds, and 511 / 128 + 1 = 4 cells
    // each way.
    level.vertices = {{0, 0},     {511, 511}, {10, 10},   {100, 100}, {200, 10}, {200, 400},
                      {300, 400}, {300, 10},  {450, 450}, {10, 300},  {500, 300}};
    level.lines = {
        {2, 3, 0, -1},  // 0: within cell (0, 0)
        {4, 5, 0, -1},  // 1: up along column 1
        {6, 7, 0, -1},  // 2: down along column 2
        {8, 8, 0, -1},  // 3: no length, in cell (3, 3)
        {9, 10, 0, -1}, // 4: across row 2
    };
    return level;
}

TEST_F(BlockmapBuild, BuiltListsHoldTheLinesThroughEachCell)
{
    kvtest::FillLevel(SmallLevel());
    ASSERT_EQ(P_LoadBlockMap(-1), BLOCKMAP_BUILT);
    ASSERT_EQ(bmapwidth, 4);
    ASSERT_EQ(bmapheight, 4);
    struct Case
    {
        int col, row;
        std::vector<int32_t> list;
    };
    const Case cases[] = {
        {0, 0, {0, 0, -1}},  {1, 0, {0, 1, -1}},  {2, 0, {0, 2, -1}},    {3, 0, {0, -1}},
        {0, 1, {0, -1}},     {1, 1, {0, 1, -1}},  {2, 1, {0, 2, -1}},    {3, 1, {0, -1}},
        {0, 2, {0, 4, -1}},  {1, 2, {0, 4, 1, -1}}, {2, 2, {0, 4, 2, -1}}, {3, 2, {0, 4, -1}},
        {0, 3, {0, -1}},     {1, 3, {0, 1, -1}},  {2, 3, {0, 2, -1}},    {3, 3, {0, 3, -1}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE("cell " + std::to_string(c.col) + "," + std::to_string(c.row));
        EXPECT_EQ(CellList(c.col, c.row), c.list);
    }
    // The lists follow each other from the end of the offsets.
    EXPECT_EQ(blockmap[0], 4 + 16);
}

TEST_F(BlockmapBuild, BuiltListsAtCellBoundaries)
{
    // One line in a 4 x 4 grid from (0, 0); the cells that list it.
    struct Case
    {
        const char *label;
        int x1, y1, x2, y2;
        std::set<std::pair<int, int>> cells;
    };
    // A point on a boundary counts to the cell above or to the right. A line falling through the
    // corner (128, 256) therefore also lists cell (1, 2), while one rising through (128, 128) goes
    // straight from (0, 0) to (1, 1). Direction matters on a row boundary: rightwards the line is
    // also listed in two cells of the row below, leftwards it is not.
    const Case cases[] = {
        {"falling 45 degrees through two corners", 64, 320, 320, 64, {{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}},
        {"rising through a corner", 64, 32, 320, 416, {{0, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 3}}},
        {"rising 45 degrees through two corners", 64, 64, 320, 320, {{0, 0}, {1, 1}, {2, 2}}},
        {"rising 45 degrees between corners", 10, 70, 300, 360, {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}}},
        {"falling, crossing every boundary between corners", 64, 400, 400, 100,
         {{0, 3}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {3, 0}}},
        {"rightwards along a row boundary", 64, 256, 320, 256, {{0, 2}, {1, 2}, {2, 2}, {0, 1}, {1, 1}}},
        {"leftwards along a row boundary", 320, 256, 64, 256, {{0, 2}, {1, 2}, {2, 2}}},
        {"up along a column boundary", 256, 64, 256, 320, {{2, 0}, {2, 1}, {2, 2}}},
        {"down along a column boundary", 256, 320, 256, 64, {{2, 0}, {2, 1}, {2, 2}}},
        {"up inside a column", 200, 10, 200, 400, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
        {"down inside a column", 200, 400, 200, 10, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
        {"rising from a row boundary", 10, 128, 100, 300, {{0, 1}, {0, 2}}},
        {"no length", 450, 450, 450, 450, {{3, 3}}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        Z_FreeTag(TAG_LEVEL);
        kvtest::MemLevel level;
        // The line uses vertices 0 and 1; the other two hold the grid at 4 x 4 whatever the case.
        level.vertices = {{c.x1, c.y1}, {c.x2, c.y2}, {0, 0}, {511, 511}};
        level.lines = {{0, 1, 0, -1}};
        kvtest::FillLevel(level);
        ASSERT_EQ(P_LoadBlockMap(-1), BLOCKMAP_BUILT);
        ASSERT_EQ(bmapwidth, 4);
        ASSERT_EQ(bmapheight, 4);
        std::set<std::pair<int, int>> cells;
        for (int row = 0; row < 4; ++row)
        {
            for (int col = 0; col < 4; ++col)
            {
                const std::vector<int32_t> list = CellList(col, row);
                ASSERT_EQ(list.front(), 0);
                // The line is number 0, the same value as the leading entry, so only the length
                // tells them apart: two values for an empty cell, three for one that lists the
                // line. A line listed twice would give four and leave the cell out of the set.
                if (list.size() == 3)
                {
                    cells.insert({col, row});
                }
            }
        }
        EXPECT_EQ(cells, c.cells);
    }
}

// Whether the segment from a to b meets the square [x0, x0 + s] x [y0, y0 + s].
bool SegmentMeetsSquare(double ax, double ay, double bx, double by, double x0, double y0, double s)
{
    // Keeps the part of the segment, as a range of t from 0 at a to 1 at b, that lies within the
    // square on both axes. From (0, 0) to (10, 0) against the square at (5, -1) of side 2, x
    // leaves 0.5 to 0.7 and y sets no limit, so they meet. Touching an edge counts.
    double t0 = 0, t1 = 1;
    const double d[2] = {bx - ax, by - ay};
    const double p[2] = {ax, ay};
    const double lo[2] = {x0, y0};
    for (int axis = 0; axis < 2; ++axis)
    {
        // A segment that does not move along this axis is either inside the band for its whole
        // length or outside it; dividing by zero is avoided.
        if (d[axis] == 0)
        {
            if (p[axis] < lo[axis] || p[axis] > lo[axis] + s)
            {
                return false;
            }
            continue;
        }
        double ta = (lo[axis] - p[axis]) / d[axis];
        double tb = (lo[axis] + s - p[axis]) / d[axis];
        // When the segment runs towards lower coordinates it reaches the far side first.
        if (ta > tb)
        {
            std::swap(ta, tb);
        }
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    return t0 <= t1;
}

TEST_F(BlockmapBuild, BuiltListsMatchTheGeometryOfRandomLines)
{
    // Every cell a line passes through lists it, and every cell that lists
    // it is within a unit of the line (the crossings are whole units).
    kvtest::MemLevel level;
    // A fixed seed gives the same lines on every run, so a failure can be repeated.
    uint32_t seed = 99;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        // Drops the low eight bits, which repeat after short periods in a generator of this kind.
        return (int)((seed >> 8) % (uint32_t)range);
    };
    // Cell boundaries fall on x = -300 + 128 k and y = -100 + 128 k.
    auto on_boundary = [](int v, int org) { return (v - org) / 128 * 128 + org; };
    for (int i = 0; i < 400; ++i)
    {
        // Some lines axis-aligned, diagonal or on cell boundaries, most
        // anywhere.
        int x1 = next(1100) - 300, y1 = next(900) - 100;
        int x2 = next(1100) - 300, y2 = next(900) - 100;
        // Six of every eight lines are special: vertical, horizontal, the same two on cell
        // boundaries, and rising or falling at 45 degrees. The boundary helper divides with
        // truncation, which rounds down here because its input is never below the origin passed
        // in: -100 from -300 gives 200 / 128 = 1, so -172.
        switch (i % 8)
        {
        case 0: x2 = x1; break;
        case 1: y2 = y1; break;
        case 2: x1 = x2 = on_boundary(x1, -300); break;
        case 3: y1 = y2 = on_boundary(y1, -100); break;
        case 4: x1 = on_boundary(x1, -300); y1 = on_boundary(y1, -100); y2 = y1 + (x2 - x1); break;
        case 5: x1 = on_boundary(x1, -300); y1 = on_boundary(y1, -100); y2 = y1 - (x2 - x1); break;
        default: break;
        }
        level.vertices.push_back({x1, y1});
        level.vertices.push_back({x2, y2});
        level.lines.push_back({2 * i, 2 * i + 1, 0, -1});
    }
    level.vertices.push_back({-300, -100});
    kvtest::FillLevel(level);
    ASSERT_EQ(P_LoadBlockMap(-1), BLOCKMAP_BUILT);
    const double ox = bmaporgx / (double)U, oy = bmaporgy / (double)U;

    std::vector<std::set<int>> listed((size_t)numlines);
    for (int cell = 0; cell < bmapwidth * bmapheight; ++cell)
    {
        for (const int32_t *p = blockmaplump + blockmap[cell] + 1; *p != -1; ++p)
        {
            // insert reports false for a cell already present, so a line listed twice in one cell
            // fails here.
            ASSERT_TRUE(listed[(size_t)*p].insert(cell).second) << "line " << *p << " twice in cell " << cell;
        }
    }
    for (int i = 0; i < numlines; ++i)
    {
        SCOPED_TRACE("line " + std::to_string(i));
        const double ax = lines[i].v1->x / (double)U, ay = lines[i].v1->y / (double)U;
        const double bx = lines[i].v2->x / (double)U, by = lines[i].v2->y / (double)U;
        // Samples 4001 points along the line, both ends included.
        for (int k = 0; k <= 4000; ++k)
        {
            const double x = ax + (bx - ax) * k / 4000, y = ay + (by - ay) * k / 4000;
            const double fx = std::fmod(x - ox, 128), fy = std::fmod(y - oy, 128);
            // Points within a unit of a cell boundary are passed over, since a crossing rounded to
            // whole units may fall on either side of it.
            if (fx < 1 || fx > 127 || fy < 1 || fy > 127)
            {
                continue;
            }
            const int cell = (int)((y - oy) / 128) * bmapwidth + (int)((x - ox) / 128);
            ASSERT_TRUE(listed[(size_t)i].count(cell)) << "passes through cell " << cell;
        }
        for (int cell : listed[(size_t)i])
        {
            // The cell's square is grown by one unit on each side, hence the - 1 and the width
            // 130.
            const double x0 = ox + 128 * (cell % bmapwidth) - 1, y0 = oy + 128 * (cell / bmapwidth) - 1;
            EXPECT_TRUE(SegmentMeetsSquare(ax, ay, bx, by, x0, y0, 130)) << "listed in cell " << cell;
        }
    }
}

TEST_F(BlockmapBuild, CellWalkSkipsTheLeadingEntryByVersion)
{
    struct Case
    {
        const char *label;
        int version;
        int skip;
        bool loaded_empty_list; // a loaded list that is only its -1
        std::vector<int> lines;
    };
    // Cell (1, 2) of the built map holds 0, 4, 1, -1. Version 109 takes the 0 as a line, 202
    // passes over it, and 221 does so only while skipblstart is set.
    const Case cases[] = {
        {"109 reads the 0 as line 0", 109, 1, false, {0, 4, 1}},
        {"202 skips it", 202, 0, false, {4, 1}},
        {"221 reads it when lists do not all begin with 0", 221, 0, false, {0, 4, 1}},
        {"221 skips it when they do", 221, 1, false, {4, 1}},
        {"202 never skips a list's -1", 202, 1, true, {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        Z_FreeTag(TAG_LEVEL);
        kvtest::FillLevel(SmallLevel());
        int col = 1, row = 2;
        if (c.loaded_empty_list)
        {
            ASSERT_NO_FATAL_FAILURE(UseLump("BLOCKMAP", ClassicLump({0, 0, 2, 1, 6, 7, 0xFFFF, 0, 1, 0xFFFF})));
            ASSERT_EQ(P_LoadBlockMap(0), BLOCKMAP_CLASSIC);
            col = row = 0;
        }
        else
        {
            ASSERT_EQ(P_LoadBlockMap(-1), BLOCKMAP_BUILT);
        }
        demo_version = c.version;
        // Set after the load, because loading writes skipblstart itself.
        skipblstart = c.skip;
        static std::vector<int> seen;
        seen.clear();
        EXPECT_TRUE(P_BlockLinesIterator(col, row, [](line_t *line) {
            seen.push_back((int)(line - lines));
            return true;
        }));
        EXPECT_EQ(seen, c.lines);
        // The older sight walk never skips.
        EXPECT_EQ(P_BlockListStart(row * bmapwidth + col, true), blockmap[row * bmapwidth + col]);
    }

    // A step that says stop ends the walk; cells outside are walked as empty.
    static int calls;
    calls = 0;
    auto stop = [](line_t *) {
        ++calls;
        return false;
    };
    demo_version = 109;
    Z_FreeTag(TAG_LEVEL);
    kvtest::FillLevel(SmallLevel());
    ASSERT_EQ(P_LoadBlockMap(-1), BLOCKMAP_BUILT);
    // The cell would yield three lines under version 109; the walk must give up after the first
    // and pass the refusal on to its caller.
    EXPECT_FALSE(P_BlockLinesIterator(1, 2, stop));
    EXPECT_EQ(calls, 1);
    // One step beyond each side of the grid. The walk reports true without calling the function,
    // so the count stays at 1.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {bmapwidth, 0}, {0, bmapheight}})
    {
        EXPECT_TRUE(P_BlockLinesIterator(x, y, stop));
    }
    EXPECT_EQ(calls, 1);
}

TEST_F(BlockmapBuild, BuiltBlockmapReadsBackFromItsLump)
{
    kvtest::FillLevel(kvtest::GridLevel(5, 3, 200, true));
    vertexes[0].x = -70 * U; // an origin below zero
    ASSERT_EQ(P_LoadBlockMap(-1), BLOCKMAP_BUILT);
    const fixed_t orgx = bmaporgx, orgy = bmaporgy;
    std::vector<int32_t> built = LumpValues();
    // Taken while the built map is still current, as the load below replaces the globals it reads.
    const std::vector<uint8_t> lump = SerialiseClassic();
    ASSERT_NO_FATAL_FAILURE(UseLump("BLOCKMAP", lump));
    // The build already set this to 1; clearing it makes the last check depend on the reload.
    skipblstart = 0;
    ASSERT_EQ(P_LoadBlockMap(0), BLOCKMAP_CLASSIC);
    EXPECT_EQ(bmaporgx, orgx);
    EXPECT_EQ(bmaporgy, orgy);
    // The lump's header holds the origin in map units.
    built[0] = orgx >> FRACBITS;
    built[1] = orgy >> FRACBITS;
    // Apart from the origin, every offset and list entry must come back unchanged, which also
    // shows that 0xFFFF is read as -1 again.
    EXPECT_EQ(LumpValues(), built);
    EXPECT_EQ(skipblstart, 1);
}

} // namespace
