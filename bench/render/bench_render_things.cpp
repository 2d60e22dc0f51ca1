// Milliseconds per frame of a large room holding 500 things in view, at
// 320x200 in 8 bits: projection, sorting, clipping and drawing of the
// sprites beside the walls and planes of the same frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/p_info.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "frame/d_state.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "render/r_colormap.h"
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_geom.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "render/r_masked.h"
#include "render/r_plane.h"
#include "render/r_segs.h"
#include "render/r_things.h"
#include "support/lump_directory.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/test_env.h"
#include "world/p_levelsvc.h"
#include "world/p_setup.h"

namespace
{

// The tables for the installed names and the alternative names after
// them, as the play loop's start-up asks for them.
void BuildSpriteTables()
{
    std::vector<const char *> list;
    for (int i = 0; i < num_sprites; i++)
        list.push_back(sprnames[i]);
    for (const char *name : alt_sprite_names)
        list.push_back(name);
    list.push_back(nullptr);
    R_InitSpriteDefs(list.data());
}

constexpr int THINGS = 500;

struct ThingsScene
{
    kvtest::TempDir dir;
    std::string name = "BLOK";
    char *names[2] = {name.data(), nullptr};
    std::vector<angle_t> xangles, skyangles;
    std::vector<int> colofs, heights, fclip, cclip, negones, clips, store, starts;
    std::vector<angle_t> rotations;
    std::vector<byte *> rows;
    std::vector<fixed_t> slopes, cached;
    std::vector<byte> frame, solid, identity;
    std::vector<byte *> maps;
    std::vector<mobj_t> things = std::vector<mobj_t>(THINGS);
    mobj_t viewer{};

    ThingsScene()
    {
        sprnames = names;
        num_sprites = 1;
        kvtest::MapData map;
        const int room = map.AddSector();
        map.AddRoom(room, {{0, 0}, {0, 2048}, {2048, 2048}, {2048, 0}});
        std::vector<kvtest::Lump> lumps = kvtest::BuildMapLumps(map);
        for (kvtest::Lump &l : kvtest::MakeTextureLumps({"WALL"}, 64, 128))
            lumps.push_back(l);
        lumps.push_back({"F_START", {}});
        lumps.push_back({"FLOOR", kvtest::MakeFlat(20)});
        lumps.push_back({"CEILING", kvtest::MakeFlat(60)});
        lumps.push_back({"F_END", {}});
        lumps.push_back({"S_START", {}});
        std::vector<int> pixels(16 * 56, 200);
        for (int y = 0; y < 56; y += 7)
            for (int x = 0; x < 16; x += 3)
                pixels[(size_t)(y * 16 + x)] = -1;
        lumps.push_back({"BLOKA0", kvtest::MakePatch(16, 56, pixels, 8, 56)});
        lumps.push_back({"S_END", {}});
        kvtest::LoadWad(dir.File("things.wad"), lumps);
        R_InitFlats();
        R_InitTextures();
        R_InitSpriteLumps();
        R_InitFloatTables();
        BuildSpriteTables();
        kvtest::ResetLevelMemory();
        CheckMapFormat(W_GetNumForName("MAP01"));
        LoadMap();
        for (int i = 0; i < numsegs; i++)
        {
            const double dx = (double)segs[i].v2->r_x - segs[i].v1->r_x;
            const double dy = (double)segs[i].v2->r_y - segs[i].v1->r_y;
            segs[i].r_length = (int32_t)(0.5 * std::sqrt(dx * dx + dy * dy));
            segs[i].r_angle = segs[i].angle;
        }
        Screen();

        // 25 columns of 20 things ahead of a viewer at (64, 1024) facing east.
        viewer.x = 64 << 16;
        viewer.y = 1024 << 16;
        viewer.subsector = R_PointInSubsector(viewer.x, viewer.y);
        sector_t *sector = viewer.subsector->sector;
        for (int i = 0; i < THINGS; i++)
        {
            mobj_t &t = things[(size_t)i];
            const int column = i / 20, row = i % 20;
            const double x = 300 + column * 60;
            const double spread = (x - 64) * 1.6 / 20;
            t.x = (fixed_t)(x * 65536);
            t.y = (fixed_t)((1024 + (row - 9.5) * spread) * 65536);
            t.altsprite = t.altframe = -1;
            t.tint = -1;
            t.radius = 8 << 16;
            t.height = 56 << 16;
            t.angle = (angle_t)i << 27;
            t.subsector = R_PointInSubsector(t.x, t.y);
            t.sector_next = i + 1 < THINGS ? &things[(size_t)i + 1] : nullptr;
        }
        sector->thinglist = &things[0];
    }

    void Screen()
    {
        ResetResolution(200);
        const size_t w = (size_t)video.width, h = (size_t)video.height;
        xangles.assign(w + 1, 0);
        skyangles.assign(w + 1, 0);
        colofs.assign(w, 0);
        heights.assign(w, 0);
        fclip.assign(w, 0);
        cclip.assign(w, 0);
        negones.assign(w, -1);
        clips.assign(2 * w, 0);
        store.assign(w * 64, 0);
        starts.assign(h, 0);
        rotations.assign(h, 0);
        rows.assign(h, nullptr);
        slopes.assign(h, 0);
        cached.assign(4 * h, 0);
        frame.assign((size_t)video.pitch * h, 0);
        solid.assign(w, 0);
        xtoviewangle = xangles.data();
        linearskyangle = skyangles.data();
        columnofs = colofs.data();
        screenheightarray = heights.data();
        floorclip = fclip.data();
        ceilingclip = cclip.data();
        negonearray = negones.data();
        clipbot = clips.data();
        cliptop = clips.data() + w;
        openings = store.data();
        maxopenings = (int)store.size();
        cachedheight = cached.data();
        cacheddistance = cached.data() + h;
        cachedxstep = cached.data() + 2 * h;
        cachedystep = cached.data() + 3 * h;
        cachedrotation = rotations.data();
        spanstart = starts.data();
        ylookup = rows.data();
        yslope = slopes.data();
        I_VideoBuffer = frame.data();
        dest_screen = frame.data();
        linesize = video.pitch;
        solidcol = solid.data();
        setblocks = 11;
        R_ExecuteSetViewSize();
        identity.resize(64 * 256);
        for (size_t i = 0; i < identity.size(); i++)
            identity[i] = (byte)(i & 255);
        maps.assign(1, identity.data());
        colormaps = maps.data();
        numcolormaps = 1;
        fullcolormap = identity.data();
        R_InitLightTables();
        R_SelectDepth(0, 0);
        CalculateLighting = CalculateLighting8;
        DrawVisSpriteLoop = DrawVisSpriteLoop8;
        DrawPlane = DrawPlane8;
    }

    // The frame's clearing of drawsegs and visplanes is still a stand-in.
    void ClearFrameLists()
    {
        ds_p = drawsegs;
        lastopening = openings;
        for (visplane_t *&chain : visplanes)
            chain = nullptr;
        freetail = nullptr;
        freehead = &freetail;
        Z_FreeTag(TAG_VISPLANE);
    }
};

void BM_RenderThings_500_200_8bit(benchmark::State &state)
{
    ThingsScene scene;
    player_t &player = players[consoleplayer];
    const player_t saved = player;
    player = player_t{};
    player.mo = &scene.viewer;
    player.viewz = 41 << 16;
    int drawn = 0;
    for (auto _ : state)
    {
        scene.ClearFrameLists();
        R_RenderPlayerView(&player);
        drawn = num_vissprite;
        benchmark::DoNotOptimize(scene.frame.data());
    }
    state.counters["vissprites"] = drawn;
    player = saved;
    scene.ClearFrameLists();
    W_ResetDirectory();
    Z_FreeTag(TAG_LEVEL);
}

BENCHMARK(BM_RenderThings_500_200_8bit)->Unit(benchmark::kMillisecond);

} // namespace
