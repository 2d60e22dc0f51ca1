// The shape of a map read from its lumps without setting the level up: how
// many sectors, lines and sides it has, which sides each line has, where
// its vertices lie, and, when the lumps tell it, how many subsectors and
// blockmap cells the level will have.  A save of another map than the one
// in play is checked against this before anything of the game changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct map_shape_t
{
    int numsectors, numlines, numsides;
    // Per line: bit 0 a front side, bit 1 a back side (as the level loader
    // completes them: every line gets a front side).
    std::vector<uint8_t> line_sides;
    // -1 when the level makes them as it starts (built nodes; extended
    // nodes, whose counts sit inside their lumps, are not read here).
    int numsubsectors;
    int numblocks;
    // Vertex bounds in fixed point; min above max when there is no vertex.
    int64_t minx, miny, maxx, maxy;
};

// Reads the shape of a map; false with the reason (the map is missing, or
// its lumps do not describe a level the loader could set up).
bool P_ReadMapShape(int episode, int map, map_shape_t *shape, std::string *error);

// The sides each line of the level in play has, in the form of
// map_shape_t's line_sides.
std::vector<uint8_t> P_LevelLineSides(void);
