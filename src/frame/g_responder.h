// The responder chain: every queued event passes the menu, the weapon
// slots, the level responders (chat, cheats, automap), the game hot keys,
// the always-on keys, the demo and title keys, the finale and the movement
// responder, and ends in the held-input state that ticcmd building reads.
#pragma once

#include "frame/d_event.h"

// The 18 gamma levels' texts.
extern const char *const gamma_strings[18];

// Input half of BuildNewTic: pump, per-tic readings, then every queued
// event through the chain.
void G_ProcessEvents(void);

// One event through the chain; true when a responder took it.
bool G_Responder(event_t *ev);

// Previous-level search of the previous-level key; true when found.
bool G_GotoPrevLevel(void);

extern int one_key_saveload;
