// A sound-font load held open by a test: the FluidSynth module's loader
// threads stop as their load starts, for the fonts whose name holds a
// marker, until the test lets them go.  A load is held at most a limit, so
// that a fault that makes the game's thread wait for it shows as a long
// wait instead of a hung test.
#pragma once

#include <string>

namespace kvtest
{

// Holds the loads of the fonts whose name (the path, or "SNDFONT lump")
// contains marker, for the scope.  The holder's own state is never
// released, so that a loader still held when the program exits touches
// nothing that the exit takes away.
struct HeldLoads
{
    explicit HeldLoads(const std::string &marker, int limit_seconds = 10);
    // Lets every load go and waits (at most 30 s) until no loader runs.
    ~HeldLoads();
    HeldLoads(const HeldLoads &) = delete;
    HeldLoads &operator=(const HeldLoads &) = delete;

    // Waits until a loader is held (at most `seconds`).
    bool WaitHeld(int seconds = 30) const;
    // Lets the held loads go, and every later one.
    void Release() const;
};

} // namespace kvtest
