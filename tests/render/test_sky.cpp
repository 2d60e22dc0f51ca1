// Skies: SKYDEFS definitions (scales, scrolls, fire, foreground layers,
// flat mapping, broken entries and numbers out of range), level skies of
// transfer lines (mirrored or not), stretching, and fire skies that are
// animated from their first frame by drawing the game's random numbers.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/m_array.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "core/m_scope.h"
#include "render/r_data.h"
#include "render/r_sky.h"
#include "state/p_records.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/kept_value.h"
#include "world/p_levelsvc.h"
#include "render/r_settings.h"

namespace
{

// Two textures besides the dummy 0: "SKY1" 64 x 128 and "FIRE" 8 x 4, with
// plain composites whose texel (x, y) is x + y.
struct SkyTextures : testing::Test
{
    // Texture 0 is the dummy, so SKY1 is number 1 and FIRE is number 2 throughout the tests. COUNT
    // is also the number of hash buckets and must stay equal to the length of the three tables
    // below.
    static constexpr int COUNT = 3;
    const char *names[COUNT] = {"-", "SKY1", "FIRE"};
    int widths[COUNT] = {1, 64, 8};
    int heights[COUNT] = {1, 128, 4};
    // The fixture owns these textures and frees them in TearDown. The engine's globals point
    // straight into the vectors, so nothing may be appended once SetUp has handed out their data
    // pointers.
    std::vector<texture_t *> list;
    std::vector<int> width_table, mask_table, translation;
    std::vector<fixed_t> height_table;
    std::vector<std::vector<byte>> composites;
    std::vector<std::vector<uint32_t>> columnofs;
    std::vector<byte *> composite_ptrs;
    std::vector<uint32_t *> columnofs_ptrs;

    int saved_numtextures;
    texture_t **saved_textures;
    int *saved_width, *saved_mask, *saved_translation;
    fixed_t *saved_height;
    byte **saved_composite2;
    uint32_t **saved_columnofs2;
    skydefs_t *saved_skydefs;
    int saved_stretch, saved_fov_stretch, saved_override;

    void SetUp() override
    {
        saved_numtextures = numtextures;
        saved_textures = textures;
        saved_width = texturewidth;
        saved_mask = texturewidthmask;
        saved_translation = texturetranslation;
        saved_height = textureheight;
        saved_composite2 = texturecomposite2;
        saved_columnofs2 = texturecolumnofs2;
        saved_skydefs = skydefs;
        saved_stretch = stretchsky;
        saved_fov_stretch = fov_stretchsky;
        saved_override = rng_override;

        for (int i = 0; i < COUNT; i++)
        {
            // Zeroed memory pads names shorter than eight characters with null bytes; a name of
            // full length would have no terminator, hence the bounded length.
            auto *t = static_cast<texture_t *>(std::calloc(1, sizeof(texture_t)));
            std::memcpy(t->name, names[i], strnlen(names[i], 8));
            t->width = int16_t(widths[i]);
            t->height = int16_t(heights[i]);
            // index is the head of a hash chain, not the texture's own number; -1 marks the bucket
            // as empty and ends the chain.
            t->index = -1;
            list.push_back(t);
            width_table.push_back(widths[i]);
            // Width minus one works as a wrapping mask because each width is a power of two: 64
            // gives 63, 8 gives 7 and the dummy's 1 gives 0.
            mask_table.push_back(widths[i] - 1);
            translation.push_back(i);
            height_table.push_back(heights[i] * FRACUNIT);
            std::vector<byte> data(size_t(widths[i] * heights[i]));
            std::vector<uint32_t> offsets(static_cast<size_t>(widths[i]));
            for (int x = 0; x < widths[i]; x++)
            {
                // Columns are stored one after another, so column x starts at x times the height:
                // column 2 of FIRE starts at byte 8.
                offsets[size_t(x)] = uint32_t(x * heights[i]);
                for (int y = 0; y < heights[i]; y++)
                {
                    // The largest sum is 63 + 127 = 190, so no value wraps in a byte and none
                    // reaches the palette colours 200 to 203 of the fire test.
                    data[size_t(x * heights[i] + y)] = byte(x + y);
                }
            }
            composites.push_back(data);
            columnofs.push_back(offsets);
        }
        // Chaining needs a second pass: a name may hash to a bucket whose head sits in a later
        // texture, so all of them must exist with their heads set to -1 first.
        for (int i = 0; i < COUNT; i++)
        {
            const uint32_t bucket = W_LumpNameHash(list[size_t(i)]->name) % COUNT;
            // The texture goes in at the front of its chain. The old head has to be saved in next
            // before it is overwritten, or the rest of the chain is lost.
            list[size_t(i)]->next = list[bucket]->index;
            list[bucket]->index = i;
            composite_ptrs.push_back(composites[size_t(i)].data());
            columnofs_ptrs.push_back(columnofs[size_t(i)].data());
        }
        numtextures = COUNT;
        textures = list.data();
        texturewidth = width_table.data();
        texturewidthmask = mask_table.data();
        texturetranslation = translation.data();
        textureheight = height_table.data();
        texturecomposite2 = composite_ptrs.data();
        texturecolumnofs2 = columnofs_ptrs.data();
        skydefs = nullptr;
        stretchsky = fov_stretchsky = 0;
        // With -1 no fixed value replaces the random numbers, so drawing one advances rng; the
        // fire test relies on this before it sets its own override.
        rng_override = -1;
        R_ClearLevelskies();
    }

    void TearDown() override
    {
        // The list is emptied while the fixture's textures and tables are still in place, before
        // they are freed and the globals point elsewhere.
        R_ClearLevelskies();
        // Definitions that a test leaves in skydefs belong to the fixture and are freed here. The
        // comparison keeps the ones that were there before the test from being freed with them.
        if (skydefs != saved_skydefs)
        {
            R_FreeSkyDefs(skydefs);
        }
        for (texture_t *t : list)
        {
            std::free(t);
        }
        numtextures = saved_numtextures;
        textures = saved_textures;
        texturewidth = saved_width;
        texturewidthmask = saved_mask;
        texturetranslation = saved_translation;
        textureheight = saved_height;
        texturecomposite2 = saved_composite2;
        texturecolumnofs2 = saved_columnofs2;
        skydefs = saved_skydefs;
        stretchsky = saved_stretch;
        fov_stretchsky = saved_fov_stretch;
        rng_override = saved_override;
    }

    // Texture names are looked up among the fixture's textures. The result belongs to the caller,
    // who either frees it or stores it in skydefs for TearDown; it is null when the text has no
    // usable data.
    skydefs_t *Parse(const std::string &text)
    {
        return R_ParseSkyDefsText(text.data(), text.size());
    }
};

// Of the six skies the third lacks scaley, the fourth has no type and the fifth has a number for
// its name, so the first, second and sixth become entries 0, 1 and 2. The second flat mapping
// lacks its sky and is dropped too.
const char *const SKYDEFS_TEXT = R"({
  "type": "skydefs", "version": "1.0.0",
  "data": {
    "skies": [
      {"type": 2, "name": "SKY1", "mid": 50, "scrollx": 35, "scrolly": 0, "scalex": 0, "scaley": 2,
       "foregroundtex": {"name": "FIRE", "mid": 1.5, "scrollx": 0, "scrolly": -70, "scalex": -2, "scaley": 1}},
      {"type": 1, "name": "FIRE", "mid": 0, "scrollx": 0, "scrolly": 0, "scalex": 1, "scaley": 1,
       "fire": {"updatetime": 0.2, "palette": [0, 10, 20.5, 30]}},
      {"type": 0, "name": "SKY1", "mid": 0, "scrollx": 0, "scrolly": 0, "scalex": 1},
      {"name": "SKY1", "mid": 0, "scrollx": 0, "scrolly": 0, "scalex": 1, "scaley": 1},
      {"type": 0, "name": 5, "mid": 0, "scrollx": 0, "scrolly": 0, "scalex": 1, "scaley": 1},
      {"type": 0.5, "name": "SKY1", "mid": 1e12, "scrollx": -1e300, "scrolly": 0, "scalex": 1e9, "scaley": -1}
    ],
    "flatmapping": [{"flat": "F_SKY2", "sky": "SKY1"}, {"flat": "F_SKY3"}]
  }
})";

TEST_F(SkyTextures, SkyDefinitionsFromText)
{
    skydefs_t *defs = Parse(SKYDEFS_TEXT);
    ASSERT_NE(defs, nullptr);
    // The incomplete, the typeless and the unnamed skies are skipped.
    ASSERT_EQ(array_size(defs->skies), 3);

    const sky_t &layered = defs->skies[0];
    EXPECT_EQ(layered.type, SKY_WITHFOREGROUND);
    EXPECT_EQ(layered.skytex.texture, 1);
    EXPECT_EQ(layered.skytex.mid, 50 * FRACUNIT);
    // Scroll speeds are given per second and kept per tic, at 35 tics a second: 35 becomes 1.0
    // here and the foreground's -70 becomes -2.0.
    EXPECT_EQ(layered.skytex.scrollx, FRACUNIT);
    EXPECT_EQ(layered.skytex.scalex, FRACUNIT);     // scale 0 draws at scale 1
    // A scale is kept as its reciprocal, the texture step per screen unit, so scale 2 gives a step
    // of one half.
    EXPECT_EQ(layered.skytex.scaley, FRACUNIT / 2);
    EXPECT_EQ(layered.foreground.texture, 2);
    EXPECT_EQ(layered.foreground.mid, 3 * FRACUNIT / 2);
    EXPECT_EQ(layered.foreground.scrolly, -2 * FRACUNIT);
    EXPECT_EQ(layered.foreground.scalex, -FRACUNIT / 2); // mirroring is kept

    const sky_t &fire = defs->skies[1];
    EXPECT_EQ(fire.type, SKY_FIRE);
    // Also turned from seconds into tics: 0.2 * 35 = 7.
    EXPECT_EQ(fire.fire_updatetime, 7);
    ASSERT_EQ(array_size(fire.fire_palette), 4);
    EXPECT_EQ(fire.fire_palette[1], 10);
    // The bad entry keeps its place as 0 instead of being dropped, so the palette still has four
    // colours and the later ones do not shift.
    EXPECT_EQ(fire.fire_palette[2], 0); // not an integer

    // Numbers out of range saturate; steps that cannot draw become 1.0.
    const sky_t &wild = defs->skies[2];
    EXPECT_EQ(wild.type, 0);
    EXPECT_EQ(wild.skytex.mid, INT_MAX);
    EXPECT_EQ(wild.skytex.scrollx, INT_MIN);
    // The reciprocal of 1e9 is far below the smallest fixed-point fraction and would round to a
    // step of 0, which cannot draw.
    EXPECT_EQ(wild.skytex.scalex, FRACUNIT);
    // Unlike scalex, where a negative scale mirrors the sky, a negative scaley is not kept.
    EXPECT_EQ(wild.skytex.scaley, FRACUNIT);

    ASSERT_EQ(array_size(defs->flatmapping), 1);
    EXPECT_STREQ(defs->flatmapping[0].flat, "F_SKY2");
    EXPECT_STREQ(defs->flatmapping[0].sky, "SKY1");
    R_FreeSkyDefs(defs);
}

TEST_F(SkyTextures, DefinitionsWithoutDataAreIgnored)
{
    EXPECT_EQ(Parse(R"({"type": "skydefs", "version": "1.0.0"})"), nullptr);
    EXPECT_EQ(Parse(R"({"type": "skydefs", "version": "1.0.0", "data": [1]})"), nullptr);
}

TEST_F(SkyTextures, TransferSkiesStartLowAndSpecial271Mirrors)
{
    side_t side_list[2] = {};
    side_list[0].toptexture = side_list[1].toptexture = 1;
    line_t line_list[2] = {};
    // Each line owns one side through sidenum, and that is how a side leads to its line's special:
    // side 0 to 271, side 1 to 272.
    line_list[0].special = 271;
    line_list[0].sidenum[0] = 0;
    line_list[1].special = 272;
    line_list[1].sidenum[0] = 1;
    side_t *saved_sides = sides;
    line_t *saved_lines = lines;
    const int saved_numsides = numsides, saved_numlines = numlines;
    // The level globals point at arrays on this test's stack until they are put back below. The
    // checks in between are non-fatal, so the restoring lines are reached even when one fails.
    sides = side_list;
    lines = line_list;
    numsides = numlines = 2;

    EXPECT_EQ(AddLevelsky(1, nullptr), 0);
    // The two sides carry the same texture, yet each gets a sky of its own, because the transfer
    // line decides mid and mirroring. Asking again for the same side returns the existing index
    // and adds nothing.
    EXPECT_EQ(AddLevelsky(0, &side_list[0]), 1);
    EXPECT_EQ(AddLevelsky(0, &side_list[1]), 2);
    EXPECT_EQ(AddLevelsky(0, &side_list[0]), 1); // found again

    sides = saved_sides;
    lines = saved_lines;
    numsides = saved_numsides;
    numlines = saved_numlines;

    EXPECT_EQ(levelskies[0].skytex.mid, 100 * FRACUNIT);
    // A transferred sky has its mid at -28, which is 128 units below the 100 of the plain sky
    // above.
    EXPECT_EQ(levelskies[1].skytex.mid, -28 * FRACUNIT);
    EXPECT_EQ(levelskies[1].skytex.scalex, -FRACUNIT);
    EXPECT_EQ(levelskies[2].skytex.mid, -28 * FRACUNIT);
    EXPECT_EQ(levelskies[2].skytex.scalex, FRACUNIT);
}

TEST_F(SkyTextures, StretchingSparesScrollingSkies)
{
    skydefs = Parse(R"({"type": "skydefs", "version": "1.0.0", "data": {"skies": [
        {"type": 0, "name": "SKY1", "mid": 0, "scrollx": 0, "scrolly": 35, "scalex": 1, "scaley": 1}]}})");
    ASSERT_NE(skydefs, nullptr);
    // The setting has to be on before the sky is added, since AddLevelsky already applies
    // stretching.
    stretchsky = 1;
    const int scrolling = AddLevelsky(1, nullptr);
    EXPECT_EQ(levelskies[scrolling].stretch_ok, 0);
    EXPECT_EQ(levelskies[scrolling].skytex.mid, 0);
    EXPECT_EQ(levelskies[scrolling].skytex.scaley, FRACUNIT);

    // A plain 128-row sky with its mid at 100 is stretched to fill 200 rows.
    R_FreeSkyDefs(skydefs);
    // Cleared so that neither AddLevelsky nor TearDown touches the freed definitions. The level
    // skies are emptied as well, so that texture 1 gets a new sky without a definition.
    skydefs = nullptr;
    R_ClearLevelskies();
    const int plain = AddLevelsky(1, nullptr);
    EXPECT_EQ(levelskies[plain].stretch_ok, 1);
    // Spreading 128 rows over 200 takes a step below one, roughly 128 / 200 = 0.64; only the
    // direction is checked, not the exact value.
    EXPECT_LT(levelskies[plain].skytex.scaley, FRACUNIT);

    // Without either setting a sky keeps its own mid and scale.
    stretchsky = 0;
    // Skies already in the list are worked out again from their own mid and scale, so stretching
    // can be turned off without adding them anew.
    R_UpdateStretchSkies();
    EXPECT_EQ(levelskies[plain].skytex.mid, 100 * FRACUNIT);
    EXPECT_EQ(levelskies[plain].skytex.scaley, FRACUNIT);
}

TEST_F(SkyTextures, FireSkyIsAnimatedAtCreationFromTheGameRandomNumbers)
{
    skydefs = Parse(R"({"type": "skydefs", "version": "1.0.0", "data": {"skies": [
        {"type": 1, "name": "FIRE", "mid": 0, "scrollx": 0, "scrolly": 0, "scalex": 1, "scaley": 1,
         "fire": {"updatetime": 1, "palette": [200, 201, 202, 203]}}]}})");
    ASSERT_NE(skydefs, nullptr);
    // A copy of the whole generator state; any difference after AddLevelsky shows that the first
    // fire frame drew from the game's random numbers.
    const rng_t before = rng;
    const int index = AddLevelsky(2, nullptr);
    const sky_t &sky = levelskies[index];
    ASSERT_NE(sky.fire, nullptr);
    EXPECT_NE(std::memcmp(&before, &rng, sizeof(rng)), 0);

    // Every texel now shows a palette colour; the bottom row stays hottest.
    for (int x = 0; x < 8; x++)
    {
        for (int y = 0; y < 4; y++)
        {
            // The composite is stored by columns, four bytes each. FIRE's texels started at no
            // more than 7 + 3 = 10, so values from 200 up can only come from the fire being drawn.
            const byte texel = composites[2][size_t(x * 4 + y)];
            EXPECT_GE(texel, 200);
            EXPECT_LE(texel, 203);
        }
        EXPECT_EQ(composites[2][size_t(x * 4 + 3)], 203);
    }

    // A fixed random value gives the same rows whatever came before: with
    // r = 1 every hot texel moves straight up, one step cooler.
    rng_override = 1;
    // The fire buffer holds palette indices, not colours, and is stored by rows of 8, unlike the
    // composite: 32 bytes in all, with the bottom row at offset 24.
    byte *fire = sky.fire;
    std::memset(fire, 0, 32);
    std::memset(fire + 24, 3, 8);
    UpdateFireSky(levelskies + index);
    for (int x = 0; x < 8; x++)
    {
        // Row 2 starts at 16. It takes index 3 from the row below less one step, giving 2, which
        // the palette turns into colour 202 in the composite.
        EXPECT_EQ(fire[16 + x], 2);
        EXPECT_EQ(composites[2][size_t(x * 4 + 2)], 202);
    }
}

TEST_F(SkyTextures, FireWithoutPaletteLeavesTheTexture)
{
    // The fire entry has a palette but no updatetime, and the sky is kept without its palette.
    skydefs = Parse(R"({"type": "skydefs", "version": "1.0.0", "data": {"skies": [
        {"type": 1, "name": "FIRE", "mid": 0, "scrollx": 0, "scrolly": 0, "scalex": 1, "scaley": 1,
         "fire": {"palette": [1, 2]}}]}})");
    ASSERT_NE(skydefs, nullptr);
    EXPECT_EQ(array_size(skydefs->skies[0].fire_palette), 0);
    // A copy, since the engine would draw the fire into the composite itself.
    const std::vector<byte> original = composites[2];
    AddLevelsky(2, nullptr);
    EXPECT_EQ(composites[2], original);
}

// Level set-up: a flat mapped to a sky turns floors and ceilings into that
// sky; a sky with a foreground layer makes the sky of the foreground texture
// draw that layer; the list is stretched once all skies are in.
TEST_F(SkyTextures, SetupMapsFlatsToSkiesAndAddsForegroundSkies)
{
    kvtest::TempDir dir;
    kvtest::LoadWad(dir.File("flats.wad"), {{"F_START", {}},
                                            {"FLOOR0", kvtest::MakeFlat()},
                                            {"F_SKY2", kvtest::MakeFlat()},
                                            {"F_END", {}}});
    // Empties the lump directory on every way out, a failed assertion included. Being declared
    // after dir, it runs before the temporary folder goes away.
    const m_scope_end_t flats_let_go{[] { W_ResetDirectory(); }};
    const kvtest::Kept kept_firstflat{firstflat};
    const kvtest::Kept kept_skyflat{skyflatnum};
    // Flats are numbered from the lump after F_START, so FLOOR0 is flat 0 and F_SKY2 is flat 1.
    firstflat = W_GetNumForName("F_START") + 1;
    // A number that neither loaded flat has, so a replaced floor or ceiling can be told from an
    // untouched one.
    skyflatnum = 7;
    skydefs = Parse(R"({"type": "skydefs", "version": "1.0.0", "data": {
      "skies": [{"type": 2, "name": "SKY1", "mid": 50, "scrollx": 0, "scrolly": 0, "scalex": 1, "scaley": 1,
                 "foregroundtex": {"name": "FIRE", "mid": 3, "scrollx": 35, "scrolly": 0, "scalex": 1, "scaley": 1}}],
      "flatmapping": [{"flat": "F_SKY2", "sky": "SKY1"}]}})");
    ASSERT_NE(skydefs, nullptr);

    sector_t sector_list[2] = {};
    sector_list[0].floorpic = 1;
    sector_list[0].ceilingpic = 0;
    sector_list[1].ceilingpic = 1;
    {
        // The globals go back at the end of this block, while sector_list itself lives on for the
        // checks below.
        const kvtest::Kept kept_sectors{sectors};
        const kvtest::Kept kept_numsectors{numsectors};
        sectors = sector_list;
        numsectors = 2;
        // Takes index 0, so the first sky that a flat maps to gets index 1.
        AddLevelsky(0, nullptr);   // the level's own sky
        P_SetupSkies();
    }

    ASSERT_EQ(array_size(levelskies), 3);
    EXPECT_EQ(sector_list[0].floorpic, 7);
    // The low bits hold 1, the index of SKY1 in levelskies, with the top bit set beside it. The
    // ceiling of the other sector carries the same value, as both share one sky.
    EXPECT_EQ(sector_list[0].floorsky, int32_t(0x80000001u));
    EXPECT_EQ(sector_list[0].ceilingpic, 0);
    EXPECT_EQ(sector_list[1].ceilingpic, 7);
    EXPECT_EQ(sector_list[1].ceilingsky, int32_t(0x80000001u));
    EXPECT_EQ(levelskies[1].type, SKY_WITHFOREGROUND);
    EXPECT_EQ(levelskies[2].skytex.texture, 2);
    // FIRE has no definition of its own here, so the scroll of 35 / 35 = 1.0 can only come from
    // the foreground layer of SKY1.
    EXPECT_EQ(levelskies[2].skytex.scrollx, FRACUNIT) << "the foreground's sky draws the foreground layer";
}

} // namespace
