// A watch on settings at every step of the work a test runs: the steps at
// which the program answers a quit (a unit of a tic's cost, a trace's
// crossings, a walk of the renderer, a thinker run).  The watch arms an
// answer and keeps a look at the window system due, with a look of its own
// that records the values of the settings it watches, keeps the next look
// due and reports no close; so every step takes the quit's slow path, and
// a test sees what a quit unwinding from that step would find, and what the
// configuration written then would hold, while the work runs on.  The
// answer, the look and the flag are put back when the watch goes away.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace kvtest
{

class StepWatch
{
  public:
    explicit StepWatch(std::initializer_list<const int *> watched);
    ~StepWatch();
    StepWatch(const StepWatch &) = delete;
    StepWatch &operator=(const StepWatch &) = delete;

    // Steps seen so far.
    size_t Steps() const;
    // Whether every step saw each watched setting at its value when the
    // watch began.
    bool AllAsBefore() const;
    // Whether every step saw the watched setting of that place in the
    // list at value.
    bool Always(size_t place, int value) const;

  private:
    static void Answer();
    static bool Look();
    std::vector<const int *> watched_;
    std::vector<int> before_;
};

} // namespace kvtest
