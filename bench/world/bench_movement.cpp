// Moving a thing back and forth across a two-sided line of a generated
// level of rooms with pillars (the position check, the move and the
// relinking of every tic), with and without a crowd of things around it.

#include <benchmark/benchmark.h>

#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/p_map.h"

#include "bench_state.h"

namespace
{

void MoveAcrossALine(benchmark::State &state, int crowd)
{
    // The harness loads a level of its own for this run alone.
    kvbench::loaded_by = nullptr;
    kvtest::TicHarness harness(kvtest::GridMap("MAP01", 8, 8, 128, true));
    mobjinfo[1].flags = MF_SOLID | MF_SHOOTABLE | MF_DROPOFF;
    mobjinfo[1].radius = 16 * FRACUNIT;
    for (int i = 0; i < crowd; ++i)
    {
        harness.Spawn(150 + (i % 4) * 40, 170 + (i / 4) * 40, 1);
    }
    mobj_t *mo = harness.Spawn(120, 100, 1);
    const fixed_t x[2] = {120 * FRACUNIT, 136 * FRACUNIT};
    int side = 0;
    for (auto _ : state)
    {
        side ^= 1;
        benchmark::DoNotOptimize(P_TryMove(mo, x[side], 100 * FRACUNIT, 1));
    }
}

void BM_TryMoveAlone(benchmark::State &state)
{
    MoveAcrossALine(state, 0);
}
BENCHMARK(BM_TryMoveAlone);

void BM_TryMoveInACrowd(benchmark::State &state)
{
    MoveAcrossALine(state, 16);
}
BENCHMARK(BM_TryMoveInACrowd);

} // namespace
