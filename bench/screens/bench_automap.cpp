// One smooth-line automap frame of the large generated level (41 x 41
// rooms with pillars, every line seen, the whole level in view) at
// 1920x1080 true colour, on this thread alone and with the worker pool the
// game starts, beside a plain fill of the same frame: the automap frame
// should cost at most about two fills.

#include <benchmark/benchmark.h>

#include <vector>

#include "core/i_threads.h"
#include "frame/i_video.h"
#include "screens/am_map.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/p_records.h"
#include "support/automap_fixture.h"
#include "support/map_loader.h"
#include "support/sbardef_builder.h"
#include "support/test_env.h"

#include "bench_state.h"

namespace
{

// The large level with the automap's lumps, loaded once for this file.
const int level_owner = 0;

void LoadLargeLevel(void)
{
    if (kvbench::loaded_by == &level_owner)
    {
        return;
    }
    static kvtest::TempDir dir;
    std::vector<kvtest::Lump> lumps = kvtest::BuildMapLumps(kvtest::GridMap("MAP01", 41, 41, 128, true));
    lumps.push_back({"PLAYPAL", kvtest::MakePlaypal(1)});
    for (const kvtest::Lump &digit : kvtest::MarkDigitLumps())
    {
        lumps.push_back(digit);
    }
    lumps.push_back({"AMAPDEF", kvtest::Bytes(kvtest::JsonLump("automap", "1.0.0", kvtest::SampleAmapDefData()))});
    kvtest::LoadLevelLumps(dir.File("large.wad"), lumps);
    for (int i = 0; i < numlines; i++)
    {
        lines[i].flags |= ML_MAPPED;
    }
    kvbench::loaded_by = &level_owner;
}

// The frame drawn over and over; `pooled`: with the worker pool the game
// starts (one thread per logical core), else on this thread alone.
void DrawAutomapFrames(benchmark::State &state, bool pooled)
{
    LoadLargeLevel();
    static mobj_t thing;
    thing.x = 41 * 64 << 16;
    thing.y = 41 * 64 << 16;
    const kvbench::KeepGlobals keep(players[0].mo, displayplayer, followplayer, map_smooth_lines, automapoverlay,
                                    automaprotate, frame_hooks);
    frame_hooks.map_cheat_stage = [] { return 0; };
    frame_hooks.aspect_corrected = [] { return false; };
    players[0].mo = &thing;
    displayplayer = 0;
    followplayer = 0;
    map_smooth_lines = 1;
    automapoverlay = automaprotate = 0;
    AM_ApplyColors();

    kvtest::AutomapFrame frame(1080, 3, true, 0, 0);
    lastlevel = -1;
    AM_Start();
    scale_mtof = min_scale_mtof;
    scale_ftom = AM_FixedDiv(65536, scale_mtof);
    AM_RecomputeSizeKeepCentre();
    if (pooled)
    {
        I_InitThreading();
    }
    for (auto _ : state)
    {
        AM_Drawer();
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = double(num_threads);
    if (pooled)
    {
        I_ShutdownThreading();
    }
    AM_Stop();
    state.counters["width"] = video.width;
}

void AutomapFrame1080(benchmark::State &state)
{
    DrawAutomapFrames(state, false);
}
BENCHMARK(AutomapFrame1080)->Unit(benchmark::kMillisecond);

void AutomapFrame1080Pooled(benchmark::State &state)
{
    DrawAutomapFrames(state, true);
}
BENCHMARK(AutomapFrame1080Pooled)->Unit(benchmark::kMillisecond);

void PlainFill1080(benchmark::State &state)
{
    kvtest::AutomapFrame frame(1080, 3, true, 0, 0);
    f_x = f_y = 0;
    f_w = video.width;
    f_h = video.height;
    int color = 0;
    for (auto _ : state)
    {
        AM_clearFB(color++ & 255);
        benchmark::ClobberMemory();
    }
    state.counters["width"] = video.width;
}
BENCHMARK(PlainFill1080)->Unit(benchmark::kMillisecond);

} // namespace
