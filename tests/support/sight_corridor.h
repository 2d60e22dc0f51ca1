// A long straight corridor of many sectors, each 16 units long and of the
// same floor and ceiling, joined by two-sided lines: a line of sight from one
// end to the other crosses a BSP node and a subsector for every sector, and
// is never blocked, so that what a sight check costs grows with its length.
#pragma once

#include "support/map_builder.h"

namespace kvtest
{

constexpr int kCorridorSectorLength = 16;
constexpr int kCorridorWidth = 128;

// sectors sectors along x from 0, the corridor's width along y from 0; a
// player 1 start in the first.
MapData SightCorridorMap(int sectors, const std::string &name = "MAP01");

} // namespace kvtest
