// Voxel model drawing: one 32x32x48 barrel-shaped model, loaded through the
// voxel namespace at start-up and decoded against the game palette, is
// projected and drawn over the grid level's frame with the renderer's real
// start-up.  The matrix covers 320x200 in 8 bits and 1920x1080 in true
// colour, cube and bounded drawing, a near model (64 units, a large part of
// the view) and a far one (768 units), and plain or per-column thing light
// (every model column lit by the sector under it).  Counters: models per
// second, and screen pixels the model covers, per model and per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "state/p_info.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/w_wad.h"
#include "state/d_state.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "render/r_bsp.h"
#include "render/r_colormap.h"
#include "render/r_draw.h"
#include "render/r_geom.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "render/r_masked.h"
#include "render/r_segs.h"
#include "render/r_settings.h"
#include "core/r_tables.h"
#include "render/r_things.h"
#include "render/r_voxel.h"
#include "support/kvx_builder.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "world/p_setup.h"

#include "bench_render_setup.h"
#include "render/r_plane.h"

namespace bench_voxels
{

namespace
{

constexpr int XS = 32, YS = 32, ZS = 48;

// Radius of the barrel at depth z below its top: wider in the middle.
double BarrelRadius(int z)
{
    return 11.0 + 4.5 * std::sin(3.14159265358979 * (z + 0.5) / ZS);
}

bool Filled(int x, int y, int z)
{
    if (x < 0 || y < 0 || z < 0 || x >= XS || y >= YS || z >= ZS)
        return false;
    const double dx = x + 0.5 - XS / 2.0, dy = y + 0.5 - YS / 2.0;
    return dx * dx + dy * dy <= BarrelRadius(z) * BarrelRadius(z);
}

// The model as a KVX lump: only surface voxels are stored, in slabs of
// voxels that share their visible side faces; the first voxel of a slab
// carries the top face when the voxel above is empty, the last one the
// bottom face.  Colours: staves of two shades with dark hoops.
std::vector<uint8_t> BarrelKvx()
{
    std::vector<std::vector<uint8_t>> columns((size_t)XS * YS);
    for (int x = 0; x < XS; ++x)
    {
        for (int y = 0; y < YS; ++y)
        {
            std::vector<uint8_t> &out = columns[(size_t)(x * YS + y)];
            int z = 0;
            while (z < ZS)
            {
                auto sides = [&](int zz) {
                    return (!Filled(x - 1, y, zz) ? 1 : 0) | (!Filled(x + 1, y, zz) ? 2 : 0) |
                           (!Filled(x, y - 1, zz) ? 4 : 0) | (!Filled(x, y + 1, zz) ? 8 : 0);
                };
                auto surface = [&](int zz) {
                    return Filled(x, y, zz) && (sides(zz) || !Filled(x, y, zz - 1) || !Filled(x, y, zz + 1));
                };
                if (!surface(z))
                {
                    ++z;
                    continue;
                }
                const int top = z, faces = sides(z);
                while (z < ZS && z - top < 255 && surface(z) && sides(z) == faces)
                    ++z;
                const int n = z - top;
                out.push_back((uint8_t)top);
                out.push_back((uint8_t)n);
                out.push_back((uint8_t)(faces | (!Filled(x, y, top - 1) ? 16 : 0) | (!Filled(x, y, z) ? 32 : 0)));
                const double around = std::atan2(y + 0.5 - YS / 2.0, x + 0.5 - XS / 2.0);
                const int stave = (int)std::floor(around * 8 / 3.14159265358979) & 1;
                for (int k = top; k < z; ++k)
                    out.push_back((uint8_t)(k % 16 < 2 ? 1 : 2 + stave));
            }
        }
    }

    // KVX colours 1 (hoops), 2 and 3 (staves), each 0-63 per channel.
    std::vector<uint8_t> pal(768);
    const uint8_t rgb[4][3] = {{0, 0, 0}, {12, 10, 8}, {40, 26, 12}, {34, 21, 9}};
    for (int k = 0; k < 4; ++k)
        std::memcpy(&pal[size_t(3 * k)], rgb[k], 3);
    return kvtest::KvxLump(XS, YS, ZS, (XS / 2) << 8, (YS / 2) << 8, ZS << 8, columns, pal);
}

// The grid level's files, written once, and the sprite and model tables of
// the level, its data and the renderer started on them; they are started
// again whenever another benchmark of the program loaded something else
// since.  The model is frame A of a one-name sprite table of the
// benchmark's own, which is the engine's only while a benchmark runs.
struct VoxelLevel
{
    kvtest::TempDir dir;
    std::vector<std::string> files;
    std::string name = "VXMD";
    char *names[2] = {name.data(), nullptr};
    spritedef_t *defs = nullptr;
    voxel_t ***models = nullptr;

    VoxelLevel()
    {
        const std::string base = kvtest::WriteFile(dir.File("grid.wad"), kvtest::BuildBaseDataWad({kvtest::GridMap()}));
        std::vector<uint8_t> skytran(65536);
        for (size_t i = 0; i < skytran.size(); i++)
            skytran[i] = (uint8_t)(i & 255);
        const std::string extra = kvtest::WriteFile(
            dir.File("extra.wad"),
            kvtest::BuildWad({{"S_START", {}}, {"TNT1A0", kvtest::MakePatch(1, 1, {-1})},
                              {"VXMDA0", kvtest::MakePatch(8, 8, std::vector<int>(64, 96), 4, 8)}, {"S_END", {}},
                              {"C_START", {}}, {"C_END", {}}, {"F_START", {}}, {"F_SKY1", kvtest::MakeFlat(200)},
                              {"F_END", {}}, {"SKYTRAN", skytran}, {"VX_START", {}}, {"VXMDA", BarrelKvx()},
                              {"VX_END", {}}}));
        files = {kvtest::Pk3Path(), base, extra};
    }

    void Load()
    {
        const kvbench::KeepGlobals keep(sprnames, num_sprites, sprites, all_voxels, default_voxels_rendering,
                                        voxels_rendering);
        sprnames = names;
        num_sprites = 1;
        kvbench::LoadRenderWorld(this, files);
        std::vector<const char *> list = {names[0]};
        for (const char *alt : alt_sprite_names)
            list.push_back(alt);
        list.push_back(nullptr);
        R_InitSpriteDefs(list.data());
        defs = sprites;
        default_voxels_rendering = 1;
        VX_Init();
        models = all_voxels;
    }
};

VoxelLevel &Level()
{
    static VoxelLevel level;
    if (kvbench::loaded_by != &level)
        level.Load();
    return level;
}

// Fills the whole frame buffer with one value.
void FillFrame(unsigned value)
{
    const size_t n = (size_t)video.pitch * (size_t)video.height;
    if (truecolor_rendering)
        std::fill_n(I_VideoBuffer32, n, (pixel32_t)value);
    else
        std::fill_n(I_VideoBuffer, n, (byte)value);
}

bool PixelIs(size_t i, unsigned value)
{
    return truecolor_rendering ? I_VideoBuffer32[i] == (pixel32_t)value : I_VideoBuffer[i] == (byte)value;
}

// Projects and draws the model once over full-height clip columns; false
// when it was not projected as a model.
bool DrawModel(mobj_t *thing, int lightlevel)
{
    num_vissprite = 0;
    num_visvoxels = 0;
    if (!VX_ProjectVoxel(thing, lightlevel) || num_visvoxels != 1)
        return false;
    mfloorclip = screenheightarray;
    mceilingclip = negonearray;
    VX_DrawVoxel(&vissprites[0]);
    return true;
}

// Screen pixels the model covers: those changed over either of two
// backgrounds.
int CoveredPixels(mobj_t *thing, int lightlevel)
{
    const size_t n = (size_t)video.pitch * (size_t)video.height;
    const unsigned back[2] = {0u, 0xFFFFFFFFu};
    std::vector<bool> covered(n, false);
    for (unsigned b : back)
    {
        FillFrame(b);
        DrawModel(thing, lightlevel);
        for (size_t i = 0; i < n; i++)
            if (!PixelIs(i, b))
                covered[i] = true;
    }
    return (int)std::count(covered.begin(), covered.end(), true);
}

// Arguments: 1080p true colour (else 320x200 8-bit), bounded mode, far
// (768 units, else 64), per-column thing light.
void BM_VoxelDraw(benchmark::State &state)
{
    VoxelLevel &level = Level();
    player_t &player = players[consoleplayer];
    const kvbench::KeepGlobals keep(sprnames, num_sprites, sprites, all_voxels, thing_lighting_mode, voxels_rendering,
                                    bounded_voxels_rendering, player.mo);
    sprnames = level.names;
    num_sprites = 1;
    sprites = level.defs;
    all_voxels = level.models;

    // The smoke run draws true colour on a 320x200 screen too.
    const bool truecolor = state.range(0) != 0;
    kvbench::SetScreen(truecolor && !kvbench::Smoke() ? 1080 : 200, truecolor);
    voxels_rendering = 1;
    bounded_voxels_rendering = (int)state.range(1);
    VX_SetVoxelRenderingMode();
    thing_lighting_mode = state.range(3) ? 2 : 0;

    // The model stands on the corner of four cells of different light,
    // turned 30 degrees from facing the eye, which looks east along it.
    mobj_t model{};
    model.x = 1280 << 16;
    model.y = 1280 << 16;
    model.subsector = R_PointInSubsector(model.x, model.y);
    model.z = model.subsector->sector->floorheight;
    model.angle = ANG180 + ANG45 / 3 * 2;
    model.sprite = 0;
    model.tint = -1;
    model.radius = 16 << 16;
    model.height = ZS << 16;
    const int lightlevel = model.subsector->sector->lightlevel;

    mobj_t eye{};
    player.mo = &eye;
    player.playerstate = PLAYER_LIVE;
    eye.x = model.x - ((state.range(2) ? 768 : 64) << 16);
    eye.y = model.y - (8 << 16);
    eye.subsector = R_PointInSubsector(eye.x, eye.y);
    eye.z = eye.subsector->sector->floorheight;
    player.viewz = eye.z + (41 << 16);
    // One frame of the level sets the view and leaves its picture behind.
    R_RenderPlayerView(&player);

    const int pixels = CoveredPixels(&model, lightlevel);
    bool drawn = true;
    for (auto _ : state)
    {
        drawn &= DrawModel(&model, lightlevel);
        benchmark::ClobberMemory();
    }
    if (!drawn || pixels == 0)
        state.SkipWithError("the model was not drawn");
    state.SetLabel(std::to_string(video.width) + "x" + std::to_string(video.height) +
                   (truecolor ? " truecolor" : " 8-bit") + (state.range(1) ? " bounded" : " cubes") +
                   (state.range(2) ? " far" : " near") + (state.range(3) ? " column-light" : ""));
    state.counters["pixels"] = pixels;
    state.counters["pixels_per_s"] = benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["models_per_s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);

    // The model's vissprite points at it, the clip rows at the screen's
    // tables.
    num_vissprite = 0;
    num_visvoxels = 0;
    mfloorclip = mceilingclip = nullptr;
}

BENCHMARK(BM_VoxelDraw)
    ->ArgNames({"truecolor", "bounded", "far", "column_light"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_voxels
