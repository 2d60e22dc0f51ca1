// The manual millisecond clock of the tests.
#include "support/manual_clock.h"

#include "core/i_timer.h"

namespace kvtest
{
namespace
{

uint64_t counter;
uint64_t (*saved_counter)(void);
uint64_t (*saved_frequency)(void);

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
    saved_counter = I_PerformanceCounter;
    saved_frequency = I_PerformanceFrequency;
    I_PerformanceCounter = Counter;
    I_PerformanceFrequency = Frequency;
    counter = 1;  // 0 would mean "no base yet"
    basefreq = 0;
    basecounter = 0;
    I_GetTimeMS();
}

ManualClock::~ManualClock()
{
    I_PerformanceCounter = saved_counter;
    I_PerformanceFrequency = saved_frequency;
    basefreq = 0;
    basecounter = 0;
}

void ManualClock::Advance(uint32_t ms)
{
    counter += ms;
}

} // namespace kvtest
