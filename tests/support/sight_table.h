// The sight-line table of a loaded test level.  The map loader of the tests
// stops after the map records; holding a SightTable builds the table as the
// level set-up does (P_BuildSightLines), for fixtures that trace sight.
#pragma once

namespace kvtest
{

struct SightTable
{
    SightTable();
    SightTable(const SightTable &) = delete;
    SightTable &operator=(const SightTable &) = delete;
};

} // namespace kvtest
