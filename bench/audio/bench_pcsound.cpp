// The PC-speaker tone generator, which the module's feeder thread runs for
// every buffer of the tone source: one second of output from a sequence
// that changes tone every step, with silent steps between.  The "realtime"
// counter is how many times faster than playback it renders.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "audio/i_pcsound.h"

namespace
{

void BM_PcSpeakerTones(benchmark::State &state)
{
    std::vector<uint8_t> tones(150);
    for (size_t i = 0; i < tones.size(); ++i)
    {
        tones[i] = static_cast<uint8_t>(i % 5 == 4 ? 0 : 1 + (i * 37) % 127);
    }
    std::vector<int16_t> frames(2 * PCS_MIXING_FREQ);
    for (auto _ : state)
    {
        pcs_tone_state_t tone{};
        tone.sound_pos = tones.data();
        tone.sound_remaining = static_cast<int>(tones.size());
        PCS_GenerateTones(&tone, frames.data(), PCS_MIXING_FREQ);
        benchmark::DoNotOptimize(frames.data());
    }
    state.SetItemsProcessed(state.iterations() * PCS_MIXING_FREQ);
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PcSpeakerTones);

} // namespace
