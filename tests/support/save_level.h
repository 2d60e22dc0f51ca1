// A level that holds one of every kind of record the world archive must
// carry: an opening door and a closing one, a stopped lift and a finished
// one, a crusher in stasis, a rising floor, a descending elevator, a light
// of each kind, a wall scroller, a wind, an icy floor, an ambient emitter,
// a monster removed while another (looking for a player) still targets it,
// a thing aiming at the shared placeholder thing, a thing with tid 200, a
// sliding thing and player 0 with the strength power and a weapon ready to
// fire.  Plus the archive's round trip as text and a digest of the play
// state that does not depend on the order of thing chains (whole, or only
// what every machine of a game shares), for the saves' tests, benchmark
// and fuzz seeds.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actors/p_mobj.h"
#include "core/m_arena.h"
#include "support/json_tree.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"

struct json_s;

namespace kvtest
{

// A zero-filled record of a thinker that runs the function, on the list
// (for the kinds the game makes only as a level starts).
template <typename T>
T *AddThinker(void (*function)(thinker_t *))
{
    T *record = static_cast<T *>(M_ArenaAlloc(thinkers_arena, sizeof(T), 8));
    std::memset(record, 0, sizeof(T));
    record->thinker.function = function;
    P_AddThinker(&record->thinker);
    return record;
}

// The map: a row of sectors (start room, door, lift, crusher, lift that
// has finished, scroller room, second door, floor, elevator) with a switch
// line and a walk-over line.
MapData SaveLevelMap();

// Builds the sectors' tag chains as a level's load does, from the tags
// they hold now.
void BuildTagChains();

// Empties what a level keeps beside its map and thinkers, as a level start
// does: the active mover lists, the switch timers, the changed-line and
// changed-side lists and the automap marks.
void ClearLevelLists();

// Loads the map and starts and stops its movers as above (fresh, for a
// load: movers only with populate false).
std::unique_ptr<TicHarness> LoadSaveLevel(bool populate = true);

// The world archive of the level in play as compact JSON text.
std::string ArchiveText();

// Reads archive text into the level in play; "" on success, else the
// checking pass's message.
std::string LoadArchiveText(const std::string &text);

// The index of the first record of a thinker kind in an archive's
// "thinkers" (0 when there is none).
size_t FirstOfClass(JsonNode &root, int kind);

// A digest of the play state: thinkers in list order with their fields,
// sectors, lines, sides, the changed lists, players, the random state and
// the tid chains (as sets).
uint64_t PlayDigest(std::vector<uint64_t> *parts = nullptr);
// The play digest of what every machine of a game has alike: without the
// visual-only things and the random class each draws for its own screen.
uint64_t SharedPlayDigest();

// The level's values beside its records that play changes, each named:
// the totals and the kills the level requires, the level's time and frag
// limits, the item respawn queue, the switch timers, the boss brain's list
// (where its targets stand) and cycle, the corpse queue, the sectors'
// stair marks, the free-running random indices of effects and the skies'
// offsets.
std::vector<std::pair<std::string, int64_t>> LevelValues();

// Points the frame hooks a load calls at the fixture: starting the saved
// level loads the map afresh (movers only, player 0 in the game) into
// *level, each return to the title counts in *titles, and the music cheat
// and the end of a save do nothing.  Then loads the populated level into
// *level with the game in it and no action, menu or message pending.
void StartSaveLevelForLoads(std::unique_ptr<TicHarness> *level, int *titles);

} // namespace kvtest
