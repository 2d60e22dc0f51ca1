// Translucency maps: the linear-light and generic maps at chosen points, the
// per-palette disk cache (written once, read back, ignored when damaged,
// separate per palette, the additive map's too) and the sets prepared for
// fades and weapons.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/w_wad.h"
#include "frame/d_files.h"
#include "render/r_tranmap.h"
#include "support/lock_holder.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

// WeaponMapsFollowTheSettings varies these two globals. TearDown puts them at 0 and 100, the pair
// for which R_InitWeaponTranMaps is expected to build no map.
extern int pspr_invis_translucent;
extern int pspr_translucency_pct;

namespace
{

namespace fs = std::filesystem;

// A palette of distinct colours: colour i is (i, 255 - i, (i * 7) & 255),
// shifted by salt in green.
std::vector<uint8_t> Palette(int salt)
{
    std::vector<uint8_t> pal = kvtest::MakePlaypal(1);
    // XOR with one constant is a one-to-one mapping of the byte values, so the 256 greens stay
    // distinct. With salt 0x55, colour 0 goes from green 255 to 170; salt 0 changes nothing.
    for (int i = 0; i < 256; i++)
        pal[i * 3 + 1] = (uint8_t)(pal[i * 3 + 1] ^ salt);
    return pal;
}

// sRGB byte to linear light in 0..1. Values up to 10 take the straight segment (10 / 255 is about
// 0.039), 11 and above the power curve.
double Lin(int v8)
{
    const double v = v8 / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Inverse of Lin, clamped to 0..255 and rounded to nearest. An even mix of black and white, m =
// 0.5, gives 188 rather than 128, which tells a linear-light blend from a plain average of bytes.
int Enc(double m)
{
    const double v = m <= 0.0031308 ? m * 12.92 : 1.055 * std::pow(m, 1 / 2.4) - 0.055;
    return v < 0 ? 0 : v > 1 ? 255 : (int)(v * 255 + 0.5);
}

// Exhaustive search by squared RGB distance. The comparison is strict, so the first candidate
// visited wins a tie; highest_wins reverses the visiting order, and so the tie rule.
int Nearest(const std::vector<uint8_t> &pal, int r, int g, int b, bool highest_wins)
{
    int best = -1;
    long best_d = 0;
    for (int k = 0; k < 256; k++)
    {
        const int c = highest_wins ? 255 - k : k;
        const long dr = pal[c * 3] - r, dg = pal[c * 3 + 1] - g, db = pal[c * 3 + 2] - b;
        const long d = dr * dr + dg * dg + db * db;
        if (best < 0 || d < best_d)
        {
            best = c;
            best_d = d;
        }
    }
    return best;
}

struct TranmapFixture : ::testing::Test
{
    kvtest::TempDir dir;
    std::vector<uint8_t> palette = Palette(0);

    void SetUp() override
    {
        // Both memory and disk must be empty before the palette is loaded, or a map from an
        // earlier test could be returned instead of computed.
        Forget();
        fs::remove_all(std::string(D_VarkPrefDir()) + "/tranmaps");
        UsePalette(palette);
    }
    void TearDown() override
    {
        Forget();
        pspr_invis_translucent = 0;
        pspr_translucency_pct = 100;
        W_ResetDirectory();
    }
    // What a new run would not know yet.
    static void Forget()
    {
        // With the folder pointers null and the string empty, the next map request has to work out
        // the cache folder again from the palette then loaded.
        playpal_dir = gt_playpal_dir = nullptr;
        playpal_string[0] = '\0';
        for (byte *&m : normal_tranmap)
            m = nullptr;
        for (byte *&m : generic_tranmaps)
            m = nullptr;
    }
    // Keeps the member palette equal to the loaded PLAYPAL lump, since Mixed computes its
    // expectations from the member. Maps already in memory are not dropped here, so call Forget
    // first when changing palettes.
    void UsePalette(const std::vector<uint8_t> &pal)
    {
        palette = pal;
        kvtest::LoadWad(dir.File("pal.wad"), {{"PLAYPAL", pal}});
    }
    // Needs playpal_dir to be set, so a map must have been requested since the last Forget.
    std::string NormalFile(int percent) const
    {
        char name[32];
        snprintf(name, sizeof(name), "/tranmap_%02d.dat", percent);
        return std::string(playpal_dir) + name;
    }
    // Expected entry for background bg and foreground fg, where a is the foreground's share. Each
    // channel is blended in linear light and encoded again, then the nearest palette colour is
    // taken, the lowest index on a tie.
    int Mixed(int bg, int fg, double a) const
    {
        int c[3];
        for (int k = 0; k < 3; k++)
            c[k] = Enc(a * Lin(palette[fg * 3 + k]) + (1 - a) * Lin(palette[bg * 3 + k]));
        return Nearest(palette, c[0], c[1], c[2], false);
    }
};

TEST_F(TranmapFixture, LinearLightMaps)
{
    // 100 percent counts as out of range here, unlike in the generic maps, where it is a valid
    // foreground-only map.
    EXPECT_EQ(R_NormalTranMap(100, 0), nullptr);
    EXPECT_EQ(R_NormalTranMap(-1, 0), nullptr);

    // 0 percent: every foreground shows the background's own colour.
    const byte *zero = R_NormalTranMap(0, 0);
    ASSERT_NE(zero, nullptr);
    for (int i = 0; i < 256; i++)
        for (int j = 0; j < 256; j += 51)
            ASSERT_EQ(zero[i * 256 + j], i) << i << "," << j;

    // The row is the background and the column the foreground; swapping them would show up at
    // pairs such as (17, 200).
    const byte *map = R_NormalTranMap(66, 0);
    for (int i : {0, 17, 128, 255})
        for (int j : {0, 3, 200, 255})
            EXPECT_EQ(map[i * 256 + j], Mixed(i, j, 0.66)) << i << "," << j;
    // Kept in memory.
    EXPECT_EQ(R_NormalTranMap(66, 0), map);
}

TEST_F(TranmapFixture, CacheIsWrittenReadBackAndReplacedWhenDamaged)
{
    const byte *made = R_NormalTranMap(40, 0);
    // A copy, so that the comparisons below do not depend on what later calls do with the returned
    // buffer.
    const std::vector<byte> computed(made, made + TRANMAP_SIZE);
    const std::string file = NormalFile(40);
    ASSERT_EQ(fs::file_size(file), (uintmax_t)TRANMAP_SIZE);
    EXPECT_EQ(kvtest::ReadFile(file), computed);
    EXPECT_NE(std::string(playpal_dir).find("/tranmaps/"), std::string::npos);
    EXPECT_EQ(strlen(playpal_string), 32u);
    EXPECT_STREQ(playpal_dir, gt_playpal_dir);

    struct
    {
        const char *name;
        std::vector<uint8_t> content; // empty: a folder in its place
        bool from_cache;
    } cases[] = {
        {"good file is read back", std::vector<uint8_t>(TRANMAP_SIZE, 7), true},
        {"short file is replaced", std::vector<uint8_t>(TRANMAP_SIZE - 1, 7), false},
        {"long file is replaced", std::vector<uint8_t>(TRANMAP_SIZE + 1, 7), false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        kvtest::WriteFile(file, c.content);
        // Without this the call would return the map kept in memory and never look at the altered
        // file.
        normal_tranmap[40] = nullptr;
        const byte *map = R_NormalTranMap(40, 0);
        const std::vector<byte> got(map, map + TRANMAP_SIZE);
        // Size is the only thing that marks a file as damaged: 65536-style full-length content of
        // all 7s is accepted although no computation would give it.
        if (c.from_cache)
            EXPECT_EQ(got, c.content);
        else
        {
            EXPECT_EQ(got, computed);
            EXPECT_EQ(kvtest::ReadFile(file), computed);
        }
    }

    // A rebuild ignores the cache file; its write sweeps what a killed
    // write of the file left.
    kvtest::WriteFile(file, std::vector<uint8_t>(TRANMAP_SIZE, 9));
    kvtest::WriteFile(file + ".tmp" + std::to_string(kvtest::DeadPid()) + "-1", std::vector<uint8_t>(100, 9));
    // The map is still in memory and the file has the right size, so only the rebuild argument can
    // bring the computed bytes back.
    const byte *rebuilt = R_NormalTranMap(40, 1);
    EXPECT_EQ(std::vector<byte>(rebuilt, rebuilt + TRANMAP_SIZE), computed);
    EXPECT_EQ(kvtest::ReadFile(file), computed);
    // No temporary files are left behind.
    int files = 0;
    // A temporary file weighs 100 and any other file 1, so a total of 1 means exactly one finished
    // map; one map plus one leftover would give 101.
    for (const auto &entry : fs::directory_iterator(playpal_dir))
        files += entry.path().filename().string().find(".tmp") == std::string::npos ? 1 : 100;
    EXPECT_EQ(files, 1);
}

// The additive map is cached like the percentage maps: computed and written
// on the first start, read back on the next (a file of the right size is
// taken as it is), computed anew with a rebuild.
TEST_F(TranmapFixture, AdditiveMapIsCached)
{
    const byte *made = R_AdditiveTranMap(0);
    const std::vector<byte> computed(made, made + TRANMAP_SIZE);
    // The cached map must equal a direct computation with these two weights, so the expectation
    // does not rest on the cache path alone.
    const byte *direct = GenerateTranmapData(1.0, 0.5);
    EXPECT_EQ(computed, std::vector<byte>(direct, direct + TRANMAP_SIZE));
    const std::string file = std::string(playpal_dir) + "/addimap.dat";
    EXPECT_EQ(kvtest::ReadFile(file), computed);

    const std::vector<uint8_t> marked(TRANMAP_SIZE, 5);
    kvtest::WriteFile(file, marked);
    // No pointer is reset before this call, so the additive map is expected to come from the file
    // again on each plain request.
    const byte *read = R_AdditiveTranMap(0);
    EXPECT_EQ(std::vector<byte>(read, read + TRANMAP_SIZE), marked);
    const byte *rebuilt = R_AdditiveTranMap(1);
    EXPECT_EQ(std::vector<byte>(rebuilt, rebuilt + TRANMAP_SIZE), computed);
    EXPECT_EQ(kvtest::ReadFile(file), computed);
}

TEST_F(TranmapFixture, UnwritableCacheStillGivesTheMap)
{
    // NormalFile needs playpal_dir, which SetUp left null. Another percentage is used so that map
    // 30 is still unbuilt.
    R_NormalTranMap(0, 0); // builds the folder
    const std::string file = NormalFile(30);
    // A directory under the file's own name makes the final write fail while the rest of the cache
    // folder stays usable.
    fs::create_directories(file); // a folder where the file belongs
    testing::internal::CaptureStderr();
    const byte *map = R_NormalTranMap(30, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map[5 * 256 + 200], Mixed(5, 200, 0.30));
    EXPECT_NE(err.find("Couldn't write file " + file + ": "), std::string::npos) << err;
    EXPECT_TRUE(fs::is_directory(file));
    // The failed write must clean up its temporary file too.
    for (const auto &entry : fs::directory_iterator(playpal_dir))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(TranmapFixture, EachPaletteHasItsOwnFolder)
{
    const byte *first = R_NormalTranMap(50, 0);
    // Copied as a string because Forget clears the pointer.
    const std::string first_dir = playpal_dir;
    const std::vector<byte> first_map(first, first + TRANMAP_SIZE);

    Forget();
    UsePalette(Palette(0x55));
    const byte *second = R_NormalTranMap(50, 0);
    EXPECT_NE(std::string(playpal_dir), first_dir);
    EXPECT_EQ(second[3 * 256 + 250], Mixed(3, 250, 0.5));
    // Building the second palette's map must leave the first palette's file untouched.
    EXPECT_EQ(kvtest::ReadFile(first_dir + "/tranmap_50.dat"), first_map);

    // The first palette again finds its own cache.
    Forget();
    UsePalette(Palette(0));
    R_NormalTranMap(50, 0);
    EXPECT_EQ(std::string(playpal_dir), first_dir);
}

TEST_F(TranmapFixture, GenericMaps)
{
    struct
    {
        const char *name;
        int percent;
    } cases[] = {{"foreground only", 100}, {"background only", 0}, {"a third", 33}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        R_GetGenericTranMap(c.percent);
        const byte *map = generic_tranmaps[c.percent];
        ASSERT_NE(map, nullptr);
        // Weights in 1/4096 that always add up to 4096: 33 percent gives w1 = 1351 (rounded down)
        // and w2 = 2745, 100 percent gives 4096 and 0.
        const long w1 = (c.percent * 1024) / 25, w2 = 4096 - w1;
        for (int i : {0, 9, 130, 255})
            for (int j : {1, 64, 254})
            {
                // Nearest to the weighted mix, searched from 255 down.
                long best_v = 0;
                int best = -1;
                for (int k = 255; k >= 0; k--)
                {
                    long v = 0;
                    for (int ch = 0; ch < 3; ch++)
                    {
                        const long t = w1 * palette[j * 3 + ch] + w2 * palette[i * 3 + ch];
                        // Squared distance to the mix t / 4096, scaled by 2048 and without the
                        // term that is the same for every k. The order of candidates is unchanged,
                        // but v can be negative.
                        v += palette[k * 3 + ch] * (2048L * palette[k * 3 + ch] - t);
                    }
                    // The first candidate is recognised by best, not by best_v, as a negative v is
                    // valid. The strict comparison keeps the higher index on a tie.
                    if (best < 0 || v < best_v)
                    {
                        best = k;
                        best_v = v;
                    }
                }
                ASSERT_EQ(map[i * 256 + j], best) << i << "," << j;
                // At either extreme the mix is exactly one palette colour, and as the colours are
                // distinct the nearest one is that colour itself.
                if (c.percent == 100)
                {
                    EXPECT_EQ(map[i * 256 + j], j);
                }
                if (c.percent == 0)
                {
                    EXPECT_EQ(map[i * 256 + j], i);
                }
            }
        char name[32];
        snprintf(name, sizeof(name), "/gentranmap_%03d.dat", c.percent);
        EXPECT_EQ(fs::file_size(std::string(gt_playpal_dir) + name), (uintmax_t)TRANMAP_SIZE);
    }
    // Out of range asks nothing.
    R_GetGenericTranMap(101);
    R_GetGenericTranMap(-1);

    // A later run reads the cache.
    Forget();
    // This call only brings gt_playpal_dir back so the file can be named. The file is then
    // overwritten and memory cleared again, so the 42 read below can only have come from disk.
    R_GetGenericTranMap(33);
    ASSERT_NE(gt_playpal_dir, nullptr);
    const std::string file = std::string(gt_playpal_dir) + "/gentranmap_033.dat";
    kvtest::WriteFile(file, std::vector<uint8_t>(TRANMAP_SIZE, 42));
    Forget();
    R_GetGenericTranMap(33);
    EXPECT_EQ(generic_tranmaps[33][1234], 42);
}

TEST_F(TranmapFixture, WeaponMapsFollowTheSettings)
{
    struct
    {
        const char *name;
        int invis, pct;
        // Percentages of the maps expected, and no others. With both settings on, 30 is half of
        // 60, the two effects combined.
        std::vector<int> built;
    } cases[] = {
        {"nothing asked", 0, 100, {}},
        {"invisibility", 1, 100, {50}},
        {"percent", 0, 60, {60}},
        {"both", 1, 60, {50, 60, 30}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Maps left from the previous case would be counted below.
        for (byte *&m : generic_tranmaps)
            m = nullptr;
        // Cached maps make this cheap after the first build.
        pspr_invis_translucent = c.invis;
        pspr_translucency_pct = c.pct;
        R_InitWeaponTranMaps();
        int count = 0;
        for (int p = 0; p <= 100; p++)
            count += generic_tranmaps[p] != nullptr;
        // The exact count together with the check of each listed slot proves that no unlisted map
        // was built.
        EXPECT_EQ(count, (int)c.built.size());
        for (int p : c.built)
            EXPECT_NE(generic_tranmaps[p], nullptr) << p;
    }
}

} // namespace
