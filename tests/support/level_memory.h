// Levels filled straight into the level globals (vertexes, sectors, sides,
// lines) for the tests and benchmarks of the blockmap and the node builder,
// and the steps by which the map loader drives the node builder.
#pragma once

#include <vector>

namespace kvtest
{

struct MemLine
{
    int v1, v2;           // vertex numbers
    int front, back;      // sector numbers, -1 for no side
};

struct MemLevel
{
    std::vector<std::pair<int, int>> vertices; // map units
    int sectors = 1;
    std::vector<MemLine> lines;
};

// Empties the level globals of the geometry (vertices, sectors, sides,
// lines, segs, subsectors, nodes and their counts): for a fixture that
// starts on no level, or after the blocks they pointed to were freed.
void ForgetLevelGeometry(void);

// Replaces the level globals by the level's records (zone blocks of tag
// TAG_LEVEL): one side per existing line side, lines with their deltas,
// sectors and side numbers set.
void FillLevel(const MemLevel &level);

// Builds the nodes of the current level as the map loader does: a build seg
// per line side (the last made first), subdivision, counting, the arrays
// (zone blocks of tag TAG_LEVEL) and writing.  Subsectors take their sector
// from their first seg's side.
void BuildNodes(void);

// A cols x rows grid of square rooms of size map units, one sector each,
// joined by two-sided lines; with pillars, every room holds a diamond
// pillar (four one-sided lines facing the room) of radius size / 4.
MemLevel GridLevel(int cols, int rows, int size, bool pillars);

// One square room from (0, 0) to (size, size): four one-sided lines.
MemLevel SquareRoom(int size);

} // namespace kvtest
