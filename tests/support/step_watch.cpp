// The watch on settings at each step a quit would be answered at: the
// program's own look at the window system kept due, with a look that
// records instead of reporting a close.
#include "support/step_watch.h"

#include "core/i_system.h"

namespace kvtest
{

namespace
{

// The settings of the watch in force (one at a time) and what its steps
// saw: one row of their values per step.
std::vector<const int *> *watched_now;
std::vector<std::vector<int>> seen;

} // namespace

StepWatch::StepWatch(std::initializer_list<const int *> watched) : watched_(watched)
{
    for (const int *w : watched_)
    {
        before_.push_back(*w);
    }
    watched_now = &watched_;
    seen.clear();
    I_SetQuitPoll(Look);
    I_ArmQuitAnswer(Answer);
    I_MarkQuitPollDue();
}

StepWatch::~StepWatch()
{
    I_ArmQuitAnswer(nullptr);
    I_SetQuitPoll(nullptr);
    __atomic_store_n(&i_quit_signalled, 0, __ATOMIC_RELAXED);
    watched_now = nullptr;
}

// Never runs: the watch reports no close and raises no quit.
void StepWatch::Answer()
{
}

bool StepWatch::Look()
{
    std::vector<int> row;
    for (const int *w : *watched_now)
    {
        row.push_back(*w);
    }
    seen.push_back(row);
    I_MarkQuitPollDue();
    return false;
}

size_t StepWatch::Steps() const
{
    return seen.size();
}

bool StepWatch::AllAsBefore() const
{
    for (const std::vector<int> &row : seen)
    {
        if (row != before_)
        {
            return false;
        }
    }
    return true;
}

bool StepWatch::Always(size_t place, int value) const
{
    for (const std::vector<int> &row : seen)
    {
        if (place >= row.size() || row[place] != value)
        {
            return false;
        }
    }
    return true;
}

} // namespace kvtest
