// One frame of the status bar at 1920x1080 in true colour: the ticker and
// the drawer of the classic bar (its strip copied to the frame, numbers,
// face, keys, text) and of a full-screen bar, beside one plain fill of the
// whole frame measured in the same run as the yardstick (the target: a bar
// frame costs at most one fill).
#include <benchmark/benchmark.h>

#include "render/r_main.h"
#include "screens/st_bar.h"
#include "screens/st_stuff.h"
#include "screens/v_video.h"
#include "state/v_screen.h"
#include "support/sbar_world.h"

#include "bench_bar.h"
#include "bench_state.h"
#include "render/r_settings.h"

namespace
{

void BarFrame(benchmark::State &state, int blocks)
{
    kvbench::loaded_by = nullptr;
    kvtest::SbarWorld world;
    world.Screen(1080, 3, 0, true);
    screenblocks = blocks;
    kvbench::TimeBarFrames(state);
    screenblocks = 10;
}

void BM_StatusBarClassic(benchmark::State &state)
{
    BarFrame(state, 10);
}

void BM_StatusBarFullScreen(benchmark::State &state)
{
    BarFrame(state, 12);
}

void BM_FullFrameFill(benchmark::State &state)
{
    kvbench::loaded_by = nullptr;
    kvtest::SbarWorld world;
    world.Screen(1080, 3, 0, true);
    byte color = 0;
    for (auto _ : state)
    {
        V_FillRect(0, 0, video.base_width, SCREENHEIGHT, color++);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(video.width) + "x" + std::to_string(video.height));
}

} // namespace

BENCHMARK(BM_StatusBarClassic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusBarFullScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullFrameFill)->Unit(benchmark::kMicrosecond);
