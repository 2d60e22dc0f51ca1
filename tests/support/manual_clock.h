// A millisecond clock that only moves when a test says so: it drives
// I_GetTimeMS through the performance-counter seam, so that timers of
// seconds run without any sleeping.
#pragma once

#include <cstdint>

namespace kvtest
{

// Installs the clock for one scope (I_GetTimeMS reads 0 at the start) and
// puts back the counter it found afterwards, the game clock restarted on it.
class ManualClock
{
  public:
    ManualClock();
    ~ManualClock();
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;

    void Advance(uint32_t ms);

  private:
    uint64_t (*saved_counter_)(void);
    uint64_t (*saved_frequency_)(void);
};

} // namespace kvtest
