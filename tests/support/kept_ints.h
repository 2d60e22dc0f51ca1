// Whole numbers of the program's state (globals and statics a test sets for
// its own case) kept for a scope and put back when it ends, so that the
// tests after it find the values they would have found without it.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

namespace kvtest
{

class KeptInts
{
  public:
    KeptInts(std::initializer_list<int *> slots)
    {
        kept_.reserve(slots.size());
        for (int *slot : slots)
        {
            kept_.emplace_back(slot, *slot);
        }
    }
    ~KeptInts()
    {
        for (const auto &[slot, value] : kept_)
        {
            *slot = value;
        }
    }
    KeptInts(const KeptInts &) = delete;
    KeptInts &operator=(const KeptInts &) = delete;

  private:
    std::vector<std::pair<int *, int>> kept_;
};

} // namespace kvtest
