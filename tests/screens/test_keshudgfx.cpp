// The alternative HUD's fixed graphics: gauge lengths as a table and as
// drawn, pieces of a wide status bar picture, placed patches, the weapon
// icon's choice, a sweep of screens and placements under the sanitizers,
// both colour depths agreeing, and the text font the resource program
// rasterises into the package.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zip.h>

#include "core/m_array.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/r_settings.h"
#include "screens/st_bar.h"
#include "screens/st_keshud.h"
#include "screens/st_keshudbar.h"
#include "screens/st_stuff.h"
#include "screens/v_video.h"
#include "state/d_state.h"
#include "state/v_screen.h"
#include "support/malloc_count.h"
#include "support/sbar_world.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

namespace test_keshudgfx
{

namespace
{

// Called without arguments it passes an empty list, which is how LayoutReset undoes a test's
// layout.
void Layout(const std::vector<std::string> &lines = {})
{
    kvtest::KeshudLayout(lines);
}

// Declare it before the test's SbarWorld: locals are destroyed in reverse order, so the layout is
// then reset after the world is gone, and also when an ASSERT returns early.
struct LayoutReset
{
    ~LayoutReset() { Layout(); }
};

// A w x h patch of one colour, kept in a zone block as cached lumps are.
patch_t *Patch(int w, int h, int color, int left = 0, int top = 0)
{
    const std::vector<uint8_t> bytes = kvtest::MakePatch(w, h, std::vector<int>(size_t(w) * h, color), left, top);
    // The block is TAG_STATIC with no owner pointer, so the tests that call this free it with
    // Z_Free.
    void *block = Z_Malloc(bytes.size(), TAG_STATIC, nullptr);
    std::memcpy(block, bytes.data(), bytes.size());
    return static_cast<patch_t *>(block);
}

// Scans only the visible width and height, so a count equal to copies times patch area shows that
// nothing was lost, overlapped or drawn twice.
int CountIndex(const kvtest::SbarWorld &world, int index)
{
    int n = 0;
    for (int y = 0; y < video.height; y++)
    {
        for (int x = 0; x < video.width; x++)
        {
            n += world.Index(x, y) == index;
        }
    }
    return n;
}

TEST(KeshudGauges, CopiesPerLayer)
{
    // With ups 100, a value equal to max gives 100 copies, and a larger ups gives fewer: 55 of 100
    // at ups 1000 comes to 5.5 and is cut to 5. One layer stops at twice max (250 gives 200); two
    // layers split the same total, so 150 becomes 100 and 50. A negative value gives nothing, and
    // a max of zero gives one full layer instead of a division by zero. The INT32_MAX row expects
    // 1064, well below the 2000 that twice max would allow at ups 10.
    struct Row
    {
        int value, max, ups;
        bool two;
        int64_t first, second;
    } rows[] = {
        {150, 100, 100, false, 150, 0}, {150, 100, 100, true, 100, 50}, {250, 100, 100, false, 200, 0},
        {250, 100, 100, true, 100, 100}, {55, 100, 1000, false, 5, 0},  {0, 100, 100, true, 0, 0},
        {-5, 100, 100, false, 0, 0},     {40, 0, 100, false, 100, 0},   {40, 0, 100, true, 100, 0},
        {100, 100, 100, true, 100, 0},   {INT32_MAX, 1, 10, false, 1064, 0},
    };
    for (const Row &r : rows)
    {
        // Zeroing the whole spec leaves ups as the only setting that can influence the counts.
        keshud_barspec_t g{};
        g.ups = r.ups;
        const keshud_gauge_count_t n = KeshudGaugeCounts(&g, r.two, r.value, r.max);
        EXPECT_EQ(n.layer[0], r.first) << r.value << "/" << r.max << " two " << r.two;
        EXPECT_EQ(n.layer[1], r.second) << r.value << "/" << r.max << " two " << r.two;
    }
}

TEST(KeshudGauges, OverflowRedrawsFromTheStartInTheSecondPatch)
{
    kvtest::SbarWorld world;
    world.Screen(200);
    // Each patch is one pixel wide and two high, so every visible copy accounts for exactly two
    // pixels in the counts below.
    patch_t *first = Patch(1, 2, 101), *second = Patch(1, 2, 102);
    // The steps stay zero here, yet 150 copies must cover 150 separate columns: a zero xstep still
    // advances by one pixel for this patch.
    keshud_barspec_t g{};
    g.x = 10;
    g.y = 50;
    g.align = -1;
    g.vlign = 1;
    g.ups = 100;
    // A null second entry selects the single-layer gauge, which just grows longer past max.
    patch_t *one[2] = {first, nullptr}, *two[2] = {first, second};
    DrawKeshudBar(&g, one, 150, 100);
    EXPECT_EQ(CountIndex(world, 101), 150 * 2);
    world.Screen(200);
    DrawKeshudBar(&g, two, 150, 100);
    EXPECT_EQ(CountIndex(world, 102), 50 * 2);
    // The first layer paints columns 10 to 109 and the second then covers 10 to 59, so only 50 of
    // the 100 copies in colour 101 remain visible.
    EXPECT_EQ(CountIndex(world, 101), 50 * 2);
    EXPECT_EQ(world.Index(10, 50), 102);
    EXPECT_EQ(world.Index(109, 50), 101);
    // Right-aligned and stepping up: the run ends at x and climbs from y.
    world.Screen(200);
    g.x = 60;
    g.align = 1;
    g.vlign = -1;
    g.xstep = 2;
    g.ystep = 1;
    DrawKeshudBar(&g, one, 20, 100);
    // Copies run leftwards from the anchor, 2 left and 1 up each time. The first fills column 58,
    // rows 48 and 49; the twentieth fills column 20, rows 29 and 30. Column 19 must therefore be
    // empty, and so must the anchor pixel itself.
    EXPECT_EQ(world.Index(60 - 40, 50 - 20), 101);
    EXPECT_EQ(world.Index(60 - 41, 50 - 20), 0);
    EXPECT_EQ(world.Index(60 - 2, 50 - 1), 101);
    EXPECT_EQ(world.Index(60, 50), 0);
    EXPECT_EQ(CountIndex(world, 101), 2 * 20);
    Z_Free(first);
    Z_Free(second);
}

TEST(KeshudPictures, ChunkCountsFromTheMiddleOfAWidePicture)
{
    // A 426-column bar picture whose column c has index c % 200 + 20.
    std::vector<int> pixels(426 * 32);
    for (int y = 0; y < 32; y++)
    {
        for (int x = 0; x < 426; x++)
        {
            pixels[size_t(y) * 426 + x] = x % 200 + 20;
        }
    }
    // The picture carries offsets 7 and 3 on purpose: the expected pixels below show that they do
    // not move the chunk.
    kvtest::SbarWorld world(kvtest::SbarFixtureDef(), {{"STBAR", kvtest::MakePatch(426, 32, pixels, 7, 3)}});
    world.Screen(200);
    const keshud_chunkspec_t chunk = {0, 100, 0, 0, 0, 10, 2};
    DrawKeshudSBChunk(&chunk);
    // Source column 0 means the left edge of the middle 320 columns: (426 - 320) / 2 = 53, so the
    // first pixel has index 53 + 20 = 73 and the tenth 62 + 20 = 82.
    EXPECT_EQ(world.Index(0, 100), 53 + 20);
    EXPECT_EQ(world.Index(9, 101), 62 + 20);
    EXPECT_EQ(world.Index(10, 100), 0);
    EXPECT_EQ(world.Index(0, 102), 0);
    // A source past the picture's edge is cut at the edge.
    world.Screen(200);
    const keshud_chunkspec_t edge = {0, 0, 0, 319, 31, 320, 32};
    DrawKeshudSBChunk(&edge);
    // Column 319 + 53 = 372 has index 192, which does not recur between there and the picture's
    // end at column 425. One hit therefore means that only the last row, 31, was read although 32
    // rows were asked for.
    EXPECT_EQ(CountIndex(world, (319 + 53) % 200 + 20), 1);
}

TEST(KeshudPictures, PlacedPatchKeepsItsCornerOrItsOffsets)
{
    kvtest::SbarWorld world;
    patch_t *patch = Patch(6, 4, 90, 2, 3);
    // The anchor is (100, 50) and the patch 6 x 4. With keep set, the alignment alone decides:
    // right-aligned gives 100 - 6 = 94, centred gives 97 and 48, bottom-aligned gives 50 - 4 = 46.
    // Without keep, the patch's offsets 2 and 3 are subtracted as well, so 94 and 46 become 92 and
    // 43.
    struct Row
    {
        int align, vlign;
        bool keep;
        int left, top; // where the picture's top-left pixel lands
    } rows[] = {
        {-1, 1, true, 100, 50}, {1, 1, true, 94, 50},   {0, 0, true, 97, 48},
        {1, -1, true, 94, 46},  {-1, 1, false, 98, 47}, {1, -1, false, 92, 43},
    };
    for (const Row &r : rows)
    {
        world.Screen(200);
        const keshud_picspec_t p = {100, 50, 0, r.align, r.vlign};
        DrawKeshudPatch(&p, patch, r.keep);
        EXPECT_EQ(world.Index(r.left, r.top), 90) << r.align << r.vlign << r.keep;
        EXPECT_EQ(world.Index(r.left - 1, r.top), 0) << r.align << r.vlign << r.keep;
        EXPECT_EQ(world.Index(r.left, r.top - 1), 0) << r.align << r.vlign << r.keep;
        // All 6 * 4 pixels must be present; together with the two empty neighbours this fixes the
        // rectangle exactly.
        EXPECT_EQ(CountIndex(world, 90), 24);
    }
    Z_Free(patch);
}

TEST(KeshudPictures, WeaponIconChoice)
{
    LayoutReset reset;
    Layout({"keshud_weaponicon_x 150", "keshud_weaponicon_y 20"});
    const std::vector<uint8_t> own = kvtest::MakePatch(5, 5, std::vector<int>(25, 77));
    struct Row
    {
        bool own_set;
        int weapon;
        const char *expected; // null: the set's entry
    } rows[] = {
        {false, 9, "SMUNKN0"}, {true, 9, "SMUNKN0"}, {true, 3, nullptr}, {false, 3, "SMMGUN0"}, {false, 8, "SMSGN20"},
    };
    for (const Row &r : rows)
    {
        std::vector<kvtest::Lump> extra;
        // The flag sits in the loop condition, so the set is either complete, KHWEAP0 to KHWEAP8,
        // or absent. Weapon 9 has no entry in either case and must fall back to SMUNKN0.
        for (int i = 0; r.own_set && i < 9; i++)
        {
            extra.push_back({"KHWEAP" + std::to_string(i), own});
        }
        kvtest::SbarWorld world(kvtest::SbarFixtureDef(), extra);
        screenblocks = keshud_screenblocks;
        // Set by hand because DrawKeshudGraphics is called directly here, without the ticker and
        // status bar calls that DrawKeshud makes.
        st_keshud = 1;
        players[0].readyweapon = static_cast<weapontype_t>(r.weapon);
        world.Screen(200);
        DrawKeshudGraphics();
        // Copied because the next Screen call starts a new frame for the reference drawing.
        const std::vector<byte> drawn = world.frame8;
        world.Screen(200);
        // khweap is indexed only for rows without an expected name, which keeps weapon 9 away from
        // the nine-entry set. The same condition picks the placement below: fallback icons go by
        // their corner, the set's own by their offsets.
        patch_t *expected = r.expected ? V_CachePatchNum(W_GetNumForName(r.expected), TAG_STATIC) : khweap[r.weapon];
        DrawKeshudPatch(&keshud.weaponicon, expected, r.expected != nullptr);
        EXPECT_EQ(drawn, world.frame8) << r.own_set << " " << r.weapon;
        // Without this, two blank frames would compare equal and the row would pass.
        EXPECT_NE(CountIndex(world, 0), video.width * video.height) << "something was drawn";
        st_keshud = 0;
        screenblocks = 10;
    }
}

// Every graphic of the alternative HUD switched on, near the screen's edges
// and with every kind of widescreen shift.
std::vector<std::string> BusyLayout(void)
{
    // Anchors sit on or beside the borders (0, 319, 320 and 200), and the wide values run from -2
    // to 2. The ammo and armor gauges use ups 10, which makes them ten times as long as ups 100
    // would, so they run off the screen.
    return {
        "keshud_sbchunk1_x 0",       "keshud_sbchunk1_sw 320",     "keshud_sbchunk1_y 168",
        "keshud_sbchunk2_x 300",     "keshud_sbchunk2_wide 2",     "keshud_sbchunk2_sx 250",
        "keshud_sbchunk2_sw 200",    "keshud_sbchunk2_y 190",      "keshud_sbchunk3_x 0",
        "keshud_sbchunk3_wide -2",   "keshud_sbchunk3_sy 31",      "keshud_ammobar_x 0",
        "keshud_ammobar_y 150",      "keshud_ammobar_wide -2",     "keshud_ammobar_ups 10",
        "keshud_healthbar_x 320",    "keshud_healthbar_y 200",     "keshud_healthbar_wide 2",
        "keshud_healthbar_align 1",  "keshud_healthbar_ystep 3",   "keshud_healthbar_vlign 0",
        "keshud_armorbar_x 160",     "keshud_armorbar_y 0",        "keshud_armorbar_wide 1",
        "keshud_armorbar_align 0",   "keshud_armorbar_xstep 64",   "keshud_armorbar_ups 10",
        "keshud_face_x 143",         "keshud_face_wide -1",        "keshud_ammoicon_x 320",
        "keshud_ammoicon_wide 2",    "keshud_ammoicon_align 1",    "keshud_weaponicon_x 0",
        "keshud_weaponicon_y 200",   "keshud_weaponicon_vlign -1", "keshud_weaponicon_wide -2",
        "keshud_healthicon_x 160",   "keshud_healthicon_y 100",    "keshud_healthicon_align 0",
        "keshud_healthicon_vlign 0", "keshud_armoricon_x 319",     "keshud_armoricon_wide 1",
        "keshud_patch1_name \"KHWEAP1\"", "keshud_patch1_x 320",   "keshud_patch1_y 200",
        "keshud_patch1_align 1",     "keshud_patch1_vlign -1",     "keshud_patch8_name \"KHAMMO0\"",
        "keshud_patch8_wide -2",     "keshud_patch_offsets 0",     "keshud_arms1_x 100",
    };
}

// Entries of one stem differ by one in colour, and no two stems share an index. KHAMBAR and
// KHHLBAR have a second picture for overflow while KHARBAR has only one, so both gauge modes get
// drawn. The offsets put each picture's origin at its bottom middle.
std::vector<kvtest::Lump> BusyPictures(void)
{
    std::vector<kvtest::Lump> lumps;
    auto add = [&](const std::string &stem, int count, int w, int h, int color) {
        for (int i = 0; i < count; i++)
        {
            lumps.push_back({stem + std::to_string(i),
                             kvtest::MakePatch(w, h, std::vector<int>(size_t(w) * h, color + i), w / 2, h)});
        }
    };
    add("KHAMMO", 4, 9, 7, 120);
    add("KHAMBAR", 2, 1, 6, 130);
    add("KHWEAP", 9, 20, 10, 140);
    add("KHEALTH", 2, 8, 8, 150);
    add("KHHLBAR", 2, 2, 3, 160);
    add("KHARMOR", 3, 10, 9, 170);
    add("KHARBAR", 1, 40, 4, 180);
    return lumps;
}

// The ticker has to run before the draw so that the bar is drawn from current state. screenblocks
// is put back to 10 afterwards, so callers never see the HUD's own value.
void DrawKeshud(void)
{
    screenblocks = keshud_screenblocks;
    st_refresh_background = 1;
    ST_Ticker();
    ST_DrawStatusBar();
    screenblocks = 10;
}

// Returns the last child of the HUD's bar, by position and not by type, so the caller checks the
// type. It points into the live definition: changes to it affect the following draws. The bar must
// have at least one child.
sbarelem_t *KeshudMinimap(void)
{
    statusbar_t *bar = &sbardef->statusbars[keshud_slot];
    return &bar->children[array_size(bar->children) - 1];
}

// Health and armor are above 100 to make their gauges overflow, and the sbar values match the
// player's.
void BusyPlayer(void)
{
    player_t &p = players[0];
    p.armorpoints = 150;
    p.armortype = 2;
    p.backpack = 1;
    p.ammo[0] = 350;
    p.maxammo[0] = 400;
    p.health = 180;
    p.powers[pw_strength] = 1;
    sbar_health = 180;
    sbar_armor = 150;
}

TEST(KeshudDrawing, SweepOfScreensAndPlacements)
{
    LayoutReset reset;
    Layout(BusyLayout());
    kvtest::SbarWorld world(kvtest::SbarFixtureDef(), BusyPictures());
    BusyPlayer();
    rng_override = 0;
    sbarelem_t *map = KeshudMinimap();
    ASSERT_EQ(map->type, SBE_MINIMAP);
    // Four placements inside the screen, one close to the bottom right corner and one with
    // negative coordinates, so that the map is also cut off at the borders.
    const int edges[][2] = {{0, 0}, {240, 0}, {0, 120}, {240, 120}, {300, 190}, {-20, -20}};
    std::vector<int> heights = {200, 3855, 4400};
    for (int h = 300; h <= 2400; h += 700)
    {
        heights.push_back(h);
    }
    int n = 0;
    for (const int height : heights)
    {
        // Heights up to 2400 go through all six widescreen settings; the two larger ones take only
        // 0 and 5, which limits the cost. That makes 5 * 6 + 2 * 2 = 34 frames, enough for n to
        // pair each of the six placements with each of the five shifts.
        for (int ws = 0; ws <= 5; ws += height > 2400 ? 5 : 1)
        {
            world.Screen(height, ws, 64, n % 2 == 1);
            // Read after Screen, so the shift belongs to the mode just set.
            st_wide_shift = video.wide_delta;
            map->x = edges[n % 6][0];
            map->y = edges[n % 6][1];
            map->alignment = KeshudWideBits(n % 5 - 2);
            DrawKeshud();
            // Makes sure that the alternative HUD was really the one drawn, since the sweep checks
            // no pixels.
            ASSERT_TRUE(st_keshud);
            n++;
        }
    }
    st_wide_shift = 0;
    rng_override = -1;
}

TEST(KeshudDrawing, BothDepthsAgreeAtEveryPixel)
{
    LayoutReset reset;
    Layout(BusyLayout());
    kvtest::SbarWorld world(kvtest::SbarFixtureDef(), BusyPictures());
    BusyPlayer();
    rng_override = 0;
    // The comparison needs every 32-bit pixel to be exactly the palette colour of its 8-bit index,
    // so shadows are turned off and the random override stays fixed across both draws.
    hud_menu_shadows = 0;
    for (const int ws : {0, 3})
    {
        world.Screen(400, ws, 64, false);
        st_wide_shift = video.wide_delta;
        DrawKeshud();
        const std::vector<byte> eight = world.frame8;
        world.Screen(400, ws, 64, true);
        DrawKeshud();
        size_t drawn = 0;
        for (size_t i = 0; i < eight.size(); i++)
        {
            drawn += eight[i] != 0;
            ASSERT_EQ(world.frame32[i], world.colors[eight[i]])
                << "pixel " << i % video.pitch << "," << i / video.pitch << " widescreen " << ws;
        }
        // More than a twentieth of the frame must be non-zero, or agreement between two nearly
        // empty frames would count as success.
        EXPECT_GT(drawn, eight.size() / 20);
    }
    st_wide_shift = 0;
    hud_menu_shadows = 1;
    rng_override = -1;
}

TEST(KeshudDrawing, FramesAfterTheFirstDoNotAllocate)
{
    if (!kvtest::MallocCountAvailable())
    {
        GTEST_SKIP() << "needs the sanitizer build";
    }
    LayoutReset reset;
    Layout(BusyLayout());
    kvtest::SbarWorld world(kvtest::SbarFixtureDef(), BusyPictures());
    BusyPlayer();
    world.Screen(400, 3, 0, true);
    st_wide_shift = video.wide_delta;
    rng_override = 0;
    auto frames = [&](int count) {
        for (int t = 0; t < count; t++)
        {
            players[0].health = 60 + t % 40;
            DrawKeshud();
        }
    };
    // The warm-up covers one full cycle of health values, 60 to 99, so anything loaded or sized on
    // first use is done before counting. The 60 counted frames only repeat values already seen.
    frames(40);
    kvtest::StartMallocCount();
    frames(60);
    EXPECT_EQ(kvtest::StopMallocCount(), 0);
    st_wide_shift = 0;
    rng_override = -1;
}

// --- The package's text font ------------------------------------------------------

TEST(KeshudPackage, TextFontGlyphsAndTheirLicence)
{
    int error = 0;
    zip_t *zip = zip_open(kvtest::Pk3Path().c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    int found = 0;
    for (int c = 33; c <= 127; c++)
    {
        char name[64];
        snprintf(name, sizeof(name), "all-all/graphics/dig%03d.png", c);
        zip_stat_t st;
        if (zip_stat(zip, name, 0, &st) != 0)
        {
            // Carries on after a missing glyph, so one run names them all, and the archive is
            // still closed.
            ADD_FAILURE() << name << " missing";
            continue;
        }
        found++;
    }
    zip_close(zip);
    EXPECT_EQ(found, 95);

    // The second half looks up the same 95 codes as loaded lumps, which checks that they arrive as
    // usable patches and not merely as files in the archive.
    kvtest::SbarWorld world;
    for (int c = 33; c <= 127; c++)
    {
        char name[16];
        snprintf(name, sizeof(name), "DIG%03d", c);
        const int lump = W_CheckNumForName(name, LUMPNS_GLOBAL);
        ASSERT_GE(lump, 0) << name;
        ASSERT_TRUE(V_LumpIsPatch(lump)) << name;
        const patch_t *patch = V_CachePatchNum(lump, TAG_STATIC);
        // The header is checked before the sizes are read from it; each side must then be 1 to 32
        // pixels.
        ASSERT_TRUE(V_PatchHasHeader(patch)) << name;
        EXPECT_GT(patch->width, 0) << name;
        EXPECT_LE(patch->width, 32) << name;
        EXPECT_GT(patch->height, 0) << name;
        EXPECT_LE(patch->height, 32) << name;
    }

    const std::vector<uint8_t> licence =
        kvtest::ReadFile(std::string(getenv("KV_TEST_SOURCE_DIR")) + "/resources/fonts/digits-font-LICENSE.txt");
    // Only two phrases are searched for, so the rest of the licence file may change without
    // failing the test.
    const std::string text(licence.begin(), licence.end());
    EXPECT_NE(text.find("SIL OPEN FONT LICENSE Version 1.1"), std::string::npos);
    EXPECT_NE(text.find("console-setup-linux"), std::string::npos);
}

} // namespace

} // namespace test_keshudgfx
