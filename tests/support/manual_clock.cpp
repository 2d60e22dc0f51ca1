// The manual millisecond clock of the tests.
#include "support/manual_clock.h"

#include "core/i_timer.h"

namespace kvtest
{
namespace
{

uint64_t counter;

uint64_t Counter(void)
{
    return counter;
}

uint64_t Frequency(void)
{
    return 1000;
}

} // namespace

ManualClock::ManualClock()
{
    saved_counter_ = I_PerformanceCounter;
    saved_frequency_ = I_PerformanceFrequency;
    I_PerformanceCounter = Counter;
    I_PerformanceFrequency = Frequency;
    counter = 1;  // 0 would mean "no base yet"
    basefreq = 0;
    basecounter = 0;
    I_GetTimeMS();
}

ManualClock::~ManualClock()
{
    I_PerformanceCounter = saved_counter_;
    I_PerformanceFrequency = saved_frequency_;
    basecounter = 0;
    basecounter_scaled = 0;
    I_InitTimer();
}

void ManualClock::Advance(uint32_t ms)
{
    counter += ms;
}

} // namespace kvtest
