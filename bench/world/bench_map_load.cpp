// Loading a large generated level (41 x 41 rooms with pillars: 10,168 lines,
// 1,681 sectors): with the nodes of its lumps, and with the nodes built by
// the program ("-bsp"); and laying out the play code's point-location grid
// over it, as the first look-up of a level does.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/r_data.h"
#include "support/command_line.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/test_env.h"
#include "world/p_setup.h"
#include "world/p_subgrid.h"

#include "bench_state.h"

namespace
{

// Makes the large level, with the textures and flats its sides and sectors
// name, the lump directory and the renderer's texture and flat tables,
// unless they are since no other benchmark of the program loaded something
// else; returns its marker.
int LargeLevelMarker()
{
    static kvtest::TempDir dir;
    static const std::string path =
        kvtest::WriteFile(dir.File("large.wad"), kvtest::BuildBaseDataWad({kvtest::GridMap("MAP01", 41, 41, 128, true)}));
    if (kvbench::loaded_by != &path)
    {
        kvbench::loaded_by = nullptr;
        W_ResetDirectory();
        W_AddPath(path.c_str());
        W_InitMultipleFiles();
        R_InitFlats();
        R_InitTextures();
        kvbench::loaded_by = &path;
    }
    return W_GetNumForName("MAP01");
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

void BM_SubsectorGridBuild(benchmark::State &state)
{
    const int marker = LargeLevelMarker();
    Z_FreeTag(TAG_CACHE);
    kvtest::ResetLevelMemory();
    CheckMapFormat(marker);
    LoadMap();
    for (auto _ : state)
    {
        P_ForgetSubsectorGrid();
        benchmark::DoNotOptimize(P_PointInSubsector(64 * FRACUNIT, 64 * FRACUNIT));
    }
}
BENCHMARK(BM_SubsectorGridBuild)->Unit(benchmark::kMillisecond);

} // namespace
