// The name of a map's marker lump, the lump CheckMapFormat (world/p_setup.h)
// starts from: one formatting for the level set-up, the game flow and the
// saves; and the map a new game of an episode and map starts on.
#pragma once

#include <cstddef>

// "MAP%02d" in a commercial game, else "E%dM%d", in full (size permitting):
// callers that look a lump up keep the first 8 characters or refuse a
// longer name.
void P_MapMarkerName(char *name, size_t size, int episode, int map);
// Whether the data holds the map's marker lump.
bool P_MapExists(int episode, int map);
// The highest episode a game is started on (-episode, and the episode of a
// commercial game, whose map names hold none).
constexpr int P_MAX_EPISODE = 99;
// Whether the game numbers a level so: an episode from 1 (up to
// P_MAX_EPISODE in the commercial game), a map from 1 (MAP00 is a map of
// the commercial game), whose marker name fits a lump's 8 characters.
bool P_LevelNumbered(int episode, int map);
// The most distinct levels a game can have been on: no more than the data
// has lumps (each level has its marker), in each episode the commercial
// game can be started on.
int P_LevelCapacity(void);
// The episode and map a new game asked for one starts on: the episode 1 at
// least and, unless episodes are defined by the data or the map exists,
// an episode and map brought within the game mode's (episodes up to 4, 3 or
// 1; maps from 1, and up to 9 outside the commercial game).  The level
// set-up then needs that map's marker.
void P_StartingMap(int *episode, int *map);
