// Colour ranges and translations: the HSV rules on a palette that holds
// their exact results, where each range's table comes from (package lumps,
// WAD lumps, -tranmap, an add-on palette, short lumps, entry 109), the
// other tables, the fatal missing lump and the shadow levels.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "screens/v_colors.h"
#include "screens/v_video.h"
#include "support/command_line.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "render/r_tranmap.h"

// Checks colour tables by building small WADs around a palette made for the purpose and comparing
// what V_InitColorTranslation leaves in its globals. Expected bytes come from V_ComputeColorRange
// run on the same palette or from the pattern in RangeLump, so each entry shows which source it
// was taken from. A run loads the files, sets the command line if needed, calls the initialiser
// and then reads colrngs, red2col and the other tables. The shadow tables live on between runs, so
// they are dropped before a test and after it, and again between the cases of one test.
extern int message_fadeout;
extern int carousel_fadeout;

namespace
{

// Palette: exact colours the rules produce from black, white and red, then
// black everywhere else (which never beats an exact entry).
enum
{
    // The values are positions in the colour list of TestPalette, so a colour added to one must be
    // added at the same place in the other.
    BLACK,
    WHITE,
    RED,
    GREY127,
    GREEN,
    BLUE,
    DARKRED,
    YELLOW,
    MAGENTA,
    SEAGREEN,  // 0, 255, 102
    PINK,      // 255, 127, 127
    TAN,       // 255, 191, 127
    BROWN,     // 127, 63, 0
    PALEGOLD,  // 255, 255, 102
    PEACH,     // 255, 229, 204
    LAVENDER,  // 127, 127, 255
    GREY99,    // 99, 99, 99: white at shadow level 10
};

std::vector<uint8_t> TestPalette()
{
    const uint8_t colours[][3] = {
        {0, 0, 0},       {255, 255, 255}, {255, 0, 0},     {127, 127, 127}, {0, 255, 0},    {0, 0, 255},
        {127, 0, 0},     {255, 255, 0},   {255, 0, 255},   {0, 255, 102},   {255, 127, 127}, {255, 191, 127},
        {127, 63, 0},    {255, 255, 102}, {255, 229, 204}, {127, 127, 255}, {99, 99, 99},
    };
    // Room for 14 palettes of 256 colours at three bytes each. Only the first 17 colours of the
    // first palette are filled in, and zero bytes make the rest black.
    std::vector<uint8_t> palette(768 * 14, 0);
    for (size_t i = 0; i < std::size(colours); i++)
    {
        for (int k = 0; k < 3; k++)
        {
            palette[i * 3 + k] = colours[i][k];
        }
    }
    return palette;
}

// A WAD range lump whose bytes tell the range and the index apart.
std::vector<uint8_t> RangeLump(int range, size_t size = 256)
{
    std::vector<uint8_t> data(size);
    for (size_t j = 0; j < size; j++)
    {
        // 7 is odd, so j * 7 modulo 256 takes 256 different values and no two entries of a full
        // lump are equal. The range shifts the pattern: range 2, index 3 gives 21 + 26 + 1 = 48.
        data[j] = uint8_t(j * 7 + range * 13 + 1);
    }
    return data;
}

class ColorTranslation : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_message_ = message_fadeout;
        saved_carousel_ = carousel_fadeout;
        // With both fades off only shadow level 10 is built, which is the state the shadow test
        // starts from.
        message_fadeout = 0;
        carousel_fadeout = 0;
        DropShadowTables();
        palette_ = TestPalette();
    }
    void TearDown() override
    {
        DropShadowTables();
        message_fadeout = saved_message_;
        carousel_fadeout = saved_carousel_;
        W_ResetDirectory();
    }
    // Existing levels are kept when the shadow tables are set up again, so tables from an earlier
    // palette would stay in use if they were not freed. shadow_colormap points at one of these
    // tables and has to be cleared with them.
    static void DropShadowTables()
    {
        for (byte *&table : shadow_colormaps)
        {
            Z_Free(table);
            table = nullptr;
        }
        shadow_colormap = nullptr;
    }
    std::string Wad(const std::string &name, const std::vector<kvtest::Lump> &lumps, bool iwad = false)
    {
        return kvtest::WriteFile(dir_.File(name), kvtest::BuildWad(lumps, iwad));
    }
    // Writes the base file under a fixed name, so a second call replaces the first. Without
    // STTNUM0 another file can supply that lump, which makes it come from an add-on.
    std::string BaseWad(bool with_sttnum0 = true)
    {
        std::vector<kvtest::Lump> lumps = {{"PLAYPAL", palette_}};
        if (with_sttnum0)
        {
            lumps.push_back({"STTNUM0", {}});
        }
        return Wad("base.wad", lumps, true);
    }
    // Runs the rule directly on the palette, without lumps or directory. The rules test compares
    // this result with known colours, and the sources test then uses it as its reference.
    std::vector<uint8_t> Computed(int range) const
    {
        std::vector<uint8_t> table(256);
        V_ComputeColorRange(palette_.data(), range, table.data());
        return table;
    }

    kvtest::TempDir dir_;
    std::vector<uint8_t> palette_;
    int saved_message_ = 0, saved_carousel_ = 0;
};

TEST_F(ColorTranslation, RulesGiveTheirColours)
{
    struct Case
    {
        int range, from, to;
    };
    // A row says that the range turns palette entry from into entry to. CR_RED and CR_WHITE appear
    // twice to fix both a bright and a darker source colour.
    const Case cases[] = {
        {CR_BRICK, WHITE, PINK},      {CR_TAN, WHITE, TAN},        {CR_GRAY, RED, WHITE},
        {CR_GREEN, WHITE, SEAGREEN},  {CR_BROWN, WHITE, BROWN},    {CR_GOLD, WHITE, PALEGOLD},
        {CR_RED, WHITE, RED},         {CR_RED, GREY127, DARKRED},  {CR_BLUE, WHITE, LAVENDER},
        {CR_ORANGE, WHITE, PEACH},    {CR_YELLOW, BLACK, YELLOW},  {CR_BLUE2, WHITE, BLUE},
        {CR_BLACK, WHITE, GREY127},   {CR_PURPLE, WHITE, MAGENTA}, {CR_WHITE, BLACK, WHITE},
        {CR_WHITE, WHITE, GREY127},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(Computed(c.range)[c.from], c.to) << crdefs[c.range].name << " of " << c.from;
    }

    hsv_t hsv;
    const rgb_t orange = {1.0, 0.5, 0.0};
    rgb_to_hsv(&orange, &hsv);
    // Red is the largest part and blue the smallest, so the hue is 60 x (0.5 - 0) / 1 = 30
    // degrees, stored as a fraction of the full circle.
    EXPECT_NEAR(hsv.h, 30.0 / 360.0, 1e-12);
    EXPECT_DOUBLE_EQ(hsv.s, 1.0);
    rgb_t back;
    hsv_to_rgb(&hsv, &back);
    EXPECT_NEAR(back.g, 0.5, 1e-12);
}

// Where each range's table comes from, over every palette entry and range.
TEST_F(ColorTranslation, SourcesOfTheRanges)
{
    std::vector<kvtest::Lump> wad_ranges;
    for (int r = 0; r < CR_NONE; r++)
    {
        wad_ranges.push_back({crdefs[r].name, RangeLump(r)});
    }

    enum Source
    {
        COMPUTED,          // the rule's table, lumps merged nowhere
        COMPUTED_KEEP_109, // the rule's table with entry 109 kept
        LUMP,              // the WAD lump's bytes
    };
    struct Case
    {
        const char *name;
        // A function, not a ready list, because the cases write base.wad under the same name and
        // one of them leaves STTNUM0 out. The files must be written just before the case loads
        // them.
        std::function<std::vector<std::string>()> files;
        bool tranmap;
        // The two tables are expected separately because they can differ: with WAD lumps and
        // -tranmap, colrngs is computed while red2col still takes the lump.
        Source colrngs, red2col;
        int short_range; // a range whose WAD lump is 100 bytes, or -1
    };
    const Case cases[] = {
        {"package lumps, base palette", [&] { return std::vector{BaseWad()}; }, false, COMPUTED_KEEP_109,
         COMPUTED_KEEP_109, -1},
        {"WAD lumps", [&] { return std::vector{BaseWad(), Wad("ranges.wad", wad_ranges)}; }, false, LUMP, LUMP,
         -1},
        {"WAD lumps with -tranmap", [&] { return std::vector{BaseWad(), Wad("ranges.wad", wad_ranges)}; }, true,
         COMPUTED, LUMP, -1},
        {"package lumps with -tranmap", [&] { return std::vector{BaseWad()}; }, true, COMPUTED, COMPUTED, -1},
        {"add-on palette", [&] { return std::vector{BaseWad(), Wad("pal.wad", {{"PLAYPAL", palette_}})}; },
         false, COMPUTED, COMPUTED, -1},
        {"sttnum0 from an add-on",
         [&] { return std::vector{BaseWad(false), Wad("num.wad", {{"STTNUM0", {}}})}; }, false, COMPUTED,
         COMPUTED, -1},
        {"short WAD lump",
         [&] {
             return std::vector{BaseWad(), Wad("gold.wad", {{"CRGOLD", RangeLump(CR_GOLD, 100)}})};
         },
         false, COMPUTED_KEEP_109, COMPUTED_KEEP_109, CR_GOLD},
    };

    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        kvtest::LoadPackageAnd(c.files());
        // Has to stay alive until V_InitColorTranslation has read the arguments, so it is a local
        // of the loop body.
        kvtest::CommandLine command_line =
            c.tranmap ? kvtest::CommandLine{"-tranmap"} : kvtest::CommandLine(std::vector<std::string>{});
        testing::internal::CaptureStderr();
        V_InitColorTranslation();
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.short_range >= 0)
        {
            EXPECT_NE(err.find("CRGOLD in gold.wad is shorter than 256 bytes"), std::string::npos) << err;
        }
        else
        {
            EXPECT_EQ(err.find("shorter"), std::string::npos) << err;
        }

        for (int r = 0; r < CR_NONE; r++)
        {
            SCOPED_TRACE(crdefs[r].name);
            ASSERT_NE(colrngs[r], nullptr);
            // The array and the pointer that crdefs refers to must name the same table, or users
            // of one would see different colours from users of the other.
            EXPECT_EQ(colrngs[r], *crdefs[r].table);
            const std::vector<uint8_t> computed = Computed(r), lump = RangeLump(r);
            const auto expected = [&](Source source, int j) {
                // A lump that is too short is replaced by the rule's table for its own range
                // alone, and there entry 109 is computed too. The other ranges of that case still
                // keep 109.
                if (r == c.short_range)
                {
                    source = COMPUTED;
                }
                switch (source)
                {
                case LUMP:
                    return int(lump[j]);
                case COMPUTED_KEEP_109:
                    return j == 109 ? 109 : int(computed[j]);
                default:
                    return int(computed[j]);
                }
            };
            for (int j = 0; j < 256; j++)
            {
                ASSERT_EQ(colrngs[r][j], expected(c.colrngs, j)) << "colrngs entry " << j;
                ASSERT_EQ(red2col[r][j], expected(c.red2col, j)) << "red2col entry " << j;
            }
        }
        // The next case must start without these files and shadow tables. If an ASSERT leaves the
        // loop early, TearDown does the same work.
        W_ResetDirectory();
        DropShadowTables();
    }
}

TEST_F(ColorTranslation, OtherTables)
{
    kvtest::LoadPackageAnd({BaseWad()});
    V_InitColorTranslation();
    EXPECT_EQ(colrngs[CR_NONE], nullptr);
    EXPECT_EQ(colrngs[15], cr_bright);
    EXPECT_EQ(red2col[14], nullptr);
    EXPECT_EQ(red2col[15], nullptr);
    // 240 entries of this palette are black, so the answer 0 also requires that the lowest index
    // wins a tie.
    EXPECT_EQ(v_darkest_color, BLACK);
    EXPECT_EQ(v_lightest_color, WHITE);
    EXPECT_EQ(cr_bright[WHITE], WHITE);
    EXPECT_EQ(cr_bright[DARKRED], DARKRED); // (177, 0, 0) is nearer dark red than red
    // The third table is the first one applied three times over, so it must be rebuilt whenever
    // cr_bright changes.
    EXPECT_EQ(cr_bright3[DARKRED], cr_bright[cr_bright[cr_bright[DARKRED]]]);
    // Red and white both land on pure green, the only green of full strength without red or blue
    // in the palette.
    EXPECT_EQ(nightvision[RED], GREEN);
    EXPECT_EQ(nightvision[WHITE], GREEN);
    EXPECT_EQ(invul_gray[WHITE], WHITE); // 0.99609 x 255 = 254, nearest white
    EXPECT_EQ(invul_gray[BLACK], BLACK);
    EXPECT_STREQ(crdefs[CR_BLUE2].escape, "\033:");
    EXPECT_EQ(crdefs[CR_NONE].name, nullptr);
}

TEST_F(ColorTranslation, MissingRangeLumpIsFatal)
{
    std::vector<kvtest::Lump> lumps = {{"PLAYPAL", palette_}, {"STTNUM0", {}}};
    for (int r = 0; r < CR_NONE; r++)
    {
        // One range is left out and the package is not loaded, so nothing else can supply CRGOLD.
        if (r != CR_GOLD)
        {
            lumps.push_back({crdefs[r].name, RangeLump(r)});
        }
    }
    kvtest::LoadWad(dir_.File("base.wad"), lumps, true);
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program and
    // the tables it touched are not changed here.
    EXPECT_EXIT(V_InitColorTranslation(), testing::ExitedWithCode(255), "CRGOLD not found!");
}

TEST_F(ColorTranslation, ShadowLevelsGrowOnceWhenAFadeIsOn)
{
    kvtest::LoadPackageAnd({BaseWad()});
    hud_menu_shadows_filter_pct = 66;
    V_InitColorTranslation();
    for (int level = 0; level < 10; level++)
    {
        EXPECT_EQ(shadow_colormaps[level], nullptr) << level;
    }
    ASSERT_NE(shadow_colormaps[10], nullptr);
    EXPECT_EQ(shadow_colormap, shadow_colormaps[10]);
    EXPECT_EQ(shadow_colormaps[10][WHITE], GREY99); // 255 x 0.39

    // Turned on after the first setup, so the missing levels have to be added by the call below to
    // tables that already hold level 10.
    message_fadeout = 1;
    V_InitShadowColormaps();
    // Copies the pointers, not the tables. Equal pointers after the second call show that no level
    // was allocated again.
    const std::vector<byte *> built(shadow_colormaps, shadow_colormaps + 11);
    for (byte *table : built)
    {
        EXPECT_NE(table, nullptr);
    }
    // 252 is not in the palette, and white at 255 is its nearest entry.
    EXPECT_EQ(shadow_colormaps[0][WHITE], WHITE); // 255 x 0.99
    V_InitShadowColormaps();
    EXPECT_EQ(std::vector<byte *>(shadow_colormaps, shadow_colormaps + 11), built);
}

} // namespace
