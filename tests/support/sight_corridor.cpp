// The sight corridor (see sight_corridor.h).
#include "support/sight_corridor.h"

namespace kvtest
{

MapData SightCorridorMap(int sectors, const std::string &name)
{
    MapData map;
    map.name = name;
    for (int i = 0; i < sectors; ++i)
    {
        MapSector sector;
        sector.floor = 0;
        sector.ceiling = 128;
        map.AddSector(sector);
    }
    const int w = kCorridorWidth, l = kCorridorSectorLength;
    for (int i = 0; i < sectors; ++i)
    {
        const int x0 = i * l, x1 = (i + 1) * l;
        // Clockwise round sector i: the west end (the corridor's start, or
        // the line shared with the sector before), the north side, the east
        // end (shared with the next, written by it), the south side.
        if (i == 0)
        {
            map.AddWall(x0, 0, x0, w, i);
        }
        map.AddWall(x0, w, x1, w, i);
        if (i + 1 == sectors)
        {
            map.AddWall(x1, w, x1, 0, i);
        }
        else
        {
            map.AddWall(x1, w, x1, 0, i, i + 1);
        }
        map.AddWall(x1, 0, x0, 0, i);
    }
    map.AddThing(32, w / 2, 1);
    return map;
}

} // namespace kvtest
