// Waiting in tests on the condition a test checks, with a deadline, instead
// of sleeping a fixed time or polling a fixed number of times: on a loaded
// machine a wait ends as soon as the state is there, and only a state that
// never comes costs the whole deadline.
#pragma once

#include <chrono>
#include <functional>

namespace kvtest
{

// Calls done() until it holds (true) or `seconds` pass (false), pausing
// pause_ms between calls.  done() may also do the work that brings the
// state about (a step of a network exchange), one step a call.
bool WaitFor(int seconds, const std::function<bool()> &done, int pause_ms = 100);

// The same until `end`: a wait on a program the test started ends at
// RunDeadline() (test_env.h).
bool WaitFor(std::chrono::steady_clock::time_point end, const std::function<bool()> &done, int pause_ms = 100);

} // namespace kvtest
