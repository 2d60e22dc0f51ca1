// A level that ends itself: the player starts on a carrying floor that takes
// him, without any input, over a walk-over exit line.  Program-run tests use
// it to reach the intermission (and, on the last level of an episode, the
// finale) from a plain start; the base data file built around it holds the
// pictures the intermission draws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/map_builder.h"
#include "support/wad_builder.h"

namespace kvtest
{

// Layout (map units): the carrying room, sector 0, spans x 0..384 and
// y 0..256 and carries everything on its floor toward +x (line special 252
// on its north wall, tag 1); the exit line (special 52, walk-over exit) is
// the two-sided line at x = 384 into sector 1 (x 384..640).
constexpr int exit_line_x = 384;

// The level named name with player starts 1..starts (1 to 4) at x = 64,
// facing the exit, 56 units apart.
MapData ExitLevelMap(const std::string &name = "E1M8", int starts = 1);

// A base data file for start-up (see BuildBaseDataWad) holding that level
// and the intermission's pictures, followed by the extra lumps (which win
// over lumps of the same name).  Episode levels ("ExMy") make a file of the
// episode modes, "MAPxx" one of the single-map mode.
std::vector<uint8_t> BuildExitLevelWad(const std::string &name = "E1M8", int starts = 1,
                                       const std::vector<Lump> &extra = {});

} // namespace kvtest
