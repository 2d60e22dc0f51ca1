// One tic of a four-player network game, all in this program over the
// in-memory test network: every client submits its command, the server
// relays, every client receives the tic and hands it on.  Reports the time
// per tic and the heap allocations made per tic once the game runs (C++
// allocations counted by this program's replacement of operator new, and
// the packet layer's own count of its heap blocks); any allocation per tic
// fails the run.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "net/net_client.h"
#include "net/net_packet.h"
#include "net/net_server.h"
#include "state/g_hooks.h"
#include "support/heap_count.h"
#include "support/net_game.h"

namespace
{

constexpr int PLAYERS = 4;
long tics_handed_on;

void CountTic(int, int, const ticcmd_t *, int ingame)
{
    tics_handed_on += ingame;
}

long Allocations()
{
    return kvtest::HeapAllocations() + static_cast<long>(net_packet_allocations);
}

// The game is set up once and runs on through every run of the benchmark.
kvtest::NetGame *SetUpGame(void)
{
    static kvtest::NetGame *game = nullptr;
    if (game != nullptr)
    {
        return game;
    }
    game = new kvtest::NetGame({});
    for (int i = 0; i < PLAYERS; i++)
    {
        if (game->Connect(i, false) != i)
        {
            return nullptr;
        }
    }
    game->Pump(20);
    if (!game->StartGame(0, kvtest::NetGameSettings(1)))
    {
        return nullptr;
    }
    frame_hooks.store_net_tic = CountTic;
    return game;
}

int maketic[PLAYERS];

void BM_TicRoundTrip(benchmark::State &state)
{
    kvtest::NetGame *running = SetUpGame();
    if (running == nullptr)
    {
        state.SkipWithError("the game did not start");
        return;
    }
    kvtest::NetGame &game = *running;
    const auto round = [&] {
        for (int i = 0; i < PLAYERS; i++)
        {
            game.With(i, [&] {
                const ticcmd_t cmd = kvtest::NetGameCommand(i, maketic[i]);
                NET_CL_SubmitTiccmd(&cmd, maketic[i]);
                maketic[i]++;
            });
        }
        NET_SV_Run();
        for (int i = 0; i < PLAYERS; i++)
        {
            game.With(i, [] { NET_CL_Run(); });
        }
        game.clock.Advance(28);
    };
    for (int warm = 0; warm < 300; warm++)
    {
        round();
    }

    tics_handed_on = 0;
    const long before = Allocations();
    for (auto _ : state)
    {
        round();
    }
    const long made = Allocations() - before;
    const double iterations = static_cast<double>(state.iterations());
    state.counters["allocs_per_tic"] = made / iterations;
    state.counters["commands_per_tic"] = tics_handed_on / iterations;
    bool in_step = true;
    for (int i = 0; i < PLAYERS; i++)
    {
        game.With(i, [&] { in_step = in_step && recvtic == maketic[i]; });
    }
    if (!in_step)
    {
        state.SkipWithError("a client fell behind: the tic did not make the round trip in one step");
    }
    else if (made != 0)
    {
        state.SkipWithError("heap allocations in a running game");
    }
}
BENCHMARK(BM_TicRoundTrip);

} // namespace
