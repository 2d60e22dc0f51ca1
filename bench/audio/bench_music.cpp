// The music decoders as the player thread drives them: one second of audio
// per iteration in requests of 4096 frames, looping, from the sampled (FLAC),
// tracker, MP3 and FluidSynth stream modules.  Reports the speed as a
// multiple of real time and the C++ heap allocations made per refill
// (counted by this program's replacement of operator new).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include <sndfile.h>

#include "audio/i_music.h"
#include "support/heap_count.h"
#include "support/music_builder.h"
#include "support/sound_builder.h"

namespace
{

constexpr int RATE = 44100;
constexpr int CHUNK = 4096;

// Decodes one second per iteration from an open, looping song.
void Decode(benchmark::State &state, const stream_module_t &module, std::vector<uint8_t> data)
{
    module.InitStream(0);
    int format = 0, rate = 0, frame_size = 0;
    if (data.empty() || !module.OpenStream(data.data(), static_cast<int>(data.size()), &format, &rate, &frame_size))
    {
        state.SkipWithError("the song was refused");
        return;
    }
    std::vector<uint8_t> pcm(static_cast<size_t>(CHUNK) * frame_size);
    module.PlayStream(true);
    long refills = 0;
    long frames = 0;
    const long before = kvtest::HeapAllocations();
    for (auto _ : state)
    {
        for (int done = 0; done < rate;)
        {
            const int got = module.FillStream(pcm.data(), CHUNK);
            if (got <= 0)
            {
                state.SkipWithError("the song ended while looping");
                break;
            }
            done += got;
            frames += got;
            ++refills;
        }
        benchmark::DoNotOptimize(pcm.data());
    }
    const long made = kvtest::HeapAllocations() - before;
    module.CloseStream();
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(frames) / rate, benchmark::Counter::kIsRate);
    state.counters["allocs_per_refill"] = refills ? static_cast<double>(made) / refills : 0.0;
}

std::vector<short> Tone(int channels, int seconds)
{
    std::vector<short> out(static_cast<size_t>(RATE) * seconds * channels);
    for (size_t i = 0; i < out.size(); ++i)
    {
        out[i] = static_cast<short>(9000 * std::sin(static_cast<double>(i / channels) * 0.05));
    }
    return out;
}

void BM_DecodeSampled(benchmark::State &state)
{
    Decode(state, stream_snd_module, kvtest::MakeSoundFile(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, RATE, Tone(2, 5)));
}

void BM_DecodeTracker(benchmark::State &state)
{
    Decode(state, stream_xmp_module, kvtest::MakeTrackerModule());
}

void BM_DecodeMp3(benchmark::State &state)
{
    Decode(state, stream_mp3_module, kvtest::MakeMp3(RATE, 5));
}

void BM_DecodeFluidSynth(benchmark::State &state)
{
    char *saved = soundfont_dirs;
    soundfont_dirs = const_cast<char *>("/usr/share/sounds/sf2");
    I_ResetMusicDeviceLists();
    if (!stream_fl_module.DeviceList() || !stream_fl_module.InitStream(0))
    {
        state.SkipWithError("no sound font");
    }
    else
    {
        Decode(state, stream_fl_module, kvtest::MakeMusScore(8));
        stream_fl_module.ShutdownStream();
    }
    I_ResetMusicDeviceLists();
    soundfont_dirs = saved;
}

} // namespace

BENCHMARK(BM_DecodeSampled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTracker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMp3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFluidSynth)->Unit(benchmark::kMillisecond);
