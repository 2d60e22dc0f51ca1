// The PC-speaker tone generator: the state of one tone sequence and the
// function that renders it as a square wave.  The PC Speaker sound module
// drives one such state from its feeder thread; the generator itself is a
// pure function of the state, so it can be run on any byte sequence.
#pragma once

#include <cstdint>

constexpr int PCS_MIXING_FREQ = 44100;

typedef struct
{
    const uint8_t *sound_pos; // next tone byte; null when no sound is current
    int sound_remaining;      // tone bytes left
    int current_freq;         // Hz, 0 silence
    int current_remaining;    // samples left in the current step
    int phase_offset;         // samples since the current tone began
} pcs_tone_state_t;

// Timer divisor of each tone byte 0-127.
extern const uint16_t divisors[128];

// Fills frames stereo 16-bit frames from the tone state.
void PCS_GenerateTones(pcs_tone_state_t *state, int16_t *frames, int count);
