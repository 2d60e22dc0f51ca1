// The font made at build time from the console fonts, and the launcher's
// icon drawn at build time.

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "textui/txt_main.h"

namespace
{

const uint8_t *Glyph(int c)
{
    return &normal_font_data[c * 18];
}

bool Blank(int c)
{
    for (int y = 0; y < 18; y++)
    {
        if (Glyph(c)[y] != 0)
        {
            return false;
        }
    }
    return true;
}

TEST(Font, HoldsTheGlyphsOfTheCodePageInAnEightByEighteenCell)
{
    EXPECT_EQ(sizeof(normal_font_data), 4608u);
    EXPECT_STREQ(normal_font.name, "normal");
    EXPECT_EQ(normal_font.data, normal_font_data);
    EXPECT_EQ(normal_font.w, 8u);
    EXPECT_EQ(normal_font.h, 18u);

    EXPECT_TRUE(Blank(0));
    EXPECT_TRUE(Blank(' '));
    // Every other character but the no-break space (255) shows something.
    for (int c = 1; c < 255; c++)
    {
        if (c != ' ')
        {
            EXPECT_FALSE(Blank(c)) << c;
        }
    }
    EXPECT_NE(std::memcmp(Glyph('A'), Glyph('B'), 18), 0);
    EXPECT_NE(std::memcmp(Glyph('l'), Glyph('1'), 18), 0);
}

TEST(Font, BoxDrawingGlyphsReachTheCellEdgesSoFramesJoin)
{
    // The vertical line: one column lit from the top row to the bottom row.
    const uint8_t *vertical = Glyph(0xB3);
    EXPECT_NE(vertical[0], 0);
    EXPECT_EQ(vertical[0], vertical[17]);
    for (int y = 0; y < 18; y++)
    {
        EXPECT_EQ(vertical[y], vertical[0]) << y;
    }
    // The horizontal line: a row lit from the leftmost pixel (bit 0) to the
    // rightmost (bit 7).
    int full_rows = 0;
    for (int y = 0; y < 18; y++)
    {
        full_rows += Glyph(0xC4)[y] == 0xFF;
    }
    EXPECT_GE(full_rows, 1);
    // A corner meets both: the top-left corner's line runs to the right
    // edge and to the bottom edge in the vertical line's column.
    const uint8_t *corner = Glyph(0xDA);
    EXPECT_EQ(corner[17] & vertical[0], vertical[0]);
    bool reaches_right = false;
    for (int y = 0; y < 18; y++)
    {
        reaches_right = reaches_right || (corner[y] & 0x80);
    }
    EXPECT_TRUE(reaches_right);
}

TEST(Icon, IsDrawnInThePalettesColoursOnAClearBackground)
{
    std::set<uint32_t> palette;
    for (const SDL_Color &c : ega_colors)
    {
        palette.insert((uint32_t)c.r << 24 | (uint32_t)c.g << 16 | (uint32_t)c.b << 8 | 0xFF);
    }
    std::set<uint32_t> used;
    for (uint32_t pixel : setup_icon_data)
    {
        if (pixel != 0)
        {
            ASSERT_TRUE(palette.count(pixel)) << std::hex << pixel;
            used.insert(pixel);
        }
    }
    EXPECT_EQ(setup_icon_data[0], 0u);          // a clear corner
    EXPECT_NE(setup_icon_data[64 * 128 + 64] & 0xFF, 0u);  // an opaque middle
    EXPECT_GE(used.size(), 4u);
}

} // namespace
