// Waiting in tests on the condition a test checks, with a deadline, instead
// of sleeping a fixed time or polling a fixed number of times: on a loaded
// machine a wait ends as soon as the state is there, and only a state that
// never comes costs the whole deadline.
#pragma once

#include <chrono>
#include <functional>

namespace kvtest
{

// Calls done() until it holds (true) or `end` passes (false), pausing
// pause_ms between calls.  done() may also do the work that brings the
// state about (a step of a network exchange), one step a call.  A wait
// ends at RunDeadline() (test_env.h): it lasts as long as the run may, so
// that no machine is too busy for it, and only a state that never comes
// costs that long.
bool WaitFor(std::chrono::steady_clock::time_point end, const std::function<bool()> &done, int pause_ms = 100);

} // namespace kvtest
