// Sight tests and traces across a generated level of 16 x 16 rooms with
// pillars: both sight tests between a fixed looker and targets spread over
// the level, and line-only and line-and-thing traces over the same pairs.

#include <benchmark/benchmark.h>

#include <vector>

#include "actors/p_mobj.h"
#include "core/w_wad.h"
#include "render/r_geom.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/test_env.h"
#include "state/p_records.h"
#include "world/p_sight.h"
#include "world/p_trace.h"

#include "bench_state.h"

namespace
{

// The level, loaded with its per-subsector line table and the things
// whenever another benchmark of the program loaded something else since.
struct SightLevel
{
    kvtest::TempDir dir;
    kvtest::MapData map = kvtest::GridMap("MAP01", 16, 16, 128, true);
    std::vector<mobj_t> targets;
    mobj_t looker{};

    SightLevel()
    {
        for (kvtest::MapSide &side : map.sides)
        {
            side.top = side.bottom = side.mid = "-";
        }
    }

    void Load()
    {
        kvbench::loaded_by = nullptr;
        kvtest::LoadLevel(dir.File("sight.wad"), map);
        P_BuildSightLines();

        auto place = [](mobj_t &mo, int x, int y) {
            mo = mobj_t{};
            mo.x = x * FRACUNIT;
            mo.y = y * FRACUNIT;
            mo.height = 56 * FRACUNIT;
            mo.radius = 16 * FRACUNIT;
            mo.subsector = R_PointInSubsector(mo.x, mo.y);
        };
        place(looker, 20, 20);
        targets.resize(64);
        for (int i = 0; i < 64; ++i)
        {
            place(targets[(size_t)i], 20 + (i % 8) * 256, 20 + (i / 8) * 256);
        }
        kvbench::loaded_by = this;
    }
};

// The level, loaded when it is not.
SightLevel &PrepareLevel()
{
    // The renderer's geometry (angles, point location) is linked in place of
    // the world's stand-ins by calling it.
    (void)R_PointToAngle(FRACUNIT, FRACUNIT);
    static SightLevel level;
    if (kvbench::loaded_by != &level)
    {
        level.Load();
    }
    return level;
}

void BM_SightDefault(benchmark::State &state)
{
    SightLevel &level = PrepareLevel();
    int visible = 0;
    for (auto _ : state)
    {
        for (mobj_t &t : level.targets)
        {
            visible += P_CheckSight_TVQ(&level.looker, &t);
        }
    }
    benchmark::DoNotOptimize(visible);
    state.SetItemsProcessed(state.iterations() * (int64_t)level.targets.size());
}
BENCHMARK(BM_SightDefault);

void BM_SightOlder(benchmark::State &state)
{
    SightLevel &level = PrepareLevel();
    int visible = 0;
    for (auto _ : state)
    {
        for (mobj_t &t : level.targets)
        {
            visible += P_CheckSight_12(&level.looker, &t);
        }
    }
    benchmark::DoNotOptimize(visible);
    state.SetItemsProcessed(state.iterations() * (int64_t)level.targets.size());
}
BENCHMARK(BM_SightOlder);

int crossings;
bool CountCrossing(intercept_t *)
{
    ++crossings;
    return true;
}

void BM_TraceLines(benchmark::State &state)
{
    SightLevel &level = PrepareLevel();
    for (auto _ : state)
    {
        for (mobj_t &t : level.targets)
        {
            P_PathTraverseLines(level.looker.x, level.looker.y, t.x, t.y, CountCrossing);
        }
    }
    benchmark::DoNotOptimize(crossings);
    state.SetItemsProcessed(state.iterations() * (int64_t)level.targets.size());
}
BENCHMARK(BM_TraceLines);

void BM_TraceLinesAndThings(benchmark::State &state)
{
    SightLevel &level = PrepareLevel();
    for (auto _ : state)
    {
        for (mobj_t &t : level.targets)
        {
            P_PathTraverse(level.looker.x, level.looker.y, t.x, t.y, CountCrossing);
        }
    }
    benchmark::DoNotOptimize(crossings);
    state.SetItemsProcessed(state.iterations() * (int64_t)level.targets.size());
}
BENCHMARK(BM_TraceLinesAndThings);

} // namespace
