// The FM music player's pitch table: every entry within one unit of its
// rule, its fixed entries exactly, and the pitch the table gives a MIDI
// note.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "audio/opl3.h"
#include "audio/opl3_frequency.h"

TEST(FrequencyCurve, FollowsItsRule)
{
    for (int i = 0; i < FREQUENCY_CURVE_SIZE - 1; ++i)
    {
        EXPECT_NEAR(frequency_curve[i], 344.6 * std::exp2((i - 64) / 384.0), 1.0) << i;
        if (i > 0)
        {
            EXPECT_GE(frequency_curve[i], frequency_curve[i - 1]) << i;
        }
    }
    const std::pair<int, uint16_t> telling[] = {{0, 307},   {1, 307},   {64, 344},  {283, 512}, {284, 513},
                                                {400, 632}, {500, 757}, {600, 907}, {666, 1022}, {667, 876}};
    for (const auto &[i, value] : telling)
    {
        EXPECT_EQ(frequency_curve[i], value) << i;
    }
    // The repeated octave spans exactly one doubling of the F-number.
    EXPECT_NEAR(frequency_curve[FREQUENCY_CURVE_OCTAVE_START + FREQUENCY_CURVE_OCTAVE_STEPS - 2] /
                    static_cast<double>(frequency_curve[FREQUENCY_CURVE_OCTAVE_START]),
                2.0, 0.01);
}

TEST(FrequencyCurve, NoteSixtyNineIsAn880HzA)
{
    // Note n is entry 64 + 32 n, folded into the repeated octave with the
    // block counting octaves: note 69 is block 5 and, played with a
    // multiplier of 1, the A at 880 Hz (a bank's base note offset of -12
    // gives the A at 440 Hz).
    const int i = 64 + 32 * 69 - FREQUENCY_CURVE_OCTAVE_START;
    const int block = i / FREQUENCY_CURVE_OCTAVE_STEPS;
    const int fnum = frequency_curve[FREQUENCY_CURVE_OCTAVE_START + i % FREQUENCY_CURVE_OCTAVE_STEPS];
    EXPECT_EQ(block, 5);
    EXPECT_NEAR(fnum * std::exp2(block) * OPL3_SAMPLE_RATE / 1048576.0, 880.0, 880.0 * 0.005);
}
