// Unit conversions shared by the actions that read their parameters from
// the state they run in (patch misc fields and declared arguments).  Degrees
// arrive as 16.16 fixed-point degrees; three conversions to a binary angle are
// in use, and each action names the one recordings expect from it, so all
// three live here once.  Pitches turn into aiming slopes through the tangent
// table, clamped at straight up and straight down.
#pragma once

#include <cstdint>

#include "core/m_fixed.h"
#include "core/kv_types.h"
#include "core/r_tables.h"
#include "state/p_info.h"

// What an action's argument (or misc field) holds when it names a record of
// a growable table: the row, translated once as the patch pass or the
// DECLARE install stores it, never the number the text gave.  A state or a
// sound is its row; a thing is its row plus one, so that 0 names none.
//
// The thing type of such a 1-based thing row (0 none); -1 for none and for a
// row the table does not hold.  Compared, not subtracted, so no argument
// overflows.
inline int P_ParamThingType(int row_plus_one)
{
    return row_plus_one >= 1 && row_plus_one <= num_mobj_types ? row_plus_one - 1 : -1;
}

// The random class every argument action draws from (thing and weapon alike).
constexpr int pr_argactions = 63;

// (value x 65536) / 360, a 64-bit signed division; the low 32 bits are the angle.
constexpr angle_t P_ParamAngleD1(int value)
{
    return static_cast<angle_t>(static_cast<uint64_t>((static_cast<int64_t>(value) * 65536) / 360));
}

// (value x 372827) >> 11, 64-bit with an arithmetic shift.
constexpr angle_t P_ParamAngleD2(int value)
{
    return static_cast<angle_t>(static_cast<uint64_t>((static_cast<int64_t>(value) * 372827) >> 11));
}

// (|value| x 11930464) >> 16, unsigned.
constexpr angle_t P_ParamAngleD3(int value)
{
    const uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(value))
                                         : static_cast<uint64_t>(value);
    return static_cast<angle_t>((magnitude * 11930464u) >> 16);
}

// Slope of a pitch angle read as signed; positive pitch aims down.
inline fixed_t P_PitchToSlope(angle_t pitch)
{
    const int32_t p = static_cast<int32_t>(pitch);
    constexpr int32_t QUARTER = 0x40000000;
    if (p > QUARTER)
    {
        return -170910304;
    }
    if (p < -QUARTER)
    {
        return 170910304;
    }
    // Straight up (exactly -90 degrees) would index one past the table: it
    // takes the table's last row.
    const int64_t index = (static_cast<int64_t>(QUARTER) - p) >> 19;
    return finetangent[index > 4095 ? 4095 : index];
}

// Slope of a pitch given in fixed-point degrees: D3 of its magnitude,
// negated for a negative pitch.
inline fixed_t P_PitchDegreesToSlope(int degrees)
{
    const angle_t magnitude = P_ParamAngleD3(degrees);
    return P_PitchToSlope(degrees < 0 ? 0u - magnitude : magnitude);
}
