// The OPL stream module at full load: six emulated chips in OPL3 mode with
// all 108 voices sounding (a chord held on every channel, bent up and down
// each tenth of a second so that the frequencies keep being rewritten), and
// one chip with its 18 voices.  The "realtime" counter is how many times
// faster than playback (49716 frames per second) the module renders.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "audio/i_music.h"
#include "audio/opl3.h"
#include "audio/opl_driver.h"
#include "audio/opl_player.h"
#include "core/w_wad.h"
#include "support/lump_directory.h"
#include "support/music_builder.h"
#include "support/test_env.h"

namespace bench_opl_player
{

namespace
{

constexpr int kFrames = 4096;

// A song holding `voices` notes spread over the 15 melodic channels, with
// pitch bends every 48 ticks (a tenth of a second) for ten seconds.
std::vector<uint8_t> BusySong(int voices)
{
    std::vector<uint8_t> events;
    for (int i = 0; i < voices; ++i)
    {
        const int channel = i % 15 < 9 ? i % 15 : i % 15 + 1; // skip percussion
        events.insert(events.end(), {0x00, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(36 + i % 60),
                                     100});
    }
    for (int step = 0; step < 100; ++step)
    {
        for (int channel = 0; channel < 16; ++channel)
        {
            if (channel == 9)
            {
                continue;
            }
            events.insert(events.end(), {static_cast<uint8_t>(channel == 0 ? 48 : 0),
                                         static_cast<uint8_t>(0xE0 | channel), 0,
                                         static_cast<uint8_t>(step % 2 ? 80 : 48)});
        }
    }
    return kvtest::MakeMidiFile({events}, 240);
}

void RunPlayer(benchmark::State &state, int chips, int voices)
{
    kvtest::TempDir dir;
    kvtest::LoadWad(dir.File("bank.wad"), {{"GENMIDI", kvtest::MakeOplBank()}});
    unsetenv("DMXOPTION");
    unsetenv("OPL_DRIVER");
    const int saved_chips = num_opl_chips;
    num_opl_chips = chips;
    std::fflush(stdout);
    if (!stream_opl_module.InitStream(0))
    {
        state.SkipWithError("the OPL stream did not start");
        num_opl_chips = saved_chips;
        return;
    }
    std::vector<uint8_t> song = BusySong(voices);
    int format, rate, frame_size;
    stream_opl_module.OpenStream(song.data(), static_cast<int>(song.size()), &format, &rate, &frame_size);
    stream_opl_module.PlayStream(true);
    std::vector<int16_t> pcm(2 * kFrames);
    stream_opl_module.FillStream(pcm.data(), kFrames);
    if (voice_alloced_num != voices)
    {
        state.SkipWithError("not every voice sounds");
    }
    for (auto _ : state)
    {
        stream_opl_module.FillStream(pcm.data(), kFrames);
        benchmark::DoNotOptimize(pcm.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / OPL3_SAMPLE_RATE,
                                                    benchmark::Counter::kIsRate);
    stream_opl_module.CloseStream();
    stream_opl_module.ShutdownStream();
    W_ResetDirectory();
    num_opl_chips = saved_chips;
}

void BM_OplPlayerSixChipsAllVoices(benchmark::State &state)
{
    RunPlayer(state, 6, 108);
}
BENCHMARK(BM_OplPlayerSixChipsAllVoices);

void BM_OplPlayerOneChip(benchmark::State &state)
{
    RunPlayer(state, 1, 18);
}
BENCHMARK(BM_OplPlayerOneChip);

} // namespace

} // namespace bench_opl_player
