// Builds the sight-line table of the loaded level for tests and benchmarks
// that trace sight on map-builder levels.
#include "support/sight_table.h"

#include <algorithm>
#include <cstring>

#include "world/p_setup.h"

namespace kvtest
{

SightTable::SightTable() : saved_lines_(sslines), saved_indexes_(sslines_indexes)
{
    indexes.assign(static_cast<size_t>(numsubsectors) + 1, 0);
    for (int i = 0; i < numsubsectors; ++i)
    {
        indexes[static_cast<size_t>(i)] = static_cast<int>(table.size());
        std::vector<const line_t *> done;
        for (int j = 0; j < subsectors[i].numlines; ++j)
        {
            seg_t *seg = &segs[subsectors[i].firstline + j];
            line_t *ld = seg->linedef;
            if (!ld || std::find(done.begin(), done.end(), ld) != done.end())
            {
                continue;
            }
            done.push_back(ld);
            ssline_t sl{};
            sl.seg = seg;
            sl.linedef = ld;
            sl.v1x = ld->v1->x;
            sl.v1y = ld->v1->y;
            sl.v2x = ld->v2->x;
            sl.v2y = ld->v2->y;
            memcpy(sl.bbox, ld->bbox, sizeof(sl.bbox));
            table.push_back(sl);
        }
    }
    indexes[static_cast<size_t>(numsubsectors)] = static_cast<int>(table.size());
    sslines = table.data();
    sslines_indexes = indexes.data();
}

SightTable::~SightTable()
{
    sslines = saved_lines_;
    sslines_indexes = saved_indexes_;
}

} // namespace kvtest
