// The OPL3 chip emulation through its register interface: silence after
// reset, pitch of a programmed voice, the eight waveform shapes, envelope
// stage lengths, tremolo and vibrato, the stereo bits, buffered writes and
// the timing state.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/opl3.h"

namespace
{

const double pi = std::acos(-1.0);

struct Voice
{
    uint16_t fnum = 580;
    uint8_t block = 4;
    uint8_t mult = 1;
    uint8_t ws = 0;
    uint8_t car_20 = 0x20;  // sustained envelope
    uint8_t car_60 = 0xF0;  // instant attack, no decay
    uint8_t car_80 = 0x0F;  // sustain at full level, fast release
    uint8_t c0 = 0x31;      // both outputs, additive
    bool opl3 = true;
};

std::unique_ptr<opl3_chip_t> NewChip()
{
    auto chip = std::make_unique<opl3_chip_t>();
    OPL3_Reset(chip.get());
    return chip;
}

// Programs channel 0 (operators 0x00 and 0x03) as a single carrier: the
// modulator never leaves silence (attack rate 0), the carrier plays ws.
void Program(opl3_chip_t *chip, const Voice &v, bool key = true)
{
    if (v.opl3)
    {
        OPL3_WriteReg(chip, 0x105, 1);
    }
    OPL3_WriteReg(chip, 0x01, 0x20);
    OPL3_WriteReg(chip, 0x20, 0x01);
    OPL3_WriteReg(chip, 0x40, 0x3F);
    OPL3_WriteReg(chip, 0x60, 0x00);
    OPL3_WriteReg(chip, 0x80, 0x0F);
    OPL3_WriteReg(chip, 0x23, static_cast<uint8_t>(v.car_20 | v.mult));
    OPL3_WriteReg(chip, 0x43, 0x00);
    OPL3_WriteReg(chip, 0x63, v.car_60);
    OPL3_WriteReg(chip, 0x83, v.car_80);
    OPL3_WriteReg(chip, 0xE3, v.ws);
    OPL3_WriteReg(chip, 0xC0, v.c0);
    OPL3_WriteReg(chip, 0xA0, v.fnum & 0xFF);
    OPL3_WriteReg(chip, 0xB0, static_cast<uint8_t>((key ? 0x20 : 0) | (v.block << 2) | (v.fnum >> 8)));
}

std::vector<int16_t> Render(opl3_chip_t *chip, int frames, int side = 0)
{
    std::vector<int16_t> out(static_cast<size_t>(frames));
    for (auto &s : out)
    {
        int16_t frame[2];
        OPL3_Generate(chip, frame);
        s = frame[side];
    }
    return out;
}

// The frequency of the largest spectral peak between 20 Hz and 4 kHz, in
// 0.5 Hz steps, of a Hann-windowed signal.
double PeakFrequency(const std::vector<int16_t> &signal)
{
    const size_t n = signal.size();
    std::vector<double> windowed(n);
    for (size_t i = 0; i < n; ++i)
    {
        windowed[i] = signal[i] * (0.5 - 0.5 * std::cos(2 * pi * i / (n - 1)));
    }
    double best = 0, best_power = -1;
    for (double f = 20; f < 4000; f += 0.5)
    {
        // Goertzel recurrence.
        const double coeff = 2 * std::cos(2 * pi * f / OPL3_SAMPLE_RATE);
        double s1 = 0, s2 = 0;
        for (double x : windowed)
        {
            const double s0 = x + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        if (power > best_power)
        {
            best_power = power;
            best = f;
        }
    }
    return best;
}

// Samples the operator spends in its current envelope stage.
int StageLength(opl3_chip_t *chip, int op, int limit = 10'000'000)
{
    const opl3_eg_stage_t stage = chip->op[op].stage;
    int n = 0;
    int16_t frame[2];
    while (chip->op[op].stage == stage && n < limit)
    {
        OPL3_Generate(chip, frame);
        ++n;
    }
    return n;
}

// Power of the signal at frequency f (Goertzel).
double PowerAt(const std::vector<int16_t> &signal, double f)
{
    const double coeff = 2 * std::cos(2 * pi * f / OPL3_SAMPLE_RATE);
    double s1 = 0, s2 = 0;
    for (int16_t x : signal)
    {
        const double s0 = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

// A new chip playing the voice, with register 0xBD (tremolo and vibrato
// depths) set to reg_bd.
std::vector<int16_t> PlayVoice(const Voice &v, uint8_t reg_bd, int frames)
{
    auto chip = NewChip();
    Program(chip.get(), v);
    OPL3_WriteReg(chip.get(), 0xBD, reg_bd);
    return Render(chip.get(), frames);
}

int Peak(const std::vector<int16_t> &signal)
{
    int peak = 0;
    for (int16_t s : signal)
    {
        peak = std::max(peak, std::abs(int{s}));
    }
    return peak;
}

} // namespace

TEST(Opl3, ResetGivesSilence)
{
    auto chip = NewChip();
    for (int i = 0; i < 4096; ++i)
    {
        int16_t frame[2];
        OPL3_Generate(chip.get(), frame);
        ASSERT_EQ(frame[0], 0);
        ASSERT_EQ(frame[1], 0);
    }
    EXPECT_FALSE(OPL3_WritePending(chip.get()));

    // A loud note, then reset: silence at once, and a key-on with the
    // power-on registers (attack rate 0) stays silent.
    Program(chip.get(), Voice{});
    const std::vector<int16_t> loud = Render(chip.get(), 256);
    EXPECT_GT(*std::max_element(loud.begin(), loud.end()), 4000);
    OPL3_Reset(chip.get());
    OPL3_WriteReg(chip.get(), 0x105, 1);
    OPL3_WriteReg(chip.get(), 0xC0, 0x31);
    OPL3_WriteReg(chip.get(), 0xA0, 0x44);
    OPL3_WriteReg(chip.get(), 0xB0, 0x32);
    for (int16_t s : Render(chip.get(), 4096))
    {
        ASSERT_EQ(s, 0);
    }
}

TEST(Opl3, PitchFollowsFnumBlockAndMultiplier)
{
    struct Case
    {
        uint16_t fnum;
        uint8_t block, mult;
        double hz;
    };
    // frequency = F-number * 2^block * multiple * 49716 / 2^20
    const Case cases[] = {
        {580, 4, 1, 439.99}, {580, 5, 1, 879.98}, {580, 4, 2, 879.98},
        {580, 5, 0, 439.99}, {722, 3, 1, 273.86}, {1023, 2, 1, 194.02},
    };
    for (const Case &c : cases)
    {
        auto chip = NewChip();
        Voice v;
        v.fnum = c.fnum;
        v.block = c.block;
        v.mult = c.mult;
        Program(chip.get(), v);
        const double peak = PeakFrequency(Render(chip.get(), 4096));
        EXPECT_NEAR(peak, c.hz, c.hz * 0.02) << c.fnum << " " << int(c.block) << " " << int(c.mult);
    }
}

TEST(Opl3, FrequencyModulationKeepsTheCarrierPitch)
{
    // A carrier modulated at the same frequency keeps its fundamental; the
    // modulator adds harmonics, so the waveform is no longer a sine.
    auto chip = NewChip();
    Voice v;
    v.c0 = 0x30;
    Program(chip.get(), v);
    OPL3_WriteReg(chip.get(), 0x40, 0x28);
    OPL3_WriteReg(chip.get(), 0x60, 0xF0);
    OPL3_WriteReg(chip.get(), 0x20, 0x21);
    OPL3_WriteReg(chip.get(), 0xB0, 0x00);
    OPL3_WriteReg(chip.get(), 0xB0, 0x32);
    const std::vector<int16_t> out = Render(chip.get(), 4096);
    EXPECT_NEAR(PeakFrequency(out), 440.0, 8.8);

    auto plain = NewChip();
    Program(plain.get(), Voice{});
    const std::vector<int16_t> sine = Render(plain.get(), 4096);
    long differ = 0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        differ += std::abs(out[i] - sine[i]) > 500;
    }
    EXPECT_GT(differ, 1000);
}

TEST(Opl3, WaveformShapes)
{
    // F-number 512 at block 5: 64 samples per cycle, 16 phase steps (of 1024
    // per cycle) per sample, the first sample at phase 0.
    auto expected = [](int ws, int p) {
        const double x = (p + 0.5) / 1024.0;
        const double s = std::sin(2 * pi * x);
        const double s2 = std::sin(4 * pi * x);
        const bool first_half = p < 512;
        switch (ws)
        {
            case 0: return s;
            case 1: return first_half ? s : 0.0;
            case 2: return std::fabs(s);
            case 3: return (p & 256) ? 0.0 : std::fabs(s);
            case 4: return first_half ? s2 : 0.0;
            case 5: return first_half ? std::fabs(s2) : 0.0;
            case 6: return first_half ? 1.0 : -1.0;
            default: return first_half ? std::exp2(-(p & 511) / 32.0) : -std::exp2(-(511 - (p & 511)) / 32.0);
        }
    };
    for (int ws = 0; ws < 8; ++ws)
    {
        auto chip = NewChip();
        Voice v;
        v.fnum = 512;
        v.block = 5;
        v.ws = static_cast<uint8_t>(ws);
        Program(chip.get(), v);
        const std::vector<int16_t> out = Render(chip.get(), 128);
        for (int i = 0; i < 128; ++i)
        {
            const int p = (i * 16) & 1023;
            EXPECT_NEAR(out[i], 4095 * expected(ws, p), 45) << "waveform " << ws << " sample " << i;
        }
    }

    // Outside the OPL3 mode: only waveforms 0-3, and only with the
    // waveform select enable bit.
    for (const auto &[enable, ws, plays] : {std::tuple{0x20, 5, 1}, std::tuple{0x00, 2, 0}})
    {
        auto chip = NewChip();
        Voice v;
        v.fnum = 512;
        v.block = 5;
        v.ws = static_cast<uint8_t>(ws);
        v.opl3 = false;
        Program(chip.get(), v);
        OPL3_WriteReg(chip.get(), 0x01, static_cast<uint8_t>(enable));
        const std::vector<int16_t> out = Render(chip.get(), 64);
        for (int i = 0; i < 64; ++i)
        {
            EXPECT_NEAR(out[i], 4095 * expected(plays, i * 16), 45) << "enable " << enable << " sample " << i;
        }
    }
}

TEST(Opl3, DecayAndReleaseLengths)
{
    // Each rate r = 4 R + key-scale offset: r / 4 = 1 moves one step of
    // 0.1875 dB per 4096 samples, every further unit of r / 4 twice as fast,
    // the low two bits of r by 5/4, 6/4 and 7/4; r / 4 = 15 moves 8 steps
    // per other sample.
    struct Case
    {
        uint8_t dr, sl, block, ksr;
        int samples;
    };
    const Case cases[] = {
        {4, 1, 0, 0, 16 * 512},     // r 16: 16 steps
        {5, 1, 0, 0, 16 * 256},     // r 20
        {8, 4, 0, 0, 64 * 32},      // r 32
        {12, 15, 0, 0, 496 * 2},    // r 48: one step per tick
        {15, 15, 0, 0, 496 / 4},    // r 60: 8 steps per tick
        {4, 1, 7, 0, 16 * 2048 / 7}, // r 19: key scale adds 15 / 4
        {4, 1, 7, 1, 16 * 256 / 7},  // r 31: key scale adds 15
    };
    for (const Case &c : cases)
    {
        auto chip = NewChip();
        Voice v;
        v.car_20 = static_cast<uint8_t>(0x20 | (c.ksr << 4));
        v.car_60 = static_cast<uint8_t>(0xF0 | c.dr);
        v.car_80 = static_cast<uint8_t>((c.sl << 4) | 0x0F);
        v.block = c.block;
        v.fnum = 0x200;
        Program(chip.get(), v);
        ASSERT_EQ(chip->op[1].stage, OPL3_EG_ATTACK);
        EXPECT_LE(StageLength(chip.get(), 1), 2); // instant attack
        ASSERT_EQ(chip->op[1].stage, OPL3_EG_DECAY);
        const int decay = StageLength(chip.get(), 1);
        EXPECT_NEAR(decay, c.samples, c.samples * 0.07 + 4) << "dr " << int(c.dr) << " block " << int(c.block);
        EXPECT_EQ(chip->op[1].stage, OPL3_EG_SUSTAIN);
    }

    // Sustain holds while the key is down (sustained envelope) and the
    // release at rate 15 falls to silence from full level in 2.6 ms.
    auto chip = NewChip();
    Program(chip.get(), Voice{});
    Render(chip.get(), 50'000);
    EXPECT_EQ(chip->op[1].stage, OPL3_EG_SUSTAIN);
    EXPECT_EQ(chip->op[1].env, 0);
    OPL3_WriteReg(chip.get(), 0xB0, 0x12);
    EXPECT_EQ(chip->op[1].stage, OPL3_EG_RELEASE);
    int n = 0;
    while (chip->op[1].env < 511 && n < 1000)
    {
        Render(chip.get(), 1);
        ++n;
    }
    EXPECT_NEAR(n, 511 / 4, 4);
    for (int16_t s : Render(chip.get(), 200))
    {
        ASSERT_EQ(s, 0);
    }

    // Without the sustained envelope the sound keeps falling at the release
    // rate after the decay, with the key still down.
    Voice percussive;
    percussive.car_20 = 0x00;
    percussive.car_80 = 0x08; // sustain level 0, release rate 8 (r 32)
    percussive.block = 0;
    auto drum = NewChip();
    Program(drum.get(), percussive);
    Render(drum.get(), 4);
    EXPECT_EQ(drum->op[1].stage, OPL3_EG_SUSTAIN);
    Render(drum.get(), 2048);
    EXPECT_NEAR(drum->op[1].env, 64, 4);
}

TEST(Opl3, AttackLengths)
{
    auto attack_length = [](uint8_t ar) {
        auto chip = NewChip();
        Voice v;
        v.car_60 = static_cast<uint8_t>(ar << 4);
        v.block = 0;
        Program(chip.get(), v);
        return StageLength(chip.get(), 1, 20'000'000);
    };
    // Rate 15 is instant; rate 0 never starts.
    EXPECT_LE(attack_length(15), 2);
    {
        auto chip = NewChip();
        Voice v;
        v.car_60 = 0x00;
        Program(chip.get(), v);
        Render(chip.get(), 100'000);
        EXPECT_EQ(chip->op[1].stage, OPL3_EG_ATTACK);
        EXPECT_EQ(chip->op[1].env, 511);
    }
    // Each rate halves the time of the one below; the attack is 10 to 18
    // times faster than a full decay at the same rate (511 steps).
    int previous = attack_length(1);
    EXPECT_GT(previous, 511 * 4096 / 18);
    EXPECT_LT(previous, 511 * 4096 / 10);
    for (uint8_t ar = 2; ar <= 14; ++ar)
    {
        const int length = attack_length(ar);
        EXPECT_NEAR(static_cast<double>(previous) / length, 2.0, 0.25) << "attack rate " << int(ar);
        previous = length;
    }
}

TEST(Opl3, KeyScaleLevel)
{
    // The attenuation grows 3 dB (setting 1), 1.5 dB (2) or 6 dB (3) per
    // octave of pitch; at F-number 512 of block 4 it is 12, 6 and 24 dB.
    struct Case
    {
        uint8_t block, ksl;
        double db;
    };
    const Case cases[] = {{4, 1, 12}, {4, 2, 6}, {4, 3, 24}, {3, 1, 9}, {3, 2, 4.5}, {3, 3, 18}, {0, 3, 0}};
    for (const Case &c : cases)
    {
        auto level = [&](uint8_t ksl) {
            auto chip = NewChip();
            Voice v;
            v.fnum = 512;
            v.block = c.block;
            Program(chip.get(), v);
            OPL3_WriteReg(chip.get(), 0x43, static_cast<uint8_t>(ksl << 6));
            return Peak(Render(chip.get(), 2048));
        };
        const double db = 20 * std::log10(static_cast<double>(level(0)) / level(c.ksl));
        EXPECT_NEAR(db, c.db, 0.3) << "block " << int(c.block) << " setting " << int(c.ksl);
    }
}

TEST(Opl3, FeedbackStrength)
{
    // The modulator alone (additive connection, silent carrier) with
    // feedback 1-5 phase-modulates itself by pi/16 ... pi times the mean of
    // its last two outputs: its second and third harmonics match those of
    // that recurrence computed here; without feedback it is a sine.
    const double hz = 580 * 16 * double{OPL3_SAMPLE_RATE} / 1048576;
    for (uint8_t fb = 0; fb <= 5; ++fb)
    {
        auto chip = NewChip();
        OPL3_WriteReg(chip.get(), 0x105, 1);
        OPL3_WriteReg(chip.get(), 0x20, 0x21);
        OPL3_WriteReg(chip.get(), 0x40, 0x00);
        OPL3_WriteReg(chip.get(), 0x60, 0xF0);
        OPL3_WriteReg(chip.get(), 0xC0, static_cast<uint8_t>(0x31 | (fb << 1)));
        OPL3_WriteReg(chip.get(), 0xA0, 0x44);
        OPL3_WriteReg(chip.get(), 0xB0, 0x32);
        const std::vector<int16_t> out = Render(chip.get(), 4096);

        const double beta = fb ? pi / 16 * std::exp2(fb - 1) : 0.0;
        std::vector<int16_t> ideal;
        double y1 = 0, y2 = 0;
        for (int n = 0; n < 4096; ++n)
        {
            const double y = std::sin(2 * pi * hz * n / OPL3_SAMPLE_RATE + beta * (y1 + y2) / 2);
            ideal.push_back(static_cast<int16_t>(std::lround(4095 * y)));
            y2 = y1;
            y1 = y;
        }
        for (int harmonic : {2, 3})
        {
            const double got = PowerAt(out, harmonic * hz) / PowerAt(out, hz);
            const double want = PowerAt(ideal, harmonic * hz) / PowerAt(ideal, hz);
            EXPECT_NEAR(got, want, want * 0.2 + 1e-4) << "feedback " << int(fb) << " harmonic " << harmonic;
        }
    }
}

TEST(Opl3, TremoloAndVibrato)
{
    // Peak level per 256-sample window of a 1 kHz tone over two tremolo
    // cycles (3.7 Hz): 4.8 dB deep, 1 dB shallow, none without the bit.
    auto tremolo_ratio = [](uint8_t am, uint8_t depth) {
        Voice v;
        v.fnum = 660;
        v.block = 5;
        v.car_20 = static_cast<uint8_t>(0x20 | (am << 7));
        const std::vector<int16_t> out = PlayVoice(v, depth, 2 * 13440);
        int lo = 1 << 20, hi = 0;
        for (auto w = out.begin(); w + 256 <= out.end(); w += 256)
        {
            const int peak = Peak(std::vector<int16_t>(w, w + 256));
            lo = std::min(lo, peak);
            hi = std::max(hi, peak);
        }
        return 20 * std::log10(static_cast<double>(hi) / lo);
    };
    EXPECT_NEAR(tremolo_ratio(1, 0x80), 4.8, 0.4);
    EXPECT_NEAR(tremolo_ratio(1, 0x00), 1.0, 0.3);
    EXPECT_LT(tremolo_ratio(0, 0x80), 0.1);

    // The period, measured between interpolated rising zero crossings, in
    // each 1024-sample vibrato step over one vibrato cycle (6.1 Hz): spread
    // of about 14 cent each way deep, 7 cent shallow.
    auto vibrato_spread = [](uint8_t vib, uint8_t depth) {
        Voice v;
        v.fnum = 1020;
        v.block = 4;
        v.car_20 = static_cast<uint8_t>(0x20 | (vib << 6));
        const std::vector<int16_t> out = PlayVoice(v, depth, 8192);
        double lo = 1e9, hi = 0;
        for (int step = 0; step < 8; ++step)
        {
            std::vector<double> crossings;
            for (int i = step * 1024 + 1; i < (step + 1) * 1024; ++i)
            {
                if (out[i - 1] < 0 && out[i] >= 0)
                {
                    crossings.push_back(i - 1 + static_cast<double>(-out[i - 1]) / (out[i] - out[i - 1]));
                }
            }
            const double period = (crossings.back() - crossings.front()) / (crossings.size() - 1);
            lo = std::min(lo, period);
            hi = std::max(hi, period);
        }
        return 1200 * std::log2(hi / lo);
    };
    EXPECT_NEAR(vibrato_spread(1, 0x40), 23.7, 4); // F-number 1020 moves by 7 either way
    EXPECT_NEAR(vibrato_spread(1, 0x00), 10.2, 3); // by 3
    EXPECT_LT(vibrato_spread(0, 0x40), 2);
}

TEST(Opl3, StereoBits)
{
    struct Case
    {
        bool opl3;
        uint8_t c0;
        bool left, right;
    };
    const Case cases[] = {
        {true, 0x11, true, false}, {true, 0x21, false, true}, {true, 0x31, true, true},
        {true, 0x01, false, false}, {false, 0x01, true, true}, {false, 0x11, true, true},
    };
    for (const Case &c : cases)
    {
        auto chip = NewChip();
        Voice v;
        v.opl3 = c.opl3;
        v.c0 = c.c0;
        Program(chip.get(), v);
        int left = 0, right = 0;
        for (int i = 0; i < 512; ++i)
        {
            int16_t frame[2];
            OPL3_Generate(chip.get(), frame);
            left = std::max(left, std::abs(int{frame[0]}));
            right = std::max(right, std::abs(int{frame[1]}));
        }
        EXPECT_EQ(left > 4000, c.left) << std::hex << int(c.c0) << " " << c.opl3;
        EXPECT_EQ(right > 4000, c.right) << std::hex << int(c.c0) << " " << c.opl3;
        EXPECT_EQ(left == 0, !c.left);
        EXPECT_EQ(right == 0, !c.right);
    }

    // The second register bank drives channels 9-17.
    auto chip = NewChip();
    Program(chip.get(), Voice{}, false);
    for (const auto &[reg, value] : std::initializer_list<std::pair<uint16_t, uint8_t>>{
             {0x120, 0x01}, {0x140, 0x3F}, {0x123, 0x21}, {0x143, 0x00}, {0x163, 0xF0}, {0x183, 0x0F},
             {0x1C0, 0x21}, {0x1A0, 0x44}, {0x1B0, 0x32}})
    {
        OPL3_WriteReg(chip.get(), reg, value);
    }
    EXPECT_NEAR(PeakFrequency(Render(chip.get(), 4096, 1)), 440.0, 8.8);
    for (int16_t s : Render(chip.get(), 256, 0))
    {
        ASSERT_EQ(s, 0);
    }
}

TEST(Opl3, BufferedWritesAreSpacedAndOrdered)
{
    auto chip = NewChip();
    Program(chip.get(), Voice{}, false);

    // Key on through the ring: the F-number write is due after sample 2,
    // the key-on two samples later, after sample 4.
    OPL3_WriteRegBuffered(chip.get(), 0xA0, 0x44);
    OPL3_WriteRegBuffered(chip.get(), 0xB0, 0x32);
    EXPECT_TRUE(OPL3_WritePending(chip.get()));
    std::vector<int16_t> out = Render(chip.get(), 8);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[4], 0);
    EXPECT_NE(out[5], 0);
    EXPECT_FALSE(OPL3_WritePending(chip.get()));

    // Long after, a write is due at the next sample.
    Render(chip.get(), 1000);
    OPL3_WriteRegBuffered(chip.get(), 0xB0, 0x12);
    EXPECT_EQ(chip->ch[0].key_on, 1);
    Render(chip.get(), 1);
    EXPECT_EQ(chip->ch[0].key_on, 0);

    // A full ring applies its oldest write at once to make room; the order
    // of the writes is kept.
    auto full = NewChip();
    for (int i = 0; i < OPL3_WRITEBUF_SIZE; ++i)
    {
        OPL3_WriteRegBuffered(full.get(), 0xA0, static_cast<uint8_t>(i));
    }
    EXPECT_EQ(full->ch[0].fnum, 0);
    OPL3_WriteRegBuffered(full.get(), 0xA0, 0xEE);
    EXPECT_EQ(full->ch[0].fnum, 0);
    OPL3_WriteRegBuffered(full.get(), 0xA0, 0xEF);
    EXPECT_EQ(full->ch[0].fnum, 1);
    std::vector<int> seen;
    int samples = 0;
    while (OPL3_WritePending(full.get()))
    {
        Render(full.get(), 1);
        ++samples;
        if (full->ch[0].fnum != (seen.empty() ? 1 : seen.back()))
        {
            seen.push_back(full->ch[0].fnum);
        }
    }
    std::vector<int> expected;
    for (int i = 2; i < OPL3_WRITEBUF_SIZE; ++i)
    {
        expected.push_back(i & 0xFF);
    }
    expected.push_back(0xEE);
    expected.push_back(0xEF);
    EXPECT_EQ(seen, expected);
    EXPECT_NEAR(samples, 2 * OPL3_WRITEBUF_SIZE, 8);
}

TEST(Opl3, TimingStateCarriesBetweenChips)
{
    auto a = NewChip();
    auto b = NewChip();
    Render(a.get(), 12345);
    opl3_timing_t t;
    OPL3_GetTiming(a.get(), &t);
    EXPECT_EQ(t.timer, 12345u);
    EXPECT_EQ(t.vib_pos, (12345 / 1024) % 8);
    EXPECT_EQ(t.trem_pos, 12345 / 64);

    // The same voice on both chips after the copy plays sample for sample
    // alike, tremolo, vibrato and envelope included.
    OPL3_SetTiming(b.get(), &t);
    Voice v;
    v.car_20 = 0xC0;   // tremolo, vibrato, no sustain
    v.car_60 = 0xA3;
    v.car_80 = 0x45;
    for (opl3_chip_t *chip : {a.get(), b.get()})
    {
        Program(chip, v);
        OPL3_WriteReg(chip, 0xBD, 0xC0);
    }
    const std::vector<int16_t> out_a = Render(a.get(), 20000);
    const std::vector<int16_t> out_b = Render(b.get(), 20000);
    EXPECT_EQ(out_a, out_b);
    opl3_timing_t ta, tb;
    OPL3_GetTiming(a.get(), &ta);
    OPL3_GetTiming(b.get(), &tb);
    EXPECT_EQ(ta.eg_timer, tb.eg_timer);
    EXPECT_EQ(ta.eg_state, tb.eg_state);
}
