// Open rooms for crowds of monsters, each a square of squares of one size
// whose floor is of one of four kinds: plain (one sector, nothing inside),
// pillared (a solid pillar 16 units across at every other inner corner of
// the squares), closeted (the square at every odd row and column a closet:
// a door sector, closed, whose four faces monsters open) and checkerboard
// (the squares alternate between two sectors of equal heights, lit 192 and
// 160: nothing blocks sight or movement, but a line of sight crosses a
// node and a line for every square it passes).  Walls come in pieces of one
// square (at most 512 units: the sight test's arithmetic wraps on longer
// lines seen from afar), and lines of one kind share their sides, so that
// rooms of over a hundred thousand line sides fit the classic lumps; the
// loader builds the nodes and the blockmap (see CrowdFloorLumpOptions).
// Made as map data, so that a test and a benchmark play the same floor.
#pragma once

#include <string>

#include "support/map_builder.h"

namespace kvtest
{

enum class FloorKind
{
    Plain,
    Pillared,
    Closeted,
    Checkerboard,
};

struct CrowdFloor
{
    FloorKind kind = FloorKind::Checkerboard;
    int square = 64;   // the squares' side, in units (at most 512)
    int squares = 32;  // squares along each side of the room (a multiple of 4)
    int Side() const { return square * squares; }
    // The middle of the room's middle square: never in a closet or on a
    // pillar.
    int Middle() const { return square * (squares / 2) + square / 2; }
};

// The room, with its player 1 start at the middle.
MapData CrowdFloorMap(const CrowdFloor &floor, const std::string &name = "MAP01");
// What the loader is given: no nodes, blockmap or reject (it builds the
// first two; an empty reject hides nothing).
MapLumpOptions CrowdFloorLumpOptions();
// Whether a thing of the given radius stands clear at (x, y): inside the
// walls, in no closet and on no pillar.
bool CrowdFloorClear(const CrowdFloor &floor, int x, int y, int radius);
// The floor of squares of `square` units just large enough that a lattice
// 64 units apart around its middle holds `things` clear points.
CrowdFloor CrowdFloorFor(FloorKind kind, int square, int things);
// A floor kind's name, for the rows that print it.
const char *FloorKindName(FloorKind kind);

} // namespace kvtest
