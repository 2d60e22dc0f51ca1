// 16.16 fixed-point multiply and divide shared by the play code and the
// renderer.  Both are exact to the bit: recordings replay them.
#pragma once

#include "core/kv_types.h"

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
    const int32_t abs_a = a < 0 ? (int32_t)(0u - (uint32_t)a) : a;
    const int32_t abs_b = b < 0 ? (int32_t)(0u - (uint32_t)b) : b;
    if ((abs_a >> 14) >= abs_b)
        return ((a ^ b) >= 0) ? INT32_MAX : INT32_MIN;
    return (fixed_t)(uint32_t)(uint64_t)(((int64_t)a * FRACUNIT) / b);
}
