// Loading a large generated level (41 x 41 rooms with pillars: 10,168 lines,
// 1,681 sectors): with the nodes of its lumps, and with the nodes built by
// the program ("-bsp").

#include <benchmark/benchmark.h>

#include <string>

#include "core/w_wad.h"
#include "core/z_zone.h"
#include "support/command_line.h"
#include "support/lump_directory.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/test_env.h"
#include "world/p_setup.h"

namespace
{

// Makes the large level the lump directory once for all benchmarks.
int LargeLevelMarker()
{
    static int marker = -1;
    if (marker < 0)
    {
        static kvtest::TempDir dir;
        kvtest::LoadWad(dir.File("large.wad"), kvtest::BuildMapLumps(kvtest::GridMap("MAP01", 41, 41, 128, true)));
        marker = W_GetNumForName("MAP01");
    }
    return marker;
}

void LoadLargeLevel(benchmark::State &state, bool build_nodes)
{
    const int marker = LargeLevelMarker();
    kvtest::CommandLine args(build_nodes ? std::vector<std::string>{"-bsp"} : std::vector<std::string>{});
    for (auto _ : state)
    {
        Z_FreeTag(TAG_CACHE);
        kvtest::ResetLevelMemory();
        CheckMapFormat(marker);
        LoadMap();
        benchmark::DoNotOptimize(numsubsectors);
    }
    state.counters["lines"] = numlines;
    state.counters["sectors"] = numsectors;
    state.counters["subsectors"] = numsubsectors;
}

void BM_MapLoadWithNodes(benchmark::State &state)
{
    LoadLargeLevel(state, false);
}
BENCHMARK(BM_MapLoadWithNodes)->Unit(benchmark::kMillisecond);

void BM_MapLoadBuildingNodes(benchmark::State &state)
{
    LoadLargeLevel(state, true);
}
BENCHMARK(BM_MapLoadBuildingNodes)->Unit(benchmark::kMillisecond);

} // namespace
