// A watch on settings at every step of the work a test runs: the steps at
// which the program answers a quit signalled (a unit of a tic's cost, a
// trace's crossings, a walk of the renderer, a thinker run).  The watch
// raises the quit flag and arms its own answer, which records the values of
// the settings it watches and arms itself again instead of ending the
// program; so a test sees what a quit's exit would find at each of those
// steps, and what the configuration written then would hold.  The flag and
// the answer are put back when the watch goes away.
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
    std::vector<const int *> watched_;
    std::vector<int> before_;
};

} // namespace kvtest
