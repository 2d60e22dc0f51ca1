// Traced attacks on a generated level of rooms with pillars: an autoaim
// trace and a hitscan shot across several cells, with a few shootable
// things about.

#include <benchmark/benchmark.h>

#include "actors/p_mobj.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/p_hitscan.h"

#include "bench_state.h"

namespace
{

void NoPuff(fixed_t, fixed_t, fixed_t) {}
void NoBlood(fixed_t, fixed_t, fixed_t, int, mobj_t *) {}
void NoDamage(mobj_t *, mobj_t *, mobj_t *, int, int) {}

void Trace(benchmark::State &state, bool shoot)
{
    // The harness loads a level of its own for this run alone.
    kvbench::loaded_by = nullptr;
    kvtest::TicHarness harness(kvtest::GridMap("MAP01", 8, 8, 128, true));
    mobjinfo[1].flags = MF_SOLID | MF_SHOOTABLE;
    for (int i = 0; i < 8; ++i)
    {
        harness.Spawn(300 + 100 * i, 420 + 30 * (i % 3), 1);
    }
    mobj_t *shooter = harness.Spawn(100, 440, 1);
    attack_services.spawn_puff = NoPuff;
    attack_services.spawn_blood = NoBlood;
    attack_services.damage = NoDamage;
    for (auto _ : state)
    {
        if (shoot)
        {
            P_LineAttack(shooter, 0, 2048 * FRACUNIT, 0, 10);
        }
        else
        {
            benchmark::DoNotOptimize(P_AimLineAttack(shooter, 0, 1024 * FRACUNIT, 0));
        }
    }
    attack_services = default_attack_services;
}

void BM_AimLineAttack(benchmark::State &state)
{
    Trace(state, false);
}
BENCHMARK(BM_AimLineAttack);

void BM_LineAttack(benchmark::State &state)
{
    Trace(state, true);
}
BENCHMARK(BM_LineAttack);

} // namespace
