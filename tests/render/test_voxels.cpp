// Voxel models: a 2x2x2 KVX built in code decodes with the right column
// offsets and palette mapping; damaged copies are rejected; start-up finds
// the models of sprite frames by lump name and file age; a thing is
// projected step by step on a known view; the model is drawn in cube and
// bounded mode into a small frame, far columns first.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/w_wad.h"
#include "state/d_state.h"
#include "frame/g_game.h"
#include "frame/i_video.h"
#include "render/r_bsp.h"
#include "render/r_data.h"
#include "render/r_geom.h"
#include "render/r_lights.h"
#include "render/r_draw.h"
#include "render/r_masked.h"
#include "core/r_tables.h"
#include "render/r_main.h"
#include "render/r_segs.h"
#include "render/r_settings.h"
#include "render/r_things.h"
#include "render/r_voxel.h"
#include "support/kvx_builder.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "support/kept_value.h"
#include "render/r_tranmap.h"

namespace
{

void PutLong(std::vector<byte> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = byte(v >> (8 * i));
}

// A 2x2x2 model: every column holds one slab of two voxels (top z 0, all
// faces visible) of KVX colours 10 + column and 20 + column; pivot at the
// centre of the base square, z pivot at the top.
std::vector<byte> BuildKvx()
{
    const int xs = 2, ys = 2, zs = 2;
    std::vector<std::vector<byte>> columns;
    for (int column = 0; column < xs * ys; ++column)
    {
        columns.push_back({0, 2, 63, byte(10 + column), byte(20 + column)});
    }
    // KVX palette: colour k is (k & 63) grey; the game palette below maps it.
    std::vector<byte> pal(768);
    for (int k = 0; k < 256; ++k)
        pal[size_t(3 * k)] = pal[size_t(3 * k + 1)] = pal[size_t(3 * k + 2)] = byte(k & 63);
    return kvtest::KvxLump(xs, ys, zs, 1 << 8, 1 << 8, 2 << 8, columns, pal, 40);
}

// Game palette: index i is grey 4 * (i / 2), so two entries share each
// grey and the lower one must win.
std::vector<byte> GamePalette()
{
    std::vector<byte> p(768);
    for (int i = 0; i < 256; ++i)
        p[size_t(3 * i)] = p[size_t(3 * i + 1)] = p[size_t(3 * i + 2)] = byte(4 * (i / 2));
    return p;
}

struct VoxelModels : testing::Test
{
    std::vector<voxel_t *> made;
    void TearDown() override
    {
        for (voxel_t *v : made)
            VX_FreeModel(v);
    }
    voxel_t *Decode(const std::vector<byte> &b)
    {
        voxel_t *v = VX_DecodeWithPalette(b.data(), int(b.size()), GamePalette().data());
        if (v)
            made.push_back(v);
        return v;
    }
};

TEST_F(VoxelModels, VoxelDecodeFixture)
{
    voxel_t *v = Decode(BuildKvx());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->xsize, 2);
    EXPECT_EQ(v->ysize, 2);
    EXPECT_EQ(v->zsize, 2);
    EXPECT_EQ(v->xpivot, FRACUNIT);
    EXPECT_EQ(v->zpivot, 2 * FRACUNIT);
    // Entries index y * xsize + x; columns of x = 0 come first in data.
    const int expected[6] = {0, 10, 5, 15, 10, 20};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(v->offsets[i], expected[i]);
    }
    // Column (1, 0): KVX colours 12 and 22 are greys 48 and 88, each held
    // by two game entries; the lower index wins.
    const byte *slab = v->data + v->offsets[1];
    EXPECT_EQ(slab[1], 2);
    EXPECT_EQ(slab[3], 24);
    EXPECT_EQ(slab[4], 44);
}

TEST_F(VoxelModels, VoxelDamagedModelsSkipped)
{
    const std::vector<byte> good = BuildKvx();
    const size_t tables = 4 * 3 + 2 * 2 * 3;
    struct Row
    {
        const char *what;
        void (*damage)(std::vector<byte> &, size_t);
    } rows[] = {
        {"807 bytes", [](std::vector<byte> &b, size_t) { b.resize(807); }},
        {"x size 256", [](std::vector<byte> &b, size_t) { PutLong(b, 4, 256); }},
        {"z size 0", [](std::vector<byte> &b, size_t) { PutLong(b, 12, 0); }},
        {"tables past the palette", [](std::vector<byte> &b, size_t) { PutLong(b, 8, 255); }},
        {"column start past the data", [](std::vector<byte> &b, size_t) { PutLong(b, 28 + 4, 0xFFFFFF); }},
        {"column start inside the tables", [](std::vector<byte> &b, size_t) { PutLong(b, 28, 2); }},
        {"entries out of order", [](std::vector<byte> &b, size_t) { b[28 + 12 + 2] = 9; }},
        {"slab longer than its column", [](std::vector<byte> &b, size_t t) { b[28 + t + 1] = 200; }},
        {"no slab data", [](std::vector<byte> &b, size_t) {
             for (int i = 0; i < 3; ++i) PutLong(b, 28 + 4 * size_t(i), 4 * 3 + 2 * 2 * 3);
             for (int i = 0; i < 6; ++i) b[28 + 12 + 2 * size_t(i)] = b[28 + 12 + 2 * size_t(i) + 1] = 0;
         }},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.what);
        std::vector<byte> b = good;
        row.damage(b, tables);
        EXPECT_EQ(Decode(b), nullptr);
    }
    // Every truncation is rejected or decoded without reading past the end.
    for (size_t n = 0; n < good.size(); ++n)
    {
        std::vector<byte> b(good.begin(), good.begin() + long(n));
        Decode(b);
    }
}

// A 2x1x1 model written by hand, so that its two columns can share bytes:
// column 0 runs over data[0, 4), column 1 over data[second, second + 4).
// KVX colour 1 is white.
std::vector<byte> TwoColumns(uint32_t second, std::vector<byte> data)
{
    std::vector<byte> b(28 + 12 + 8, 0);
    PutLong(b, 4, 2);
    PutLong(b, 8, 1);
    PutLong(b, 12, 1);
    PutLong(b, 28, 20);
    PutLong(b, 32, 20 + second);
    PutLong(b, 36, 20 + uint32_t(data.size()));
    b[40 + 2] = b[40 + 6] = 4; // each column: entries 0 and 4
    b.reserve(b.size() + data.size());
    b.insert(b.end(), data.begin(), data.end());
    std::vector<byte> pal(768, 0);
    pal[3] = pal[4] = pal[5] = 63;
    b.insert(b.end(), pal.begin(), pal.end());
    return b;
}

TEST_F(VoxelModels, VoxelColumnsShareOnlyWholeSlabs)
{
    // Column 1 reads column 0's colour as its voxel count: recolouring one
    // would reframe the other.
    EXPECT_EQ(Decode(TwoColumns(2, {0, 1, 0, 1, 0, 7})), nullptr);
    // Both columns on the same slab: its colour is mapped once (white is
    // grey 252, game entry 126).
    voxel_t *v = Decode(TwoColumns(0, {0, 1, 0, 1}));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->offsets[0], v->offsets[1]);
    EXPECT_EQ(v->data[3], 126);
}

// --- Start-up: models for sprite frames.

using kvtest::Lump;

// A 2x2 sprite picture.
Lump SpritePicture(const std::string &name)
{
    return {name, kvtest::MakePatch(2, 2, std::vector<int>(4, 1), 1, 2)};
}

struct VoxelInit : testing::Test
{
    kvtest::TempDir dir;
    char **saved_names = nullptr;
    int saved_count = 0;
    std::vector<std::string> names = {"AAAA", "BBBB", "CCCC", "DDDD", "EEEE"};
    std::vector<char *> table;
    spritedef_t *saved_sprites = nullptr;

    void SetUp() override
    {
        saved_names = sprnames;
        saved_count = num_sprites;
        saved_sprites = sprites;
        for (std::string &n : names)
            table.push_back(n.data());
        table.push_back(nullptr);
        sprnames = table.data();
        num_sprites = int(names.size());
        sprites = nullptr;
        voxels_found = 0;
        all_voxels = nullptr;
    }
    void TearDown() override
    {
        sprnames = saved_names;
        num_sprites = saved_count;
        sprites = saved_sprites;
        all_voxels = nullptr;
        voxels_found = 0;
        voxels_rendering = 0;
        default_voxels_rendering = 1;
        W_ResetDirectory();
    }

    // The files in order (oldest first), then the sprite tables and the
    // models.
    void Start(const std::vector<std::vector<Lump>> &files)
    {
        W_ResetDirectory();
        int i = 0;
        for (const std::vector<Lump> &lumps : files)
        {
            const std::string path = dir.File("f" + std::to_string(i++) + ".wad");
            kvtest::WriteFile(path, kvtest::BuildWad(lumps, i == 1));
            ASSERT_EQ(W_AddPath(path.c_str()), 1);
        }
        W_InitMultipleFiles();
        R_InitSpriteLumps();
        std::vector<const char *> list(sprnames, sprnames + num_sprites);
        for (const char *alt : alt_sprite_names)
            list.push_back(alt);
        list.push_back(nullptr);
        R_InitSpriteDefs(list.data());
        VX_Init();
    }

    static std::vector<byte> Damaged()
    {
        std::vector<byte> b = BuildKvx();
        PutLong(b, 12, 0);
        return b;
    }

    // Frames of sprite s that have a model, as letters.
    static std::string Models(int s)
    {
        std::string out;
        for (int f = 0; f < VX_MAX_FRAMES; ++f)
            if (all_voxels[s][f] != nullptr)
                out += char('A' + f);
        return out;
    }
};

TEST_F(VoxelInit, VoxelInitFindsModelsByFrame)
{
    const std::vector<byte> kvx = BuildKvx();
    std::vector<Lump> base = {
        {"PLAYPAL", GamePalette()},
        {"S_START", {}},
        SpritePicture("AAAAA0"),
        SpritePicture("BBBBA0"),
        SpritePicture("BBBBB0"),
        SpritePicture("CCCCA0"),
        SpritePicture("CCCCB0"),
        {"S_END", {}},
        {"VX_START", {}},
        // A: frame B has no model, so C is never looked at.
        {"AAAAA", kvx},
        {"AAAAC", kvx},
        // C: older than the sprite an add-on redefines.
        {"CCCCA", kvx},
        {"CCCCB", kvx},
        // D: a damaged model leaves its frame without one; the scan goes on.
        {"DDDDA", Damaged()},
        {"DDDDB", kvx},
        {"VX_END", {}},
    };
    // E: every frame letter, '\' written '^'; the sprite has no pictures.
    for (int f = 0; f < VX_MAX_FRAMES; ++f)
    {
        const char letter = char('A' + f);
        base.insert(base.end() - 1, {std::string("EEEE") + (letter == '\\' ? '^' : letter), kvx});
    }
    const std::vector<Lump> addon = {
        {"S_START", {}},
        SpritePicture("CCCCA0"),
        {"S_END", {}},
        // B: models from a later file than the sprite replace it.
        {"VX_START", {}},
        {"BBBBA", kvx},
        {"BBBBB", kvx},
        {"VX_END", {}},
    };
    default_voxels_rendering = 1;
    Start({base, addon});
    EXPECT_EQ(Models(0), "A");
    EXPECT_EQ(Models(1), "AB");
    EXPECT_EQ(Models(2), "");
    EXPECT_EQ(Models(3), "B");
    EXPECT_EQ(Models(4), "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]");
    EXPECT_EQ(voxels_found, 1);
    EXPECT_EQ(voxels_rendering, 1);
    // Colours are mapped through the game palette: the lower of two equal
    // entries.
    ASSERT_NE(all_voxels[1][0], nullptr);
    EXPECT_EQ(all_voxels[1][0]->data[all_voxels[1][0]->offsets[1] + 3], 24);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(dummy_translation[i], i);
}

TEST_F(VoxelInit, VoxelInitWithoutModelsTurnsVoxelsOff)
{
    default_voxels_rendering = 1;
    Start({{{"PLAYPAL", GamePalette()}, {"S_START", {}}, SpritePicture("AAAAA0"), {"S_END", {}}, {"VX_START", {}},
            {"AAAAA", Damaged()}, {"VX_END", {}}}});
    EXPECT_EQ(Models(0), "");
    EXPECT_EQ(voxels_found, 0);
    EXPECT_EQ(voxels_rendering, 0);
}

TEST_F(VoxelInit, VoxelDecodeNeedsThePalette)
{
    kvtest::LoadWad(dir.File("nopal.wad"), {{"VX_START", {}}, {"AAAAA", BuildKvx()}, {"VX_END", {}}});
    const std::vector<byte> kvx = BuildKvx();
    EXPECT_EXIT(VX_Decode(kvx.data(), int(kvx.size())), testing::ExitedWithCode(255), "PLAYPAL not found!");
}

// --- Projection of a voxel thing on a known view: the eye at the origin
// looking east, 320 columns, projection 160.

struct VoxelProject : VoxelModels
{
    std::vector<voxel_t *> row_store;
    std::vector<voxel_t **> rows;
    voxel_t *model = nullptr;
    sector_t sector = {};
    subsector_t sub = {};
    mobj_t thing = {};
    static constexpr int SPRITE = 10;
    int saved_num_sprites = 0;

    void SetUp() override
    {
        saved_num_sprites = num_sprites;
        num_sprites = 100;
        model = Decode(BuildKvx());
        row_store.assign(size_t(num_sprites) * VX_MAX_FRAMES, nullptr);
        rows.assign(size_t(num_sprites), nullptr);
        for (int s = 0; s < num_sprites; ++s)
            rows[size_t(s)] = &row_store[size_t(s) * VX_MAX_FRAMES];
        for (int s : {SPRITE, 70, 90})
            rows[size_t(s)][0] = model;
        all_voxels = rows.data();
        voxels_rendering = 1;
        strictmode = 0;
        uncapped = 0;
        demo_version = 221;
        viewplayer = nullptr;
        chasecam_on = 0;
        viewx = viewy = viewz = 0;
        viewangle = 0;
        viewcos = FRACUNIT;
        viewsin = 0;
        projection = 160 << FRACBITS;
        centerxfrac = 160 << FRACBITS;
        centeryfrac = 100 << FRACBITS;
        viewwidth = 320;
        viewheight = 200;
        vx_clipangle = ANG45;
        max_project_slope = 4;
        lightfocallength = 160 << FRACBITS;
        R_InitLightTables();
        num_vissprite = 0;
        num_visvoxels = 0;
        sector.lightlevel = 160;
        sector.heightsec = sector.floorlightsec = sector.ceilinglightsec = -1;
        sector.tint = -1;
        sub.sector = &sector;
        thing.subsector = &sub;
        thing.sprite = SPRITE;
        thing.flags = MF_SPECIAL;
        thing.tint = -1;
        thing.height = 16 * FRACUNIT;
    }
    void TearDown() override
    {
        all_voxels = nullptr;
        num_sprites = saved_num_sprites;
        voxels_rendering = 0;
        num_vissprite = 0;
        num_visvoxels = 0;
        chasecam_on = 0;
        viewplayer = nullptr;
        VoxelModels::TearDown();
    }
    // Projects the thing at (x, y); the number of records made.
    int Project(double x, double y, int *handled = nullptr)
    {
        num_vissprite = num_visvoxels = 0;
        thing.x = fixed_t(x * FRACUNIT);
        thing.y = fixed_t(y * FRACUNIT);
        const int h = VX_ProjectVoxel(&thing, 160);
        if (handled)
            *handled = h;
        EXPECT_EQ(num_vissprite, num_visvoxels);
        return num_visvoxels;
    }
};

TEST_F(VoxelProject, VoxelProjectAhead)
{
    ASSERT_NE(model, nullptr);
    int handled = 0;
    ASSERT_EQ(Project(64, 0, &handled), 1);
    EXPECT_EQ(handled, 1);
    // A pickup faces the view direction: the model angle is the view's
    // turned half round, so the model axes are the table values at 0.
    const visvoxel_t &vv = visvoxels[0];
    EXPECT_EQ(vv.model, model);
    EXPECT_EQ(vv.angle, ANG180);
    EXPECT_EQ(vv.cos, finecosine[0]);
    EXPECT_EQ(vv.sin, finesine[0]);
    // Corner A = (tx, tz) - pivot x along (cos, sin) - pivot y along
    // (sin, -cos): (0 - 65536 - 25, 64.0 - 25 + 65536).
    EXPECT_EQ(vv.corner_x, -65561);
    EXPECT_EQ(vv.corner_z, 4259815);
    const vissprite_t &vis = vissprites[0];
    EXPECT_EQ(vis.voxel, 0);
    // Corners B, C, D at (-65511, 4128743), (65511, 4259865), (65561,
    // 4128793) project to columns 157, 157, 162 and 162.
    EXPECT_EQ(vis.x1, 157);
    EXPECT_EQ(vis.x2, 162);
    EXPECT_EQ(vis.scale, 160 * FRACUNIT / 64);
    EXPECT_EQ(vis.y_scale, vis.scale);
    EXPECT_EQ(vis.world_x, 64 * FRACUNIT);
    EXPECT_EQ(vis.world_bottom, 0);
    EXPECT_EQ(vis.world_top, 2 * FRACUNIT);
    EXPECT_EQ(vis.light_level, 160 >> LIGHTSEGSHIFT);
    EXPECT_EQ(vis.brightmap, nobrightmap);
    EXPECT_EQ(vis.tranmap, nullptr);

    // Within four units: the near scale 15000 - depth and the whole width.
    ASSERT_EQ(Project(3.5, 0), 1);
    EXPECT_EQ(vissprites[0].scale, 15000 * FRACUNIT - 7 * FRACUNIT / 2);
    EXPECT_EQ(vissprites[0].x1, 0);
    EXPECT_EQ(vissprites[0].x2, 319);

    // A full-bright frame.
    thing.frame = 0x8000;
    ASSERT_EQ(Project(64, 0), 1);
    EXPECT_TRUE(vissprites[0].flags & VIS_FULLBRIGHT);
    EXPECT_EQ(vissprites[0].colormap[0], 0);
}

TEST_F(VoxelProject, VoxelProjectDeclinesOrCulls)
{
    ASSERT_NE(model, nullptr);
    struct Row
    {
        const char *what;
        double x, y;
        void (*set)(mobj_t &);
        int handled;
    } rows[] = {
        {"beyond the distance along x", 2049, 0, [](mobj_t &) {}, 0},
        {"beyond the distance along y", 64, -2049, [](mobj_t &) {}, 0},
        {"strict mode", 64, 0, [](mobj_t &) { strictmode = 1; }, 0},
        {"voxels off", 64, 0, [](mobj_t &) { voxels_rendering = 0; }, 0},
        {"frame without a model", 64, 0, [](mobj_t &t) { t.frame = 1; }, 0},
        {"frame 29", 64, 0, [](mobj_t &t) { t.frame = 29; }, 0},
        {"more than 64 behind", -65, 0, [](mobj_t &) {}, 1},
        {"all corners nearer than 4", 2, 0, [](mobj_t &) {}, 1},
        {"left of the view", 64, 200, [](mobj_t &) {}, 1},
        {"right of the view", 64, -200, [](mobj_t &) {}, 1},
        {"far beyond the side slope", 300, 1500, [](mobj_t &) {}, 1},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.what);
        thing.frame = 0;
        strictmode = 0;
        voxels_rendering = 1;
        row.set(thing);
        int handled = -1;
        EXPECT_EQ(Project(row.x, row.y, &handled), 0);
        EXPECT_EQ(handled, row.handled);
    }
    strictmode = 0;
}

TEST_F(VoxelProject, VoxelProjectViewPlayer)
{
    ASSERT_NE(model, nullptr);
    player_t player = {};
    player.mo = &thing;
    viewplayer = &player;
    int handled = 0;
    EXPECT_EQ(Project(64, 0, &handled), 0);
    EXPECT_EQ(handled, 1);
    chasecam_on = 1;
    EXPECT_EQ(Project(64, 0), 1);
}

TEST_F(VoxelProject, VoxelProjectModelAngles)
{
    ASSERT_NE(model, nullptr);
    struct Row
    {
        const char *what;
        int sprite;
        uint32_t flags;
        angle_t own, expected;
    } rows[] = {
        // Soul spheres face the viewer: the angle from the eye plus 180.
        {"sprite 70", 70, 0, ANG90, ANG180},
        {"dropped thing", SPRITE, MF_DROPPED, ANG90, ANG180},
        {"special thing", SPRITE, MF_SPECIAL, ANG90, ANG180},
        {"plain thing", SPRITE, 0, ANG90, ANG90},
        // Weapon pickups spin: 45 tics are half a turn less 128 units.
        {"weapon pickup", 90, MF_SPECIAL, ANG90, angle_t(45u * ((0xFFFFFFFFu - 255u) / 90u))},
        {"dropped weapon", 90, MF_SPECIAL | MF_DROPPED, ANG90, ANG180},
    };
    leveltime = 45;
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.what);
        thing.sprite = row.sprite;
        thing.flags = row.flags;
        thing.angle = row.own;
        ++gametic;
        ASSERT_EQ(Project(64, 0), 1);
        EXPECT_EQ(visvoxels[0].angle, row.expected);
        const angle_t r = row.expected - ANG180;
        EXPECT_EQ(visvoxels[0].cos, finecosine[r >> ANGLETOFINESHIFT]);
        EXPECT_EQ(visvoxels[0].sin, finesine[r >> ANGLETOFINESHIFT]);
    }
    EXPECT_EQ(angle_t(45u * ((0xFFFFFFFFu - 255u) / 90u)), 0x7FFFFF80u);
    leveltime = 0;
}

// Draws the fixture into a 32x32 8-bit frame with the eye 64 units in
// front of it, full light and identity colormaps.
struct VoxelDraw : VoxelModels
{
    static constexpr int W = 32, H = 32;
    std::vector<byte> frame = std::vector<byte>(W * H, 0);
    std::vector<byte *> rows = std::vector<byte *>(H);
    std::vector<int> columns = std::vector<int>(W);
    std::vector<int> floorclip_rows = std::vector<int>(W, H);
    std::vector<int> ceilclip_rows = std::vector<int>(W, -1);
    byte light[256];
    video_t saved_video;

    void SetUp() override
    {
        saved_video = video;
        video.width = W;
        video.height = H;
        for (int y = 0; y < H; ++y)
            rows[size_t(y)] = frame.data() + y * W;
        for (int x = 0; x < W; ++x)
            columns[size_t(x)] = x;
        for (int i = 0; i < 256; ++i)
            light[i] = byte(i);
        ylookup = rows.data();
        columnofs = columns.data();
        fullcolormap = light;
        mfloorclip = floorclip_rows.data();
        mceilingclip = ceilclip_rows.data();
        viewwidth = W;
        viewheight = H;
        centerxfrac = (W / 2) << FRACBITS;
        centeryfrac = (H / 2) << FRACBITS;
        projection = 256 << FRACBITS;
        viewx = viewy = 0;
        viewz = 0;
        viewangle = 0;
        dithered_lighting = 0;
        truecolor_rendering = 0;
    }

    void TearDown() override
    {
        video = saved_video;
        ylookup = nullptr;
        columnofs = nullptr;
        fullcolormap = nullptr;
        mfloorclip = mceilingclip = nullptr;
        num_visvoxels = 0;
        bounded_voxels_rendering = 0;
        VX_SetVoxelRenderingMode();
        VoxelModels::TearDown();
    }

    // A record for the model standing 64 units ahead (along +x), its top
    // at eye level + 1, facing the eye.
    std::string Draw(voxel_t *v, int bounded)
    {
        bounded_voxels_rendering = bounded;
        VX_SetVoxelRenderingMode();
        std::fill(frame.begin(), frame.end(), 0);
        num_visvoxels = 1;
        static visvoxel_t record;
        // The renderer's own records, which it keeps growing, come back
        // after the drawing.
        const kvtest::Kept kept_records{visvoxels};
        visvoxels = &record;
        record.model = v;
        record.angle = ANG180;
        record.cos = FRACUNIT;
        record.sin = 0;
        // Corner (0, 0) at lateral -1, depth 64 + 1: model x runs right,
        // model y towards the eye.
        record.corner_x = -FRACUNIT;
        record.corner_z = 65 * FRACUNIT;
        vissprite_t vis = {};
        vis.voxel = 0;
        vis.x1 = 0;
        vis.x2 = W - 1;
        vis.world_x = 64 * FRACUNIT;
        vis.world_y = 0;
        vis.world_top = FRACUNIT;
        vis.tint = -1;
        vis.brightmap = nobrightmap;
        VX_DrawVoxel(&vis);
        std::string picture;
        for (int y = 0; y < H; ++y)
        {
            bool any = false;
            std::string line;
            for (int x = 0; x < W; ++x)
            {
                const byte p = frame[size_t(y * W + x)];
                any |= p != 0;
                line += p ? char('a' + p % 26) : '.';
            }
            if (any)
                picture += line + "\n";
        }
        return picture;
    }
};

TEST_F(VoxelDraw, VoxelDrawsInBothModes)
{
    voxel_t *v = Decode(BuildKvx());
    ASSERT_NE(v, nullptr);
    const std::string cubes = Draw(v, 0);
    const std::string bounded = Draw(v, 1);
    SCOPED_TRACE("cubes:\n" + cubes + "bounded:\n" + bounded);
    // The face towards the eye: column x = 0 left of x = 1, each column's
    // top voxel (KVX 11 and 13 -> game 22 'w' and 26 'a') above its bottom
    // one (21 and 23 -> 42 'q' and 46 'u'), about four rows per voxel at
    // scale 4; the two modes round the middle edge differently.
    const std::string top = "............wwwwaaaaa...........\n", bottom = "............qqqquuuuu...........\n";
    EXPECT_EQ(cubes, top + top + top + top + top + bottom + bottom + bottom + bottom);
    EXPECT_EQ(bounded, top + top + top + top + bottom + bottom + bottom + bottom + bottom);
}

TEST_F(VoxelDraw, VoxelColumnsDrawnFarToNear)
{
    voxel_t *v = Decode(BuildKvx());
    ASSERT_NE(v, nullptr);
    std::vector<std::pair<int, int>> order;
    static std::vector<std::pair<int, int>> *log;
    log = &order;
    const drawer_func_t saved = VX_DrawColumn;
    VX_DrawColumn = [] { log->emplace_back(vx_column_x, vx_column_y); };
    vissprite_t vis = {};
        vx_eye_x = FRACUNIT / 2;
    vx_eye_y = 5 * FRACUNIT + FRACUNIT / 2;
    VX_RecursiveDraw(&vis, 0, 0, 2, 2);
    VX_DrawColumn = saved;
    // The eye lies within x 0 .. 1 and beyond y 1: column x = 1 is drawn
    // before x = 0, and within each y = 0 before y = 1.
    const std::vector<std::pair<int, int>> expected = {{1, 0}, {1, 1}, {0, 0}, {0, 1}};
    EXPECT_EQ(order, expected);
}

} // namespace
