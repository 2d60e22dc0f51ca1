// The name of a map's marker lump, the lump CheckMapFormat (world/p_setup.h)
// starts from: one formatting for the level set-up, the game flow and the
// saves.
#pragma once

#include <cstddef>

// "MAP%02d" in a commercial game, else "E%dM%d", in full (size permitting):
// callers that look a lump up keep the first 8 characters or refuse a
// longer name.
void P_MapMarkerName(char *name, size_t size, int episode, int map);
