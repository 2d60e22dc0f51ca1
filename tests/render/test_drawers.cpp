// Column and span drawers of both colour depths: each member against a
// small pixel table, vertical wrapping of odd and power-of-two textures,
// the range check, dither patterns, short skies, shadows, flat wrapping
// and radial fog, and the depth table.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "render/r_draw.h"
#include "render/r_draw_queue.h"
#include "render/r_span.h"
#include "render/r_tranmap.h"
#include "support/draw_frame.h"

namespace test_drawers
{

namespace
{

// The range-check messages spell these sizes out ("at 8", "5 to 24") and the fog test lists one
// distance per column, so changing either size means changing those cases too.
constexpr int WIDTH = 8;
constexpr int HEIGHT = 24;

// Light rows: lit (i + 1), next (i + 2), bright (i + 100); a true-colour
// entry carries its index in the top byte and the row's mark below it.
constexpr int LIT = 1, NEXT = 2, BRIGHT = 100, NEXT_BRIGHT = 101;
// Shift of each row by (next ? 1 : 0) + 2 * bright.
constexpr int SHIFTS[4] = {LIT, NEXT, BRIGHT, NEXT_BRIGHT};
// The source column holds 10 + row, so this texel sits at texture row 2. The flat needs it planted
// by hand where a span test wants it.
constexpr byte BRIGHT_TEXEL = 12;

// The index is masked to a byte, so a light row that runs past 255 wraps just as its 8-bit twin
// does. Pixel32(11, 1) is 0x0B00015A: index 11, mark 1, then a fixed low byte.
pixel32_t Pixel32(int index, int mark)
{
    return (pixel32_t(index & 255) << 24) | (pixel32_t(mark) << 8) | 0x5Au;
}

// The low bits differ from those of Pixel32, so a pixel that came out of the palette cannot be
// mistaken for one taken straight from a light row.
pixel32_t PaletteColour(int index)
{
    return (pixel32_t(index & 255) << 24) | 0x00C0FFu;
}

// The whole drawing environment: two frame buffers, their rows, light
// rows, tables and one 128-texel source column.
struct Drawers : testing::Test, kvtest::DrawFrame
{
    Drawers() : DrawFrame(WIDTH, HEIGHT) {}

    // Row number is (next ? 1 : 0) + 2 * bright, the order of SHIFTS. The drawers do not see it as
    // one table: SetUp hands rows 0 and 2 to the current colormap pair and rows 1 and 3 to the
    // next pair.
    byte light8[4][256];
    pixel32_t light32[4][256];
    pixel32_t palette[256];
    // 256 rows of 256: the background index picks the row, the foreground index the entry in it.
    std::vector<byte> blend = std::vector<byte>(65536);
    byte bright[256] = {};
    byte translation[256];
    byte shadows[256];
    // The height 0 cases read this without wrapping, as far down as row 123, so a longer run or a
    // larger step there needs a longer array.
    byte source[128];
    std::vector<byte> flat = std::vector<byte>(4096);


    void SetUp() override
    {
        // StartAt and the drawers both measure texture rows from centery, so it must be set before
        // a test calls StartAt.
        centery = HEIGHT / 2;

        const int shift[4] = {LIT, NEXT, BRIGHT, NEXT_BRIGHT};
        for (int r = 0; r < 4; r++)
        {
            for (int i = 0; i < 256; i++)
            {
                light8[r][i] = byte(i + shift[r]);
                light32[r][i] = Pixel32(i + shift[r], r + 1);
            }
        }
        for (int i = 0; i < 256; i++)
        {
            palette[i] = PaletteColour(i);
            translation[i] = byte(255 - i);
            shadows[i] = byte(i / 2);
        }
        for (int b = 0; b < 256; b++)
        {
            for (int f = 0; f < 256; f++)
            {
                // The foreground counts double so that swapped operands show: background 6 with
                // foreground 11 gives 28, the other way round 23.
                blend[size_t(b * 256 + f)] = byte(b + 2 * f);
            }
        }
        // The brightmap value is the index into the colormap pair, so this single 1 sends texel 12
        // to slot 1 and leaves the other texels on slot 0.
        bright[BRIGHT_TEXEL] = 1;
        for (int i = 0; i < 128; i++)
        {
            // With each texel equal to its row plus 10, a drawn pixel tells which texture row was
            // read.
            source[i] = byte(10 + i);
        }
        for (int i = 0; i < 4096; i++)
        {
            // Mixing the column with the row makes neighbours differ both ways. Column 60 of row 3
            // is entry 252, and 252 ^ 3 = 255.
            flat[size_t(i)] = byte(i & 0xFF) ^ byte(i >> 6);
        }

        palcolors = palette;
        tranmap = blend.data();
        main_tranmap = blend.data();
        // This table is a global array, not a pointer, so its contents are copied in, and TearDown
        // has to zero them rather than drop a pointer.
        memcpy(sprite_shadows_colormap, shadows, sizeof(shadows));
        // Slot 0 is the row for ordinary texels and slot 1 the row for bright ones; the next pair
        // below follows the same order.
        dc_colormap[0] = light8[0];
        dc_colormap[1] = light8[2];
        dc_nextcolormap[0] = light8[1];
        dc_nextcolormap[1] = light8[3];
        dc_colormap32[0] = light32[0];
        dc_colormap32[1] = light32[2];
        dc_nextcolormap32[0] = light32[1];
        dc_nextcolormap32[1] = light32[3];
        dc_brightmap = bright;
        dc_translation = translation;
        dc_source = source;
        dc_texheight = 128;
        dc_iscale = FRACUNIT;
        dither_pattern = dither_patterns;
        ClearFrames();
    }

    // gtest builds a new fixture for each test, so the globals reset here would otherwise go on
    // pointing into arrays that no longer exist.
    void TearDown() override
    {
        centery = 0;
        palcolors = nullptr;
        tranmap = nullptr;
        main_tranmap = nullptr;
        memset(sprite_shadows_colormap, 0, 256);
        dc_brightmap = nobrightmap;
        dc_translation = nullptr;
        dc_source = nullptr;
        dither_pattern = dither_patterns;
        // The span globals are reset here as well because DrawersSpan sets them but has no
        // TearDown of its own.
        ds_brightmap = nobrightmap;
        ds_source = nullptr;
        spandistlight = nullptr;
        spandistlight_ditherlevel = nullptr;
        planezlightoffset = nullptr;
        planezlight_nextcolormap = nullptr;
        planezlight_ditherlevel = nullptr;
    }

    // Backgrounds: index (x * 5 + y * 3) & 255; true colour with junk in
    // the colour bits.
    static int Background(int x, int y) { return (x * 5 + y * 3) & 255; }
    // Both buffers get the same index at each pixel, at most 7 * 5 + 23 * 3 = 104, so one
    // Background value serves both depths. The true-colour junk below the index is why untouched
    // pixels are compared by their top byte only.
    void ClearFrames()
    {
        for (int y = 0; y < HEIGHT; y++)
        {
            for (int x = 0; x < WIDTH; x++)
            {
                frame8[size_t(y * WIDTH + x)] = byte(Background(x, y));
                frame32[size_t(y * WIDTH + x)] = (pixel32_t(Background(x, y)) << 24) | 0x00ABCDu;
            }
        }
    }

    // The first texel falls on row dc_yl at texture row `first`.
    static void StartAt(fixed_t first)
    {
        // Undoes the drawer's own sum, texturemid + (dc_yl - centery) * dc_iscale, so dc_yl and
        // dc_iscale must already hold the values of the run. With dc_yl 2, centery 12 and a step
        // of 1.0, a first row of 0 gives a texturemid of 10.0, and 10 + (2 - 12) is 0 again.
        dc_texturemid = first - (dc_yl - centery) * dc_iscale;
    }

    byte At8(int x, int y) const { return frame8[size_t(y * WIDTH + x)]; }
    pixel32_t At32(int x, int y) const { return frame32[size_t(y * WIDTH + x)]; }
};

// ---------------------------------------------------------------------------
// Column members

struct ColumnMember
{
    const char *name;
    drawer_t draw;
    // The flags only steer the expected value; the drawer is never told them. A flag that does not
    // fit its function therefore shows up as wrong pixels in the rule test.
    bool truecolor, dithered, translated, translucent;
};

// The range check picks entries 0 and 10 by position (DrawColumn8 and DrawTLColumn32), so keep the
// order or change those indices with it.
const ColumnMember column_members[] = {
    {"DrawColumn8", DrawColumn8, false, false, false, false},
    {"DrawColumnDithered8", DrawColumnDithered8, false, true, false, false},
    {"DrawColumn32", DrawColumn32, true, false, false, false},
    {"DrawColumnDithered32", DrawColumnDithered32, true, true, false, false},
    {"DrawTranslatedColumn8", DrawTranslatedColumn8, false, false, true, false},
    {"DrawTranslatedColumnDithered8", DrawTranslatedColumnDithered8, false, true, true, false},
    {"DrawTranslatedColumn32", DrawTranslatedColumn32, true, false, true, false},
    {"DrawTranslatedColumnDithered32", DrawTranslatedColumnDithered32, true, true, true, false},
    {"DrawTLColumn8", DrawTLColumn8, false, false, false, true},
    {"DrawTLColumnDithered8", DrawTLColumnDithered8, false, true, false, true},
    {"DrawTLColumn32", DrawTLColumn32, true, false, false, true},
    {"DrawTLColumnDithered32", DrawTLColumnDithered32, true, true, false, true},
    {"DrawTRTLColumn8", DrawTRTLColumn8, false, false, true, true},
    {"DrawTRTLColumnDithered8", DrawTRTLColumnDithered8, false, true, true, true},
    {"DrawTRTLColumn32", DrawTRTLColumn32, true, false, true, true},
    {"DrawTRTLColumnDithered32", DrawTRTLColumnDithered32, true, true, true, true},
};

// Column 1, rows 2..9, texture rows 0..7 (texels 10..17, 12 bright), dither
// pattern 4 (a checkerboard): each member's pixels by its rule.
TEST_F(Drawers, DrawersColumnMembersFollowTheirPixelRules)
{
    // Each dither level takes 16 bytes, a 4x4 block, so level n starts at 16 * n.
    const byte *pattern = dither_patterns + 16 * 4;
    for (const ColumnMember &m : column_members)
    {
        SCOPED_TRACE(m.name);
        // The translucent members blend over what is there, so each member has to start from the
        // plain background, not from the pixels of the one before.
        ClearFrames();
        dc_x = 1;
        dc_yl = 2;
        dc_yh = 9;
        dither_pattern = pattern;
        StartAt(0);
        m.draw();
        for (int y = 0; y < HEIGHT; y++)
        {
            SCOPED_TRACE("row " + std::to_string(y));
            if (y < 2 || y > 9)
            {
                EXPECT_EQ(At8(1, y), Background(1, y));
                EXPECT_EQ(At32(1, y) >> 24, pixel32_t(Background(1, y)));
                continue;
            }
            const byte t = byte(10 + y - 2);
            // The brightmap is looked up with the source texel, before translation: texel 12 stays
            // bright although its translated colour is 243.
            const int b = t == BRIGHT_TEXEL;
            const byte c = m.translated ? byte(255 - t) : t;
            // Columns index the pattern by x first and y second. On column 1 the checkerboard
            // takes the next row where y is odd: row 3 holds texel 11 and becomes 11 + 2 = 13,
            // while row 4 keeps its own bright row, 12 + 100 = 112.
            const bool next = m.dithered && pattern[(1 & 3) * 4 + (y & 3)];
            const int row = (next ? 1 : 0) + 2 * b;
            const int index = byte(c + SHIFTS[row]);
            if (m.truecolor)
            {
                // A blend ends in the palette, so the mark of the light row is gone and only the
                // blended index can be checked. An opaque pixel keeps the mark, which proves which
                // row lit it.
                const pixel32_t expected = m.translucent ? PaletteColour(Background(1, y) + 2 * index)
                                                         : Pixel32(index, row + 1);
                EXPECT_EQ(At32(1, y), expected);
            }
            else
            {
                EXPECT_EQ(At8(1, y), m.translucent ? byte(Background(1, y) + 2 * index) : byte(index));
            }
        }
        // The other columns are untouched.
        EXPECT_EQ(At8(0, 5), Background(0, 5));
        EXPECT_EQ(At8(2, 5), Background(2, 5));
    }
}

// Anchors of the rule table, written out: DrawColumn8 and DrawTLColumn8 on
// rows 2..4 (texels 10, 11, 12; 12 is bright).
TEST_F(Drawers, DrawersColumnAnchors)
{
    dc_x = 0;
    dc_yl = 2;
    dc_yh = 4;
    StartAt(0);
    DrawColumn8();
    EXPECT_EQ(At8(0, 2), 11);
    EXPECT_EQ(At8(0, 3), 12);
    // Texel 12 goes through the bright row: 12 + 100, not 12 + 1.
    EXPECT_EQ(At8(0, 4), 112);

    // Without this the blend would start from the 11 just drawn and give 11 + 2 * 11 = 33.
    ClearFrames();
    DrawTLColumn8();
    // Background of (0, 2) is 6: 6 + 2 * 11.
    EXPECT_EQ(At8(0, 2), 28);
}

// Texture rows read by the run, for odd and power-of-two heights.
TEST_F(Drawers, DrawersColumnWrapsVertically)
{
    struct Case
    {
        const char *label;
        int height;
        fixed_t first;
        fixed_t step;
        // The texture row expected on each screen row from 0 down. The length of the list also
        // sets dc_yh, so each case draws exactly the rows it lists.
        std::vector<int> rows;
    };
    // Rows are the floor of the fraction, wrapped into the height. A step of 100 over 72 rows
    // gives 100 - 72 = 28, then 200 - 144 = 56, then 300 - 288 = 12. In the third-step case 0xAAAA
    // + FRACUNIT / 3 + 1 is exactly one texel, so row 6 begins on the second pixel; from above the
    // top, -1.25 floors to -2 and wraps to 126.
    const Case cases[] = {
        {"72 rows, above the top", 72, -3 * FRACUNIT, FRACUNIT, {69, 70, 71, 0, 1}},
        {"72 rows, far below", 72, (72 * 100 + 5) * FRACUNIT, FRACUNIT, {5, 6, 7, 8, 9}},
        {"72 rows, negative step", 72, FRACUNIT, -FRACUNIT, {1, 0, 71, 70, 69}},
        {"72 rows, step of a whole texture and more", 72, 0, 100 * FRACUNIT, {0, 28, 56, 12, 40}},
        {"72 rows, half step", 72, 71 * FRACUNIT, FRACUNIT / 2, {71, 71, 0, 0, 1}},
        {"128 rows, above the top", 128, -FRACUNIT, FRACUNIT, {127, 0, 1, 2, 3}},
        {"128 rows, negative step", 128, FRACUNIT, -FRACUNIT, {1, 0, 127, 126, 125}},
        {"height 0 reads without wrapping", 0, 3 * FRACUNIT, 40 * FRACUNIT, {3, 43, 83, 123}},
        // Magnified texels: several rows each, the texel changing where the
        // frac crosses into the next one.
        {"128 rows, quarter step over the bottom", 128, 127 * FRACUNIT + FRACUNIT / 2, FRACUNIT / 4,
         {127, 127, 0, 0, 0, 0, 1, 1}},
        {"128 rows, third step from a fraction", 128, 5 * FRACUNIT + 0xAAAA, FRACUNIT / 3 + 1,
         {5, 6, 6, 6, 7, 7, 7, 8}},
        {"128 rows, half step from above the top", 128, -FRACUNIT - 0x4000, FRACUNIT / 2,
         {126, 127, 127, 0, 0, 1}},
        {"height 0, step of a fifth", 0, 20 * FRACUNIT + 3, FRACUNIT / 5, {20, 20, 20, 20, 20, 21, 21}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        for (bool truecolor : {false, true})
        {
            SCOPED_TRACE(truecolor ? "32-bit" : "8-bit");
            ClearFrames();
            dc_x = 3;
            dc_yl = 0;
            dc_yh = int(c.rows.size()) - 1;
            dc_texheight = c.height;
            dc_iscale = c.step;
            // Several cases pass over texture row 2, whose texel 12 would otherwise take the
            // bright row and miss the sum below.
            dc_brightmap = nobrightmap;
            // This comes after dc_yl and dc_iscale because it computes the texturemid from both.
            StartAt(c.first);
            const std::vector<int> &rows = c.rows;
            (truecolor ? DrawColumn32 : DrawColumn8)();
            for (size_t k = 0; k < rows.size(); k++)
            {
                const int index = byte(10 + rows[k] + LIT);
                if (truecolor)
                {
                    // Only the index is compared here, since it is what names the texture row; the
                    // mark is covered by the pixel rule test.
                    EXPECT_EQ(At32(3, int(k)) >> 24, pixel32_t(index)) << "row " << k;
                }
                else
                {
                    EXPECT_EQ(At8(3, int(k)), index) << "row " << k;
                }
            }
        }
    }
}

// Runs outside the screen stop the program with the rows and column; an
// empty run draws nothing and is not checked.
TEST_F(Drawers, DrawersColumnRangeCheck)
{
    struct Case
    {
        const char *label;
        int x, yl, yh;
        // A pattern that gtest looks for in what the program writes to stderr before it exits.
        const char *message;
    };
    const Case cases[] = {
        {"column at the width", WIDTH, 0, 3, "0 to 3 at 8"},
        {"negative column", -1, 0, 3, "0 to 3 at -1"},
        {"first row above", 2, -1, 3, "-1 to 3 at 2"},
        {"last row at the height", 2, 5, HEIGHT, "5 to 24 at 2"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        for (const ColumnMember &m : {column_members[0], column_members[10]})
        {
            dc_x = c.x;
            dc_yl = c.yl;
            dc_yh = c.yh;
            // gtest runs the statement in a child process, so the exit ends only the child and the
            // loop carries on.
            EXPECT_EXIT(m.draw(), testing::ExitedWithCode(255), c.message);
        }
        dc_x = c.x;
        dc_yl = c.yl;
        dc_yh = c.yh;
        EXPECT_EXIT(DrawColumnShadow8(), testing::ExitedWithCode(255), c.message);
        EXPECT_EXIT(DrawSkyColumn32(), testing::ExitedWithCode(255), c.message);
    }

    const std::vector<byte> before = frame8;
    for (const ColumnMember &m : column_members)
    {
        SCOPED_TRACE(m.name);
        // The column is off the screen and the last row lies one above the first. Coming back at
        // all proves that a member tests for an empty run before it checks the range.
        dc_x = WIDTH + 5;
        dc_yl = 7;
        dc_yh = 6;
        m.draw();
    }
    DrawColumnShadow8();
    DrawSkyColumn8();
    EXPECT_EQ(frame8, before);
}

// Dither level 4 alternates the rows in a checkerboard over a 4x4 block;
// level 0 never takes the next row.
TEST_F(Drawers, DrawersColumnDitherPatterns)
{
    // The runs below read texels 10 to 13, and texel 12 would be lit by the bright row instead of
    // the two rows being told apart.
    dc_brightmap = nobrightmap;
    dc_texheight = 128;
    for (int level : {0, 4, 7})
    {
        SCOPED_TRACE("level " + std::to_string(level));
        ClearFrames();
        dither_pattern = dither_patterns + 16 * level;
        for (int x = 0; x < 4; x++)
        {
            dc_x = x;
            dc_yl = 4;
            dc_yh = 7;
            // Restarting at texture row 0 gives all four columns the same texels, so any
            // difference across a row comes from the pattern alone.
            StartAt(0);
            DrawColumnDithered8();
        }
        int nexts = 0;
        for (int x = 0; x < 4; x++)
        {
            for (int y = 4; y < 8; y++)
            {
                // A lit pixel is its texel plus 1 and a dithered one its texel plus 2, so one
                // comparison per row decides which light row was used.
                const bool next = At8(x, y) == byte(10 + (y - 4) + NEXT);
                nexts += next;
                if (level == 4)
                {
                    // Rows 4 to 7 start on a multiple of four, so they meet the pattern's entries
                    // in order and x + y gives the parity directly.
                    EXPECT_EQ(next, ((x + y) & 1) == 0) << x << "," << y;
                }
            }
        }
        // Cells out of 16 that take the next row, by level. Even level 7 leaves two cells on the
        // current row.
        constexpr int ones[8] = {0, 2, 4, 5, 8, 10, 12, 14};
        EXPECT_EQ(nexts, ones[level]);
    }
}

// A translucent true-colour column blends by the index in the top byte,
// whatever the colour bits of the background pixel.
TEST_F(Drawers, DrawersTranslucentTrueColourBlendsByIndex)
{
    for (pixel32_t junk : {0x00000000u, 0x00FFFFFFu, 0x00123456u})
    {
        SCOPED_TRACE(junk);
        // The top byte is zero in each of the three values, so the background index is 0 and the
        // result has to be 0 + 2 * 11 = 22 each time.
        frame32[size_t(5 * WIDTH + 2)] = junk;
        dc_x = 2;
        dc_yl = dc_yh = 5;
        dc_brightmap = nobrightmap;
        StartAt(0);
        DrawTLColumn32();
        EXPECT_EQ(At32(2, 5), PaletteColour(0 + 2 * (10 + LIT)));
    }
}

// The shadow table halves an index, rounding down: the background at (4, 3) is 20 + 9 = 29 and
// turns into 14. Both depths are drawn in one go because each writes its own buffer.
TEST_F(Drawers, DrawersShadowDarkensWhatIsThere)
{
    dc_x = 4;
    dc_yl = 3;
    dc_yh = 6;
    DrawColumnShadow8();
    DrawColumnShadow32();
    for (int y = 0; y < HEIGHT; y++)
    {
        SCOPED_TRACE(y);
        const bool inside = y >= 3 && y <= 6;
        const int expected = inside ? Background(4, y) / 2 : Background(4, y);
        EXPECT_EQ(At8(4, y), expected);
        if (inside)
        {
            // A shadowed pixel is a whole palette entry, so the junk in the background's colour
            // bits has to be gone.
            EXPECT_EQ(At32(4, y), PaletteColour(expected));
        }
    }
}

// A sky whose top lies 10 rows below the run's first row at a step of 1.0:
// 8 rows of fill, one of the double blend, one of the single, then the
// texture.  The fill index is lit through row 0 like every texel.
TEST_F(Drawers, DrawersSkyFadesFromTheFillColour)
{
    const int fill = 200 + LIT;
    const int top = 10 + LIT;
    // The fill is blended as foreground over the lit top texel: 11 + 2 * 201 = 413, which wraps to
    // 157. The second blend lays the fill over that result: 157 + 402 = 559, which wraps to 47.
    const int once = byte(top + 2 * fill);
    const int twice = byte(once + 2 * fill);
    std::vector<int> expected(14);
    for (int k = 0; k < 8; k++)
    {
        expected[size_t(k)] = fill;
    }
    // The run starts at texture row -10, so screen row 8 falls on -2 and screen row 9 on -1, the
    // two rows that fade.
    expected[8] = twice;
    expected[9] = once;
    for (int k = 10; k < 14; k++)
    {
        expected[size_t(k)] = byte(10 + (k - 10) + LIT);
    }

    for (bool truecolor : {false, true})
    {
        SCOPED_TRACE(truecolor ? "32-bit" : "8-bit");
        dc_x = 6;
        dc_yl = 0;
        dc_yh = 13;
        dc_skycolor = 200;
        dc_texheight = 128;
        dc_iscale = FRACUNIT;
        // The negative start puts the texture's top at screen row 10; a sky does not wrap above
        // the top the way a wall does.
        StartAt(-10 * FRACUNIT);
        (truecolor ? DrawSkyColumn32 : DrawSkyColumn8)();
        for (int k = 0; k < 14; k++)
        {
            if (truecolor)
            {
                EXPECT_EQ(At32(6, k) >> 24, pixel32_t(expected[size_t(k)])) << "row " << k;
            }
            else
            {
                EXPECT_EQ(At8(6, k), expected[size_t(k)]) << "row " << k;
            }
        }
    }

    // Half steps: bands end where the texture row crosses -2, -1 and 0.
    ClearFrames();
    dc_iscale = FRACUNIT / 2;
    // dc_yl is still 0 from the loop above. The texture rows run -3, -2.5, -2, -1.5, -1, -0.5, 0,
    // so each band is two pixels high. The run still goes down to row 13, but only nine rows are
    // compared.
    StartAt(-3 * FRACUNIT);
    DrawSkyColumn8();
    const int half[] = {fill, fill, twice, twice, once, once, 10 + LIT, 10 + LIT, 11 + LIT};
    for (int k = 0; k < 9; k++)
    {
        EXPECT_EQ(At8(6, k), half[k]) << "half step, row " << k;
    }

    // No step at all cannot divide by zero or leave the column.
    ClearFrames();
    dc_iscale = 0;
    dc_texheight = 72;
    StartAt(-3 * FRACUNIT);
    DrawSkyColumn8();
    // With a step of 0 there are no fill or fade rows: texture row -3 simply wraps to 72 - 3 = 69,
    // whose texel is 79, lit to 80.
    EXPECT_EQ(At8(6, 0), byte(10 + 69 + LIT));
}

// ---------------------------------------------------------------------------
// Spans

struct DrawersSpan : Drawers
{
    // One entry per screen column, an index into zoffsets and znext. The array below it holds a
    // separate index, into zdither.
    std::vector<uint16_t> distlight = std::vector<uint16_t>(WIDTH);
    std::vector<uint16_t> distdither = std::vector<uint16_t>(WIDTH);
    std::vector<byte> fullcolormap8 = std::vector<byte>(4 * 256);
    std::vector<pixel32_t> fullcolormap32 = std::vector<pixel32_t>(4 * 256);
    // Offsets in entries, not rows: 256 per colormap row.
    int zoffsets[4] = {0, 256, 512, 768};
    // The row each index dithers towards. The last one names itself, so there is nothing past the
    // end of the four-row table to read.
    int znext[4] = {256, 512, 768, 768};
    byte zdither[4] = {0, 4, 7, 0};

    void SetUp() override
    {
        Drawers::SetUp();
        // A colormap of 4 rows: row r maps i to i + 10 r.
        for (int r = 0; r < 4; r++)
        {
            for (int i = 0; i < 256; i++)
            {
                fullcolormap8[size_t(r * 256 + i)] = byte(i + 10 * r);
                // The mark here is r, not r + 1 as in light32, so the fog test expects
                // Pixel32(..., row) with no offset.
                fullcolormap32[size_t(r * 256 + i)] = Pixel32(i + 10 * r, r);
            }
        }
        ds_source = flat.data();
        ds_brightmap = bright;
        ds_colormap[0] = light8[0];
        ds_colormap[1] = light8[2];
        ds_nextcolormap[0] = light8[1];
        ds_nextcolormap[1] = light8[3];
        ds_colormap32[0] = light32[0];
        ds_colormap32[1] = light32[2];
        ds_nextcolormap32[0] = light32[1];
        ds_nextcolormap32[1] = light32[3];
    }

    // Masking with 63 also wraps negative coordinates: -1 & 63 is 63.
    byte Texel(int fx, int fy) const { return flat[size_t((fy & 63) * 64 + (fx & 63))]; }

    // Replaces the bright rows that SetUp put in slot 1 with the start of the four-row table,
    // since zoffsets and znext count from there. The plain span tests rely on the rows of SetUp,
    // so only a fog test calls this.
    void FogBase()
    {
        ds_colormap[1] = ds_nextcolormap[1] = fullcolormap8.data();
        ds_colormap32[1] = ds_nextcolormap32[1] = fullcolormap32.data();
        spandistlight = distlight.data();
        spandistlight_ditherlevel = distdither.data();
        planezlightoffset = zoffsets;
        planezlight_nextcolormap = znext;
        planezlight_ditherlevel = zdither;
    }
};

struct SpanMember
{
    const char *name;
    drawer_t draw;
    bool truecolor, dithered;
};

// Row 5, columns 1..6, flat column x = 60 + k (wrapping past 63), row 3:
// lit, next and bright rows by texel, dither pattern 4.
TEST_F(DrawersSpan, DrawersSpanMembersFollowTheirPixelRules)
{
    const SpanMember members[] = {
        {"DrawSpan8", DrawSpan8, false, false},
        {"DrawSpanDithered8", DrawSpanDithered8, false, true},
        {"DrawSpan32", DrawSpan32, true, false},
        {"DrawSpanDithered32", DrawSpanDithered32, true, true},
    };
    // Flat column 62 lands on screen column 3, because the span starts at flat column 60 on screen
    // column 1.
    flat[size_t(3 * 64 + 62)] = BRIGHT_TEXEL;
    const byte *pattern = dither_patterns + 16 * 4;
    for (const SpanMember &m : members)
    {
        SCOPED_TRACE(m.name);
        ClearFrames();
        dither_pattern = pattern;
        ds_y = 5;
        ds_x1 = 1;
        ds_x2 = 6;
        ds_xfrac = 60 * FRACUNIT;
        // Half a texel in with no y step: the span must stay on flat row 3, which shows that the
        // fraction is cut off and not rounded up.
        ds_yfrac = 3 * FRACUNIT + FRACUNIT / 2;
        ds_xstep = FRACUNIT;
        ds_ystep = 0;
        m.draw();
        for (int x = 0; x < WIDTH; x++)
        {
            SCOPED_TRACE("column " + std::to_string(x));
            if (x < 1 || x > 6)
            {
                EXPECT_EQ(At8(x, 5), Background(x, 5));
                EXPECT_EQ(At32(x, 5) >> 24, pixel32_t(Background(x, 5)));
                continue;
            }
            // From screen column 5 on the flat column reaches 64 and Texel wraps it to 0, as the
            // drawer has to.
            const byte t = Texel(60 + x - 1, 3);
            const int b = t == BRIGHT_TEXEL;
            // Spans index the pattern by y first and x second, the other way round from columns.
            // At row 5, column 3 the checkerboard takes the next row, so the bright texel there
            // becomes 12 + 101 = 113.
            const bool next = m.dithered && pattern[(5 & 3) * 4 + (x & 3)];
            const int row = (next ? 1 : 0) + 2 * b;
            const int index = byte(t + SHIFTS[row]);
            if (m.truecolor)
            {
                EXPECT_EQ(At32(x, 5), Pixel32(index, row + 1));
            }
            else
            {
                EXPECT_EQ(At8(x, 5), index);
            }
        }
    }
}

// Flat coordinates wrap modulo 64 both ways; one pixel and empty spans.
TEST_F(DrawersSpan, DrawersSpanWrapsAndLimits)
{
    struct Case
    {
        const char *label;
        int x1, x2;
        fixed_t xfrac, yfrac, xstep, ystep;
        std::vector<std::pair<int, int>> texels; // flat (column, row) per pixel
    };
    // In the negative case the second pixel is at (-1, -2) and wraps to (63, 62), the third at
    // (-2, -4) to (62, 60).
    const Case cases[] = {
        {"x from -1.0 by 1.0", 0, 2, -FRACUNIT, 0, FRACUNIT, 0, {{63, 0}, {0, 0}, {1, 0}}},
        {"y from 62.5 by 1.0", 0, 2, 0, 62 * FRACUNIT + FRACUNIT / 2, 0, FRACUNIT, {{0, 62}, {0, 63}, {0, 0}}},
        {"negative steps", 0, 2, 0, 0, -FRACUNIT, -2 * FRACUNIT, {{0, 0}, {63, 62}, {62, 60}}},
        {"one pixel", 4, 4, 7 * FRACUNIT, 9 * FRACUNIT, FRACUNIT, FRACUNIT, {{7, 9}}},
        {"empty", 4, 3, 0, 0, FRACUNIT, 0, {}},
    };
    // The flat also holds texels equal to 12, and the expected values add LIT to whatever texel
    // they find.
    ds_brightmap = nobrightmap;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        ClearFrames();
        const std::vector<byte> before = frame8;
        ds_y = 2;
        ds_x1 = c.x1;
        ds_x2 = c.x2;
        ds_xfrac = c.xfrac;
        ds_yfrac = c.yfrac;
        ds_xstep = c.xstep;
        ds_ystep = c.ystep;
        DrawSpan8();
        std::vector<byte> expected = before;
        for (size_t k = 0; k < c.texels.size(); k++)
        {
            expected[size_t(2 * WIDTH + c.x1) + k] = byte(Texel(c.texels[k].first, c.texels[k].second) + LIT);
        }
        // Comparing the whole frame also catches a pixel written before, after or outside the
        // span; the empty case expects no change at all.
        EXPECT_EQ(frame8, expected);
    }
}

// Radial fog: each pixel takes the light row of its own column's distance
// index; with dithering the pattern comes from that column's dither level.
TEST_F(DrawersSpan, DrawersSpanRadialFogLightsEachColumn)
{
    const SpanMember members[] = {
        {"DrawSpanWithRadialFog8", DrawSpanWithRadialFog8, false, false},
        {"DrawSpanDitheredWithRadialFog8", DrawSpanDitheredWithRadialFog8, false, true},
        {"DrawSpanWithRadialFog32", DrawSpanWithRadialFog32, true, false},
        {"DrawSpanDitheredWithRadialFog32", DrawSpanDitheredWithRadialFog32, true, true},
    };
    // Symmetric about the centre: darker (higher rows) at the edges.
    const uint16_t z[WIDTH] = {3, 2, 1, 0, 0, 1, 2, 3};
    // Indices into zdither, not levels: 0, 1 and 2 stand for levels 0, 4 and 7. They do not follow
    // the distance index, so a drawer that used one for the other would be caught.
    const uint16_t d[WIDTH] = {1, 1, 2, 0, 0, 2, 1, 1};
    for (int x = 0; x < WIDTH; x++)
    {
        distlight[size_t(x)] = z[x];
        distdither[size_t(x)] = d[x];
    }
    // One texel everywhere leaves the light row as the only thing that can change a pixel: row r
    // gives 50 + 10 * r.
    std::fill(flat.begin(), flat.end(), byte(50));
    ds_brightmap = nobrightmap;
    for (const SpanMember &m : members)
    {
        SCOPED_TRACE(m.name);
        ClearFrames();
        FogBase();
        ds_y = 6;
        ds_x1 = 0;
        ds_x2 = WIDTH - 1;
        ds_xfrac = ds_yfrac = 0;
        ds_xstep = FRACUNIT;
        ds_ystep = 0;
        m.draw();
        for (int x = 0; x < WIDTH; x++)
        {
            SCOPED_TRACE("column " + std::to_string(x));
            int row = zoffsets[z[x]] / 256;
            // The pattern block comes from the column's own level, not from dither_pattern.
            // Columns 1 and 6 share distance 2 and level 4, yet on row 6 only column 6 falls on a
            // set cell: it moves to row 3 and becomes 80, while column 1 stays at 70.
            if (m.dithered && dither_patterns[16 * zdither[d[x]] + (6 & 3) * 4 + (x & 3)])
            {
                row = znext[z[x]] / 256;
            }
            if (m.truecolor)
            {
                EXPECT_EQ(At32(x, 6), Pixel32(50 + 10 * row, row));
            }
            else
            {
                EXPECT_EQ(At8(x, 6), 50 + 10 * row);
            }
        }
        const auto index = [&](int x) { return m.truecolor ? int(At32(x, 6) >> 24) : int(At8(x, 6)); };
        // This holds with dithering too, because both edges use distance 3, whose next row is
        // itself: 80 either way. Column 4 has distance 0 and level 0, so it stays at 50.
        EXPECT_EQ(index(0), index(WIDTH - 1));
        EXPECT_GT(index(0), index(WIDTH / 2));
    }
}

// ---------------------------------------------------------------------------
// Wall queue

struct DrawersQueue : Drawers
{
    drawer_t saved_colfunc = nullptr;
    void SetUp() override
    {
        Drawers::SetUp();
        // The tests assign colfunc for each run, and it is a global, so the old value is put back
        // afterwards.
        saved_colfunc = colfunc;
    }
    void TearDown() override
    {
        // The flush has to come before Drawers::TearDown, while the tables and the source column a
        // leftover run may need are still in place.
        R_FlushColumns();
        colfunc = saved_colfunc;
        Drawers::TearDown();
    }
};

// A long run of mixed columns (every plain member, with and without a
// brightmap, odd and power-of-two heights, both step signs, overlapping
// runs in one column, more runs than the queue holds, and a translucent
// member in between that blends over what came before) queued and flushed
// gives the frames the direct calls give.
TEST_F(DrawersQueue, DrawersQueuedRunsMatchDirectCalls)
{
    // The order matters to the choice below: entries 0 to 3 are the plain members, 4 and 5 the
    // translucent ones.
    const drawer_t members[] = {DrawColumn8, DrawColumnDithered8, DrawColumn32, DrawColumnDithered32,
                                DrawTLColumn32, DrawTLColumn8};
    // Both passes start from the same seed and make the same calls to next, so they produce the
    // same runs; only the way of drawing differs.
    const auto draw_all = [&](bool queue) {
        uint32_t seed = 12345;
        const auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % uint32_t(n));
        };
        for (int i = 0; i < 400; i++)
        {
            // Mostly plain members, now and then a translucent one.
            const int m = next(10);
            // 0 to 3 pick a plain member directly, 4 to 8 fold back onto them through m & 3, and
            // 9, one run in ten, picks one of the two translucent members.
            colfunc = m < 4 ? members[m] : m == 9 ? members[4 + next(2)] : members[m & 3];
            dc_x = next(WIDTH);
            dc_yl = next(HEIGHT);
            // next(n) is at most n - 1, so the last row is at most HEIGHT - 1 and never above the
            // first: no run here is empty or out of range.
            dc_yh = dc_yl + next(HEIGHT - dc_yl);
            dc_texheight = next(2) ? 128 : 72;
            dc_iscale = (next(3) + 1) * FRACUNIT / 2 * (next(4) ? 1 : -1);
            dc_brightmap = next(2) ? bright : nobrightmap;
            // These globals change again before the next run, so the passes can only agree if a
            // queued run is drawn with the values it had when it was queued.
            dither_pattern = dither_patterns + 16 * next(8);
            StartAt(next(200) * FRACUNIT);
            if (queue)
                R_QueueColumn();
            else
                colfunc();
        }
        R_FlushColumns();
    };

    draw_all(false);
    const std::vector<byte> direct8 = frame8;
    const std::vector<pixel32_t> direct32 = frame32;
    // The translucent runs blend over the frame, so both passes need the same starting background.
    ClearFrames();
    draw_all(true);
    for (int y = 0; y < HEIGHT; y++)
    {
        for (int x = 0; x < WIDTH; x++)
        {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            EXPECT_EQ(At8(x, y), direct8[size_t(y * WIDTH + x)]);
            EXPECT_EQ(At32(x, y), direct32[size_t(y * WIDTH + x)]);
        }
    }
}

// A run outside the screen is refused when it is queued, with the message
// of the direct call.
TEST_F(DrawersQueue, DrawersQueuedRunIsCheckedWhenQueued)
{
    colfunc = DrawColumn32;
    dc_x = WIDTH;
    dc_yl = 0;
    dc_yh = 3;
    // The statement holds no flush, so the exit has to come from the queueing call itself.
    EXPECT_EXIT(R_QueueColumn(), testing::ExitedWithCode(255), "0 to 3 at 8");
}

// ---------------------------------------------------------------------------
// Depth table

TEST(DrawersDepth, SelectsEveryFamilyOfOneDepth)
{
    struct Case
    {
        const char *label;
        int truecolor, dithered;
        // Shadow and sky have no dithered form, so the dithered cases expect the same two
        // functions as the plain ones.
        drawer_t column, translated, tl, trtl, shadow, sky, span, span_fog;
    };
    const Case cases[] = {
        {"8-bit", 0, 0, DrawColumn8, DrawTranslatedColumn8, DrawTLColumn8, DrawTRTLColumn8, DrawColumnShadow8,
         DrawSkyColumn8, DrawSpan8, DrawSpanWithRadialFog8},
        {"8-bit dithered", 0, 1, DrawColumnDithered8, DrawTranslatedColumnDithered8, DrawTLColumnDithered8,
         DrawTRTLColumnDithered8, DrawColumnShadow8, DrawSkyColumn8, DrawSpanDithered8,
         DrawSpanDitheredWithRadialFog8},
        {"true colour", 1, 0, DrawColumn32, DrawTranslatedColumn32, DrawTLColumn32, DrawTRTLColumn32,
         DrawColumnShadow32, DrawSkyColumn32, DrawSpan32, DrawSpanWithRadialFog32},
        {"true colour dithered", 1, 1, DrawColumnDithered32, DrawTranslatedColumnDithered32,
         DrawTLColumnDithered32, DrawTRTLColumnDithered32, DrawColumnShadow32, DrawSkyColumn32,
         DrawSpanDithered32, DrawSpanDitheredWithRadialFog32},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        R_SelectDepth(c.truecolor, c.dithered);
        EXPECT_EQ(R_DrawColumn, c.column);
        // Selecting a depth also resets the current column drawer to the plain member of that
        // depth.
        EXPECT_EQ(colfunc, c.column);
        EXPECT_EQ(R_DrawTranslatedColumn, c.translated);
        EXPECT_EQ(R_DrawTLColumn, c.tl);
        EXPECT_EQ(R_DrawTRTLColumn, c.trtl);
        EXPECT_EQ(R_DrawColumnShadow, c.shadow);
        EXPECT_EQ(R_DrawSkyColumn, c.sky);
        EXPECT_EQ(R_DrawSpan, c.span);
        EXPECT_EQ(R_DrawSpanWithRadialFog, c.span_fog);
    }
    // The selection is global and this test has no fixture to undo it, so it ends on plain 8-bit
    // drawers.
    R_SelectDepth(0, 0);
}

} // namespace

} // namespace test_drawers
