// Services of the world module used by the program frame: start-up, level
// set-up and the map-information and compatibility-database readers.
#pragma once

#include "world/p_records.h"

// Start-up of the world (switch and animation lumps, sprites).
void P_Init(void);
// Loads a level: resets level state, loads the map, spawns things.
void P_SetupLevel(int episode, int map);
// Parses one UMAPINFO lump (callback of W_ProcessInWads).
void G_ParseMapInfo(int lump);
// Reads the compatibility database.
void G_ParseCompDatabase(void);
