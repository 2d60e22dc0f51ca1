// Start-up tables of the play simulation: switches and animations.
#pragma once

#include "core/m_arena.h"

// Pairs (off texture, on texture) of the accepted SWITCHES records, then -1.
extern int *switchlist;
extern int numswitches;
extern int max_numswitches;
extern int maxanims;

// Level-lifetime arenas of the movers' active lists (owned by the ceiling
// and platform code; declared here too because their header cannot be
// included beside the actors' later-services header).
extern arena_t *activeceilings_arena;
extern arena_t *activeplats_arena;

void P_InitSwitchList(void);
void P_InitPicAnims(void);
void P_Init(void);
