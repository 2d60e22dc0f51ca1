// The automap's marks: the points a player drops on the map, kept as the
// automap draws them and as saves and rewind key frames store them.  The
// storage is shared because three owners touch it: the automap adds, clears
// and draws marks, the game flow empties it at every new level, and the save
// code writes it out and puts it back.  Defined in am_marks.cpp; only the
// main thread reads or writes it.
#pragma once

#include <cstdint>

struct markpoint_t
{
    int64_t x, y; // automap coordinates; a mark whose x is -1 is not drawn
    int color;    // 0..6, an index into the automap's mark colours
};

extern markpoint_t *markpoints; // zone block of the static tag, or null
extern int markpointnum;        // marks in use
extern int markpointnum_max;    // capacity: 16 at the first mark, then doubled
