// Recordings built in code for the tests that give the game program a demo:
// the header of the current compatibility level (long tics) with every play
// option at its default.
#pragma once

#include <cstdint>
#include <vector>

namespace kvtest
{

// The header of a recording of the given skill (0-4), episode and map, with
// the players in the game (one byte each for players 1 to 4) and player 1
// at the console.  The caller appends the tics (forward, side, turn in two
// bytes, buttons, for each player in the game) and the end marker 0x80.
std::vector<uint8_t> DemoHeader(int skill, int episode, int map, const std::vector<uint8_t> &players);

} // namespace kvtest
