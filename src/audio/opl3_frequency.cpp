// The FM music player's pitch table, computed once at start-up: entry i is
// 344.9 * 2^((i - 64) / 384) rounded down, which keeps note 0 (entry 64) at
// F-number 344 and every entry within one unit of the ideal curve through
// 344.6.  The last entry is 876, below its neighbour, as the player's table
// has always had it.

#include "audio/opl3_frequency.h"

#include <cmath>

namespace
{

std::array<uint16_t, FREQUENCY_CURVE_SIZE> MakeFrequencyCurve()
{
    std::array<uint16_t, FREQUENCY_CURVE_SIZE> curve{};
    for (int i = 0; i < FREQUENCY_CURVE_SIZE; ++i)
    {
        curve[static_cast<size_t>(i)] = static_cast<uint16_t>(std::floor(344.9 * std::exp2((i - 64) / 384.0)));
    }
    curve[FREQUENCY_CURVE_SIZE - 1] = 876;
    return curve;
}

} // namespace

const std::array<uint16_t, FREQUENCY_CURVE_SIZE> frequency_curve = MakeFrequencyCurve();
