// One pass of each screen wipe on a 1920x1080 true-colour frame, beside a
// plain fill of the whole frame in the same run: a wipe pass runs once per
// presented frame while the wipe lasts, and should cost at most about two
// fills.  Each kind runs on the calling thread alone and with the worker
// pool the program starts (WipePassPooled).  The smoke run's frame is
// 320x200.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "core/i_threads.h"
#include "screens/f_wipe.h"
#include "state/v_screen.h"
#include "support/wipe_frame.h"

#include "bench_state.h"

namespace
{

// The frame's height (ResetResolution's).
const int kFrameHeight = kvbench::Smoke() ? 200 : 1080;

byte StartPattern(int x, int y)
{
    return byte((x + y) & 7);
}

byte EndPattern(int x, int y)
{
    return byte((x * 3 + y) & 7);
}

void FullFrameFill(benchmark::State &state)
{
    kvtest::WipeFrame frame(kFrameHeight, 3, true);
    pixel32_t colour = 0;
    for (auto _ : state)
    {
        std::fill(frame.buf32.begin(), frame.buf32.end(), colour++);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FullFrameFill)->Unit(benchmark::kMicrosecond);

// One pass of the kind, restarting the wipe whenever it finishes so that
// every measured pass is a pass in progress.
void WipePass(benchmark::State &state)
{
    const int kind = int(state.range(0));
    kvtest::WipeFrame frame(kFrameHeight, 3, true);
    wipe_speed_percentage = 100;
    const wipe_t &row = wipes[kind];
    auto start = [&] {
        frame.SetScreens(StartPattern, EndPattern);
        row.init(video.width, video.height, 1);
    };
    start();
    for (auto _ : state)
    {
        const int done = row.do_wipe(video.width, video.height, 1);
        row.render(video.width, video.height, 1);
        benchmark::ClobberMemory();
        if (done)
        {
            state.PauseTiming();
            row.exit(video.width, video.height, 1);
            start();
            state.ResumeTiming();
        }
    }
    row.exit(video.width, video.height, 1);
}

void WipePassPooled(benchmark::State &state)
{
    cvar_worker_threads = -1; // the default: one thread per core
    I_InitThreading();
    state.counters["threads"] = double(num_threads);
    WipePass(state);
    I_ShutdownThreading();
}

// Every kind that changes the picture over several passes.
void EveryKind(benchmark::internal::Benchmark *b)
{
    b->ArgName("kind")->Arg(WIPE_MELT)->Arg(WIPE_CROSSFADE)->Arg(WIPE_FIZZLE)->Arg(WIPE_FADE);
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(WipePass)->Apply(EveryKind);
BENCHMARK(WipePassPooled)->Apply(EveryKind)->UseRealTime();

} // namespace
