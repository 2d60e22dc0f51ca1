// Colormaps: the 8-bit colormaps from COLORMAP and the colormaps namespace
// (damaged lumps included), the true-colour colormaps of both interpolating
// lighting modes for every palette, the invulnerability and night-vision
// rows and the sprite-shadow map.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/i_threads.h"
#include "core/m_scope.h"
#include "core/w_wad.h"
#include "frame/d_main.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "frame/i_palette.h"
#include "render/r_colormap.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "support/kept_value.h"
#include "screens/v_colors.h"

extern int invul_mode;
extern int sprite_shadows_tran_pct;

namespace
{

using kvtest::Lump;

// A colormap of rows rows whose row r maps k to (k * 3 + r + salt) & 255.
std::vector<uint8_t> Colormap(int rows, int salt)
{
    std::vector<uint8_t> out((size_t)rows * 256);
    for (int r = 0; r < rows; r++)
        for (int k = 0; k < 256; k++)
            out[(size_t)r * 256 + k] = (uint8_t)((k * 3 + r + salt) & 255);
    return out;
}

struct ColormapFixture : ::testing::Test
{
    // The palettes the program built, put back for the tests after: the
    // palette code keeps them for as long as its settings stay the same.
    const kvtest::Kept<pixel32_t **> kept_palettes{palscolors};
    const kvtest::Kept<pixel32_t *> kept_palette{palcolors};
    const kvtest::Kept<int> kept_count{num_palettes};
    kvtest::TempDir dir;
    std::vector<uint8_t> playpal = kvtest::MakePlaypal(14);
    std::vector<std::vector<pixel32_t>> pals;
    std::vector<pixel32_t *> pal_pointers;
    byte gray[256];
    byte night[256];

    void SetUp() override
    {
        colormaps = nullptr;
        numcolormaps = 0;
        pal_colormaps = nullptr;
        pal_colormaps_count = 0;
        colormaps32 = nullptr;
        truecolor_rendering = 0;
        lighting_mode = 0;
        beta_emulation = 0;
        strictmode = 0;
        invul_mode = 1;
        nightvision = nullptr;
        invul_gray = nullptr;
        // Two palettes as the palette code builds them.
        pals.assign(2, std::vector<pixel32_t>(256));
        for (int p = 0; p < 2; p++)
            for (int j = 0; j < 256; j++)
            {
                const uint8_t *rgb = &playpal[(size_t)p * 768 + j * 3];
                pals[p][j] = ((pixel32_t)j << 24) | ((pixel32_t)rgb[0] << 16) | ((pixel32_t)rgb[1] << 8) | rgb[2];
            }
        pal_pointers = {pals[0].data(), pals[1].data()};
        palscolors = pal_pointers.data();
        num_palettes = 2;
        for (int k = 0; k < 256; k++)
        {
            gray[k] = (byte)(255 - k);
            night[k] = (byte)(k / 2);
        }
    }
    void TearDown() override
    {
        colormaps = nullptr;
        numcolormaps = 0;
        pal_colormaps = nullptr;
        pal_colormaps_count = 0;
        colormaps32 = nullptr;
        fullcolormap32 = nullptr;
        palscolors = nullptr;
        palcolors = nullptr;
        num_palettes = 0;
        truecolor_rendering = 0;
        lighting_mode = 0;
        beta_emulation = 0;
        strictmode = 0;
        nightvision = nullptr;
        invul_gray = nullptr;
        invul_mode = 1;
        W_ResetDirectory();
    }

    void Load(std::vector<Lump> extra_maps, std::vector<uint8_t> colormap = Colormap(34, 0))
    {
        std::vector<Lump> lumps = {{"PLAYPAL", playpal}, {"COLORMAP", colormap}, {"C_START", {}}};
        for (Lump &l : extra_maps)
            lumps.push_back(std::move(l));
        lumps.push_back({"C_END", {}});
        kvtest::LoadWad(dir.File("maps.wad"), lumps);
    }

    static pixel32_t Mix(pixel32_t a, pixel32_t b, double f, int index)
    {
        pixel32_t out = (pixel32_t)index << 24;
        for (int shift = 0; shift <= 16; shift += 8)
        {
            const int ca = (a >> shift) & 255, cb = (b >> shift) & 255;
            out |= (pixel32_t)(int)((ca - cb) * f + cb + 0.5) << shift;
        }
        return out;
    }
    // Colour of 8-bit row r, entry k, of colormap c in palette p.
    pixel32_t P(int p, int c, int r, int k) const { return palscolors[p][colormaps[c][r * 256 + k]]; }
};

TEST_F(ColormapFixture, EightBitMapsFromTheNamespace)
{
    Load({{"FOGMAP", Colormap(34, 100)}, {"REDMAP", Colormap(34, 200)}});
    nightvision = night;
    R_InitColormaps();

    ASSERT_EQ(numcolormaps, 3);
    EXPECT_EQ(firstcolormaplump, W_GetNumForName("C_START"));
    EXPECT_EQ(colormaps[1][0], 100); // FOGMAP, row 0, entry 0
    EXPECT_EQ(colormaps[2][5 * 256 + 1], (3 + 5 + 200) & 255);
    EXPECT_EQ(cr_dark, colormaps[0] + 15 * 256);
    EXPECT_EQ(cr_shaded, colormaps[0] + 6 * 256);
    EXPECT_EQ(invul_orig[10], (30 + 32) & 255);
    EXPECT_EQ(fullcolormap, colormaps[0]);
    for (int c = 0; c < 3; c++)
    {
        SCOPED_TRACE(c);
        EXPECT_EQ(memcmp(colormaps[c] + COLORMAP_NIGHT_ROW * 256, night, 256), 0);
    }
    EXPECT_EQ(pal_colormaps, nullptr);
    EXPECT_EQ(init_colormaps, 0);
}

TEST_F(ColormapFixture, BetaEmulationKeepsTheNightRow)
{
    Load({});
    nightvision = night;
    beta_emulation = 1;
    R_InitColormaps();
    beta_emulation = 0;
    EXPECT_EQ(colormaps[0][COLORMAP_NIGHT_ROW * 256 + 7], (21 + 33) & 255);
}

TEST_F(ColormapFixture, ShortLumpsAreFilledIn)
{
    const std::vector<uint8_t> full = Colormap(34, 0);
    struct
    {
        const char *name;
        std::vector<uint8_t> colormap;
        std::vector<uint8_t> extra;
        int row, entry;      // checked entry of the extra map (index 1)
        int colormap_value;  // expected in COLORMAP at (row, entry), -1 = not checked
        int extra_value;
    } cases[] = {
        {"extra map of 33 rows: night row from COLORMAP", full, Colormap(33, 50), 33, 4, -1, (12 + 33) & 255},
        {"extra map of 32 rows takes the special rows of COLORMAP", full, Colormap(32, 50), 32, 4, -1, (12 + 32) & 255},
        {"extra map of 10 rows becomes COLORMAP", full, Colormap(10, 50), 5, 4, -1, (12 + 5) & 255},
        {"empty extra map becomes COLORMAP", full, {}, 0, 4, -1, 12},
        {"COLORMAP of 32 rows: invulnerability row is row 0", Colormap(32, 0), Colormap(34, 50), 0, 4, 12, (12 + 50) & 255},
        {"COLORMAP of 3 rows repeats its last row", Colormap(3, 0), Colormap(34, 50), 0, 4, -1, (12 + 50) & 255},
        {"empty COLORMAP is identity", {}, Colormap(34, 50), 0, 4, -1, (12 + 50) & 255},
    };
    beta_emulation = 1;   // the rows as loaded: no night-vision row over them
    for (auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        colormaps = nullptr;
        Load({{"EXTRA", c.extra}}, c.colormap);
        R_InitColormaps();
        ASSERT_EQ(numcolormaps, 2);
        EXPECT_EQ(colormaps[1][c.row * 256 + c.entry], c.extra_value);
        if (c.colormap_value >= 0)
        {
            EXPECT_EQ(colormaps[0][COLORMAP_INVUL_ROW * 256 + c.entry], c.colormap_value);
        }
    }
    // The two filling rules in detail.
    colormaps = nullptr;
    Load({}, Colormap(3, 0));
    R_InitColormaps();
    EXPECT_EQ(colormaps[0][31 * 256 + 4], (12 + 2) & 255);
    colormaps = nullptr;
    Load({}, {});
    R_InitColormaps();
    EXPECT_EQ(colormaps[0][20 * 256 + 99], 99);
    EXPECT_EQ(colormaps[0][COLORMAP_INVUL_ROW * 256 + 99], 99);
}

TEST_F(ColormapFixture, InterpolatedRowsOfModeTwo)
{
    Load({{"FOGMAP", Colormap(34, 100)}});
    truecolor_rendering = 1;
    lighting_mode = 2;
    nightvision = night;
    R_InitColormaps();
    ASSERT_NE(pal_colormaps, nullptr);
    EXPECT_EQ(colormaps32, pal_colormaps[0]);
    EXPECT_EQ(fullcolormap32, pal_colormaps[0][0]);
    for (int p = 0; p < 2; p++)
        for (int c = 0; c < 2; c++)
            for (int k : {0, 77, 255})
            {
                SCOPED_TRACE(testing::Message() << "palette " << p << " map " << c << " entry " << k);
                const pixel32_t *m = pal_colormaps[p][c];
                EXPECT_EQ(m[8 * 256 + k], P(p, c, 1, k));
                EXPECT_EQ(m[12 * 256 + k], Mix(P(p, c, 2, k), P(p, c, 1, k), 0.5, colormaps[c][2 * 256 + k]));
                EXPECT_EQ(m[11 * 256 + k], Mix(P(p, c, 2, k), P(p, c, 1, k), 0.375, colormaps[c][1 * 256 + k]));
                EXPECT_EQ(m[255 * 256 + k], P(p, c, 31, k));
                EXPECT_EQ(m[COLORMAP32_INVUL_ROW * 256 + k], palscolors[p][colormaps[c][32 * 256 + k]]);
                EXPECT_EQ(m[COLORMAP32_NIGHT_ROW * 256 + k], palscolors[p][night[k]]);
            }
}

TEST_F(ColormapFixture, StraightLineOfModeThree)
{
    Load({});
    truecolor_rendering = 1;
    lighting_mode = 3;
    R_InitColormaps();
    for (int p = 0; p < 2; p++)
        for (int k : {0, 128, 254})
        {
            SCOPED_TRACE(testing::Message() << "palette " << p << " entry " << k);
            const pixel32_t *m = pal_colormaps[p][0];
            EXPECT_EQ(m[124 * 256 + k], Mix(P(p, 0, 31, k), P(p, 0, 0, k), 0.5, colormaps[0][15 * 256 + k]));
            EXPECT_EQ(m[1 * 256 + k], Mix(P(p, 0, 31, k), P(p, 0, 0, k), 1 / 248.0, colormaps[0][k]));
            EXPECT_EQ(m[250 * 256 + k], P(p, 0, 31, k));
        }
}

TEST_F(ColormapFixture, WorkerPoolGivesTheSameBytes)
{
    Load({{"A", Colormap(34, 1)}, {"B", Colormap(34, 2)}, {"C", Colormap(34, 3)}});
    truecolor_rendering = 1;
    for (int mode : {2, 3})
    {
        SCOPED_TRACE(mode);
        lighting_mode = mode;
        R_InitColormaps();
        const size_t n = (size_t)num_palettes * numcolormaps * COLORMAP32_ENTRIES;
        std::vector<pixel32_t> single(pal_colormaps[0][0], pal_colormaps[0][0] + n);
        cvar_worker_threads = 3;
        I_InitThreading();
        R_InitColormaps();
        std::vector<pixel32_t> pooled(pal_colormaps[0][0], pal_colormaps[0][0] + n);
        I_ShutdownThreading();
        cvar_worker_threads = -1;
        EXPECT_TRUE(single == pooled);
    }
}

TEST_F(ColormapFixture, InvulnerabilityModes)
{
    Load({});
    invul_gray = gray;
    truecolor_rendering = 1;
    lighting_mode = 2;
    R_InitColormaps();
    struct
    {
        const char *name;
        int mode, strict;
        bool gray_row;
        int skymap_default;
    } cases[] = {
        {"gray", 2, 0, true, 0},
        {"back to the original", 1, 0, false, 0},
        {"vanilla", 0, 0, false, 1},
        {"gray in strict mode is the original", 2, 1, false, 1},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        invul_mode = c.mode;
        strictmode = c.strict;
        R_InvulMode();
        const byte *expected = c.gray_row ? gray : invul_orig;
        EXPECT_EQ(memcmp(colormaps[0] + COLORMAP_INVUL_ROW * 256, expected, 256), 0);
        for (int p = 0; p < 2; p++)
            EXPECT_EQ(pal_colormaps[p][0][COLORMAP32_INVUL_ROW * 256 + 9], palscolors[p][expected[9]]);
        EXPECT_EQ(default_comp[comp_skymap], c.skymap_default);
    }
    strictmode = 0;
}

// The palettes can be made again with more of them (smooth tinting) before
// the true-colour tables follow at the next frame: the invulnerability row
// meanwhile touches only the tables there are, and the rebuild gives it to
// every palette.
TEST_F(ColormapFixture, InvulnerabilityRowBeforeTheTablesFollowMorePalettes)
{
    Load({});
    truecolor_rendering = 1;
    lighting_mode = 2;
    R_InitColormaps();
    ASSERT_EQ(pal_colormaps_count, 2);

    std::vector<std::vector<pixel32_t>> more(4, pals[1]);
    std::vector<pixel32_t *> more_pointers;
    for (auto &pal : more)
        more_pointers.push_back(pal.data());
    palscolors = more_pointers.data();
    num_palettes = 4;
    init_colormaps = 1;
    invul_mode = 0;
    R_InvulMode();
    EXPECT_EQ(pal_colormaps_count, 2);

    R_InitColormaps();
    ASSERT_EQ(pal_colormaps_count, 4);
    for (int p = 0; p < 4; p++)
        EXPECT_EQ(pal_colormaps[p][0][COLORMAP32_INVUL_ROW * 256 + 9], more[p][invul_orig[9]]) << p;
    palscolors = pal_pointers.data();
}

TEST_F(ColormapFixture, MissingMarkersAreFatal)
{
    kvtest::LoadWad(dir.File("nomarkers.wad"), {{"PLAYPAL", playpal}, {"COLORMAP", Colormap(34, 0)}});
    EXPECT_EXIT(R_InitColormaps(), ::testing::ExitedWithCode(255), "C_START not found!");
}

TEST_F(ColormapFixture, ResourcePackageGivesTheMarkers)
{
    // The package carries a colormap in its colormaps folder, so that the
    // markers exist with base data files that have none; its rows are the
    // identity, whatever the palette.
    if (getenv("KV_TEST_PK3") == nullptr)
        GTEST_SKIP() << "KV_TEST_PK3 is not set";
    const std::string pk3 = kvtest::Pk3Path();
    const std::string pk3_dir = pk3.substr(0, pk3.find_last_of('/'));
    W_ResetDirectory();
    basefile_dir_override = pk3_dir.c_str();
    LoadBaseFile();
    basefile_dir_override = nullptr;
    const std::string path = kvtest::WriteFile(
        dir.File("base.wad"), kvtest::BuildWad({{"PLAYPAL", playpal}, {"COLORMAP", Colormap(34, 0)}}));
    ASSERT_EQ(W_AddPath(path.c_str()), 1);
    W_InitMultipleFiles();
    R_InitColormaps();
    ASSERT_GE(numcolormaps, 2);
    EXPECT_EQ(colormaps[0][256 + 1], 4); // COLORMAP of the base file
    EXPECT_EQ(colormaps[1][20 * 256 + 77], 77);
}

// The map is made once a run, at its first call, so the case runs in a
// child started afresh, whatever an earlier test made it with.
TEST_F(ColormapFixture, SpriteShadowsAtFullOpacityAreNearBlack)
{
    Load({});
    // The fixture palette's colour nearest to black: (i, 255 - i, 7i & 255)
    // has the smallest i*i + (255-i)^2 + (7i & 255)^2.
    int best = 0;
    long best_d = -1;
    for (int i = 0; i < 256; i++)
    {
        const long r = playpal[i * 3], g = playpal[i * 3 + 1], b = playpal[i * 3 + 2];
        const long d = r * r + g * g + b * b;
        if (best_d < 0 || d < best_d)
        {
            best = i;
            best_d = d;
        }
    }
    const std::string style = GTEST_FLAG_GET(death_test_style);
    const m_scope_end_t style_back{[style] { GTEST_FLAG_SET(death_test_style, style); }};
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            sprite_shadows_tran_pct = 100;
            R_InitSpriteShadowsColormap();
            std::fprintf(stderr, "shadows %d %d %d\n", sprite_shadows_colormap[0], sprite_shadows_colormap[100],
                         sprite_shadows_colormap[255]);
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "shadows " + std::to_string(best) + " " + std::to_string(best) + " " + std::to_string(best) + "\n");
}

// Without tables from elsewhere the night-vision and grey maps come from the
// first palette: green of the brightest component, grey of the luminance,
// each the nearest palette colour.  Both depths show them.
TEST_F(ColormapFixture, NightVisionAndGreyMapsFromThePalette)
{
    Load({});
    invul_mode = 2;
    R_InitColormaps();
    ASSERT_NE(nightvision, nullptr);
    ASSERT_NE(invul_gray, nullptr);
    // Palette colour k is (k, 255 - k, 7k & 255).
    EXPECT_EQ(colormaps[0][33 * 256 + 0], 0);
    EXPECT_EQ(colormaps[0][33 * 256 + 128], 74);
    EXPECT_EQ(colormaps[0][33 * 256 + 200], 37);
    EXPECT_EQ(colormaps[0][32 * 256 + 0], 131);
    EXPECT_EQ(colormaps[0][32 * 256 + 200], 125);

    for (int mode : {2, 3})
    {
        SCOPED_TRACE(mode);
        truecolor_rendering = 1;
        lighting_mode = mode;
        R_InitColormaps();
        EXPECT_EQ(pal_colormaps[1][0][257 * 256 + 128], palscolors[1][74]);
        EXPECT_EQ(pal_colormaps[0][0][256 * 256 + 200], palscolors[0][125]);
    }
}

// A night-vision map that cannot be built leaves colormap's own row in
// true colour rather than an unwritten one.
TEST_F(ColormapFixture, TrueColourNightRowIsAlwaysWritten)
{
    playpal.resize(100);   // no whole palette
    Load({});
    truecolor_rendering = 1;
    lighting_mode = 3;
    R_InitColormaps();
    EXPECT_EQ(nightvision, nullptr);
    for (int k : {0, 77, 255})
        EXPECT_EQ(pal_colormaps[0][0][257 * 256 + k], P(0, 0, 33, k));
}

} // namespace
