// Partial-invisibility drawers: the style chosen for each setting, screen
// height and kind of game; each style against pixels worked out from the
// pattern tables in both colour depths; the untouched top row and the
// bottom row that never reads below the view; blocks cut at the view's
// right edge; the range check.

#include <gtest/gtest.h>

#include <vector>

#include "state/d_state.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "render/r_draw.h"
#include "render/r_main.h"
#include "render/r_settings.h"

namespace
{

// Light row r of the 8-bit map sends index i to i + r; true-colour row R
// sends i to a pixel with index i + R in the top byte and R below it.
byte Lit8(int index, int row) { return (byte)(index + row); }
pixel32_t Lit32(int index, int row32) { return ((pixel32_t)((index + row32) & 255) << 24) | (pixel32_t)row32; }

struct FuzzScreen : testing::Test
{
    std::vector<byte> frame8;
    std::vector<pixel32_t> frame32;
    std::vector<byte *> rows8;
    std::vector<pixel32_t *> rows32;
    std::vector<int> columns;
    std::vector<byte> colormap8 = std::vector<byte>(34 * 256);
    std::vector<pixel32_t> colormap32 = std::vector<pixel32_t>(258 * 256);
    video_t saved_video;
    int saved_linesize, saved_viewwidth, saved_viewheight;
    int width = 0, height = 0;

    void SetUp() override
    {
        saved_video = video;
        saved_linesize = linesize;
        saved_viewwidth = viewwidth;
        saved_viewheight = viewheight;
        for (int r = 0; r < 34; r++)
            for (int i = 0; i < 256; i++)
                colormap8[(size_t)(r * 256 + i)] = Lit8(i, r);
        for (int r = 0; r < 258; r++)
            for (int i = 0; i < 256; i++)
                colormap32[(size_t)(r * 256 + i)] = Lit32(i, r);
        fullcolormap = colormap8.data();
        fullcolormap32 = colormap32.data();
        fuzzpos = 0;
        fuzzblocksize = 1;
    }
    void TearDown() override
    {
        video = saved_video;
        linesize = saved_linesize;
        viewwidth = saved_viewwidth;
        viewheight = saved_viewheight;
        fullcolormap = nullptr;
        fullcolormap32 = nullptr;
        strictmode = netgame = solonet = 0;
        truecolor_rendering = 0;
        fuzzmode = 0;
        fuzzpos = fuzzpos_tic = 0;
        fuzzblocksize = 1;
        R_DrawFuzzColumn = DrawFuzzColumnOriginal;
    }
    // A w x h screen, the view filling it, every pixel carrying index
    // (x * 7 + y * 11) & 255 (true colour: in the top byte).
    void Screen(int w, int h)
    {
        width = w;
        height = h;
        video.width = video.pitch = w;
        video.height = h;
        linesize = w;
        viewwidth = w;
        viewheight = h;
        frame8.assign((size_t)(w * h), 0);
        frame32.assign((size_t)(w * h), 0);
        rows8.resize((size_t)h);
        rows32.resize((size_t)h);
        for (int y = 0; y < h; y++)
        {
            rows8[(size_t)y] = frame8.data() + y * w;
            rows32[(size_t)y] = frame32.data() + y * w;
            for (int x = 0; x < w; x++)
            {
                frame8[(size_t)(y * w + x)] = (byte)Start(x, y);
                frame32[(size_t)(y * w + x)] = (pixel32_t)Start(x, y) << 24;
            }
        }
        columns.resize((size_t)w);
        for (int x = 0; x < w; x++)
            columns[(size_t)x] = x;
        ylookup = rows8.data();
        ylookup32 = rows32.data();
        columnofs = columns.data();
    }
    static int Start(int x, int y) { return (x * 7 + y * 11) & 255; }
    // The index now at (x, y) in the depth drawn.
    int Index(bool tc, int x, int y) const
    {
        return tc ? (int)(frame32[(size_t)(y * width + x)] >> 24) : frame8[(size_t)(y * width + x)];
    }
    void Column(drawer_t drawer, int x, int yl, int yh)
    {
        dc_x = x;
        dc_yl = yl;
        dc_yh = yh;
        drawer();
    }
};

// The style each setting picks, and the block size it sets.
TEST_F(FuzzScreen, StyleChoice)
{
    struct Case
    {
        const char *label;
        int mode, lines, truecolor, strict, net, solo;
        drawer_t want;
        int blocksize;  // 0: left as it was (1)
    };
    const Case cases[] = {
        {"blocky on 200 lines is the original", 0, 200, 0, 0, 0, 0, DrawFuzzColumnOriginal, 0},
        {"blocky on 400 lines: 2x2 blocks", 0, 400, 0, 0, 0, 0, DrawFuzzColumnBlocky, 2},
        {"blocky true colour on 1080 lines", 0, 1080, 1, 0, 0, 0, DrawFuzzColumn32Blocky, 5},
        {"refraction", 1, 600, 0, 0, 0, 0, DrawFuzzColumnRefraction, 3},
        {"refraction true colour on 200 lines", 1, 200, 1, 0, 0, 0, DrawFuzzColumn32Refraction, 1},
        {"shadow", 2, 400, 0, 0, 0, 0, DrawFuzzColumnShadow, 0},
        {"shadow true colour", 2, 400, 1, 0, 0, 0, DrawFuzzColumn32Shadow, 0},
        {"original", 3, 400, 1, 0, 0, 0, DrawFuzzColumn32Original, 0},
        {"network game forces blocky", 2, 400, 0, 0, 1, 0, DrawFuzzColumnBlocky, 2},
        {"network game on 200 lines: original", 2, 200, 0, 0, 1, 0, DrawFuzzColumnOriginal, 0},
        {"a single-player network game keeps the setting", 2, 400, 0, 0, 1, 1, DrawFuzzColumnShadow, 0},
        {"strict mode forces blocky", 3, 400, 1, 1, 0, 0, DrawFuzzColumn32Blocky, 2},
        {"an unknown value leaves the drawer", 9, 400, 0, 0, 0, 0, DrawFuzzColumnRefraction, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        R_DrawFuzzColumn = DrawFuzzColumnRefraction;
        fuzzblocksize = 1;
        fuzzmode = c.mode;
        video.height = c.lines;
        truecolor_rendering = c.truecolor;
        strictmode = c.strict;
        netgame = c.net;
        solonet = c.solo;
        R_SetFuzzColumnMode();
        EXPECT_EQ(R_DrawFuzzColumn, c.want);
        EXPECT_EQ(fuzzblocksize, c.blocksize ? c.blocksize : 1);
    }
}

// The original style over a whole column of the view, in both depths: the
// top row is left, every row takes light row 6 of the row the pattern
// points at, the bottom row reads itself or the row above without moving
// the pattern on.
TEST_F(FuzzScreen, OriginalWholeColumn)
{
    for (bool tc : {false, true})
    {
        for (int start : {0, 13})
        {
            SCOPED_TRACE(testing::Message() << (tc ? "true colour" : "8-bit") << ", pattern at " << start);
            Screen(4, 10);
            fuzzpos = start;
            Column(tc ? DrawFuzzColumn32Original : DrawFuzzColumnOriginal, 2, 0, 9);
            EXPECT_EQ(Index(tc, 2, 0), Start(2, 0)) << "the top row is never fuzzed";
            // Rows are drawn top to bottom, so a row above already holds
            // its new value when a lower row reads it.
            std::vector<int> expect(10);
            for (int y = 0; y < 10; y++)
                expect[(size_t)y] = Start(2, y);
            int pos = start;
            for (int y = 1; y <= 8; y++)
            {
                expect[(size_t)y] = (expect[(size_t)(y + fuzzoffset[pos])] + 6 * (tc ? 8 : 1)) & 255;
                pos = (pos + 1) % 50;
            }
            expect[9] = (expect[(size_t)(9 + (fuzzoffset[pos] - 1) / 2)] + 6 * (tc ? 8 : 1)) & 255;
            for (int y = 1; y < 10; y++)
                EXPECT_EQ(Index(tc, 2, y), expect[(size_t)y]) << "row " << y;
            EXPECT_EQ(fuzzpos, pos) << "eight rows advance the pattern; the bottom row does not";
            EXPECT_EQ(Index(tc, 1, 5), Start(1, 5)) << "other columns untouched";
        }
    }
}

// Shadow darkens every row of the run by row 8 of itself, the top and
// bottom rows included, and leaves the pattern where it was.
TEST_F(FuzzScreen, ShadowDarkensInPlace)
{
    for (bool tc : {false, true})
    {
        SCOPED_TRACE(tc ? "true colour" : "8-bit");
        Screen(4, 6);
        fuzzpos = 7;
        Column(tc ? DrawFuzzColumn32Shadow : DrawFuzzColumnShadow, 1, 0, 5);
        for (int y = 0; y < 6; y++)
            EXPECT_EQ(Index(tc, 1, y), (Start(1, y) + (tc ? 64 : 8)) & 255) << "row " << y;
        EXPECT_EQ(fuzzpos, 7);
    }
}

// Blocky: only block-aligned columns draw; each block of rows is one
// colour read fuzzoffset rows from its first row; the last block of a
// 1707-pixel-wide screen with blocks of 5 fills 2 columns and nothing past
// the edge.
TEST_F(FuzzScreen, BlockyBlocks)
{
    for (bool tc : {false, true})
    {
        SCOPED_TRACE(tc ? "true colour" : "8-bit");
        const drawer_t blocky = tc ? DrawFuzzColumn32Blocky : DrawFuzzColumnBlocky;
        Screen(1707, 12);
        fuzzblocksize = 5;
        fuzzpos = 0;
        Column(blocky, 1703, 2, 8);
        EXPECT_EQ(Index(tc, 1703, 5), Start(1703, 5)) << "a column inside a block draws nothing";
        EXPECT_EQ(fuzzpos, 0);

        Column(blocky, 1705, 2, 8);
        // Blocks: rows 2-4 (the first ends before row 5), rows 5-8; a block
        // reading the row above sees the block drawn before it.
        const int add = 6 * (tc ? 8 : 1);
        const int first = (Start(1705, 2 + fuzzoffset[0]) + add) & 255;
        const int src = 5 + fuzzoffset[1];
        const int second = ((src == 4 ? first : Start(1705, src)) + add) & 255;
        for (int x : {1705, 1706})
        {
            for (int y = 2; y <= 4; y++)
                EXPECT_EQ(Index(tc, x, y), first) << x << "," << y;
            for (int y = 5; y <= 8; y++)
                EXPECT_EQ(Index(tc, x, y), second) << x << "," << y;
            EXPECT_EQ(Index(tc, x, 1), Start(x, 1));
            EXPECT_EQ(Index(tc, x, 9), Start(x, 9));
        }
        EXPECT_EQ(Index(tc, 1704, 3), Start(1704, 3));
        EXPECT_EQ(fuzzpos, 2);
    }
}

// Blocky with the bottom row of the view: the row is filled across the
// block from the row itself or the one above.
TEST_F(FuzzScreen, BlockyBottomRow)
{
    Screen(8, 8);
    fuzzblocksize = 2;
    for (int start : {0, 1})  // offsets +1 and -1 at the bottom
    {
        SCOPED_TRACE(start);
        Screen(8, 8);
        fuzzpos = start;
        Column(DrawFuzzColumnBlocky, 2, 6, 7);
        // Row 6 is the last block (its source row 6 + offset); row 7 apart.
        const int row6 = (Start(2, 6 + fuzzoffset[start]) + 6) & 255;
        const int pos = (start + 1) % 50;
        const int src7 = 7 + (fuzzoffset[pos] - 1) / 2;
        const int row7 = ((src7 == 6 ? row6 : Start(2, 7)) + 6) & 255;
        for (int x : {2, 3})
        {
            EXPECT_EQ(Index(false, x, 6), row6);
            EXPECT_EQ(Index(false, x, 7), row7);
        }
    }
}

// Refraction: the first block takes light row 6 of its own first pixel;
// later blocks move the pattern first and take its offset and dark row.
TEST_F(FuzzScreen, RefractionBlocks)
{
    for (bool tc : {false, true})
    {
        SCOPED_TRACE(tc ? "true colour" : "8-bit");
        Screen(6, 12);
        fuzzblocksize = 3;
        fuzzpos = 0;
        Column(tc ? DrawFuzzColumn32Refraction : DrawFuzzColumnRefraction, 3, 1, 7);
        const int scale = tc ? 8 : 1;
        // Blocks: rows 1-2, 3-5, 6-7, each reading the column as it is by
        // then.
        std::vector<int> col(12);
        for (int y = 0; y < 12; y++)
            col[(size_t)y] = Start(3, y);
        const auto fill = [&](int y0, int y1, int v) {
            for (int y = y0; y <= y1; y++)
                col[(size_t)y] = v;
        };
        fill(1, 2, (col[1] + 6 * scale) & 255);
        fill(3, 5, (col[(size_t)(3 + fuzzoffset[1])] + fuzzdark[1] / 256 * scale) & 255);
        fill(6, 7, (col[(size_t)(6 + fuzzoffset[2])] + fuzzdark[2] / 256 * scale) & 255);
        const int b0 = col[1], b1 = col[4], b2 = col[7];
        for (int x : {3, 4, 5})
        {
            EXPECT_EQ(Index(tc, x, 1), b0);
            EXPECT_EQ(Index(tc, x, 2), b0);
            EXPECT_EQ(Index(tc, x, 4), b1);
            EXPECT_EQ(Index(tc, x, 7), b2);
        }
        EXPECT_EQ(fuzzpos, 3);
    }
}

// A run reaching past the screen is fatal with the column drawers' text.
TEST_F(FuzzScreen, RunOutsideTheScreenIsFatal)
{
    Screen(4, 10);
    viewheight = 20;  // a bad caller
    EXPECT_DEATH(Column(DrawFuzzColumnOriginal, 1, 3, 12), "3 to 12 at 1");
    EXPECT_DEATH(Column(DrawFuzzColumnShadow, 9, 3, 5), "3 to 5 at 9");
}

} // namespace
