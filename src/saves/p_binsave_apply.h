// Applying a parsed older binary save to the level started afresh for it
// (see saves/p_binsave.h for the parse).
#pragma once

#include <string>

#include "saves/p_binsave.h"

// The values the play code and the renderer take as they are, checked
// before anything of the game changes: each thing can be drawn and moved,
// every player in the game has a thing, and the records fit in the level's
// arenas (the parse held every value to its row's range).  False with the
// reason.
bool P_CheckBinaryThings(const binsave_t &s, std::string *error);
// Players, world, things, specials, random state and automap.  A point
// pusher whose source is not found stays without one, which pushes
// nothing, with a warning.
void P_ApplyBinarySave(const binsave_t &s);
