// Play tics of the large generated level (41 x 41 rooms with pillars) with
// 300 awake monsters chasing one player: every tic runs every thinker and
// one chase step of each monster (sight checks, target reconsideration,
// steps through the collision code and new directions).  Reported as tics
// per second.  The smoke run plays 20 tics.

#include <benchmark/benchmark.h>

#include "support/chase_scene.h"

#include "bench_state.h"

namespace
{

void BM_WorldTicsChasing(benchmark::State &state)
{
    kvtest::ChaseScene scene(41, 300);
    for (auto _ : state)
    {
        scene.Tic();
        benchmark::DoNotOptimize(scene.monsters[0]->x);
    }
    state.counters["tics_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WorldTicsChasing)->Iterations(kvbench::Smoke() ? 20 : 1000)->Unit(benchmark::kMillisecond);

} // namespace
