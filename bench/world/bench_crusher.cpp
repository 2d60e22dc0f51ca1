// A crusher's check of one sector crowded with things (P_CheckSector): the
// walk over the sector's touching things, each re-fitted under a ceiling
// too low for it, hurt and bleeding, the blood linked at the head of the
// list under the walk.  Rows at two crowd sizes: the time per thing
// (items per second) stays flat as the crowd grows.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "actors/p_mobj.h"
#include "state/d_state.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/p_map.h"
#include "world/p_setup.h"

#include "bench_state.h"

namespace
{

// Removes the blood the check spawned, so that every run meets the same
// list: unlinked, and its thinker freed at once.
void MopUpBlood()
{
    std::vector<mobj_t *> blood;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        if (th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == MT_BLOOD)
        {
            blood.push_back(reinterpret_cast<mobj_t *>(th));
        }
    }
    for (mobj_t *mo : blood)
    {
        P_RemoveMobj(mo);
        P_RemoveMobjThinkerDelayed(&mo->thinker);
    }
}

void BM_CrusherOverACrowd(benchmark::State &state)
{
    // The harness loads a level of its own for this run alone.
    kvbench::loaded_by = nullptr;
    const int things = kvbench::Smoke() ? static_cast<int>(state.range(0) / 50) : static_cast<int>(state.range(0));
    constexpr int kSpacing = 48;
    const int across = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(things))));
    kvtest::TicHarness harness(kvtest::GridMap("MAP01", 1, 1, across * kSpacing + 64, false));
    mobjinfo[1].flags = MF_SOLID | MF_SHOOTABLE;
    mobjinfo[1].radius = 16 * FRACUNIT;
    mobjinfo[1].height = 56 * FRACUNIT;
    mobjinfo[1].health = 1 << 30;    // hurt every run, never killed
    for (int i = 0; i < things; ++i)
    {
        harness.Spawn(32 + (i % across) * kSpacing, 32 + (i / across) * kSpacing, 1);
    }
    sector_t *sector = &sectors[0];
    sector->ceilingheight = sector->floorheight + 40 * FRACUNIT;
    for (auto _ : state)
    {
        leveltime = 4;   // a tic the crusher hurts on
        benchmark::DoNotOptimize(P_CheckSector(sector, 1));
        state.PauseTiming();
        MopUpBlood();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * things);
}
BENCHMARK(BM_CrusherOverACrowd)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace
