// The self-ending level (exit_level.h) dressed for network games: with more
// than one player in it the others are drawn, so the base data file also
// carries the player's sprite frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/exit_level.h"

namespace kvtest
{

// The frames of the player's sprite ("PLAYA0" .. "PLAYW0", one small
// picture each, for every angle) between sprite markers.
std::vector<Lump> PlayerSpriteLumps();

// BuildExitLevelWad with `starts` player starts on the level "MAP01" and the
// player's sprite frames.
std::vector<uint8_t> BuildNetExitLevelWad(int starts);

} // namespace kvtest
