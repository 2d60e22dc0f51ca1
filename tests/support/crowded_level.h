// A level crowded with records of every kind the world archive carries,
// played with the game's own definition tables, for the fuzz seeds of saves
// and for the tests that hold a save the game writes of it to the checks of
// the save targets.  One large room holds the things (player 0 raising its
// weapon; every thing type in turn, monsters first, each chasing the
// player and some of them friends, then missiles flying at the player,
// then items and decorations; monsters removed while items still name
// them; a thing in the last row of the state table) beside a field of
// small square sectors, each its own mover's: ceilings and crushers (some
// in stasis), doors, floors, lifts (running, waiting and in stasis),
// elevators, and of each of those a group that ends on the last tic and
// waits for its removal.  The sectors' specials start the lights of each
// kind, their lines' specials the wall and flat scrollers and the winds;
// icy floors, ambient emitters and the text maps' floor and ceiling
// scrollers are made as a level start makes them.  Switches run their
// timers and the automap holds marks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "support/tic_harness.h"

namespace kvtest
{

struct CrowdedLevel
{
    // Loads the level and plays it until it holds things things (of every
    // type in turn) and per_kind records of every other kind of thinker.
    // The game's built-in definition tables must be in place
    // (UseBuiltInDefinitionTables); they stay.
    CrowdedLevel(int things, int per_kind);
    ~CrowdedLevel();
    CrowdedLevel(const CrowdedLevel &) = delete;
    CrowdedLevel &operator=(const CrowdedLevel &) = delete;

    // The game in play saved by the game's own writer: the file as written.
    std::vector<uint8_t> Save();

    std::unique_ptr<TicHarness> harness;

  private:
    int saved_demo_version_;
};

} // namespace kvtest
