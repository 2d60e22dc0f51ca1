// The yard in play as a one-player game, as the save and load tests need
// it: player 1 spawned afresh on MAP01, the game's hooks that a save, a
// load and a new level call answered as the game would (starting a level
// sets the yard up anew), and the view drawn at 200 rows in 8 bits.
#pragma once

#include "support/test_env.h"

namespace kvtest
{

// As the game starts a level: no switched walls carried over, player 1
// spawned afresh, MAP01 set up.
void StartYardLevelAfresh();

// Writes the yard's files into dir and starts it as a game in play.
void StartYardGame(const TempDir &dir);

} // namespace kvtest
