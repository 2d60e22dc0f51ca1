// One tic of a moving thing through its thinker on a generated level of
// rooms with pillars: half steps, the moves, friction and gravity, with the
// thing given fresh momentum every tic so that it keeps crossing lines.

#include <benchmark/benchmark.h>

#include "actors/p_mobj.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"

namespace
{

void BM_ThingThinkerMoving(benchmark::State &state)
{
    kvtest::TicHarness harness(kvtest::GridMap("MAP01", 8, 8, 128, true));
    mobjinfo[1].flags = MF_SOLID | MF_SHOOTABLE | MF_DROPOFF;
    mobj_t *mo = harness.Spawn(120, 100, 1);
    int tic = 0;
    for (auto _ : state)
    {
        const bool east = (tic++ / 8) % 2 == 0;
        mo->momx = east ? 20 * FRACUNIT : -20 * FRACUNIT;
        mo->momy = 0;
        P_MobjThinker(&mo->thinker);
        benchmark::DoNotOptimize(mo->x);
    }
}
BENCHMARK(BM_ThingThinkerMoving);

} // namespace
