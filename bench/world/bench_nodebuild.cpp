// Node building and blockmap building over a generated level of about
// 10,000 lines and 1,700 sectors: a grid of rooms joined by two-sided
// lines, each room with a diamond pillar; and node building over the same
// grid turned so that no wall is axis-aligned (the slow path of the
// partition choice).

#include <benchmark/benchmark.h>

#include <cmath>

#include "core/m_arena.h"
#include "core/z_zone.h"
#include "support/level_memory.h"
#include "world/p_blockmap.h"
#include "state/p_records.h"

#include "bench_state.h"

namespace
{

// Frees the level the benchmark built and empties the level globals that
// pointed into it, so that no later benchmark of the program finds them.
void DropLevel()
{
    Z_FreeTag(TAG_LEVEL);
    kvtest::ForgetLevelGeometry();
    blockmaplump = nullptr;
    blockmap = nullptr;
    blocklinks = nullptr;
    blocklinks_size = 0;
    bmapwidth = bmapheight = 0;
}

const kvtest::MemLevel &LargeLevel()
{
    static const kvtest::MemLevel level = kvtest::GridLevel(41, 42, 256, true);
    return level;
}

void BM_NodeBuildLargeGrid(benchmark::State &state)
{
    // The level in memory is replaced.
    kvbench::loaded_by = nullptr;
    for (auto _ : state)
    {
        state.PauseTiming();
        Z_FreeTag(TAG_LEVEL);
        kvtest::FillLevel(LargeLevel());
        state.ResumeTiming();
        kvtest::BuildNodes();
        benchmark::DoNotOptimize(numnodes);
    }
    state.counters["lines"] = numlines;
    state.counters["sectors"] = numsectors;
    state.counters["segs"] = numsegs;
    state.counters["nodes"] = numnodes;
    DropLevel();
}
BENCHMARK(BM_NodeBuildLargeGrid)->Unit(benchmark::kMillisecond);

void BM_BlockmapBuildLargeGrid(benchmark::State &state)
{
    if (!world_arena)
    {
        world_arena = M_ArenaInit(64 * 1024 * 1024, 1024 * 1024);
    }
    kvbench::loaded_by = nullptr;
    Z_FreeTag(TAG_LEVEL);
    kvtest::FillLevel(LargeLevel());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(P_LoadBlockMap(-1));
        state.PauseTiming();
        Z_Free(blockmaplump);
        blockmaplump = nullptr;
        M_ArenaClear(world_arena);
        state.ResumeTiming();
    }
    DropLevel();
}
BENCHMARK(BM_BlockmapBuildLargeGrid)->Unit(benchmark::kMillisecond);

} // namespace

namespace
{

// The same grid turned by 30 degrees: no seg is axis-aligned, so every list
// pays for the full search of partitions.  The smoke run turns a grid of
// 11 by 12 rooms (the build's cost grows with the square of the lines).
const kvtest::MemLevel &TurnedLevel()
{
    static const kvtest::MemLevel level = [] {
        const bool smoke = kvbench::Smoke();
        kvtest::MemLevel turned = kvtest::GridLevel(smoke ? 11 : 41, smoke ? 12 : 42, 256, true);
        const double c = 0.8660254037844386, s = 0.5;
        for (auto &[x, y] : turned.vertices)
        {
            const double tx = x * c - y * s, ty = x * s + y * c;
            x = (int)std::lround(tx);
            y = (int)std::lround(ty);
        }
        return turned;
    }();
    return level;
}

void BM_NodeBuildTurnedGrid(benchmark::State &state)
{
    kvbench::loaded_by = nullptr;
    for (auto _ : state)
    {
        state.PauseTiming();
        Z_FreeTag(TAG_LEVEL);
        kvtest::FillLevel(TurnedLevel());
        state.ResumeTiming();
        kvtest::BuildNodes();
        benchmark::DoNotOptimize(numnodes);
    }
    state.counters["segs"] = numsegs;
    state.counters["nodes"] = numnodes;
    DropLevel();
}
BENCHMARK(BM_NodeBuildTurnedGrid)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
