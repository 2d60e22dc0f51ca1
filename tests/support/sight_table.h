// The sight-line table of the loaded level (each subsector's distinct
// lines in the order its segs meet them), which the level set-up builds
// and the map loader of the tests does not.  Installing it points
// sslines/sslines_indexes at it; the destructor puts the old ones back.
#pragma once

#include <vector>

#include "world/p_records.h"

namespace kvtest
{

struct SightTable
{
    SightTable();
    ~SightTable();
    SightTable(const SightTable &) = delete;
    SightTable &operator=(const SightTable &) = delete;

    std::vector<ssline_t> table;
    std::vector<int> indexes;

  private:
    ssline_t *saved_lines_;
    int *saved_indexes_;
};

} // namespace kvtest
