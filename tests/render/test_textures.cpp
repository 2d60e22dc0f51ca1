// Wall textures, flats and sprite pictures: composites against columns
// worked out by hand (overlapping patches, vertical origins, tall
// textures), name lookups, the replacement of missing and damaged pictures,
// damaged texture lumps, column wrapping and the picture tables.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "core/i_system.h"
#include "core/m_md5.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/r_data.h"
#include "core/r_tables.h"
#include "support/command_line.h"
#include "support/lump_directory.h"
#include "support/png_builder.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

using kvtest::Lump;

extern int setsizeneeded;
extern int custom_fov;
extern int setblocks;
extern int screenblocks;
extern const byte *main_tranmap;
extern byte translationtables[3 * 256];
extern byte RGB32k[32][32][32];
extern uint32_t Col2RGB8[65][256];

namespace
{

void PutLE16(std::vector<uint8_t> &out, int v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutLE32(std::vector<uint8_t> &out, int32_t v)
{
    for (int i = 0; i < 4; i++)
    {
        out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    }
}

void PutName(std::vector<uint8_t> &out, const std::string &name)
{
    for (size_t i = 0; i < 8; i++)
    {
        out.push_back(i < name.size() ? uint8_t(name[i]) : 0);
    }
}

std::vector<uint8_t> PNames(const std::vector<std::string> &names)
{
    std::vector<uint8_t> out;
    PutLE32(out, int32_t(names.size()));
    for (const std::string &name : names)
    {
        PutName(out, name);
    }
    return out;
}

struct PatchDef
{
    int x, y, index;
};

struct TextureDef
{
    std::string name;
    int width, height;
    std::vector<PatchDef> patches;
};

std::vector<uint8_t> TextureLump(const std::vector<TextureDef> &defs)
{
    std::vector<uint8_t> out;
    PutLE32(out, int32_t(defs.size()));
    size_t offset = 4 + 4 * defs.size();
    for (const TextureDef &def : defs)
    {
        PutLE32(out, int32_t(offset));
        offset += 22 + 10 * def.patches.size();
    }
    for (const TextureDef &def : defs)
    {
        PutName(out, def.name);
        PutLE32(out, 0);
        PutLE16(out, def.width);
        PutLE16(out, def.height);
        PutLE32(out, 0);
        PutLE16(out, int(def.patches.size()));
        for (const PatchDef &p : def.patches)
        {
            PutLE16(out, p.x);
            PutLE16(out, p.y);
            PutLE16(out, p.index);
            PutLE16(out, 0);
            PutLE16(out, 0);
        }
    }
    return out;
}

// A w x h picture, every pixel opaque with value(x, y) (or -1).
template <typename F>
std::vector<uint8_t> Picture(int w, int h, F value)
{
    std::vector<int> pixels(size_t(w) * h);
    for (int y = 0; y < h; y++)
    {
        for (int x = 0; x < w; x++)
        {
            pixels[size_t(x + y * w)] = value(x, y);
        }
    }
    return kvtest::MakePatch(w, h, pixels);
}

std::vector<uint8_t> EmptySprite()
{
    return kvtest::MakePatch(1, 1, {-1});
}

// Markers and pictures every texture set needs, around the given lumps.
std::vector<Lump> DataSet(std::vector<Lump> lumps)
{
    lumps.push_back({"S_START", {}});
    lumps.push_back({"TNT1A0", EmptySprite()});
    lumps.push_back({"SPRTA0", Picture(3, 5, [](int x, int y) { return x + y; })});
    lumps.push_back({"S_END", {}});
    lumps.push_back({"F_START", {}});
    lumps.push_back({"FLOOR1", kvtest::MakeFlat(1)});
    lumps.push_back({"F_SKY1", kvtest::MakeFlat(2)});
    lumps.push_back({"F_END", {}});
    return lumps;
}

struct Post
{
    int topdelta, length;
    std::vector<uint8_t> pixels;
    bool operator==(const Post &) const = default;
};

// The posts of a masked column as stored (raw top deltas).
std::vector<Post> RawPosts(const byte *column, const byte *end)
{
    std::vector<Post> posts;
    while (column < end && *column != 255)
    {
        posts.push_back({column[0], column[1], std::vector<uint8_t>(column + 3, column + 3 + column[1])});
        column += column[1] + 4;
    }
    EXPECT_LT(column, end) << "column runs past the composite";
    return posts;
}

struct Textures : testing::Test
{
    kvtest::TempDir dir;
    print_level_t saved_verbosity;

    void SetUp() override
    {
        saved_verbosity = verbosity;
        verbosity = PRINT_DEBUG;
    }

    void TearDown() override
    {
        Z_FreeTag(TAG_LEVEL);
        verbosity = saved_verbosity;
        numtextures = 0;
        textures = nullptr;
        // The high-resolution sprites and the sky flat go with the
        // directory they were found in.
        num_hires_lumps = 0;
        skyflatnum = -1;
        W_ResetDirectory();
    }

    // Loads the lumps and sets up flats and textures; gives the console
    // warnings and debug messages.
    std::string Load(const std::vector<Lump> &lumps)
    {
        testing::internal::CaptureStderr();
        LoadUncaptured(lumps);
        return testing::internal::GetCapturedStderr();
    }

    // The same inside a death test, which captures the console itself.
    void LoadUncaptured(const std::vector<Lump> &lumps)
    {
        kvtest::LoadWad(dir.File("textures.wad"), lumps);
        R_InitFlats();
        R_InitTextures();
    }

    static std::vector<uint8_t> Plain(int t, int column)
    {
        const byte *c = R_GetColumn(t, column);
        return std::vector<uint8_t>(c, c + textures[t]->height);
    }

    static std::vector<Post> Masked(int t, int column)
    {
        const byte *c = R_GetMaskedColumn(t, column);
        return RawPosts(c, texturecomposite[t] + texturecompositesize[t]);
    }
};

// A 4 x 8 texture: patch A (2 x 4, values 20 + 10x + y) at (0, 2), patch B
// (2 x 8: column 0 rows 0-3 = 50 + y, column 1 rows 4-7 = 60 + y) at
// (1, -1).  Column 0 is A alone (its origin row ignored), column 1 is A and
// B (both origins honoured, B drawn over A, B's cut row lost from the
// bottom), column 2 is B alone, column 3 has no patch.
TEST_F(Textures, TexturesCompositesMatchHandWorkedColumns)
{
    const std::string log = Load(DataSet({
        {"PNAMES", PNames({"PATCHA", "PATCHB"})},
        {"TEXTURE1", TextureLump({{"MIXED", 4, 8, {{0, 2, 0}, {1, -1, 1}}}})},
        {"PATCHA", Picture(2, 4, [](int x, int y) { return 20 + 10 * x + y; })},
        {"PATCHB", Picture(2, 8, [](int x, int y) { return x == 0 ? (y < 4 ? 50 + y : -1) : (y >= 4 ? 60 + y : -1); })},
    }));
    EXPECT_NE(log.find("R_GenerateLookup: Column 3 is without a patch in texture MIXED"), std::string::npos) << log;

    const int t = R_TextureNumForName("MIXED");
    ASSERT_EQ(t, 0);
    const int a = W_CheckNumForName("PATCHA", LUMPNS_GLOBAL);
    const int b = W_CheckNumForName("PATCHB", LUMPNS_GLOBAL);
    EXPECT_EQ(std::vector<int>(texturecolumnlump[t], texturecolumnlump[t] + 4), (std::vector<int>{a, -1, b, -1}));
    // Column spaces, from the last column up: 4 x posts + height + 5.
    EXPECT_EQ(std::vector<uint32_t>(texturecolumnofs[t], texturecolumnofs[t] + 4),
              (std::vector<uint32_t>{54, 33, 16, 3}));
    EXPECT_EQ(texturecompositesize[t], 68);
    EXPECT_EQ(std::vector<uint32_t>(texturecolumnofs2[t], texturecolumnofs2[t] + 4),
              (std::vector<uint32_t>{0, 8, 16, 24}));

    struct Column
    {
        std::vector<uint8_t> plain;
        std::vector<Post> posts;
    };
    const Column expected[4] = {
        {{20, 21, 22, 23, 0, 0, 0, 0}, {{0, 4, {20, 21, 22, 23}}}},
        {{50, 51, 52, 31, 32, 33, 0, 0}, {{0, 6, {50, 51, 52, 31, 32, 33}}}},
        {{0, 0, 0, 0, 64, 65, 66, 67}, {{4, 4, {64, 65, 66, 67}}}},
        {{0, 0, 0, 0, 0, 0, 0, 0}, {}},
    };
    for (int c = 0; c < 4; c++)
    {
        SCOPED_TRACE("column " + std::to_string(c));
        EXPECT_EQ(Plain(t, c), expected[c].plain);
        EXPECT_EQ(Masked(t, c), expected[c].posts);
    }

    // Level memory: the composites go with the level and come back.
    Z_FreeTag(TAG_LEVEL);
    EXPECT_EQ(texturecomposite[t], nullptr);
    EXPECT_EQ(texturecomposite2[t], nullptr);
    EXPECT_EQ(Plain(t, 1), expected[1].plain);
}

// Tall textures: up to row 253 posts carry absolute tops, later ones the
// distance from the previous top, with empty posts bridging long gaps.
TEST_F(Textures, TexturesTallCompositesUseRelativePosts)
{
    Load(DataSet({
        {"PNAMES", PNames({"FULL300", "BAND600"})},
        {"TEXTURE1", TextureLump({{"TALL300", 1, 300, {{0, 0, 0}}}, {"TALL600", 1, 600, {{0, 0, 1}}}})},
        {"FULL300", Picture(1, 300, [](int, int y) { return y & 255; })},
        {"BAND600", Picture(1, 600, [](int, int y) { return y >= 500 && y < 510 ? y - 400 : -1; })},
    }));

    struct Case
    {
        const char *texture;
        std::vector<std::pair<int, int>> posts; // raw top delta, length
        int first_row;                          // absolute row of the last post's first pixel
    };
    const Case cases[] = {
        {"TALL300", {{0, 254}, {254, 46}}, 254},
        {"TALL600", {{254, 0}, {246, 10}}, 500},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.texture);
        const int t = R_TextureNumForName(c.texture);
        const std::vector<Post> posts = Masked(t, 0);
        ASSERT_EQ(posts.size(), c.posts.size());
        for (size_t k = 0; k < posts.size(); k++)
        {
            EXPECT_EQ(posts[k].topdelta, c.posts[k].first) << "post " << k;
            EXPECT_EQ(posts[k].length, c.posts[k].second) << "post " << k;
        }
        const std::vector<uint8_t> plain = Plain(t, 0);
        for (int k = 0; k < posts.back().length; k++)
        {
            EXPECT_EQ(posts.back().pixels[size_t(k)], plain[size_t(c.first_row + k)]);
            EXPECT_EQ(plain[size_t(c.first_row + k)], t == 0 ? (c.first_row + k) & 255 : c.first_row + k - 400);
        }
    }
}

// A column whose posts run on past three bytes per row is cut where the
// counting stopped: overlapping posts first, then single rows that would
// need more room than was counted (nothing may be written past it).
TEST_F(Textures, TexturesBadColumnIsCutWhereCountingStopped)
{
    std::vector<uint8_t> patch;
    PutLE16(patch, 2);
    PutLE16(patch, 200);
    PutLE16(patch, 0);
    PutLE16(patch, 0);
    PutLE32(patch, 16);
    PutLE32(patch, 16);
    for (int k = 0; k < 68; k++)
    {
        patch.insert(patch.end(), {0, 5, 0, 7, 7, 7, 7, 7, 0});
    }
    for (int row = 6; row < 200; row += 2)
    {
        patch.insert(patch.end(), {uint8_t(row), 1, 0, 9, 0});
    }
    patch.push_back(255);

    const std::string log = Load(DataSet({
        {"PNAMES", PNames({"BADCOL"})},
        {"TEXTURE1", TextureLump({{"BADTEX", 2, 200, {{0, 0, 0}}}})},
        {"BADCOL", patch},
    }));
    EXPECT_NE(log.find("Warning: Texture   BADTEX (height 200) has bad column(s) starting at x = 0."),
              std::string::npos)
        << log;
    const int t = R_TextureNumForName("BADTEX");
    for (int c = 0; c < 2; c++)
    {
        SCOPED_TRACE(c);
        std::vector<uint8_t> plain(200, 0);
        std::fill(plain.begin(), plain.begin() + 5, 7);
        EXPECT_EQ(Plain(t, c), plain);
        EXPECT_EQ(Masked(t, c), (std::vector<Post>{{0, 5, {7, 7, 7, 7, 7}}}));
    }
}

TEST_F(Textures, TexturesNamesResolveToTheFirstDefinition)
{
    const std::string log = Load(DataSet({
        {"PNAMES", PNames({"WALL"})},
        {"TEXTURE1", TextureLump({{"AASHOWN", 8, 8, {{0, 0, 0}}}, {"TWICE", 8, 8, {{0, 0, 0}}}})},
        {"TEXTURE2", TextureLump({{"TWICE", 8, 8, {{0, 0, 0}}}, {"ONLY2", 8, 8, {{0, 0, 0}}}})},
        {"WALL", Picture(8, 8, [](int x, int y) { return x * 8 + y; })},
        {"TX_START", {}},
        {"TWICE", Picture(4, 4, [](int, int) { return 1; })},
        {"SINGLE", Picture(5, 3, [](int, int) { return 2; })},
        {"TX_END", {}},
    }));
    EXPECT_EQ(log, "");
    EXPECT_EQ(numtextures, 6);

    struct Case
    {
        const char *name;
        int number;
        const char *warning;
    };
    const Case cases[] = {
        {"AASHOWN", 0, nullptr},
        {"TWICE", 1, nullptr},
        {"twice", 1, nullptr},
        {"ONLY2", 3, nullptr},
        {"SINGLE", 5, nullptr},
        {"-", 0, nullptr},
        {"-ANYTHIN", 0, nullptr},
        {"NOSUCH", 0, "R_TextureNumForName: NOSUCH not found"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(R_TextureNumForName(c.name), c.number);
        const std::string out = testing::internal::GetCapturedStderr();
        if (c.warning)
        {
            EXPECT_NE(out.find(c.warning), std::string::npos) << out;
        }
        else
        {
            EXPECT_EQ(out, "");
        }
    }
    // The single-picture texture is as large as its picture.
    EXPECT_EQ(texturewidth[5], 5);
    EXPECT_EQ(textureheight[5], 3 << 16);
    for (int t = 0; t <= numtextures; t++)
    {
        EXPECT_EQ(texturetranslation[t], t);
    }

    // Flats.
    const int floor1 = W_CheckNumForName("FLOOR1", LUMPNS_FLATS);
    EXPECT_EQ(firstflat, floor1);
    EXPECT_EQ(numflats, 2);
    EXPECT_EQ(R_FlatNumForName("FLOOR1"), 0);
    EXPECT_EQ(R_FlatNumForName("f_sky1"), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(R_FlatNumForName("NOFLAT"), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("R_FlatNumForName: NOFLAT not found"), std::string::npos);
    EXPECT_EQ(flattranslation[1], 1);
    EXPECT_EQ(flatterrain[1], TERRAIN_SOLID);
}

// Missing, invalid and damaged pictures give their messages and are drawn
// as the empty sprite; bad sizes are made 1.
TEST_F(Textures, TexturesReplaceBadPicturesWithTheEmptySprite)
{
    std::vector<uint8_t> runaway = Picture(2, 4, [](int, int) { return 3; });
    runaway.pop_back(); // column 1 no longer ends inside the lump
    std::vector<uint8_t> offsets = Picture(2, 4, [](int, int) { return 3; });
    offsets[12] = 0xF0; // column 1 starts past the lump

    struct Case
    {
        const char *label;
        std::vector<Lump> lumps;
        std::vector<std::string> messages;
        bool replaced;
        int width, height;
    };
    const Case cases[] = {
        {"picture missing",
         {{"PNAMES", PNames({"NOPIC"})}, {"TEXTURE1", TextureLump({{"USER1", 8, 8, {{0, 0, 0}}}, {"USER2", 8, 8, {{0, 0, 0}}}})}},
         {"Warning: patch NOPIC, index 0 does not exist", "R_InitTextures: Missing patch 0 in texture USER1",
          "R_InitTextures: Missing patch 0 in texture USER2"},
         true, 8, 8},
        {"index out of range",
         {{"PNAMES", PNames({"GOOD"})}, {"TEXTURE1", TextureLump({{"USER1", 8, 8, {{0, 0, 3}}}})},
          {"GOOD", Picture(2, 2, [](int, int) { return 1; })}},
         {"R_InitTextures: Missing patch 3 in texture USER1"},
         true, 8, 8},
        {"not a picture",
         {{"PNAMES", PNames({"TEXTLUMP"})}, {"TEXTURE1", TextureLump({{"USER1", 8, 8, {{0, 0, 0}}}})},
          {"TEXTLUMP", kvtest::Bytes("this is not a picture at all")}},
         {"R_InitTextures: patch TEXTLUMP, index 0 is invalid"},
         true, 8, 8},
        {"post runs past the lump",
         {{"PNAMES", PNames({"RUNAWAY"})}, {"TEXTURE1", TextureLump({{"USER1", 8, 8, {{0, 0, 0}}}})},
          {"RUNAWAY", runaway}},
         {"R_InitTextures: patch RUNAWAY, index 0 is invalid"},
         true, 8, 8},
        {"column offset past the lump",
         {{"PNAMES", PNames({"OFFSETS"})}, {"TEXTURE1", TextureLump({{"USER1", 8, 8, {{0, 0, 0}}}})},
          {"OFFSETS", offsets}},
         {"R_InitTextures: patch OFFSETS, index 0 is invalid"},
         true, 8, 8},
        {"single picture in the wrong format",
         {{"PNAMES", PNames({})}, {"TEXTURE1", TextureLump({})}, {"TX_START", {}},
          {"USER1", kvtest::Bytes("neither a column patch nor anything else")}, {"TX_END", {}}},
         {"R_InitTextures: Texture USER1 in wrong format"},
         true, 1, 1},
        {"zero and negative sizes",
         {{"PNAMES", PNames({"GOOD"})}, {"TEXTURE1", TextureLump({{"USER1", 0, -5, {{0, 0, 0}}}})},
          {"GOOD", Picture(2, 2, [](int, int) { return 1; })}},
         {"R_InitTextures: texture USER1 is 0 by -5, made at least 1 by 1"},
         false, 1, 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string log = Load(DataSet(c.lumps));
        for (const std::string &message : c.messages)
        {
            EXPECT_NE(log.find(message), std::string::npos) << message << "\n" << log;
        }
        const int t = R_TextureNumForName("USER1");
        const int tnt1 = W_CheckNumForName("TNT1A0", LUMPNS_SPRITES);
        EXPECT_EQ(textures[t]->patches[0].patch == tnt1, c.replaced);
        EXPECT_EQ(texturewidth[t], c.width);
        EXPECT_EQ(textureheight[t], c.height << 16);
        // Composites of replaced pictures are simply empty.
        const std::vector<uint8_t> plain = Plain(t, 0);
        if (c.replaced)
        {
            EXPECT_EQ(plain, std::vector<uint8_t>(size_t(c.height), 0));
        }
        Z_FreeTag(TAG_LEVEL);
    }
}

// Every cut of a picture short of its end byte is refused with the warning
// and drawn as the empty sprite, never read past its end.
TEST_F(Textures, TexturesEveryCutOfAPictureIsReplaced)
{
    const std::vector<uint8_t> whole =
        Picture(3, 6, [](int x, int y) { return (x + y) % 3 == 0 ? -1 : 40 + x * 6 + y; });
    for (size_t length = 0; length <= whole.size(); length++)
    {
        SCOPED_TRACE("length " + std::to_string(length));
        const std::string log = Load(DataSet({
            {"PNAMES", PNames({"CUT"})},
            {"TEXTURE1", TextureLump({{"USER1", 3, 6, {{0, 0, 0}}}})},
            {"CUT", std::vector<uint8_t>(whole.begin(), whole.begin() + long(length))},
        }));
        const bool sound = length == whole.size();
        EXPECT_EQ(log.find("R_InitTextures: patch CUT, index 0 is invalid") == std::string::npos, sound) << log;
        const std::vector<uint8_t> plain = Plain(0, 1);
        EXPECT_EQ(plain, sound ? (std::vector<uint8_t>{46, 47, 0, 49, 50, 0}) : std::vector<uint8_t>(6, 0));
        Z_FreeTag(TAG_LEVEL);
    }
}

// Damaged directories stop the program with their message; none may read
// outside the lump.
TEST_F(Textures, TexturesDamagedLumpsAreFatal)
{
    const std::vector<uint8_t> texture1 =
        TextureLump({{"FIRST", 8, 8, {{0, 0, 0}, {2, 2, 0}}}, {"SECOND", 8, 8, {{0, 0, 0}}}});
    std::vector<uint8_t> negative_count = texture1;
    negative_count[3] = 0x80;
    std::vector<uint8_t> negative_offset = texture1;
    negative_offset[7] = 0xFF;
    std::vector<uint8_t> negative_patches = texture1;
    negative_patches[texture1[8] + 21] = 0xFF;
    std::vector<uint8_t> pnames = PNames({"GOOD"});
    pnames[0] = 2;

    const std::vector<uint8_t> good = Picture(2, 2, [](int, int) { return 1; });
    struct Case
    {
        std::string label;
        std::vector<uint8_t> pnames, texture1;
        const char *message;
    };
    std::vector<Case> cases = {
        {"count below zero", PNames({"GOOD"}), negative_count, "bad texture directory"},
        {"offset below zero", PNames({"GOOD"}), negative_offset, "bad texture directory"},
        {"patch count below zero", PNames({"GOOD"}), negative_patches, "bad texture directory"},
        {"PNAMES names more than it holds", pnames, texture1, "bad PNAMES"},
        {"PNAMES shorter than its count", {1, 0}, texture1, "bad PNAMES"},
        {"no textures at all", PNames({"GOOD"}), TextureLump({}), "R_InitTextures: no textures defined"},
    };
    // Every cut of TEXTURE1 short of its last byte.
    for (size_t length = 0; length < texture1.size(); length++)
    {
        cases.push_back({"TEXTURE1 cut to " + std::to_string(length), PNames({"GOOD"}),
                         std::vector<uint8_t>(texture1.begin(), texture1.begin() + long(length)),
                         "bad texture directory"});
    }
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::vector<Lump> lumps = DataSet({{"PNAMES", c.pnames}, {"TEXTURE1", c.texture1}, {"GOOD", good}});
        EXPECT_EXIT(LoadUncaptured(lumps), testing::ExitedWithCode(255), c.message);
    }
    EXPECT_EXIT(LoadUncaptured(DataSet({{"TEXTURE1", texture1}, {"GOOD", good}})), testing::ExitedWithCode(255),
                "PNAMES not found!");
    EXPECT_EXIT(LoadUncaptured(DataSet({{"PNAMES", PNames({"GOOD"})}, {"GOOD", good}})), testing::ExitedWithCode(255),
                "TEXTURE1 not found!");
}

// Columns are brought into range by a mask for power-of-two widths and by a
// real modulo otherwise.
TEST_F(Textures, TexturesColumnsWrapByMaskOrModulo)
{
    Load(DataSet({
        {"PNAMES", PNames({"WALL"})},
        {"TEXTURE1", TextureLump({{"W100", 100, 4, {{0, 0, 0}}}, {"W128", 128, 4, {{0, 0, 0}}},
                                  {"W1", 1, 4, {{0, 0, 0}}}})},
        {"WALL", Picture(8, 4, [](int x, int) { return x; })},
    }));
    struct Case
    {
        const char *texture;
        int mask;
        std::vector<std::pair<int, int>> columns; // asked, used
    };
    const Case cases[] = {
        {"W100", 63, {{5, 5}, {100, 0}, {163, 63}, {-1, 99}, {-201, 99}}},
        {"W128", 127, {{5, 5}, {128, 0}, {-1, 127}, {300, 44}}},
        {"W1", 0, {{0, 0}, {7, 0}, {-3, 0}}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.texture);
        const int t = R_TextureNumForName(c.texture);
        EXPECT_EQ(texturewidthmask[t], c.mask);
        for (const auto &[asked, used] : c.columns)
        {
            EXPECT_EQ(R_TextureColumn(t, asked), used) << asked;
        }
    }
}

// Sprite pictures give their sizes and offsets in 16.16; a damaged one is
// replaced by the empty sprite with a warning.  A PNG picture is measured
// by its header (not decoded at start-up); its conversion has that size.
// The data read for the check is let go again, except a block that was
// already held before (its holder keeps its pointer) and the stand-in of
// the damaged one.
TEST_F(Textures, TexturesSpritePictureTables)
{
    std::vector<uint8_t> damaged = Picture(2, 2, [](int, int) { return 1; });
    damaged.resize(damaged.size() - 2);
    kvtest::PngImage png;
    png.width = 4;
    png.height = 6;
    png.samples.assign(24, 2);
    png.palette = kvtest::MakePlaypal(1);
    png.grab = std::make_pair(5, -3);
    kvtest::LoadWad(dir.File("sprites.wad"),
                    {{"PLAYPAL", kvtest::MakePlaypal()},
                     {"S_START", {}},
                     {"TNT1A0", EmptySprite()},
                     {"SPRTA0", kvtest::MakePatch(3, 5, std::vector<int>(15, 4), 7, -2)},
                     {"BADSA0", damaged},
                     {"PNGSA0", kvtest::MakePng(png)},
                     {"HELDA0", kvtest::MakePatch(2, 3, std::vector<int>(6, 4), 1, 2)},
                     {"S_END", {}},
                     {"HI_START", {}},
                     {"HIRES1", Picture(2, 2, [](int, int) { return 1; })},
                     {"HI_END", {}}});
    const int held_lump = W_CheckNumForName("HELDA0", LUMPNS_SPRITES);
    const void *held = W_CacheLumpNum(held_lump, TAG_STATIC);
    testing::internal::CaptureStderr();
    R_InitSpriteLumps();
    R_InitHiresTables();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("R_InitSpriteLumps: sprite BADSA0 is invalid, replaced by TNT1A0"), std::string::npos) << log;

    ASSERT_EQ(numspritelumps, 5);
    EXPECT_EQ(firstspritelump, W_CheckNumForName("TNT1A0", LUMPNS_SPRITES));
    EXPECT_EQ(lastspritelump, firstspritelump + 4);
    EXPECT_EQ(lumpcache[firstspritelump + 3], nullptr) << "the PNG picture was decoded at start-up";
    EXPECT_EQ(lumpcache[firstspritelump + 1], nullptr) << "the checked picture is still held";
    EXPECT_NE(lumpcache[firstspritelump + 2], nullptr) << "the damaged picture lost its stand-in";
    EXPECT_EQ(lumpcache[held_lump], held);
    struct Case
    {
        int index, width, height, left, top;
    };
    const Case cases[] = {{0, 1, 1, 0, 0}, {1, 3, 5, 7, -2}, {2, 1, 1, 0, 0}, {3, 4, 6, 5, -3}, {4, 2, 3, 1, 2}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(spritewidth[c.index], c.width << 16);
        EXPECT_EQ(spriteheight[c.index], c.height << 16);
        EXPECT_EQ(spriteoffset[c.index], c.left * 65536);
        EXPECT_EQ(spritetopoffset[c.index], c.top * 65536);
    }
    EXPECT_TRUE(R_PatchIsSound(firstspritelump + 2));
    const patch_t *converted = V_CachePatchNum(firstspritelump + 3, TAG_CACHE);
    EXPECT_EQ(std::make_tuple(converted->width, converted->height, converted->leftoffset, converted->topoffset),
              std::make_tuple(4, 6, 5, -3));

    EXPECT_EQ(num_hires_lumps, 1);
    EXPECT_EQ(first_hires_lump, W_CheckNumForName("HIRES1", LUMPNS_HIRES));
    EXPECT_EQ(hires_graphic_widths[0], -1);
}

// The start-up over a small data set: tables set, the palette's checksum
// printed, the translucency map taken from TRANMAP only when it is whole.
TEST_F(Textures, TexturesStartupFillsItsTables)
{
    const std::vector<uint8_t> playpal = kvtest::MakePlaypal();
    md5_context_t context;
    md5_digest_t digest;
    MD5Init(&context);
    MD5Update(&context, playpal.data(), 768);
    MD5Final(digest, &context);
    std::string checksum;
    for (byte b : digest)
    {
        char hex[3];
        snprintf(hex, sizeof(hex), "%02x", b);
        checksum += hex;
    }

    struct Case
    {
        const char *label;
        size_t tranmap_size;
        bool from_lump;
        int screenblocks, setblocks;
    };
    const Case cases[] = {
        {"whole TRANMAP", 65536, true, 10, 10},
        {"short TRANMAP", 1000, false, 12, 11},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        kvtest::LoadWad(dir.File("startup.wad"),
                        DataSet({{"PLAYPAL", playpal},
                                 {"COLORMAP", kvtest::MakeColormap()},
                                 {"C_START", {}},
                                 {"C_END", {}},
                                 {"TRANMAP", std::vector<uint8_t>(c.tranmap_size, 9)},
                                 {"PNAMES", PNames({})},
                                 {"TEXTURE1", TextureLump({{"AASHOWN", 8, 8, {}}})}}));
        screenblocks = c.screenblocks;
        setsizeneeded = 0;
        main_tranmap = nullptr;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        R_Init();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();

        EXPECT_NE(out.find("Playpal checksum: " + checksum), std::string::npos) << out;
        EXPECT_EQ(main_tranmap != nullptr && main_tranmap[0] == 9, c.from_lump);
        EXPECT_EQ(err.find("TRANMAP holds 1000 bytes") != std::string::npos, !c.from_lump) << err;
        EXPECT_EQ(skyflatnum, 1);
        EXPECT_EQ(setsizeneeded, 1);
        EXPECT_EQ(setblocks, c.setblocks);
        EXPECT_EQ(numtextures, 1);
        EXPECT_EQ(numspritelumps, 2);
    }
    // Float trigonometry from the fixed-point sine, the cosine a quarter
    // turn on.
    for (int i : {0, 1000, 2048, 6000, 8191})
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(floatsine[i], float(finesine[i]) / 65536.0f);
        EXPECT_EQ(floatcosine[i], float(finesine[i + 2048]) / 65536.0f);
        EXPECT_EQ(floatsecant[i], 65536.0f / float(finesine[i + 2048]));
    }
    EXPECT_NEAR(floatsine[2048], 1.0f, 1e-4f);
    EXPECT_NEAR(floatcosine[4096], -1.0f, 1e-4f);
    EXPECT_EQ(r_fov, float(custom_fov));

    main_tranmap = nullptr;
    screenblocks = 10;
    setblocks = 10;
    setsizeneeded = 0;

    // Player colours: the green ramp to gray, brown and red.
    struct Translation
    {
        int table, from, to;
    };
    for (const Translation &t : {Translation{0, 0x70, 0x60}, Translation{1, 0x7F, 0x4F}, Translation{2, 0x75, 0x25},
                                 Translation{0, 0x6F, 0x6F}, Translation{2, 0x80, 0x80}})
    {
        EXPECT_EQ(translationtables[t.table * 256 + t.from], t.to) << t.table << " " << t.from;
    }

    // Blend tables: colour c is (c, 255 - c, 7c & 255) in the fixture palette.
    for (int c : {0, 1, 100, 255})
    {
        SCOPED_TRACE(c);
        const uint32_t r = uint32_t(c), g = uint32_t(255 - c), b = uint32_t((c * 7) & 255);
        EXPECT_EQ(Col2RGB8[0][c], 0u);
        EXPECT_EQ(Col2RGB8[64][c], (r << 2) << 20 | (b << 2) << 10 | (g << 2));
        EXPECT_EQ(Col2RGB8[16][c], r << 20 | b << 10 | g);
    }
    // The nearest colour of each 5-bit grid point, red first, then green.
    for (const auto &[r5, g5, b5] : {std::tuple{0, 31, 0}, std::tuple{31, 0, 31}, std::tuple{12, 19, 21}})
    {
        const int r = (r5 << 3) | (r5 >> 2), g = (g5 << 3) | (g5 >> 2), bl = (b5 << 3) | (b5 >> 2);
        int best = 0, best_distance = 1 << 30;
        for (int i = 0; i < 256; i++)
        {
            const int d = (playpal[size_t(3 * i)] - r) * (playpal[size_t(3 * i)] - r) +
                          (playpal[size_t(3 * i + 1)] - g) * (playpal[size_t(3 * i + 1)] - g) +
                          (playpal[size_t(3 * i + 2)] - bl) * (playpal[size_t(3 * i + 2)] - bl);
            if (d < best_distance)
            {
                best = i;
                best_distance = d;
            }
        }
        EXPECT_EQ(RGB32k[r5][g5][b5], best) << r5 << "," << g5 << "," << b5;
    }
}

// -dumptranmap ends the program after its file, written or not; a file
// that cannot be made is named with the reason.
TEST_F(Textures, TexturesStartupDumpsTheTranslucencyMapAndExits)
{
    const std::vector<Lump> lumps = DataSet({{"PLAYPAL", kvtest::MakePlaypal()},
                                             {"COLORMAP", kvtest::MakeColormap()},
                                             {"C_START", {}},
                                             {"C_END", {}},
                                             {"PNAMES", PNames({})},
                                             {"TEXTURE1", TextureLump({{"AASHOWN", 8, 8, {}}})}});
    kvtest::LoadWad(dir.File("dump.wad"), lumps);
    const std::string missing = dir.path + "/no/such/folder/map";
    kvtest::CommandLine args({"-dumptranmap", "50", missing.c_str()});
    EXPECT_EXIT(R_Init(), testing::ExitedWithCode(0),
                kvtest::RegexQuote("Couldn't write file " + missing + ".lmp: No such file or directory"));
}

} // namespace
