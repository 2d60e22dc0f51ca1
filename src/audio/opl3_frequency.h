// The pitch table of the FM music player: F-numbers for block 0 in steps of
// 1/32 semitone, from 64 steps below note 0 (F-number 344, about 16.3 Hz)
// through one octave that the player repeats with rising block numbers.
// frequency = F-number * 49716 / 2^20 * 2^block.
#pragma once

#include <array>
#include <cstdint>

constexpr int FREQUENCY_CURVE_SIZE = 668;

// Entries 0-283 lie below the repeated octave, 284-667 are the octave.
constexpr int FREQUENCY_CURVE_OCTAVE_START = 284;
constexpr int FREQUENCY_CURVE_OCTAVE_STEPS = 384;

extern const std::array<uint16_t, FREQUENCY_CURVE_SIZE> frequency_curve;
