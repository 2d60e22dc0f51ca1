// One intermission frame at 1920x1080 in true colour: the single-player
// page with all its values shown over the episode map (full-screen
// background, the built-in animations, titles, counters and times), one
// tic and one draw per iteration.  Its yardstick is BM_FullFrameFill of the
// same program (the target: a frame costs at most two plain fills).
#include <benchmark/benchmark.h>

#include "screens/wi_stuff.h"
#include "state/d_state.h"
#include "state/v_screen.h"
#include "support/wi_world.h"

#include "bench_state.h"

namespace
{

void BM_IntermissionFrame(benchmark::State &state)
{
    kvbench::loaded_by = nullptr;
    kvtest::IntermissionWorld world;
    world.Screen(1080, 3, 0, true);
    WI_BeginIntermission(&wminfo);
    players[0].cmd.buttons = BUTTON_ATTACK;
    WI_TickIntermission();
    players[0].cmd.buttons = 0;
    WI_TickIntermission();
    for (auto _ : state)
    {
        WI_TickIntermission();
        WI_DrawIntermission();
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(video.width) + "x" + std::to_string(video.height));
}

} // namespace

BENCHMARK(BM_IntermissionFrame)->Unit(benchmark::kMicrosecond);
