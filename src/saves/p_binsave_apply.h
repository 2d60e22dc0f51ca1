// Applying a parsed older binary save to the level started afresh for it
// (see saves/p_binsave.h for the parse).
#pragma once

#include <string>

#include "saves/p_binsave.h"

// A point pusher with neither a stored source nor a point pusher or puller
// thing in its sector: false with the reason, checked before anything of
// the level changes.
bool P_CheckBinaryPushers(const binsave_t &s, std::string *error);
// Players, world, things, specials, random state and automap.  False with
// the reason for a point pusher whose source thing is gone (the level is
// then half rebuilt: the caller starts it afresh again).
bool P_ApplyBinarySave(const binsave_t &s, std::string *error);
