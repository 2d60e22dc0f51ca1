// Waiting on a condition with a deadline (see wait_for.h).

#include "support/wait_for.h"

#include <chrono>
#include <thread>

namespace kvtest
{

bool WaitFor(std::chrono::steady_clock::time_point end, const std::function<bool()> &done, int pause_ms)
{
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    }
    return true;
}

} // namespace kvtest
