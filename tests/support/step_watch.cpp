// The watch on settings at each step a quit would be answered at: the
// program's own quit flag raised, with an answer that records instead of
// ending the program.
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
    I_ArmQuitAnswer(Answer);
    __atomic_store_n(&i_quit_signalled, 1, __ATOMIC_RELAXED);
}

StepWatch::~StepWatch()
{
    __atomic_store_n(&i_quit_signalled, 0, __ATOMIC_RELAXED);
    I_ArmQuitAnswer(nullptr);
    watched_now = nullptr;
}

void StepWatch::Answer()
{
    std::vector<int> row;
    for (const int *w : *watched_now)
    {
        row.push_back(*w);
    }
    seen.push_back(row);
    // Answered once, the quit is disarmed: the watch stays for the next step.
    I_ArmQuitAnswer(Answer);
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
