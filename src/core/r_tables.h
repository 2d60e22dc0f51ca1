// The fixed trigonometric tables of the engine and the angle constants.
#pragma once

#include "core/kv_types.h"

constexpr int FINEANGLES = 8192;
constexpr int FINEMASK = FINEANGLES - 1;
constexpr int ANGLETOFINESHIFT = 19;  // angle_t >> this = fine angle

constexpr angle_t ANG1 = 11930464u;  // ANG45 / 45, rounded down
constexpr angle_t ANG45 = 0x20000000u;
constexpr angle_t ANG90 = 0x40000000u;
constexpr angle_t ANG180 = 0x80000000u;
constexpr angle_t ANG270 = 0xC0000000u;
constexpr angle_t ANGLE_MAX = 0xFFFFFFFFu;

constexpr int SLOPERANGE = 2048;
constexpr int SLOPEBITS = 11;
constexpr int DBITS = FRACBITS - SLOPEBITS;

// Sine of the centre of each fine angle, 16.16, a turn and a quarter so that
// finecosine (= finesine + FINEANGLES / 4) needs no wrap.
extern const fixed_t finesine[5 * FINEANGLES / 4];
extern const fixed_t *const finecosine;
// Tangent of the centre of each fine angle of the half turn from -90 to
// +90 degrees, 16.16.
extern const fixed_t finetangent[FINEANGLES / 2];
// Angle whose tangent is i / 2048, for i = 0..2048.
extern const angle_t tantoangle[SLOPERANGE + 1];

// Index into tantoangle of the slope num / den (both non-negative).
inline int SlopeDiv(unsigned num, unsigned den)
{
    if (den < 512)
        return SLOPERANGE;
    const unsigned ans = (num << 3) / (den >> 8);
    return ans <= SLOPERANGE ? (int)ans : SLOPERANGE;
}
