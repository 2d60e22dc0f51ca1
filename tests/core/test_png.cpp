// PNG decoding into game palette indices, and the flat cache.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "core/v_nearest.h"
#include "core/v_png.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "support/lump_directory.h"
#include "support/png_builder.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

namespace test_png
{

using kvtest::Lump;
using kvtest::PngImage;

namespace
{

// The test palette: the builder's ramp, with entry 40 exactly (252, 0, 0),
// entry 41 (255, 1, 1), whose 6-bit cell is nearer to entry 40, and entry 42
// mid grey.  Every other entry's own colour decodes to itself.
std::vector<uint8_t> TestPlaypal()
{
    std::vector<uint8_t> pal = kvtest::MakePlaypal(1);
    const uint8_t e40[3] = {252, 0, 0};
    const uint8_t e41[3] = {255, 1, 1};
    const uint8_t e42[3] = {128, 128, 128};
    memcpy(&pal[40 * 3], e40, 3);
    memcpy(&pal[41 * 3], e41, 3);
    memcpy(&pal[42 * 3], e42, 3);
    return pal;
}

std::vector<uint8_t> PaletteOf(const std::vector<int> &indices)
{
    return kvtest::PaletteEntries(TestPlaypal(), indices);
}

class PngTest : public ::testing::Test
{
  protected:
    // The checkerboard's squares as the colour ranges above core give them:
    // dark checker_dark (3 unless a test changes it), light 55.
    static inline byte checker_dark;
    static void CheckerColors(byte *dark, byte *light)
    {
        *dark = checker_dark;
        *light = 55;
    }
    void SetUp() override
    {
        saved_checker = V_CheckerColors;
        V_CheckerColors = CheckerColors;
        checker_dark = 3;
        // The colour lookup of an earlier test's palette is built again.
        V_ResetPNGColors();
        // A checkerboard of an earlier test is made again with these colours.
        Z_FreeTag(TAG_LEVEL);
    }

    // Loads a WAD holding PLAYPAL (unless left out) and the lumps; returns
    // the index of each named lump in the directory.
    void Load(const std::vector<Lump> &lumps, bool with_playpal = true)
    {
        std::vector<Lump> all;
        if (with_playpal)
        {
            all.push_back({"PLAYPAL", TestPlaypal()});
        }
        all.insert(all.end(), lumps.begin(), lumps.end());
        kvtest::LoadWad(dir.File("test.wad"), all);
    }

    int Num(const char *name)
    {
        const int lump = W_CheckNumForName(name, LUMPNS_GLOBAL);
        EXPECT_GE(lump, 0) << name;
        return lump;
    }

    std::vector<uint8_t> Flat(const char *name)
    {
        const int lump = Num(name);
        const byte *flat = V_CacheFlatNum(lump, TAG_CACHE);
        const int32_t size = lumpinfo[lump].cache_size ? lumpinfo[lump].cache_size : lumpinfo[lump].size;
        EXPECT_EQ(Z_BlockSize(flat), (size_t)size) << name;
        return std::vector<uint8_t>(flat, flat + size);
    }

    void TearDown() override
    {
        W_ResetDirectory();
        V_CheckerColors = saved_checker;
    }

    void (*saved_checker)(byte *, byte *) = nullptr;

    kvtest::TempDir dir;
};

std::vector<uint8_t> Padded(std::vector<uint8_t> pixels)
{
    pixels.resize(4096, 0);
    return pixels;
}

std::vector<uint8_t> Checkerboard()
{
    std::vector<uint8_t> out(4096);
    for (int y = 0; y < 64; y++)
    {
        for (int x = 0; x < 64; x++)
        {
            out[y * 64 + x] = ((x / 16 + y / 16) % 2) ? 55 : 3;
        }
    }
    return out;
}

PngImage Image(uint32_t w, uint32_t h, uint8_t color_type, uint8_t depth, std::vector<uint8_t> samples)
{
    PngImage img;
    img.width = w;
    img.height = h;
    img.color_type = color_type;
    img.bit_depth = depth;
    img.samples = std::move(samples);
    return img;
}

TEST_F(PngTest, DecodesEveryColourTypeToGamePaletteIndices)
{
    const std::vector<uint8_t> pal = TestPlaypal();
    auto rgb = [&](std::vector<int> idx) {
        std::vector<uint8_t> s;
        for (int i : idx)
        {
            s.insert(s.end(), pal.begin() + i * 3, pal.begin() + i * 3 + 3);
        }
        return s;
    };

    // 4-bit picture whose palette lists game colours 9, 200, 40, 255, 0.
    PngImage four = Image(5, 1, 3, 4, {0, 1, 2, 3, 4});
    four.palette = PaletteOf({9, 200, 40, 255, 0});
    PngImage two = Image(3, 2, 3, 2, {3, 2, 1, 0, 1, 2});
    two.palette = PaletteOf({7, 8, 9, 10});
    PngImage one = Image(9, 1, 3, 1, {1, 0, 0, 1, 1, 1, 0, 1, 0});
    one.palette = PaletteOf({128, 129});
    // Game palette as the picture's own: indices kept.
    PngImage same = Image(4, 1, 3, 8, {0, 41, 128, 255});
    same.palette = PaletteOf([] {
        std::vector<int> all(256);
        for (int i = 0; i < 256; i++) all[i] = i;
        return all;
    }());
    PngImage truecolour = Image(4, 1, 2, 8, rgb({5, 77, 40, 254}));
    // Pure red lies in the 6-bit cell of (252, 0, 0).
    truecolour.samples.insert(truecolour.samples.end(), {255, 0, 0, 255, 1, 1});
    truecolour.width = 6;
    PngImage deep = Image(2, 1, 2, 16, rgb({17, 250}));
    PngImage damaged_crc = four;
    damaged_crc.bad_crc = true;
    PngImage grey = Image(2, 1, 0, 8, {128, 131});

    const struct
    {
        const char *name;
        PngImage image;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"FOURBIT", four, {9, 200, 40, 255, 0}},
        {"TWOBIT", two, {10, 9, 8, 7, 8, 9}},
        {"ONEBIT", one, {129, 128, 128, 129, 129, 129, 128, 129, 128}},
        {"SAMEPAL", same, {0, 41, 128, 255}},
        {"RGB", truecolour, {5, 77, 40, 254, 40, 40}},
        {"RGB16", deep, {17, 250}},
        {"BADCRC", damaged_crc, {9, 200, 40, 255, 0}},
        {"GREY", grey, {42, 42}},
    };

    std::vector<Lump> lumps;
    for (const auto &c : cases)
    {
        lumps.push_back({c.name, kvtest::MakePng(c.image)});
    }
    Load(lumps);

    for (const auto &c : cases)
    {
        EXPECT_EQ(Flat(c.name), Padded(c.expected)) << c.name;
    }
}

// Every colour of a true-colour picture becomes the palette colour that the
// plain search finds for its 6-bit cell, whether its part of the lookup was
// built by an earlier picture or by this one.  The lookup keeps the palette
// of the first decoding, also for the parts built after PLAYPAL changed,
// until the colours are reset.  The large picture holds every cell once,
// with varying low bits.
TEST_F(PngTest, TrueColourPixelsMatchThePlainSearchForEveryColour)
{
    std::vector<uint8_t> every;
    for (int cell = 0; cell < 64 * 64 * 64; cell++)
    {
        const int r = cell >> 12, g = (cell >> 6) & 63, b = cell & 63;
        every.insert(every.end(), {uint8_t(r * 4 + (cell & 3)), uint8_t(g * 4 + ((cell >> 2) & 3)),
                                   uint8_t(b * 4 + ((cell >> 4) & 3))});
    }
    const std::vector<uint8_t> few = {255, 0, 0, 0, 0, 0, 130, 7, 250};
    const struct
    {
        std::vector<uint8_t> samples, bytes;
    } pictures[] = {{few, kvtest::MakePng(Image(3, 1, 2, 8, few))},
                    {every, kvtest::MakePng(Image(512, 512, 2, 8, every))}};

    const std::vector<uint8_t> first = TestPlaypal();
    std::vector<uint8_t> other = kvtest::MakePlaypal(1);
    for (size_t i = 0; i < other.size(); i++)
    {
        other[i] = uint8_t(other[i] * 37 + i / 3);
    }
    const struct
    {
        const std::vector<uint8_t> &loaded;
        bool reset;
        int picture;
        const std::vector<uint8_t> &pal; // the colours expected
    } steps[] = {
        {first, true, 0, first},
        {other, false, 1, first},
        {other, true, 1, other},
    };
    for (const auto &step : steps)
    {
        SCOPED_TRACE(&step - steps);
        kvtest::LoadWad(dir.File("pal.wad"), {{"PLAYPAL", step.loaded}});
        if (step.reset)
        {
            V_ResetPNGColors();
        }
        const auto &picture = pictures[step.picture];
        const std::vector<uint8_t> &pal = step.pal;
        png_image_t image;
        ASSERT_EQ(InitPNG(&image, picture.bytes.data(), picture.bytes.size()), 1);
        ASSERT_EQ(DecodePNG(&image), 1);
        ASSERT_EQ(image.size * 3, picture.samples.size());
        int wrong = 0;
        for (size_t i = 0; i < image.size; i++)
        {
            const uint8_t *p = &picture.samples[i * 3];
            const int want = I_GetNearestColor(pal.data(), p[0] & ~3, p[1] & ~3, p[2] & ~3);
            if (image.pixels[i] != want && wrong++ < 3)
            {
                ADD_FAILURE() << "pixel " << i << " (" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2])
                              << ") became " << int(image.pixels[i]) << ", the nearest is " << want;
            }
        }
        EXPECT_EQ(wrong, 0);
        FreePNG(&image);
    }
}

TEST_F(PngTest, TranslationOnlyWhenThePaletteDiffers)
{
    std::vector<int> all(256);
    for (int i = 0; i < 256; i++)
    {
        all[i] = i;
    }
    const auto same = kvtest::MakeIndexedPng(2, 1, {1, 2}, PaletteOf(all));
    // A short palette of game colours 70, 71: entries 0 and 1 need searches,
    // and index 9 lies beyond the palette.
    PngImage short_pal = Image(3, 1, 3, 8, {0, 1, 9});
    short_pal.palette = PaletteOf({70, 71});
    const auto shorter = kvtest::MakePng(short_pal);
    Load({});

    png_image_t image;
    ASSERT_EQ(InitPNG(&image, same.data(), same.size()), 1);
    ASSERT_EQ(DecodePNG(&image), 1);
    EXPECT_EQ(image.translation, nullptr);
    EXPECT_EQ(image.size, 2u);
    EXPECT_EQ(image.pixels[1], 2);
    FreePNG(&image);

    ASSERT_EQ(InitPNG(&image, shorter.data(), shorter.size()), 1);
    ASSERT_EQ(DecodePNG(&image), 1);
    ASSERT_NE(image.translation, nullptr);
    EXPECT_EQ(image.translation[0], 70);
    EXPECT_EQ(image.translation[1], 71);
    EXPECT_EQ(image.translation[9], 9);
    EXPECT_EQ(image.translation[255], 255);
    EXPECT_EQ(image.pixels[2], 9);
    FreePNG(&image);
}

TEST_F(PngTest, FlatSizes)
{
    std::vector<uint8_t> tall(64 * 128);
    for (size_t i = 0; i < tall.size(); i++)
    {
        tall[i] = (uint8_t)(i * 13);
    }
    std::vector<int> all(256);
    for (int i = 0; i < 256; i++)
    {
        all[i] = i;
    }
    Load({
        {"TALL", kvtest::MakeIndexedPng(64, 128, tall, PaletteOf(all))},
        {"RAW", kvtest::MakeFlat(7)},
        {"BIGRAW", kvtest::MakeFlat(9, 8192)},
        {"SHORT", kvtest::MakeFlat(5, 100)},
        {"EMPTY", {}},
    });

    EXPECT_EQ(Flat("TALL"), tall);
    EXPECT_EQ(lumpinfo[Num("TALL")].cache_size, 8192);
    EXPECT_EQ(Flat("RAW"), kvtest::MakeFlat(7));
    EXPECT_EQ(lumpinfo[Num("RAW")].cache_size, 0);
    EXPECT_EQ(Flat("BIGRAW"), kvtest::MakeFlat(9, 8192));
    // Short flats are padded, so drawers can read a whole 64 x 64 flat.
    EXPECT_EQ(Flat("SHORT"), Padded(kvtest::MakeFlat(5, 100)));
    EXPECT_EQ(Flat("EMPTY"), Padded({}));

    // A cached flat is returned as it is.
    const int lump = Num("SHORT");
    EXPECT_EQ(V_CacheFlatNum(lump, TAG_STATIC), lumpcache[lump]);
}

TEST_F(PngTest, DamagedFlatsBecomeTheCheckerboard)
{
    PngImage good = Image(2, 2, 3, 8, {0, 1, 1, 0});
    good.palette = PaletteOf({1, 2});

    PngImage truncated = good;
    truncated.idat = std::vector<uint8_t>{0x78, 0x9c, 0x63};
    PngImage no_palette = good;
    no_palette.palette.clear();
    PngImage huge = good;
    huge.width = 100000;
    huge.height = 100000;
    huge.idat = std::vector<uint8_t>{0x78, 0x9c, 0x63, 0x00, 0x00};

    std::vector<uint8_t> cut = kvtest::MakePng(good);
    cut.resize(40);
    std::vector<uint8_t> signature_only = {137, 80, 78, 71, 13, 10, 26, 10};
    // Long enough that reading it by its own size would overrun a 4096-byte flat.
    std::vector<uint8_t> long_garbage = signature_only;
    long_garbage.resize(10000, 0xAB);

    const struct
    {
        const char *name;
        std::vector<uint8_t> data;
        const char *message;
    } cases[] = {
        {"TRUNC", kvtest::MakePng(truncated), "DecodePNG: spng_decode_image"},
        {"NOPLTE", kvtest::MakePng(no_palette), "DecodePNG: spng_decode_image"},
        {"HUGE", kvtest::MakePng(huge), "DecodePNG: spng_get_ihdr"},
        {"CUT", cut, "DecodePNG: spng_decode_image"},
        {"SIGONLY", signature_only, "DecodePNG: spng_get_ihdr"},
        {"GARBAGE", long_garbage, "DecodePNG: spng_get_ihdr"},
    };
    std::vector<Lump> lumps;
    for (const auto &c : cases)
    {
        lumps.push_back({c.name, c.data});
    }
    Load(lumps);

    for (const auto &c : cases)
    {
        testing::internal::CaptureStderr();
        const std::vector<uint8_t> flat = Flat(c.name);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(flat, Checkerboard()) << c.name;
        EXPECT_EQ(lumpinfo[Num(c.name)].cache_size, 4096) << c.name;
        // The huge picture is refused at its header, before any buffer is
        // sized from it.
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    }
}

TEST_F(PngTest, CheckerboardIsRebuiltAfterTheLevelIsFreed)
{
    Load({{"BAD1", {137, 80, 78, 71, 13, 10, 26, 10, 0}}, {"BAD2", {137, 80, 78, 71, 13, 10, 26, 10, 1}}});
    EXPECT_EQ(Flat("BAD1")[0], 3);

    Z_FreeTag(TAG_LEVEL);
    checker_dark = 4;
    EXPECT_EQ(Flat("BAD2")[0], 4);
    // The first copy keeps its colours.
    EXPECT_EQ(Flat("BAD1")[0], 3);
}

TEST_F(PngTest, RgbaPicturesChooseTheLowestUnusedIndexAsTransparent)
{
    const std::vector<uint8_t> pal = TestPlaypal();
    std::vector<uint8_t> samples;
    // Opaque pixels use indices 0 to 16; two pixels are see-through.
    for (int i = 0; i < 17; i++)
    {
        samples.insert(samples.end(), {pal[i * 3], pal[i * 3 + 1], pal[i * 3 + 2], 255});
    }
    samples.insert(samples.end(), {1, 2, 3, 0, 200, 200, 200, 254});
    const auto bytes = kvtest::MakePng(Image(19, 1, 6, 8, samples));
    const auto opaque = kvtest::MakePng(Image(1, 1, 6, 8, {pal[0], pal[1], pal[2], 255}));
    Load({});

    png_image_t image;
    ASSERT_EQ(InitPNG(&image, bytes.data(), bytes.size()), 1);
    ASSERT_EQ(DecodePNG(&image), 1);
    EXPECT_EQ(image.transparent, 17);
    EXPECT_EQ(image.pixels[16], 16);
    EXPECT_EQ(image.pixels[17], 17);
    EXPECT_EQ(image.pixels[18], 17);
    FreePNG(&image);

    ASSERT_EQ(InitPNG(&image, opaque.data(), opaque.size()), 1);
    ASSERT_EQ(DecodePNG(&image), 1);
    EXPECT_EQ(image.transparent, -1);
    FreePNG(&image);
}

TEST_F(PngTest, TransparentIndexFromTheTrnsChunk)
{
    PngImage with = Image(1, 1, 3, 8, {0});
    with.palette = PaletteOf({1, 2, 3, 4});
    with.trns = std::vector<uint8_t>{255, 255, 0, 0};
    PngImage without = with;
    without.trns.reset();
    Load({});

    for (const auto &[img, expected] : {std::pair{with, 2}, std::pair{without, -1}})
    {
        const auto bytes = kvtest::MakePng(img);
        png_image_t image;
        ASSERT_EQ(InitPNG(&image, bytes.data(), bytes.size()), 1);
        ASSERT_EQ(PNG_GetTransparentIndex(&image), 1);
        EXPECT_EQ(image.transparent, expected);
        FreePNG(&image);
    }
}

TEST_F(PngTest, BadLumpNumbersAndMissingPaletteAreFatal)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    PngImage img = Image(1, 1, 3, 8, {0});
    img.palette = PaletteOf({1});
    std::vector<uint8_t> short_pal(700, 0);

    Load({{"PIC", kvtest::MakePng(img)}}, false);
    EXPECT_EXIT(V_CacheFlatNum(Num("PIC"), TAG_CACHE), testing::ExitedWithCode(255), "PLAYPAL not found!");
    EXPECT_EXIT(V_CacheFlatNum(numlumps, TAG_CACHE), testing::ExitedWithCode(255),
                std::to_string(numlumps) + " >= numlumps");
    EXPECT_EXIT(V_CacheFlatNum(-1, TAG_CACHE), testing::ExitedWithCode(255), ">= numlumps");

    Load({{"PLAYPAL", short_pal}, {"PIC", kvtest::MakePng(img)}}, false);
    EXPECT_EXIT(V_CacheFlatNum(Num("PIC"), TAG_CACHE), testing::ExitedWithCode(255), "PLAYPAL is 700 bytes");
}

} // namespace

} // namespace test_png
