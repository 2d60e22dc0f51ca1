// Generation of the true-colour colormaps (both interpolating lighting
// modes, one thread and the worker pool) and of translucency maps (the
// linear-light and the generic kind).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/i_threads.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "frame/i_palette.h"
#include "render/r_colormap.h"
#include "render/r_tranmap.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

#include "bench_state.h"

namespace
{

// 14 palettes and two colormaps: the file is written once and made the lump
// directory again whenever another benchmark of the program loaded
// something else since.
struct ColormapData
{
    kvtest::TempDir dir;
    std::vector<uint8_t> playpal = kvtest::MakePlaypal(14);
    std::string path;
    std::vector<std::vector<pixel32_t>> pals = std::vector<std::vector<pixel32_t>>(14, std::vector<pixel32_t>(256));
    std::vector<pixel32_t *> pointers;

    ColormapData()
    {
        std::vector<kvtest::Lump> lumps = {{"PLAYPAL", playpal},
                                           {"COLORMAP", kvtest::MakeColormap(34)},
                                           {"C_START", {}},
                                           {"FOGMAP", kvtest::MakeColormap(34)},
                                           {"C_END", {}}};
        path = kvtest::WriteFile(dir.File("bench.wad"), kvtest::BuildWad(lumps));
        for (int p = 0; p < 14; p++)
        {
            for (int j = 0; j < 256; j++)
            {
                const uint8_t *rgb = &playpal[(size_t)p * 768 + j * 3];
                pals[p][j] = ((pixel32_t)j << 24) | ((pixel32_t)rgb[0] << 16) | ((pixel32_t)rgb[1] << 8) | rgb[2];
            }
            pointers.push_back(pals[p].data());
        }
    }
};

// Makes the data the lump directory when it is not, and points the
// true-colour palettes at it; what the benchmark changes is put back by
// the caller's KeepPalettes.
void UseData()
{
    static ColormapData data;
    if (kvbench::loaded_by != &data)
    {
        W_ResetDirectory();
        W_AddPath(data.path.c_str());
        W_InitMultipleFiles();
        colormaps = nullptr;
        kvbench::loaded_by = &data;
    }
    palscolors = data.pointers.data();
    num_palettes = 14;
    truecolor_rendering = 1;
}

// The palettes point at the benchmark's own storage while it runs.
auto KeepPalettes()
{
    return kvbench::KeepGlobals(palscolors, num_palettes, truecolor_rendering, lighting_mode);
}

// Arg 0: lighting mode (2 or 3); arg 1: worker threads (0 = none).
void BM_TrueColorColormaps(benchmark::State &state)
{
    const auto keep = KeepPalettes();
    UseData();
    lighting_mode = (int)state.range(0);
    const int threads = (int)state.range(1);
    if (threads > 0)
    {
        cvar_worker_threads = threads;
        I_InitThreading();
    }
    for (auto _ : state)
    {
        R_InitColormaps();
        benchmark::DoNotOptimize(pal_colormaps);
    }
    if (threads > 0)
    {
        I_ShutdownThreading();
        cvar_worker_threads = -1;
    }
    state.SetBytesProcessed(state.iterations() * 14 * 2 * COLORMAP32_ENTRIES * (int64_t)sizeof(pixel32_t));
}
BENCHMARK(BM_TrueColorColormaps)->Args({2, 0})->Args({3, 0})->Args({2, 3})->Args({3, 3})->Unit(benchmark::kMillisecond);

void BM_GenerateTranmapData(benchmark::State &state)
{
    const auto keep = KeepPalettes();
    UseData();
    for (auto _ : state)
    {
        byte *map = GenerateTranmapData(0.66, 0.34);
        benchmark::DoNotOptimize(map);
        Z_Free(map);
    }
    state.SetItemsProcessed(state.iterations() * TRANMAP_SIZE);
}
BENCHMARK(BM_GenerateTranmapData)->Unit(benchmark::kMillisecond);

void BM_GenericTranMap(benchmark::State &state)
{
    const auto keep = KeepPalettes();
    const kvbench::KeepGlobals keep_dir(gt_playpal_dir);
    UseData();
    // Computed every time: the cache file is removed between runs.
    static kvtest::TempDir cache;
    gt_playpal_dir = cache.path.data();
    const std::string file = cache.File("gentranmap_040.dat");
    for (auto _ : state)
    {
        byte *map = InitGenericTranMap(40);
        benchmark::DoNotOptimize(map);
        state.PauseTiming();
        Z_Free(map);
        remove(file.c_str());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * TRANMAP_SIZE);
}
BENCHMARK(BM_GenericTranMap)->Unit(benchmark::kMillisecond);

} // namespace
