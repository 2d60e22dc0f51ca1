// The renderer's share of start-up, the bulk of the work before the first
// title frame: the lump directory of a base data file with 300 textures,
// 64 flats and 320 sprite pictures (half of them PNG), then the texture,
// flat and sprite tables, the translucency maps, the colormaps and the
// sprite frames, as the program's start-up runs them.  Timed with the
// translucency cache as a later start finds it (warm) and emptied before
// each start, as on a first start.  Each run also reports a plain fill of
// a 1920x1080 true-colour frame from the same run (fill_ms), since the
// machine's speed varies.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "actors/p_deh.h"
#include "state/p_info.h"
#include "core/w_wad.h"
#include "frame/d_files.h"
#include "frame/d_main.h"
#include "render/r_colormap.h"
#include "render/r_data.h"
#include "render/r_things.h"
#include "render/r_tranmap.h"
#include "support/png_builder.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "support/renderer_start.h"

#include "bench_state.h"

namespace bench_startup
{

namespace
{

using Clock = std::chrono::steady_clock;

struct StartupFiles
{
    kvtest::TempDir dir;
    std::string base;
    StartupFiles()
    {
        std::vector<kvtest::Lump> lumps = {{"PLAYPAL", kvtest::MakePlaypal()}, {"COLORMAP", kvtest::MakeColormap()}};
        std::vector<std::string> names;
        for (int i = 0; i < 300; i++)
            names.push_back("TEX" + std::to_string(i));
        for (const kvtest::Lump &l : kvtest::MakeTextureLumps(names))
            lumps.push_back(l);
        lumps.push_back({"F_START", {}});
        for (int i = 0; i < 63; i++)
            lumps.push_back({"FLAT" + std::to_string(i), kvtest::MakeFlat((uint8_t)i)});
        lumps.push_back({"F_SKY1", kvtest::MakeFlat(200)});
        lumps.push_back({"F_END", {}});
        // Sprites of the game's own names, frames A to H of 40 of them;
        // every other picture a PNG of 64 x 96 pixels.
        const std::vector<uint8_t> playpal = kvtest::MakePlaypal(1);
        std::vector<int> pixels(64 * 96);
        std::vector<uint8_t> indices(64 * 96);
        for (size_t i = 0; i < pixels.size(); i++)
        {
            pixels[i] = i % 64 == 7 ? -1 : (int)(i % 200) + 1;
            indices[i] = (uint8_t)(i % 200 + 1);
        }
        const std::vector<uint8_t> patch = kvtest::MakePatch(64, 96, pixels, 32, 90);
        const std::vector<uint8_t> png = kvtest::MakeIndexedPng(64, 96, indices, playpal);
        lumps.push_back({"S_START", {}});
        int count = 0;
        for (int s = 0; s < 40; s++)
            for (char frame = 'A'; frame < 'I'; frame++, count++)
                lumps.push_back({std::string(original_sprnames[s]) + frame + "0", count % 2 ? png : patch});
        lumps.push_back({"TNT1A0", kvtest::MakePatch(1, 1, {-1})});
        lumps.push_back({"S_END", {}});
        lumps.push_back({"C_START", {}});
        lumps.push_back({"C_END", {}});
        base = kvtest::WriteFile(dir.File("startup.wad"), kvtest::BuildWad(lumps, true));
    }
};

// What a new run would not know: the maps kept in memory and the palette's
// folder.
void ForgetTranslucency(void)
{
    playpal_dir = gt_playpal_dir = nullptr;
    playpal_string[0] = '\0';
    std::fill(std::begin(normal_tranmap), std::end(normal_tranmap), nullptr);
    std::fill(std::begin(generic_tranmaps), std::end(generic_tranmaps), nullptr);
}

void Startup(const StartupFiles &files)
{
    W_ResetDirectory();
    W_AddPath(kvtest::Pk3Path().c_str());
    W_AddPath(files.base.c_str());
    W_InitMultipleFiles();
    ForgetTranslucency();
    kvtest::StartRenderer();
}

// Milliseconds of one plain fill (best of a few; the smoke run's one).
double FillMilliseconds(void)
{
    std::vector<uint32_t> frame(1920 * 1080);
    double best = 1e9;
    for (int run = 0, runs = kvbench::Smoke() ? 1 : 20; run < runs; run++)
    {
        const auto start = Clock::now();
        std::fill(frame.begin(), frame.end(), 0x01010101u * (unsigned)run);
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

void StartupRuns(benchmark::State &state, bool first)
{
    static StartupFiles files;
    kvbench::loaded_by = nullptr;
    if (num_sprites == 0)
        D_InitDefinitionTables();
    const std::string cache = std::string(D_VarkPrefDir()) + "/tranmaps";
    Startup(files); // the cache as a later start finds it
    for (auto _ : state)
    {
        if (first)
        {
            state.PauseTiming();
            std::filesystem::remove_all(cache);
            state.ResumeTiming();
        }
        Startup(files);
    }
    state.counters["fill_ms"] = FillMilliseconds();
}

void BM_RendererStartup_Warm(benchmark::State &state)
{
    StartupRuns(state, false);
}
void BM_RendererStartup_First(benchmark::State &state)
{
    StartupRuns(state, true);
}
BENCHMARK(BM_RendererStartup_Warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RendererStartup_First)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_startup
