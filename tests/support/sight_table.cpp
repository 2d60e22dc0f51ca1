// Builds the sight-line table of the loaded level for tests and benchmarks
// that trace sight on map-builder levels.
#include "support/sight_table.h"

#include "world/p_sight.h"

namespace kvtest
{

SightTable::SightTable()
{
    P_BuildSightLines();
}

} // namespace kvtest
