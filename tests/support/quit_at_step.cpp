// The quit at a chosen step: the program's look at the window system kept
// due, with a look that counts the steps and reports a close at the one
// chosen.
#include "support/quit_at_step.h"

#include "core/i_system.h"

namespace kvtest
{

namespace
{

// The watch in force (one at a time): the step that quits and the steps
// seen.
size_t quit_at;
size_t steps_seen;

} // namespace

QuitAtStep::QuitAtStep(size_t at)
{
    quit_at = at;
    steps_seen = 0;
    __atomic_store_n(&i_quit_signalled, 0, __ATOMIC_RELAXED);
    I_SetQuitPoll(Look);
    I_ArmQuitAnswer(Answer);
    I_MarkQuitPollDue();
}

QuitAtStep::~QuitAtStep()
{
    I_ArmQuitAnswer(nullptr);
    I_SetQuitPoll(nullptr);
    __atomic_store_n(&i_quit_signalled, 0, __ATOMIC_RELAXED);
}

// Never runs: the main loop's answer is the exit.
void QuitAtStep::Answer()
{
}

bool QuitAtStep::Look()
{
    ++steps_seen;
    if (steps_seen == quit_at)
    {
        return true;
    }
    I_MarkQuitPollDue();
    return false;
}

size_t QuitAtStep::Steps() const
{
    return steps_seen;
}

QuitSteps QuitAtEachStep(const std::function<void()> &before, const std::function<void()> &work)
{
    QuitSteps result;
    before();
    {
        const QuitAtStep count(0);
        work();
        result.steps = count.Steps();
    }
    for (size_t at = 1; at <= result.steps; ++at)
    {
        before();
        const QuitAtStep quit(at);
        try
        {
            work();
        }
        catch (const quit_unwind_t &)
        {
            ++result.unwound;
        }
    }
    return result;
}

} // namespace kvtest
