// Palette set, colour corrections and nearest colours.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/w_wad.h"
#include "frame/i_palette.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

namespace
{

// Fixture holding a generated PLAYPAL both in memory and in the loaded WAD, so results can be
// compared byte for byte with their source. Each test starts from neutral settings and 14 separate
// palettes, changes the globals it needs, and leaves putting them back to TearDown, which runs
// even after a failed assertion.
class Palettes : public ::testing::Test
{
  protected:
    // Replaces the whole WAD directory with a single file holding `count` palettes. The bytes stay
    // in `playpal` for Original(). It does not rebuild the palettes: a caller must run
    // InitPalettes() afterwards. It returns void because ASSERT_EQ needs that.
    void LoadPlaypal(int count)
    {
        playpal = kvtest::MakePlaypal(count);
        path = dir.File("pal.wad");
        kvtest::WriteFile(path, kvtest::BuildWad({{"PLAYPAL", playpal}}, true));
        W_ResetDirectory();
        ASSERT_EQ(W_AddPath(path.c_str()), 1);
        W_InitMultipleFiles();
    }

    void SetUp() override
    {
        // The order here must match the indices TearDown reads, so a new setting needs an entry in
        // both places and a larger array.
        kept = {gamma2,         gamma_off_fix,    red_intensity,         green_intensity,
                blue_intensity, color_saturation, color_contrast,        smooth_palette_tinting,
                truecolor_rendering};
        // Row 9 with the fix on and 100 for each percentage leave colours unchanged. Tinting has
        // to be set before InitPalettes(), since it decides how many palettes are built.
        gamma2 = 9;
        gamma_off_fix = 1;
        red_intensity = green_intensity = blue_intensity = 100;
        color_saturation = 100;
        color_contrast = 100;
        smooth_palette_tinting = 0;
        LoadPlaypal(14);
        InitPalettes();
    }
    // Later fixtures build their palettes with the settings they found.
    void TearDown() override
    {
        W_ResetDirectory();
        gamma2 = kept[0];
        gamma_off_fix = kept[1];
        red_intensity = kept[2];
        green_intensity = kept[3];
        blue_intensity = kept[4];
        color_saturation = kept[5];
        color_contrast = kept[6];
        smooth_palette_tinting = kept[7];
        truecolor_rendering = kept[8];
    }

    // Copies palette n as I_GetPalette() delivers it, three bytes for each of 256 colours. The
    // correction settings are read at the time of the call, so tests can change them without
    // another InitPalettes().
    std::vector<uint8_t> Corrected(int n)
    {
        std::vector<uint8_t> out(768);
        I_GetPalette(out.data(), n);
        return out;
    }
    // Points into `playpal`, so n must be below the count last loaded, and the pointer does not
    // outlive another LoadPlaypal().
    const uint8_t *Original(int n) const { return playpal.data() + n * 768; }

    kvtest::TempDir dir;
    std::string path;
    std::vector<uint8_t> playpal;
    std::array<int, 9> kept{};
};

TEST(GammaTable, RowsMatchTheirCurves)
{
    struct
    {
        int row, in, out;
    } cases[] = {
        {0, 120, 56},  {0, 250, 245}, {0, 0, 0},     {9, 0, 1},     {9, 127, 128},
        {9, 128, 128}, {9, 255, 255}, {17, 0, 16},   {17, 1, 23},   {17, 120, 175},
        {17, 250, 252}, {8, 255, 255}, {13, 255, 255},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(gammatable[c.row][c.in], c.out) << "row " << c.row << " value " << c.in;
    }
    for (int row = 0; row < 18; row++)
    {
        EXPECT_EQ(gammatable[row][255], 255) << row;
        // A brighter input must never come out darker, whichever row is chosen.
        for (int v = 1; v < 256; v++)
        {
            ASSERT_GE(gammatable[row][v], gammatable[row][v - 1]) << row << " " << v;
        }
        // Rows 10, 12, 14 and 16 are the averages of their odd neighbours, rounded down by the
        // integer division.
        if (row >= 10 && row <= 16 && row % 2 == 0)
        {
            for (int v = 0; v < 256; v++)
            {
                ASSERT_EQ(gammatable[row][v], (gammatable[row - 1][v] + gammatable[row + 1][v]) / 2) << row;
            }
        }
    }
    // The steps fall by 0.0066 from 0.66, giving 0.66 * 0.02 = 0.0132 at 98. Entry 99 is already
    // zero, which is why a saturation of 99 counts as neutral below.
    EXPECT_FLOAT_EQ(I_SaturationPercent[0], 0.66f);
    EXPECT_FLOAT_EQ(I_SaturationPercent[1], 0.6534f);
    EXPECT_FLOAT_EQ(I_SaturationPercent[98], 0.0132f);
    EXPECT_EQ(I_SaturationPercent[99], 0.0f);
    EXPECT_EQ(I_SaturationPercent[100], 0.0f);
}

TEST_F(Palettes, NeutralSettingsReproducePlaypal)
{
    for (int n = 0; n < 14; n++)
    {
        const auto out = Corrected(n);
        ASSERT_EQ(0, std::memcmp(out.data(), Original(n), 768)) << "palette " << n;
    }
    // Without the fix the neutral gamma row raises values below 128 by one.
    gamma_off_fix = 0;
    const auto out = Corrected(0);
    for (int i = 0; i < 768; i++)
    {
        const int v = Original(0)[i];
        ASSERT_EQ(out[i], v < 128 ? v + 1 : v) << i;
    }
}

TEST_F(Palettes, CorrectionsGiveTheirValues)
{
    // Colour 0 of the fixture palette is (0, 255, 0); colour 200 is
    // (200, 55, 120).
    struct
    {
        const char *label;
        int gamma, red, contrast, saturation;
        int colour;
        // Contrast scales the distance from 128: at 10, 255 gives 128 + 12.7, rounded to 141; at
        // 200, 55 gives -18, clamped to 0. Saturation 0 agrees with keeping 0.34 of a channel and
        // adding 0.33 of each other one: 68 + 57.75 gives 126 for red.
        int r, g, b;
    } cases[] = {
        {"contrast 10 squeezes toward 128", 9, 100, 10, 100, 0, 115, 141, 115},
        {"contrast 200 spreads from 128", 9, 100, 200, 100, 200, 255, 0, 112},
        {"half red", 9, 50, 100, 100, 200, 100, 55, 120},
        {"double red clamps", 9, 200, 100, 100, 200, 255, 55, 120},
        {"gamma row 0", 0, 100, 100, 100, 200, 157, 12, 56},
        {"saturation 0 is nearly grey", 9, 100, 100, 0, 200, 126, 124, 125},
        {"saturation 200", 9, 100, 100, 200, 200, 255, 0, 115},
        {"saturation 99 is neutral", 9, 100, 100, 99, 200, 200, 55, 120},
        {"saturation 101 is neutral", 9, 100, 100, 101, 200, 200, 55, 120},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.label);
        gamma2 = c.gamma;
        red_intensity = c.red;
        color_contrast = c.contrast;
        color_saturation = c.saturation;
        const auto out = Corrected(0);
        EXPECT_EQ(out[c.colour * 3 + 0], c.r);
        EXPECT_EQ(out[c.colour * 3 + 1], c.g);
        EXPECT_EQ(out[c.colour * 3 + 2], c.b);
    }
}

TEST_F(Palettes, SmoothTintingLayout)
{
    smooth_palette_tinting = 1;
    InitPalettes();
    ASSERT_EQ(num_palettes, 128);
    EXPECT_EQ(0, std::memcmp(palettes[0], Original(0), 768));
    // Original palettes 1 to 12 sit unblended at every eighth slot, 8 to 96, and palette 13
    // follows at 97.
    for (int j = 1; j <= 12; j++)
    {
        EXPECT_EQ(0, std::memcmp(palettes[8 * j], Original(j), 768)) << j;
    }
    EXPECT_EQ(0, std::memcmp(palettes[97], Original(13), 768));
    // The fraction is dropped, not rounded: from 0 to 255 at 3/8 is 95.625, which gives 95.
    auto blend = [](int from, int to, double w) { return int(std::trunc((to - from) * w + from)); };
    for (int i = 0; i < 768; i++)
    {
        // 71 is 7/8 of the way from the normal palette to the first pickup
        // level; 99 mixes the second red step with the suit tint.
        ASSERT_EQ(palettes[71][i], blend(Original(0)[i], Original(9)[i], 7.0 / 8)) << i;
        ASSERT_EQ(palettes[3][i], blend(Original(0)[i], Original(1)[i], 3.0 / 8)) << i;
        // These two blend from slots that are blends themselves, so the expected value starts from
        // the stored, already truncated bytes.
        ASSERT_EQ(palettes[99][i], blend(palettes[2][i], palettes[97][i], 14.0 / 16)) << i;
        ASSERT_EQ(palettes[127][i], blend(palettes[79][i], palettes[97][i], 1.0 / 16)) << i;
    }
}

TEST_F(Palettes, PaletteNumbersAreKeptInRange)
{
    // A number of the smooth set while the short set is loaded.
    const auto high = Corrected(100);
    EXPECT_EQ(0, std::memcmp(high.data(), Original(13), 768));
    truecolor_rendering = 1;
    I_SetPalette(120);
    ASSERT_NE(palcolors, nullptr);
    // With 14 palettes loaded, 120 is held to the last one, 13, and a negative number to 0.
    EXPECT_EQ(palcolors, palscolors[13]);
    I_SetPalette(-3);
    EXPECT_EQ(palcolors, palscolors[0]);
    // Entry j carries its index in the top byte.
    EXPECT_EQ(palcolors[200], (200u << 24) | (200u << 16) | (55u << 8) | 120u);
    truecolor_rendering = 0;
}

TEST_F(Palettes, TrueColourTablesFollowSettingChanges)
{
    truecolor_rendering = 1;
    I_SetPalette(0);
    // Copied by value, so the comparison still holds if the table is rebuilt in place.
    const pixel32_t before = palcolors[200];
    const int saved_red = red_intensity;
    red_intensity = 50;
    // The palette number is the same as before, so only the changed setting can cause the rebuild.
    // Red 200 at 50 percent becomes 100, found in bits 16 to 23.
    I_SetPalette(0);
    EXPECT_NE(palcolors[200], before);
    EXPECT_EQ((palcolors[200] >> 16) & 0xFF, 100u);
    red_intensity = saved_red;
    truecolor_rendering = 0;
}

using PalettesDeathTest = Palettes;

TEST_F(PalettesDeathTest, ShortPlaypalIsRefusedByName)
{
    // In this style the child process runs the test again from the start, SetUp included, before
    // reaching the exit.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // One palette fewer than the 14 that SetUp loaded successfully.
    LoadPlaypal(13);
    EXPECT_EXIT(InitPalettes(), testing::ExitedWithCode(255), "PLAYPAL");
}

TEST(NearestColor, ExactFirstAndLowerIndexOnTies)
{
    std::vector<uint8_t> pal(768, 0);
    auto set = [&pal](int i, int r, int g, int b) {
        pal[i * 3] = uint8_t(r), pal[i * 3 + 1] = uint8_t(g), pal[i * 3 + 2] = uint8_t(b);
    };
    // White filler keeps unused entries far from the colours asked for.
    for (int i = 0; i < 256; i++)
    {
        set(i, 255, 255, 255);
    }
    set(10, 100, 0, 0);
    set(20, 100, 0, 0);
    set(30, 0, 200, 0);
    set(40, 0, 202, 0);
    EXPECT_EQ(I_GetNearestColor(pal.data(), 100, 0, 0), 10);
    // 201 is one step from both 200 at index 30 and 202 at index 40, so the lower index wins.
    EXPECT_EQ(I_GetNearestColor(pal.data(), 0, 201, 0), 30);
    EXPECT_EQ(I_GetNearestColor(pal.data(), 0, 202, 0), 40);
    EXPECT_EQ(I_GetNearestColor(pal.data(), 90, 0, 0), 10);
}

} // namespace
