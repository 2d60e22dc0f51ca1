// 16.16 fixed-point arithmetic shared by the play code, the renderer, the
// automap and the sound modules: multiply and divide, and the wrapping sums
// and differences of coordinates.  All of it is exact to the bit:
// recordings replay it.
//
// Coordinates, heights and momenta add and subtract in 32-bit two's
// complement, wrapping, as the game's arithmetic always has: two things at
// the opposite edges of the map are a few units apart across the edge, the
// same on every computer, and the sanitizer build sees no signed overflow.
// Every such sum or difference goes through the helpers below.
#pragma once

#include "core/kv_types.h"

constexpr int32_t Add32(int32_t a, int32_t b)
{
    return (int32_t)((uint32_t)a + (uint32_t)b);
}

constexpr int32_t Sub32(int32_t a, int32_t b)
{
    return (int32_t)((uint32_t)a - (uint32_t)b);
}

constexpr int32_t Neg32(int32_t a)
{
    return (int32_t)(0u - (uint32_t)a);
}

// The low 32 bits of the product.
constexpr int32_t Mul32(int32_t a, int32_t b)
{
    return (int32_t)((uint32_t)a * (uint32_t)b);
}

// |a|; the most negative value stays itself, as in the game's arithmetic.
constexpr int32_t Abs32(int32_t a)
{
    return a < 0 ? Neg32(a) : a;
}

// a x b in 64 bits, shifted right arithmetically by 16, truncated to 32 bits.
inline fixed_t FixedMul(fixed_t a, fixed_t b)
{
    return (fixed_t)(uint32_t)(uint64_t)(((int64_t)a * (int64_t)b) >> FRACBITS);
}

// a / b in 16.16.  When the quotient would not fit (|a| >> 14 >= |b|, with
// the absolute values taken in wrapping 32-bit arithmetic) the result
// saturates to the largest value of the quotient's sign; this also covers
// b = 0.
inline fixed_t FixedDiv(fixed_t a, fixed_t b)
{
    const int32_t abs_a = Abs32(a);
    const int32_t abs_b = Abs32(b);
    if ((abs_a >> 14) >= abs_b)
        return ((a ^ b) >= 0) ? INT32_MAX : INT32_MIN;
    return (fixed_t)(uint32_t)(uint64_t)(((int64_t)a * FRACUNIT) / b);
}

// The value frac (16.16, from 0 to 1) of the way from oldvalue to value,
// along their wrapped difference: a thing that stepped across an edge of
// the map moves by its step, not back across the whole map.
inline fixed_t FixedLerp(fixed_t oldvalue, fixed_t value, fixed_t frac)
{
    return Add32(oldvalue, (fixed_t)(((int64_t)Sub32(value, oldvalue) * frac) >> FRACBITS));
}
