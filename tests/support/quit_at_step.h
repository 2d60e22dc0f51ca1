// A quit that comes at one chosen step of a piece of work: the steps at
// which the program answers a quit (I_QuitStep: a thinker run, a unit of
// a tic's cost, a walk of the renderer, a record of a save's build, a
// piece of its text).  The quit is raised as the window's close is seen,
// through the program's own look at the window system, which is kept due
// at every step and counts them; so the work unwinds from that step as it
// would for a player's quit then, and a test sees what the unwinding
// leaves.  For the tests that promise a step that unwinds leaves nothing
// held and nothing changed.
#pragma once

#include <cstddef>
#include <functional>

namespace kvtest
{

class QuitAtStep
{
  public:
    // Arms an answer on this thread: the step `at` (counted from 1) raises
    // the quit; at 0 none does and the steps are only counted.  The answer,
    // the look and the flag are put back when the watch goes away.
    explicit QuitAtStep(size_t at);
    ~QuitAtStep();
    QuitAtStep(const QuitAtStep &) = delete;
    QuitAtStep &operator=(const QuitAtStep &) = delete;

    // Steps looked at so far (up to the one that raised the quit).
    size_t Steps() const;

  private:
    static void Answer();
    static bool Look();
};

// What quitting at each step of a piece of work came to.
struct QuitSteps
{
    size_t steps = 0;   // of the work run whole
    size_t unwound = 0; // runs that a quit unwound
};

// Runs work once whole, counting its steps, then once for each of them
// with a quit raised at that step, catching the unwinding as the main loop
// does (its answer, the exit, is not run).  before() runs ahead of each
// run, outside the count: it puts the work's starting state back.
QuitSteps QuitAtEachStep(const std::function<void()> &before, const std::function<void()> &work);

} // namespace kvtest
