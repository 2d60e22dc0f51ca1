// One frame of the alternative HUD at 1920x1080 in true colour: the ticker
// (element update and stack layout) and the drawer (its fixed graphics and
// its elements: numbers, weapon and key pictures, widget text, carousel and
// minimap).  The yardstick is BM_FullFrameFill of the same program, one
// plain fill of the whole frame (the target: a frame costs at most one).
#include <benchmark/benchmark.h>

#include "render/r_settings.h"
#include "screens/st_bar.h"
#include "screens/st_keshudbar.h"
#include "screens/st_stuff.h"
#include "screens/v_video.h"
#include "state/v_screen.h"
#include "support/sbar_world.h"

#include "bench_bar.h"
#include "bench_state.h"

namespace
{

void BM_KeshudFrame(benchmark::State &state)
{
    kvbench::loaded_by = nullptr;
    kvtest::KeshudLayout();
    kvtest::SbarWorld world;
    world.Screen(1080, 3, 0, true);
    st_wide_shift = video.wide_delta;
    screenblocks = keshud_screenblocks;
    kvbench::TimeBarFrames(state);
    screenblocks = 10;
    st_wide_shift = 0;
}

} // namespace

BENCHMARK(BM_KeshudFrame)->Unit(benchmark::kMicrosecond);
