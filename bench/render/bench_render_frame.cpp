// Milliseconds per frame of the large generated level from a fixed set of
// camera positions, at 320x200 in 8 bits and 1920x1080 in true colour, and
// of the worst views of the yard level (a near monster before a masked
// grate; a view mostly of sky) at 1920x1080 and 3840x2160 in both depths,
// with the renderer's real start-up on built data.  Each run also measures
// one plain fill of the same frame buffer and reports it beside the frame
// time (counters fill_ms and fills_per_frame), so the frame cost reads as
// a multiple of the cheapest possible frame on the same machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/w_wad.h"
#include "state/d_state.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "render/r_colormap.h"
#include "render/r_draw.h"
#include "render/r_geom.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "support/yard_level.h"
#include "world/p_setup.h"

#include "bench_render_setup.h"
#include "render/r_plane.h"

namespace
{

using Clock = std::chrono::steady_clock;

// The grid level's files, written once; the level, its data and the
// renderer are started on them whenever another benchmark of the program
// loaded something else since.
struct BenchLevel
{
    kvtest::TempDir dir;
    std::vector<std::string> files;
    BenchLevel()
    {
        const std::string base = kvtest::WriteFile(dir.File("grid.wad"), kvtest::BuildBaseDataWad({kvtest::GridMap()}));
        std::vector<uint8_t> skytran(65536);
        for (size_t i = 0; i < skytran.size(); i++)
            skytran[i] = (uint8_t)(i & 255);
        const std::string extra = kvtest::WriteFile(
            dir.File("extra.wad"),
            kvtest::BuildWad({{"S_START", {}}, {"TNT1A0", kvtest::MakePatch(1, 1, {-1})}, {"S_END", {}},
                              {"C_START", {}}, {"C_END", {}}, {"F_START", {}}, {"F_SKY1", kvtest::MakeFlat(200)},
                              {"F_END", {}}, {"SKYTRAN", skytran}}));
        files = {kvtest::Pk3Path(), base, extra};
    }
};

void UseLevel()
{
    static BenchLevel level;
    if (kvbench::loaded_by != &level)
        kvbench::LoadRenderWorld(&level, level.files);
}

std::string state_label;

void Screen(int height, bool truecolor)
{
    kvbench::SetScreen(height, truecolor);
    state_label = std::to_string(video.width) + "x" + std::to_string(video.height);
}

// Milliseconds of one plain fill of the whole frame buffer (best of a few;
// the smoke run's one).
double FillMilliseconds(void)
{
    const size_t n = (size_t)video.pitch * (size_t)video.height;
    double best = 1e9;
    for (int run = 0, runs = kvbench::Smoke() ? 1 : 20; run < runs; run++)
    {
        const auto start = Clock::now();
        if (truecolor_rendering)
            std::fill_n(I_VideoBuffer32, n, (pixel32_t)(0x01010101u * (unsigned)run));
        else
            std::fill_n(I_VideoBuffer, n, (byte)run);
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

// The label and the counters of a run that spent frame_ms drawing its
// frames: the fill time of the same buffer and the frame cost in fills.
void ReportFills(benchmark::State &state, const std::string &label, double frame_ms)
{
    const double fill = FillMilliseconds();
    state.SetLabel(label);
    state.counters["fill_ms"] = fill;
    if (state.iterations() > 0 && fill > 0)
        state.counters["fills_per_frame"] = frame_ms / (double)state.iterations() / fill;
}

void RenderFrames(benchmark::State &state, int height, bool truecolor)
{
    UseLevel();
    Screen(height, truecolor);
    mobj_t mo{};
    player_t &player = players[consoleplayer];
    const kvbench::KeepGlobals keep(player.mo);
    player.mo = &mo;
    player.playerstate = PLAYER_LIVE;
    // Cell centres of the 41 x 41 grid of 128-unit cells, looking along and
    // across it.
    const int spots[][3] = {{96, 96, 0}, {2624, 2624, 1}, {5184, 320, 2}, {320, 5184, 3}, {2624, 96, 1}};
    size_t i = 0;
    double frame_ms = 0;
    for (auto _ : state)
    {
        const int *spot = spots[i++ % 5];
        mo.x = spot[0] << 16;
        mo.y = spot[1] << 16;
        mo.angle = (angle_t)spot[2] << 30 | 0x08000000u;
        mo.subsector = R_PointInSubsector(mo.x, mo.y);
        mo.z = mo.subsector->sector->floorheight;
        player.viewz = mo.z + (41 << 16);
        const auto start = Clock::now();
        R_RenderPlayerView(&player);
        frame_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        benchmark::ClobberMemory();
    }
    ReportFills(state, state_label, frame_ms);
}

void BM_RenderFrame_320x200_8bit(benchmark::State &state)
{
    RenderFrames(state, 200, false);
}
void BM_RenderFrame_1920x1080_truecolor(benchmark::State &state)
{
    RenderFrames(state, 1080, true);
}

BENCHMARK(BM_RenderFrame_320x200_8bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFrame_1920x1080_truecolor)->Unit(benchmark::kMillisecond);

// The yard's files, written once, and its level loaded whenever another
// benchmark of the program loaded something else since.
struct YardFiles
{
    kvtest::TempDir dir;
    std::vector<std::string> files = kvtest::WriteYardFiles(dir);
};

void UseYard()
{
    static YardFiles yard;
    if (kvbench::loaded_by != &yard)
    {
        kvbench::loaded_by = nullptr;
        kvtest::LoadYardLevel(yard.files);
        kvbench::loaded_by = &yard;
    }
}

// One yard spot (state.range(0)) at the given height and depth.
void YardFrames(benchmark::State &state, int height, bool truecolor)
{
    UseYard();
    Screen(height, truecolor);
    const kvtest::YardSpot &spot = kvtest::yard_spots[state.range(0)];
    mobj_t mo{};
    player_t &player = players[consoleplayer];
    const kvbench::KeepGlobals keep(player.mo);
    player.mo = &mo;
    player.playerstate = PLAYER_LIVE;
    mo.x = spot.x << 16;
    mo.y = spot.y << 16;
    mo.angle = (angle_t)((uint64_t)spot.angle * 0x100000000ull / 360);
    mo.subsector = R_PointInSubsector(mo.x, mo.y);
    mo.z = mo.subsector->sector->floorheight;
    player.viewz = mo.z + (41 << 16);
    double frame_ms = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        R_RenderPlayerView(&player);
        frame_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        benchmark::ClobberMemory();
    }
    ReportFills(state, state_label + " " + spot.label, frame_ms);
}

void BM_RenderYard_1920x1080_truecolor(benchmark::State &state)
{
    YardFrames(state, 1080, true);
}
void BM_RenderYard_1920x1080_8bit(benchmark::State &state)
{
    YardFrames(state, 1080, false);
}
void BM_RenderYard_3840x2160_truecolor(benchmark::State &state)
{
    YardFrames(state, 2160, true);
}
void BM_RenderYard_3840x2160_8bit(benchmark::State &state)
{
    YardFrames(state, 2160, false);
}

// Spots 0 (monster and grate) and 1 (sky).
BENCHMARK(BM_RenderYard_1920x1080_truecolor)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderYard_1920x1080_8bit)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderYard_3840x2160_truecolor)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderYard_3840x2160_8bit)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace
