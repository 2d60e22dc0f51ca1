// Milliseconds per frame of a large room holding 500 things in view, at
// 320x200 in 8 bits: projection, sorting, clipping and drawing of the
// sprites beside the walls and planes of the same frame, with the
// renderer's real start-up on built data.  Counter: the things the frame
// drew (vissprites), which must be all of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "state/p_info.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "frame/i_video.h"
#include "render/r_main.h"
#include "render/r_things.h"
#include "support/map_builder.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "world/p_setup.h"

#include "bench_render_setup.h"
#include "render/r_plane.h"

namespace
{

constexpr int THINGS = 500;
constexpr int COLUMNS = 25, ROWS = THINGS / COLUMNS;
constexpr int ROOM = 2048;

// The viewer stands at (64, 1024) facing east.
constexpr int VIEW_X = 64, VIEW_Y = ROOM / 2;

// The room's files, written once, and the sprite table and things of the
// level, its data and the renderer started on them; they are started again
// whenever another benchmark of the program loaded something else since.
// The things show frame A of a one-name sprite table of the benchmark's
// own, which is the engine's only while the benchmark runs.
struct ThingsLevel
{
    kvtest::TempDir dir;
    std::vector<std::string> files;
    std::string name = "BLOK";
    char *names[2] = {name.data(), nullptr};
    spritedef_t *defs = nullptr;
    std::vector<mobj_t> things = std::vector<mobj_t>(THINGS);

    ThingsLevel()
    {
        kvtest::MapData map;
        const int room = map.AddSector();
        map.AddRoom(room, {{0, 0}, {0, ROOM}, {ROOM, ROOM}, {ROOM, 0}});
        const std::string base = kvtest::WriteFile(dir.File("room.wad"), kvtest::BuildBaseDataWad({map}));
        // A 16x56 picture with holes, so that the columns are split into
        // posts as those of real things are.
        std::vector<int> pixels(16 * 56, 200);
        for (int y = 0; y < 56; y += 7)
            for (int x = 0; x < 16; x += 3)
                pixels[(size_t)(y * 16 + x)] = -1;
        std::vector<uint8_t> skytran(65536);
        for (size_t i = 0; i < skytran.size(); i++)
            skytran[i] = (uint8_t)(i & 255);
        const std::string extra = kvtest::WriteFile(
            dir.File("extra.wad"),
            kvtest::BuildWad({{"S_START", {}}, {"TNT1A0", kvtest::MakePatch(1, 1, {-1})},
                              {"BLOKA0", kvtest::MakePatch(16, 56, pixels, 8, 56)}, {"S_END", {}},
                              {"C_START", {}}, {"C_END", {}}, {"F_START", {}}, {"F_SKY1", kvtest::MakeFlat(200)},
                              {"F_END", {}}, {"SKYTRAN", skytran}}));
        files = {kvtest::Pk3Path(), base, extra};
    }

    void Load()
    {
        const kvbench::KeepGlobals keep(sprnames, num_sprites, sprites);
        sprnames = names;
        num_sprites = 1;
        kvbench::LoadRenderWorld(this, files);
        std::vector<const char *> list = {names[0]};
        for (const char *alt : alt_sprite_names)
            list.push_back(alt);
        list.push_back(nullptr);
        R_InitSpriteDefs(list.data());
        defs = sprites;

        // 25 columns of 20 things ahead of the viewer, every one inside the
        // room and inside the view: the rows of a column spread with its
        // distance, up to 100 units apart.
        sector_t *sector = R_PointInSubsector(VIEW_X << 16, VIEW_Y << 16)->sector;
        mobj_t *first = sector->thinglist;
        for (int i = THINGS - 1; i >= 0; i--)
        {
            mobj_t &t = things[(size_t)i];
            t = mobj_t{};
            const int column = i / ROWS, row = i % ROWS;
            const double x = 300 + column * 60;
            const double spread = std::min((x - VIEW_X) * 1.6 / ROWS, 100.0);
            t.x = (fixed_t)(x * 65536);
            t.y = (fixed_t)((VIEW_Y + (row - (ROWS - 1) / 2.0) * spread) * 65536);
            t.subsector = R_PointInSubsector(t.x, t.y);
            t.z = t.subsector->sector->floorheight;
            t.sprite = 0;
            t.frame = 0;
            t.altsprite = t.altframe = -1;
            t.tint = -1;
            t.radius = 8 << 16;
            t.height = 56 << 16;
            t.angle = (angle_t)i << 27;
            t.sector_next = first;
            first = &t;
        }
        sector->thinglist = first;
    }
};

ThingsLevel &Level()
{
    static ThingsLevel level;
    if (kvbench::loaded_by != &level)
        level.Load();
    return level;
}

void BM_RenderThings_500_200_8bit(benchmark::State &state)
{
    ThingsLevel &level = Level();
    player_t &player = players[consoleplayer];
    const kvbench::KeepGlobals keep(sprnames, num_sprites, sprites, player);
    sprnames = level.names;
    num_sprites = 1;
    sprites = level.defs;
    kvbench::SetScreen(200, false);

    mobj_t viewer{};
    viewer.x = VIEW_X << 16;
    viewer.y = VIEW_Y << 16;
    viewer.subsector = R_PointInSubsector(viewer.x, viewer.y);
    viewer.z = viewer.subsector->sector->floorheight;
    player = player_t{};
    player.mo = &viewer;
    player.playerstate = PLAYER_LIVE;
    player.viewz = viewer.z + (41 << 16);
    int drawn = 0;
    for (auto _ : state)
    {
        R_RenderPlayerView(&player);
        drawn = num_vissprite;
        benchmark::ClobberMemory();
    }
    state.counters["vissprites"] = drawn;
    if (drawn != THINGS)
        state.SkipWithError(("the frame drew " + std::to_string(drawn) + " of the things").c_str());
    // The frame's vissprites point at the viewer and the things.
    num_vissprite = 0;
}

BENCHMARK(BM_RenderThings_500_200_8bit)->Unit(benchmark::kMillisecond);

} // namespace
