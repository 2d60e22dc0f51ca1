// Sample generation of one emulated OPL3 chip with all 18 channels sounding
// (FM and additive voices, feedback, tremolo and vibrato, every waveform),
// and the same chip fed a steady stream of buffered register writes as the
// music player gives it.  The "realtime" counter is how many times faster
// than playback (49716 frames per second) the chip renders.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "audio/opl3.h"

namespace
{

constexpr int kFrames = 4096;

// Operator register offsets of the modulator of channels 0-8 of a bank.
constexpr uint16_t modulator_offset[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};

std::unique_ptr<opl3_chip_t> BusyChip()
{
    auto chip = std::make_unique<opl3_chip_t>();
    OPL3_Reset(chip.get());
    OPL3_WriteReg(chip.get(), 0x105, 1);
    OPL3_WriteReg(chip.get(), 0xBD, 0xC0);
    for (int c = 0; c < OPL3_CHANNELS; ++c)
    {
        const uint16_t bank = c < 9 ? 0x000 : 0x100;
        const uint16_t mod = static_cast<uint16_t>(bank | modulator_offset[c % 9]);
        const uint16_t car = static_cast<uint16_t>(mod + 3);
        const uint16_t ch = static_cast<uint16_t>(bank | (c % 9));
        OPL3_WriteReg(chip.get(), mod + 0x20, static_cast<uint8_t>(0x21 | ((c & 1) << 7)));
        OPL3_WriteReg(chip.get(), mod + 0x40, 0x18);
        OPL3_WriteReg(chip.get(), mod + 0x60, 0xF2);
        OPL3_WriteReg(chip.get(), mod + 0x80, 0x44);
        OPL3_WriteReg(chip.get(), mod + 0xE0, static_cast<uint8_t>(c & 7));
        OPL3_WriteReg(chip.get(), car + 0x20, static_cast<uint8_t>(0x21 | ((c & 2) << 5)));
        OPL3_WriteReg(chip.get(), car + 0x40, 0x40);
        OPL3_WriteReg(chip.get(), car + 0x60, 0xF1);
        OPL3_WriteReg(chip.get(), car + 0x80, 0x23);
        OPL3_WriteReg(chip.get(), car + 0xE0, static_cast<uint8_t>((c + 3) & 7));
        OPL3_WriteReg(chip.get(), ch + 0xC0, static_cast<uint8_t>(0x30 | ((c % 7) << 1) | (c & 1)));
        const uint16_t fnum = static_cast<uint16_t>(400 + 30 * c);
        OPL3_WriteReg(chip.get(), ch + 0xA0, fnum & 0xFF);
        OPL3_WriteReg(chip.get(), ch + 0xB0, static_cast<uint8_t>(0x20 | ((2 + c % 4) << 2) | (fnum >> 8)));
    }
    return chip;
}

void SetRealtime(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / OPL3_SAMPLE_RATE,
                                                    benchmark::Counter::kIsRate);
}

void BM_Opl3AllChannels(benchmark::State &state)
{
    auto chip = BusyChip();
    int16_t frame[2];
    int64_t sum = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kFrames; ++i)
        {
            OPL3_Generate(chip.get(), frame);
            sum += frame[0] + frame[1];
        }
    }
    benchmark::DoNotOptimize(sum);
    SetRealtime(state);
}
BENCHMARK(BM_Opl3AllChannels);

// Notes keyed off and on again through the write ring, a few writes per
// hundred frames, as a busy song gives them.
void BM_Opl3BufferedWrites(benchmark::State &state)
{
    auto chip = BusyChip();
    int16_t frame[2];
    int64_t sum = 0;
    unsigned note = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kFrames; ++i)
        {
            if (i % 100 == 0)
            {
                const uint16_t ch = static_cast<uint16_t>((note % 2 ? 0x100 : 0) | (note % 9));
                OPL3_WriteRegBuffered(chip.get(), ch + 0xB0, 0x0D);
                OPL3_WriteRegBuffered(chip.get(), ch + 0xA0, static_cast<uint8_t>(note * 37));
                OPL3_WriteRegBuffered(chip.get(), ch + 0xB0, 0x2D);
                ++note;
            }
            OPL3_Generate(chip.get(), frame);
            sum += frame[0] + frame[1];
        }
    }
    benchmark::DoNotOptimize(sum);
    SetRealtime(state);
}
BENCHMARK(BM_Opl3BufferedWrites);

} // namespace
