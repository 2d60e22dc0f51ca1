// A child process that ends as the game does: the program's own exit
// steps, with a configuration whose writing it can report on.
#pragma once

#include <string>

namespace kvtest
{

// Starts the child afresh (its console and exit list emptied), reads the
// configuration at config, sets the player's crosshair (3) over it, and
// registers the program's exit steps as the game's start does: an exit
// that writes the configuration writes crosshair 3 there.
void StartWithThePlayersExit(const std::string &config);

} // namespace kvtest
