// Menu text: the small font with colour escapes, kerning, line breaks and
// the right margin; the FON2 big font (layout, constant widths, hostile
// lumps); titles; the volume thermometer.  This program draws shadowed
// patches through its own recording version of the call.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "core/w_wad.h"
#include "menus/m_menu.h"
#include "screens/v_colors.h"
#include "screens/v_video.h"
#include "state/v_screen.h"
#include "support/fon2_builder.h"
#include "support/menu_fixture.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

void V_DrawPatchShadowed(int x, int y, int, int, patch_t *patch, const byte *translation1, crop_t, const byte *,
                         const byte *)
{
    kvtest::drawn_patches.push_back({x, y, patch, translation1});
}

void V_DrawPatchFullScreen(patch_t *patch)
{
    kvtest::drawn_patches.push_back({-1000, -1000, patch, nullptr});
}

namespace
{

using kvtest::drawn_patches;
using kvtest::GlyphWidth;

TEST(MenuText, EscapesChooseTheColourOfEachGlyph)
{
    kvtest::MenuWorld world;
    byte own[256];
    MN_DrawStringCR(10, 20, own, "\0336AB\033/C\033xD\033>E");
    ASSERT_EQ(world.DrawnText(), "ABCDE");
    EXPECT_EQ(drawn_patches[0].translation, colrngs[6]);
    EXPECT_EQ(drawn_patches[1].translation, colrngs[6]);
    EXPECT_EQ(drawn_patches[2].translation, own);
    EXPECT_EQ(drawn_patches[3].translation, own);     // ESC x swallowed
    EXPECT_EQ(drawn_patches[4].translation, nullptr); // ESC > is range 14: none
    EXPECT_EQ(drawn_patches[1].x, 10 + GlyphWidth('A'));
    EXPECT_EQ(drawn_patches[0].y, 20);
}

TEST(MenuText, WidthsCountKerningAndBlanks)
{
    kvtest::MenuWorld world;
    menu_font_kerning = -1;
    EXPECT_EQ(MN_GetPixelWidth("A B"), GlyphWidth('A') + GlyphWidth('B') + 3);
    EXPECT_EQ(MN_StringWidth("A B"), GlyphWidth('A') + GlyphWidth('B') + 4);
    EXPECT_EQ(MN_GetPixelWidth(""), 1);
    EXPECT_EQ(MN_StringWidth(""), 0);
    // Escapes are skipped; a trailing escape ends the count.
    EXPECT_EQ(MN_StringWidth("\0332A\033"), GlyphWidth('A'));
    // Lower case uses the capitals unless allowed.
    EXPECT_EQ(MN_StringWidth("a"), GlyphWidth('A'));
    hud_menu_allow_lowercase = 1;
    EXPECT_EQ(MN_StringWidth("a"), GlyphWidth('a'));
    // Bytes above 127 are blanks, not glyph indexes.
    EXPECT_EQ(MN_StringWidth("\xc8\xff"), 8);
}

// The settings tabs are measured in capitals whatever the lower-case
// setting says, without switching that setting, which the configuration
// saves.
TEST(MenuText, CapitalWidthsLeaveTheLowerCaseSetting)
{
    // A lower-case 'a' wider than its capital.
    kvtest::MenuWorld world({}, {{"STCFN097", kvtest::MakePatch(12, 7, std::vector<int>(84, 97))}});
    menu_font_kerning = 0;
    for (const int lowercase : {1, 0})
    {
        SCOPED_TRACE(lowercase ? "lower case allowed" : "capitals only");
        hud_menu_allow_lowercase = lowercase;
        EXPECT_EQ(MN_GetPixelWidth("a"), lowercase ? 12 : GlyphWidth('A'));
        EXPECT_EQ(MN_GetPixelWidthCapitals("a"), GlyphWidth('A'));
        EXPECT_EQ(hud_menu_allow_lowercase, lowercase);
    }
}

TEST(MenuText, WriteTextBreaksLinesAndStopsAtTheRightEdge)
{
    kvtest::MenuWorld world;
    WriteTextCR(100, 50, "A\nB");
    ASSERT_EQ(drawn_patches.size(), 2u);
    EXPECT_EQ(drawn_patches[1].x, 100);
    EXPECT_EQ(drawn_patches[1].y, 62);

    drawn_patches.clear();
    const int x = 320 - GlyphWidth('W') + 1; // W would pass the edge
    WriteTextCR(x - GlyphWidth('V'), 0, "VW   X");
    EXPECT_EQ(world.DrawnText(), "V");
}

// A FON2 lump: characters first..last, widths (one when constant), a
// palette of two entries, and glyphs of solid colour 1.
std::vector<uint8_t> Fon2(int first, int last, bool constant, int width, int height = 4)
{
    kvtest::Fon2Font font;
    font.first = first;
    font.last = last;
    font.height = static_cast<int16_t>(height);
    font.constant = constant;
    for (int i = 0; i < (constant ? 1 : last - first + 1); i++)
    {
        font.widths.push_back(static_cast<uint16_t>(i == 1 ? 0 : width)); // second glyph empty when widths vary
    }
    return kvtest::MakeFon2(font);
}

TEST(MenuBigFont, ConstantWidthFontOfUpperCaseOnly)
{
    kvtest::MenuWorld world;
    const std::vector<uint8_t> lump = Fon2(32, 90, true, 6);
    ASSERT_TRUE(MN_LoadFon2(lump.data(), lump.size()));
    EXPECT_EQ(numchars, 59);
    EXPECT_EQ(firstc, 32);
    EXPECT_EQ(upper, 1);
    // The one width stored is every glyph's, the first and all after it.
    for (int i = 0; i < numchars; i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(chars[i].width, 6);
        EXPECT_NE(chars[i].patch, nullptr);
    }

    // Lower case draws with the capitals; an unknown character advances 12.
    ASSERT_TRUE(MN_DrawFon2String(0, 0, nullptr, "a~b"));
    ASSERT_EQ(drawn_patches.size(), 2u);
    EXPECT_EQ(drawn_patches[0].patch, chars['A' - 32].patch);
    EXPECT_EQ(drawn_patches[1].x, 6 + 12);
    MN_FreeBigFont();
}

TEST(MenuBigFont, EmptyGlyphAdvancesTwelve)
{
    kvtest::MenuWorld world;
    const std::vector<uint8_t> lump = Fon2('A', 'C', false, 5);
    ASSERT_TRUE(MN_LoadFon2(lump.data(), lump.size()));
    EXPECT_EQ(chars[1].patch, nullptr);
    MN_DrawFon2String(0, 0, nullptr, "ABC");
    ASSERT_EQ(drawn_patches.size(), 2u);
    EXPECT_EQ(drawn_patches[1].x, 5 + 12);
    MN_FreeBigFont();
}

TEST(MenuBigFont, BadHeadersLeaveNoFont)
{
    kvtest::MenuWorld world;
    std::vector<uint8_t> zero_height = Fon2(65, 70, true, 4);
    zero_height[4] = 0;
    std::vector<uint8_t> negative_height = Fon2(65, 70, true, 4);
    negative_height[5] = 0xFF;
    std::vector<uint8_t> reversed = Fon2(65, 70, true, 4);
    reversed[6] = 80;
    std::vector<uint8_t> short_glyphs = Fon2(65, 70, true, 4);
    short_glyphs.resize(short_glyphs.size() - 3);
    std::vector<uint8_t> bad_magic = Fon2(65, 70, true, 4);
    bad_magic[3] = '1';
    // Header (12 bytes) and the one width (2), then the palette cut inside
    // its second colour.
    std::vector<uint8_t> cut_palette = Fon2(65, 70, true, 4);
    cut_palette.resize(12 + 2 + 3 + 1);
    for (const auto &lump : {zero_height, negative_height, reversed, short_glyphs, bad_magic, cut_palette})
    {
        EXPECT_FALSE(MN_LoadFon2(lump.data(), lump.size()));
        EXPECT_EQ(numchars, 0);
        EXPECT_FALSE(MN_DrawFon2String(0, 0, nullptr, "A"));
    }
}

TEST(MenuBigFont, MutatedLumpsLoadOrLeaveNoFont)
{
    kvtest::MenuWorld world;
    const std::vector<uint8_t> good = Fon2(32, 90, false, 7, 9);
    std::mt19937 rng(42);
    for (int round = 0; round < 5000; round++)
    {
        std::vector<uint8_t> lump = good;
        const int edits = 1 + rng() % 8;
        for (int e = 0; e < edits; e++)
        {
            lump[rng() % lump.size()] = (uint8_t)rng();
        }
        if (rng() % 4 == 0)
        {
            lump.resize(rng() % lump.size());
        }
        const bool loaded = MN_LoadFon2(lump.data(), lump.size());
        ASSERT_EQ(loaded, numchars > 0);
        if (loaded)
        {
            MN_DrawFon2String(0, 0, nullptr, "Kestro vark");
        }
    }
    MN_FreeBigFont();
}

// The big-font fuzz target's committed inputs are fonts that load, so that
// its runs start inside the glyph decoding.
TEST(MenuBigFont, FuzzSeedsLoad)
{
    kvtest::MenuWorld world;
    const std::filesystem::path folder =
        std::filesystem::path(std::getenv("KV_TEST_SOURCE_DIR")) / "fuzz/seeds/fuzz_bigfont";
    int seeds = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
    {
        SCOPED_TRACE(entry.path().filename().string());
        ++seeds;
        const std::vector<uint8_t> lump = kvtest::ReadFile(entry.path().string());
        ASSERT_TRUE(MN_LoadFon2(lump.data(), lump.size()));
        int pictures = 0;
        for (int i = 0; i < numchars; i++)
        {
            pictures += chars[i].patch != nullptr;
        }
        EXPECT_GT(pictures, 0);
    }
    MN_FreeBigFont();
    EXPECT_GE(seeds, 3);
}

TEST(MenuText, TitlePrefersPictureThenBigFontThenSmallFont)
{
    kvtest::MenuWorld world({"M_EPISOD"});
    MN_DrawTitle(-1, 30, "M_NEWG", "NEW GAME");
    ASSERT_EQ(drawn_patches.size(), 1u);
    EXPECT_EQ(drawn_patches[0].patch, world.Picture("M_NEWG"));
    EXPECT_EQ(drawn_patches[0].x, 160 - 8);

    // A big font from a later data file wins over the picture.
    drawn_patches.clear();
    const std::vector<uint8_t> lump = Fon2(32, 90, true, 6);
    ASSERT_TRUE(MN_LoadFon2(lump.data(), lump.size()));
    bigfont_priority = lumpinfo[W_GetNumForName("M_NEWG")].handle.priority + 1;
    MN_DrawTitle(-1, 30, "M_NEWG", "AB");
    ASSERT_EQ(drawn_patches.size(), 2u);
    EXPECT_EQ(drawn_patches[0].patch, chars['A' - 32].patch);
    EXPECT_EQ(drawn_patches[0].x, (320 - 12) / 2);
    MN_FreeBigFont();
    bigfont_priority = -1;

    // No picture, no big font: small font in gold, centred, half its
    // height above y + 8.
    drawn_patches.clear();
    MN_DrawTitle(54, 30, "M_EPISOD", "AB");
    ASSERT_EQ(world.DrawnText(), "AB");
    EXPECT_EQ(drawn_patches[0].translation, cr_gold);
    EXPECT_EQ(drawn_patches[0].x, (320 - GlyphWidth('A') - GlyphWidth('B')) / 2);
    EXPECT_EQ(drawn_patches[0].y, 30 + 8 - 7 / 2);
}

TEST(MenuThermometer, KnobSlotAndNumber)
{
    kvtest::MenuWorld world;
    struct
    {
        int value;
        const char *digits;
        int knob_x;
    } cases[] = {{0, "0", 8}, {15, "15", 128}, {20, "20", 128}, {1000, "100", 128}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.value);
        drawn_patches.clear();
        std::fill(world.frame.begin(), world.frame.end(), 0);
        M_DrawThermo(40, 60, c.value, nullptr);
        // Only the knob reaches the frame (the other pieces are recorded).
        const byte knob = 48; // the fixture colours its pictures from 20 in order
        const byte *row = world.frame.data() + 61 * video.pitch;
        EXPECT_EQ(row[40 + c.knob_x], knob);
        EXPECT_EQ(row[40 + c.knob_x + 15], knob);
        EXPECT_EQ(row[40 + c.knob_x - 1], 0);
        drawn_patches.clear();
        M_DrawThermo(40, 60, c.value, cr_bright);
        // Left end, sixteen middles, right end, then the digits.
        ASSERT_GE(drawn_patches.size(), 18u);
        EXPECT_EQ(drawn_patches[17].x, 40 + 136);
        EXPECT_EQ(drawn_patches[1].translation, cr_bright);
        std::string digits;
        for (size_t i = 18; i < drawn_patches.size(); i++)
        {
            for (int ch = '0'; ch <= '9'; ch++)
            {
                if (drawn_patches[i].patch == world.Glyph(ch))
                {
                    digits += (char)ch;
                }
            }
        }
        EXPECT_EQ(digits, c.digits);
        // Three characters right-aligned: the last digit sits at the same x.
        const int blanks = 3 - (int)std::strlen(c.digits);
        EXPECT_EQ(drawn_patches[18].x, 40 + 144 + 4 * blanks);
    }
}

TEST(MenuThermometerDeathTest, MissingKnobIsFatal)
{
    kvtest::MenuWorld world({"M_THERMO"});
    EXPECT_DEATH(M_DrawThermo(0, 0, 3, nullptr), "M_THERMO not found!");
}

} // namespace
