// Column patches: conversion from linear pictures and PNG lumps, the patch
// check and the replacement picture.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/v_patch.h"
#include "core/v_png.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "support/lump_directory.h"
#include "support/png_builder.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

using kvtest::Lump;
using kvtest::PngImage;

namespace
{

// The cast through int16_t restores the sign: bytes 251, 255 read as -5, not 65531. The picture
// offsets need this, since they may be negative.
int LE16(const uint8_t *p)
{
    return (int16_t)(uint16_t)(p[0] | (p[1] << 8));
}

// The top byte is widened to unsigned before its shift, because a value of 128 or more shifted by
// 24 would not fit in an int.
uint32_t LE32(const uint8_t *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}

// One run of opaque pixels in a column. The top delta is kept as the stored byte, not as a row
// number; Unpack works out the rows. The defaulted comparison lets the tests compare whole posts.
struct Post
{
    int topdelta;
    std::vector<uint8_t> pixels;
    bool operator==(const Post &) const = default;
};

// The posts of column x, as stored.
std::vector<Post> Posts(const uint8_t *patch, size_t size, int x)
{
    std::vector<Post> posts;
    // The table of column offsets follows the 8-byte header, with 4 bytes for each column, counted
    // from the start of the patch.
    size_t at = LE32(patch + 8 + 4 * x);
    while (at < size && patch[at] != 255)
    {
        // A post takes its length plus 4 bytes: top delta, length, a padding pixel, the pixels and
        // another padding pixel. For 1, 1, 7, 7, 7, 255 at offset 12, the single pixel is at 15
        // and the next post would start at 17, where 255 ends the column.
        EXPECT_LE(at + 4 + patch[at + 1], size);
        Post post{patch[at], {}};
        post.pixels.assign(patch + at + 3, patch + at + 3 + patch[at + 1]);
        posts.push_back(post);
        at += patch[at + 1] + 4;
    }
    // The loop also stops at the end of the data, so this tells a column closed by its 255 byte
    // from one that has none.
    EXPECT_LT(at, size) << "column " << x << " runs past the patch";
    return posts;
}

// Draws a patch back into width x height pixels (-1 where nothing is
// drawn), reading top deltas with the tall-picture rule.
std::vector<int> Unpack(const uint8_t *patch, size_t size)
{
    const int w = LE16(patch);
    const int h = LE16(patch + 2);
    std::vector<int> out((size_t)w * h, -1);
    for (int x = 0; x < w; x++)
    {
        // Starting at -1 makes a first top delta of 0 count as an absolute row, because 0 is
        // greater than -1.
        int top = -1;
        for (const Post &post : Posts(patch, size, x))
        {
            // A delta above the current top is an absolute row; any other is added to it. The
            // deltas 0, 254, 0 therefore give the rows 0, 254 and 254 + 0 = 254, which is how a
            // column gets past row 254.
            top = post.topdelta > top ? post.topdelta : top + post.topdelta;
            for (size_t k = 0; k < post.pixels.size(); k++)
            {
                EXPECT_LT(top + (int)k, h);
                // The expectation above reports a bad row but lets the test go on, so this check
                // keeps the write inside the array.
                if (top + (int)k < h)
                {
                    out[x + (top + k) * w] = post.pixels[k];
                }
            }
        }
    }
    return out;
}

// Runs the converter and returns a copy of the patch, so the zone block can be freed here. On the
// way it checks the block's bookkeeping: the owner pointer is set to the patch, the reported size
// is the block's size, and freeing the block clears the owner again.
std::vector<uint8_t> Convert(const std::vector<uint8_t> &pixels, int w, int h, int transparent)
{
    void *owner = nullptr;
    int size = -1;
    auto *patch = reinterpret_cast<uint8_t *>(
        V_LinearToTransPatch(pixels.data(), w, h, &size, transparent, TAG_STATIC, &owner));
    EXPECT_EQ(owner, patch);
    EXPECT_EQ((size_t)size, Z_BlockSize(patch));
    std::vector<uint8_t> out(patch, patch + size);
    Z_Free(patch);
    EXPECT_EQ(owner, nullptr);
    return out;
}

TEST(LinearToTransPatch, ExactLayout)
{
    // The expected bytes are width, height and two zero offsets in 16 bits each, then one 32-bit
    // offset per column, then the posts. With two columns the data starts at 8 + 2 * 4 = 16, and
    // an empty first column of one byte puts the second at 17. A width of 0 leaves only the
    // header.
    const struct
    {
        std::vector<uint8_t> pixels;
        int w, h, transparent;
        std::vector<uint8_t> expected;
    } cases[] = {
        // One post: top delta 1, length 1, copies of the pixel around it.
        {{5, 7, 5}, 1, 3, 5, {1, 0, 3, 0, 0, 0, 0, 0, 12, 0, 0, 0, 1, 1, 7, 7, 7, 255}},
        // Entirely transparent: each column is only its end byte.
        {{9, 9, 9, 9}, 2, 2, 9, {2, 0, 2, 0, 0, 0, 0, 0, 16, 0, 0, 0, 17, 0, 0, 0, 255, 255}},
        // -1: every pixel is opaque, index 255 included.
        {{255, 3}, 1, 2, -1, {1, 0, 2, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 2, 255, 255, 3, 3, 255}},
        {{}, 0, 5, -1, {0, 0, 5, 0, 0, 0, 0, 0}},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(Convert(c.pixels, c.w, c.h, c.transparent), c.expected);
    }
}

// A top delta of 255 would read as the end of the column, so 254 is the largest step. Rows beyond
// it are reached by an empty post at 254 followed by a post with a relative delta.
TEST(LinearToTransPatch, TallColumnsSplitIntoSteps)
{
    // A 300-row opaque column: (0, 254 pixels), step (254, none), (0, 46).
    std::vector<uint8_t> column(300);
    for (int y = 0; y < 300; y++)
    {
        column[y] = (uint8_t)(y % 200);
    }
    const auto patch = Convert(column, 1, 300, -1);
    const auto posts = Posts(patch.data(), patch.size(), 0);
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].topdelta, 0);
    EXPECT_EQ(posts[0].pixels, std::vector<uint8_t>(column.begin(), column.begin() + 254));
    EXPECT_EQ(posts[1], (Post{254, {}}));
    EXPECT_EQ(posts[2].topdelta, 0);
    EXPECT_EQ(posts[2].pixels, std::vector<uint8_t>(column.begin() + 254, column.end()));
    // Header, one column offset, the three posts with 4 bytes of overhead each, and the end byte:
    // 325 bytes in all.
    EXPECT_EQ(patch.size(), 8 + 4 + (254 + 4) + 4 + (46 + 4) + 1u);
}

TEST(LinearToTransPatch, RoundTripsThroughTheTallPictureRule)
{
    // Columns of 700 rows with transparent runs of several lengths and
    // phases, so posts start before, at and after each step.
    const int w = 6, h = 700;
    std::vector<uint8_t> pixels((size_t)w * h);
    // Each pair gives the opaque rows and then the transparent rows of a repeating pattern. The
    // pair {253, 2} repeats every 255 rows, so its runs drift by one row against the 254-row
    // steps, while {254, 254} stays in line with them.
    const int runs[w][2] = {{0, 0}, {3, 250}, {253, 2}, {100, 300}, {1, 1}, {254, 254}};
    for (int x = 0; x < w; x++)
    {
        for (int y = 0; y < h; y++)
        {
            const int on = runs[x][0], off = runs[x][1];
            // Testing off first keeps the fully opaque column {0, 0} from taking a remainder by
            // zero.
            const bool clear = off > 0 && (y % (on + off)) >= on;
            // Opaque colours stay within 1 to 254, so none of them equals index 0, which is passed
            // as the transparent one.
            pixels[x + y * w] = clear ? 0 : (uint8_t)(1 + (x * 31 + y) % 254);
        }
    }
    const auto patch = Convert(pixels, w, h, 0);
    const auto drawn = Unpack(patch.data(), patch.size());
    for (int x = 0; x < w; x++)
    {
        for (const Post &post : Posts(patch.data(), patch.size(), x))
        {
            EXPECT_LE(post.pixels.size(), 254u);
        }
        for (int y = 0; y < h; y++)
        {
            const int want = pixels[x + y * w] == 0 ? -1 : pixels[x + y * w];
            ASSERT_EQ(drawn[x + y * w], want) << "x " << x << " y " << y;
        }
    }
}

// Builds a patch by hand, valid or not. Bytes that are not set stay 255, so an offset to any byte
// after the table finds an empty column, and offsets left out of the list read as 0xFFFFFFFF. The
// size must have room for the header and the listed offsets, as nothing here checks it.
std::vector<uint8_t> PatchBytes(int w, int h, std::vector<uint32_t> offsets, size_t size)
{
    std::vector<uint8_t> p(size, 255);
    p[0] = (uint8_t)w;
    p[1] = (uint8_t)(w >> 8);
    p[2] = (uint8_t)h;
    p[3] = (uint8_t)(h >> 8);
    for (size_t x = 0; x < offsets.size(); x++)
    {
        for (int b = 0; b < 4; b++)
        {
            p[8 + 4 * x + b] = (uint8_t)(offsets[x] >> (8 * b));
        }
    }
    return p;
}

std::vector<uint8_t> TestPlaypal()
{
    return kvtest::MakePlaypal(1);
}

// Colours for a picture's own palette: entry i of the result is the game colour indices[i], so a
// test can tell which game index each pixel should become.
std::vector<uint8_t> PaletteOf(const std::vector<int> &indices)
{
    return kvtest::PaletteEntries(TestPlaypal(), indices);
}

class PatchLumpTest : public ::testing::Test
{
  protected:
    // Puts PLAYPAL in front of the test's lumps, since decoding a PNG needs the game palette.
    // TNT1A0 goes between sprite markers as the replacement for pictures that fail to decode;
    // tests of its absence pass false.
    void Load(const std::vector<Lump> &lumps, bool with_empty_sprite = true)
    {
        std::vector<Lump> all = {{"PLAYPAL", TestPlaypal()}};
        all.insert(all.end(), lumps.begin(), lumps.end());
        if (with_empty_sprite)
        {
            all.push_back({"S_START", {}});
            all.push_back({"TNT1A0", EmptySprite()});
            all.push_back({"S_END", {}});
        }
        kvtest::LoadWad(dir.File("test.wad"), all);
    }

    static std::vector<uint8_t> EmptySprite() { return kvtest::MakePatch(2, 2, {-1, -1, -1, -1}, 1, 1); }

    int Num(const char *name)
    {
        const int lump = W_CheckNumForName(name, LUMPNS_GLOBAL);
        EXPECT_GE(lump, 0) << name;
        return lump;
    }

    // The cached picture of the lump and its size.
    std::vector<uint8_t> Picture(const char *name)
    {
        const int lump = Num(name);
        const auto *p = reinterpret_cast<const uint8_t *>(V_CachePatchNum(lump, TAG_CACHE));
        // A cache size of 0 means the lump is held as stored, so its own size applies. It is read
        // after the caching call, which is what sets it for a converted or replaced picture.
        const int32_t size = lumpinfo[lump].cache_size ? lumpinfo[lump].cache_size : lumpinfo[lump].size;
        EXPECT_EQ(Z_BlockSize(p), (size_t)size) << name;
        // A copy, because a block tagged TAG_CACHE may be purged later.
        return std::vector<uint8_t>(p, p + size);
    }

    void TearDown() override { W_ResetDirectory(); }

    kvtest::TempDir dir;
};

TEST_F(PatchLumpTest, PatchCheck)
{
    // A column offset must lie between the end of the table and the last byte. With three columns
    // the table ends at 8 + 3 * 4 = 20, so in a 24-byte lump 20 and 23 pass while 19 and 24 fail.
    // TALLEST and TOOTALL stand on both sides of the height limit, 16384.
    const struct
    {
        const char *name;
        std::vector<uint8_t> data;
        int expected;
    } cases[] = {
        {"VALID", kvtest::MakePatch(3, 2, {1, -1, 3, 4, 5, -1}), 1},
        {"NINE", kvtest::Bytes("not a pic"), 0},
        {"TWELVE", PatchBytes(1, 1, {12}, 12), 0},
        // Third column offset at the end of the lump, then at its last byte.
        {"ATEND", PatchBytes(3, 1, {20, 20, 24}, 24), 0},
        {"ATLAST", PatchBytes(3, 1, {20, 20, 23}, 24), 1},
        {"LOWOFS", PatchBytes(3, 1, {19, 20, 21}, 24), 0},
        {"WIDE", PatchBytes(16385, 1, {}, 70000), 0},
        {"NOHEIGHT", PatchBytes(1, 0, {12}, 16), 0},
        {"TALLEST", PatchBytes(1, 16384, {12}, 16), 1},
        {"TOOTALL", PatchBytes(1, 16385, {12}, 16), 0},
        {"NEGWIDTH", PatchBytes(-1, 1, {}, 16), 0},
        // Width below a quarter of the size, but the offset table would
        // run past the lump: refused without reading past it.
        {"SHORTTAB", PatchBytes(3, 1, {}, 17), 0},
    };
    std::vector<Lump> lumps;
    for (const auto &c : cases)
    {
        lumps.push_back({c.name, c.data});
    }
    Load(lumps);

    for (const auto &c : cases)
    {
        EXPECT_EQ(V_LumpIsPatch(Num(c.name)), c.expected) << c.name;
    }
    // A negative lump number is simply not a patch here, whereas V_CachePatchNum exits on one.
    EXPECT_EQ(V_LumpIsPatch(-1), 0);
    // Lumps that are not PNG pictures come back unchanged.
    EXPECT_EQ(Picture("NINE"), kvtest::Bytes("not a pic"));
}

TEST_F(PatchLumpTest, IndexedPngBecomesATranslatedPatchWithOffsets)
{
    // 4-bit picture; its palette entry 2 is transparent.  Entries are game
    // colours 30, 31, 32, 33, so every index is translated.
    PngImage img;
    img.width = 3;
    img.height = 3;
    img.bit_depth = 4;
    img.samples = {0, 2, 1, 2, 2, 3, 1, 2, 0};
    img.palette = PaletteOf({30, 31, 32, 33});
    // Entries 2 and 3 both have alpha 0, but only the first of them becomes transparent: the pixel
    // with index 3 is still expected as colour 33.
    img.trns = std::vector<uint8_t>{255, 255, 0, 0};
    img.grab = std::pair{-5, 30};

    PngImage untouched = img;  // without grAb and tRNS: offsets 0, opaque
    untouched.grab.reset();
    untouched.trns.reset();
    PngImage damaged_crc = img;
    damaged_crc.bad_crc = true;
    // Other private chunks, and a "grAb" of the wrong length, before the
    // offsets: the first "grAb" of 8 bytes counts.
    PngImage after_others = img;
    after_others.extra = {{"abCd", {1, 2, 3, 4}}, {"grAb", {0, 0, 0, 9}}, {"zzZz", {}}};

    Load({{"PIC", kvtest::MakePng(img)}, {"PLAIN", kvtest::MakePng(untouched)},
          {"BADCRC", kvtest::MakePng(damaged_crc)}, {"OTHERS", kvtest::MakePng(after_others)}});

    // The three pictures differ only in checksums or extra chunks, so their pixels and offsets
    // must come out the same.
    for (const char *name : {"PIC", "BADCRC", "OTHERS"})
    {
        const auto patch = Picture(name);
        EXPECT_EQ(LE16(patch.data() + 4), -5) << name;
        EXPECT_EQ(LE16(patch.data() + 6), 30) << name;
        EXPECT_EQ(Unpack(patch.data(), patch.size()),
                  (std::vector<int>{30, -1, 31, -1, -1, 33, 31, -1, 30}))
            << name;
        EXPECT_EQ(V_LumpIsPatch(Num(name)), 1) << name;
    }
    const auto plain = Picture("PLAIN");
    EXPECT_EQ(LE16(plain.data() + 4), 0);
    EXPECT_EQ(LE16(plain.data() + 6), 0);
    // Without tRNS, index 2 is an ordinary colour and its four pixels become 32.
    EXPECT_EQ(Unpack(plain.data(), plain.size()), (std::vector<int>{30, 32, 31, 32, 32, 33, 31, 32, 30}));
}

TEST_F(PatchLumpTest, TallOpaquePngSplitsItsPosts)
{
    std::vector<uint8_t> column(300);
    for (int y = 0; y < 300; y++)
    {
        // The value wraps to 0 at row 256, so the column uses all 256 indices, with 255 as an
        // opaque colour among them. The palette equals the game's, so the indices are expected
        // unchanged.
        column[y] = (uint8_t)y;
    }
    std::vector<int> all(256);
    for (int i = 0; i < 256; i++)
    {
        all[i] = i;
    }
    Load({{"TALL", kvtest::MakeIndexedPng(1, 300, column, PaletteOf(all))}});

    const auto patch = Picture("TALL");
    const auto posts = Posts(patch.data(), patch.size(), 0);
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0], (Post{0, std::vector<uint8_t>(column.begin(), column.begin() + 254)}));
    EXPECT_EQ(posts[1], (Post{254, {}}));
    EXPECT_EQ(posts[2], (Post{0, std::vector<uint8_t>(column.begin() + 254, column.end())}));
    EXPECT_EQ(lumpinfo[Num("TALL")].cache_size, (int)patch.size());
}

TEST_F(PatchLumpTest, DamagedPicturesBecomeTheEmptySprite)
{
    // A sound picture; HUGE and TRUNC each start from it and spoil its dimensions or its image
    // data.
    PngImage good;
    good.width = 2;
    good.height = 1;
    good.samples = {0, 1};
    good.palette = PaletteOf({1, 2});
    PngImage huge = good;
    huge.width = 100000;
    huge.height = 100000;
    huge.idat = std::vector<uint8_t>{0x78, 0x9c, 0x63, 0x00, 0x00};
    PngImage truncated = good;
    truncated.idat = std::vector<uint8_t>{0x78, 0x9c};
    std::vector<uint8_t> garbage = {137, 80, 78, 71, 13, 10, 26, 10};
    // Much longer than the empty sprite that replaces it, so using the lump's own size on the copy
    // would read past its end.
    garbage.resize(5000, 0x11);

    Load({{"HUGE", kvtest::MakePng(huge)}, {"TRUNC", kvtest::MakePng(truncated)}, {"GARBAGE", garbage}});
    for (const char *name : {"HUGE", "TRUNC", "GARBAGE"})
    {
        // The copy's size replaces the lump's, so the check reads within it.
        EXPECT_EQ(Picture(name), EmptySprite()) << name;
        EXPECT_EQ(lumpinfo[Num(name)].cache_size, (int)EmptySprite().size()) << name;
        EXPECT_EQ(V_LumpIsPatch(Num(name)), 1) << name;
    }
}

TEST_F(PatchLumpTest, WithoutAUsableEmptySpriteABuiltInPictureStandsIn)
{
    const std::vector<uint8_t> garbage = {137, 80, 78, 71, 13, 10, 26, 10, 0, 0};
    // A 1 x 1 patch whose only column, at offset 12, is just the end byte: it draws nothing and
    // still passes the patch check.
    const std::vector<uint8_t> builtin = {1, 0, 1, 0, 0, 0, 0, 0, 12, 0, 0, 0, 255};

    Load({{"BAD", garbage}}, false);
    EXPECT_EQ(Picture("BAD"), builtin);
    EXPECT_EQ(V_LumpIsPatch(Num("BAD")), 1);

    // The empty sprite itself undecodable: no endless replacement.
    Load({{"BAD", garbage}, {"S_START", {}}, {"TNT1A0", garbage}, {"S_END", {}}}, false);
    EXPECT_EQ(Picture("BAD"), builtin);
}

TEST_F(PatchLumpTest, CachedPictureMovesToTheAskedTag)
{
    PngImage img;
    img.width = 1;
    img.height = 1;
    img.samples = {0};
    img.palette = PaletteOf({9});
    Load({{"PIC", kvtest::MakePng(img)}});

    const int lump = Num("PIC");
    patch_t *first = V_CachePatchNum(lump, TAG_STATIC);
    Z_FreeTag(TAG_CACHE);
    EXPECT_EQ(lumpcache[lump], first);  // static blocks are not purged
    // The same block comes back, now under TAG_CACHE. The next Z_FreeTag proves the change of tag,
    // because it frees the block and clears its lumpcache entry.
    EXPECT_EQ(V_CachePatchNum(lump, TAG_CACHE), first);
    Z_FreeTag(TAG_CACHE);
    EXPECT_EQ(lumpcache[lump], nullptr);
}

TEST_F(PatchLumpTest, TheProgramsOwnSpritePicture)
{
    // The built-in 4 x 4 dot: offsets (2, 3), index 0 transparent, the rest
    // light greys.
    if (getenv("KV_TEST_PK3") == nullptr)
    {
        GTEST_SKIP() << "KV_TEST_PK3 is not set";
    }
    const std::string pk3 = kvtest::Pk3Path();
    const std::string pk3_dir = pk3.substr(0, pk3.find_last_of('/'));
    W_ResetDirectory();
    // The override points into pk3_dir's own buffer, so it is set only around LoadBaseFile and
    // cleared before that string goes away.
    basefile_dir_override = pk3_dir.c_str();
    LoadBaseFile();
    basefile_dir_override = nullptr;
    // This WAD supplies the palette that decoding the sprite needs. It is added before
    // W_InitMultipleFiles, so the lookup below covers both files.
    const std::string path =
        kvtest::WriteFile(dir.File("pal.wad"), kvtest::BuildWad({{"PLAYPAL", TestPlaypal()}}));
    ASSERT_EQ(W_AddPath(path.c_str()), 1);
    W_InitMultipleFiles();

    const int lump = W_CheckNumForName("KTFLA0", LUMPNS_SPRITES);
    ASSERT_GE(lump, 0);
    const auto *p = reinterpret_cast<const uint8_t *>(V_CachePatchNum(lump, TAG_CACHE));
    const std::vector<uint8_t> patch(p, p + lumpinfo[lump].cache_size);
    EXPECT_EQ(LE16(patch.data()), 4);
    EXPECT_EQ(LE16(patch.data() + 4), 2);
    EXPECT_EQ(LE16(patch.data() + 6), 3);
    const auto drawn = Unpack(patch.data(), patch.size());
    // Pixels are numbered row by row, so these are the four corners of the 4 x 4 picture, and 5 is
    // the inner pixel at column 1, row 1.
    for (int corner : {0, 3, 12, 15})
    {
        EXPECT_EQ(drawn[corner], -1) << corner;
    }
    EXPECT_NE(drawn[5], -1);
    EXPECT_EQ(V_LumpIsPatch(lump), 1);
}

TEST_F(PatchLumpTest, LumpNumbersOutOfRangeAreFatal)
{
    // In this style the child process runs the test again from its start, so it loads its own
    // directory before making the fatal call.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    Load({});
    // numlumps is the first number past the directory, the smallest one that is too large.
    EXPECT_EXIT(V_CachePatchNum(numlumps, TAG_CACHE), testing::ExitedWithCode(255),
                std::to_string(numlumps) + " >= numlumps");
    EXPECT_EXIT(V_CachePatchNum(-3, TAG_CACHE), testing::ExitedWithCode(255), ">= numlumps");
}

} // namespace
