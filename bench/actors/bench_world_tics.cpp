// Play tics of the large generated level (41 x 41 rooms with pillars) with
// 300 awake monsters chasing one player: every tic runs every thinker and
// one chase step of each monster (sight checks, target reconsideration,
// steps through the collision code and new directions).  Reported as tics
// per second.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "actors/p_actions.h"
#include "actors/p_enemy.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "state/d_state.h"
#include "support/map_builder.h"
#include "support/sight_table.h"
#include "support/tic_harness.h"
#include "world/p_levelsvc.h"
#include "world/p_maputl.h"

namespace
{

constexpr int kPlayer = 1;
constexpr int kMonster = 2;
constexpr int kSeeState = 2;

void BM_WorldTicsChasing(benchmark::State &state)
{
    kvtest::TicHarness harness(kvtest::GridMap("MAP01", 41, 41, 128, true));
    kvtest::SightTable sight;
    P_SpawnSpecials(); // the tag chains, as level set-up builds them
    const player_t saved_player = players[0];
    int saved_ingame[MAXPLAYERS];
    memcpy(saved_ingame, playeringame, sizeof(saved_ingame));

    mobjinfo[kPlayer].flags = MF_SOLID | MF_SHOOTABLE | MF_FRIEND;
    mobjinfo_t &info = mobjinfo[kMonster];
    info.flags = MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
    info.seestate = kSeeState;
    info.spawnstate = 1;
    info.speed = 8;
    info.radius = 20 * FRACUNIT;

    mobj_t *player = harness.Spawn(20 * 128 + 24, 20 * 128 + 24, kPlayer);
    memset(&players[0], 0, sizeof(players[0]));
    players[0].mo = player;
    players[0].health = 100;
    players[0].playerstate = PLAYER_LIVE;
    player->player = &players[0];
    playeringame[0] = 1;

    std::vector<mobj_t *> monsters;
    for (int cell = 0; cell < 41 * 41 && monsters.size() < 300; cell += 5)
    {
        const int i = cell % 41, j = cell / 41;
        if (i == 20 && j == 20)
        {
            continue;
        }
        mobj_t *mo = harness.Spawn(i * 128 + 24, j * 128 + 24, kMonster);
        P_SetMobjState(mo, kSeeState);
        P_SetCountedRef(&mo->target, player);
        monsters.push_back(mo);
    }

    for (auto _ : state)
    {
        harness.RunTics(1);
        for (mobj_t *mo : monsters)
        {
            A_Chase(mo);
        }
        tmthing = nullptr; // as the end of a tic leaves it
        benchmark::DoNotOptimize(monsters[0]->x);
    }
    state.counters["tics_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate);
    for (mobj_t *mo : monsters)
    {
        P_SetCountedRef(&mo->target, nullptr);
    }
    players[0] = saved_player;
    memcpy(playeringame, saved_ingame, sizeof(saved_ingame));
}
BENCHMARK(BM_WorldTicsChasing)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace
