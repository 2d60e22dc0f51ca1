// The play tic over a generated level: 500 idle things and their thinkers,
// 1,000 tics per run (target: over 5,000 tics per second).
#include <benchmark/benchmark.h>

#include "actors/p_mobj.h"
#include "state/d_state.h"
#include "support/play_level.h"

namespace
{

void BM_ThinkersIdleLevel(benchmark::State &state)
{
    kvtest::ResetPlayState();
    kvtest::PlayLevel level(16, 16, 128);
    kvtest::PlayTables tables(8, 16);
    tables.statelist[1].tics = -1;
    gamestate = GAMESTATE_LEVEL;
    for (int i = 0; i < 500; ++i)
    {
        fixed_t x = ((i % 25) * 80 + 40) * FRACUNIT;
        fixed_t y = ((i / 25) * 100 + 50) * FRACUNIT;
        P_SpawnMobj(x, y, SPAWN_ON_FLOOR, 1 + i % 8);
    }

    constexpr int TICS = 1000;
    for (auto _ : state)
    {
        for (int t = 0; t < TICS; ++t)
        {
            P_Ticker();
        }
        benchmark::DoNotOptimize(leveltime);
    }
    state.counters["tics_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * TICS, benchmark::Counter::kIsRate);
    kvtest::ResetPlayState();
}
BENCHMARK(BM_ThinkersIdleLevel)->Unit(benchmark::kMillisecond);

} // namespace
