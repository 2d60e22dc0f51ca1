// Levels of missile monsters that fire without end at a player they see but
// cannot hit: a huge square room whose walls are lined with terraces, each a
// step above the one inside it, rows of monsters standing on them facing the
// middle, where the player stands in a box behind a slit 6 units high (a
// ring sector whose floor and ceiling leave that gap): every line of sight
// passes it, no missile does, so the monsters keep their missiles in the
// air for as long as the level plays.  With no terraces the monsters stand
// on the flat floor along the walls and walk in.  Walls come in pieces of
// at most 512 units, as mappers draw them: the sight test's arithmetic
// wraps on lines thousands of units long seen from afar.  Made as map data
// for the map builder, so that a test, a benchmark or a WAD for the real
// program plays the same level.
#pragma once

#include <vector>

#include "support/map_builder.h"

namespace kvtest
{

struct MissileGalleryShape
{
    int monsters = 400;          // monsters placed, round the room, outer terrace first
    std::vector<int> kinds;      // editor numbers, taken in turn (arachnotrons when empty)
    int terraces = 6;            // 0: the flat floor, the monsters walking in
    int size = 12288;            // the room's side, in units
};

// The level, with its player 1 start in the box.
MapData MissileGalleryMap(const MissileGalleryShape &shape, const std::string &name = "MAP01");

// Spawns the level's things but its player starts, as level set-up does
// (P_SpawnMapThing, by the skill in force), into the level loaded now.
void SpawnMapThings(const MapData &map);

// Editor numbers of the five missile kinds: arachnotron, imp, baron of hell,
// mancubus, revenant.
extern const std::vector<int> kFiveMissileKinds;

} // namespace kvtest
