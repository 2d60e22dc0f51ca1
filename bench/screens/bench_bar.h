// The timed part shared by the status bar benchmarks: one frame to build the
// strip and the generic tables, then the ticker and the drawer a frame.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "screens/st_stuff.h"
#include "state/v_screen.h"

namespace kvbench
{

inline void TimeBarFrames(benchmark::State &state)
{
    ST_Ticker();
    ST_DrawStatusBar();
    for (auto _ : state)
    {
        ST_Ticker();
        ST_DrawStatusBar();
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(video.width) + "x" + std::to_string(video.height));
}

} // namespace kvbench
