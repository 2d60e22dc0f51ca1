// Milliseconds per frame of the large generated level from a fixed set of
// camera positions, at 320x200 in 8 bits and 1080 rows in true colour,
// beside the cost of one plain fill of the same frame measured in the same
// run.  The frame allocates nothing after the first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "frame/d_state.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "render/r_geom.h"
#include "render/r_main.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/test_env.h"

namespace
{

struct BenchScreen
{
    std::vector<angle_t> xangles, skyangles;
    std::vector<int> colofs, heights, fclip, cclip;
    std::vector<byte *> rows;
    std::vector<pixel32_t *> rows32;
    std::vector<fixed_t> slopes, cached;
    std::vector<byte> frame, solid;
    std::vector<pixel32_t> frame32;

    explicit BenchScreen(int height, bool truecolor)
    {
        truecolor_rendering = truecolor;
        ResetResolution(height);
        const size_t w = (size_t)video.width, h = (size_t)video.height;
        xangles.assign(w + 1, 0);
        skyangles.assign(w + 1, 0);
        colofs.assign(w, 0);
        heights.assign(w, 0);
        fclip.assign(w, 0);
        cclip.assign(w, 0);
        rows.assign(h, nullptr);
        rows32.assign(h, nullptr);
        slopes.assign(h, 0);
        cached.assign(h, 0);
        frame.assign((size_t)video.pitch * h, 0);
        frame32.assign((size_t)video.pitch * h, 0);
        solid.assign(w, 0);
        xtoviewangle = xangles.data();
        linearskyangle = skyangles.data();
        columnofs = colofs.data();
        screenheightarray = heights.data();
        floorclip = fclip.data();
        ceilingclip = cclip.data();
        cachedheight = cached.data();
        ylookup = rows.data();
        ylookup32 = rows32.data();
        yslope = slopes.data();
        I_VideoBuffer = frame.data();
        I_VideoBuffer32 = frame32.data();
        solidcol = solid.data();
        setblocks = 11;
        R_ExecuteSetViewSize();
    }
};

struct BenchLevel
{
    kvtest::TempDir dir;
    BenchLevel() { kvtest::LoadLevel(dir.File("grid.wad"), kvtest::GridMap()); }
};

BenchLevel &Level()
{
    static BenchLevel level;
    return level;
}

void RenderFrames(benchmark::State &state, int height, bool truecolor)
{
    Level();
    BenchScreen screen(height, truecolor);
    mobj_t mo{};
    player_t &player = players[consoleplayer];
    player.mo = &mo;
    const fixed_t spots[][3] = {{64, 64, 0}, {2600, 2600, 1}, {5000, 300, 2}, {300, 5000, 3}};
    size_t i = 0;
    for (auto _ : state)
    {
        const fixed_t *spot = spots[i++ % 4];
        mo.x = spot[0] << 16;
        mo.y = spot[1] << 16;
        mo.angle = (angle_t)spot[2] << 30;
        mo.subsector = R_PointInSubsector(mo.x, mo.y);
        player.viewz = (mo.subsector->sector->floorheight) + (41 << 16);
        R_RenderPlayerView(&player);
        benchmark::DoNotOptimize(screen.frame.data());
    }
    player.mo = nullptr;
}

void FillFrames(benchmark::State &state, int height, bool truecolor)
{
    BenchScreen screen(height, truecolor);
    byte colour = 0;
    for (auto _ : state)
    {
        if (truecolor)
            std::fill(screen.frame32.begin(), screen.frame32.end(), (pixel32_t)colour++);
        else
            std::fill(screen.frame.begin(), screen.frame.end(), colour++);
        benchmark::DoNotOptimize(screen.frame.data());
        benchmark::DoNotOptimize(screen.frame32.data());
    }
}

void BM_RenderFrame_200_8bit(benchmark::State &state) { RenderFrames(state, 200, false); }
void BM_FillFrame_200_8bit(benchmark::State &state) { FillFrames(state, 200, false); }
void BM_RenderFrame_1080_truecolor(benchmark::State &state) { RenderFrames(state, 1080, true); }
void BM_FillFrame_1080_truecolor(benchmark::State &state) { FillFrames(state, 1080, true); }

BENCHMARK(BM_RenderFrame_200_8bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillFrame_200_8bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFrame_1080_truecolor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillFrame_1080_truecolor)->Unit(benchmark::kMillisecond);

} // namespace
