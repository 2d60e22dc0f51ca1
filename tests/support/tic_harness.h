// A scripted-tic harness for the play simulation: a level from the map
// builder loaded by the engine's own loader (nodes and blockmap included),
// small definition tables, and helpers to spawn things, give them momenta,
// step them tic by tic through the movement code and read where they end,
// and one that makes the counted tic under way a runaway's, to be cut.
// Everything the harness changes is put back when it goes away.
#pragma once

#include <memory>

#include "actors/p_mobj.h"
#include "support/map_builder.h"
#include "support/play_level.h"
#include "support/test_env.h"

namespace kvtest
{

struct TicHarness
{
    // Loads the level; numstates and numtypes size the definition tables
    // (the defaults hold the gibs state and the blood and puff types).
    explicit TicHarness(const MapData &map, int numstates = 900, int numtypes = 40);
    // Loads the level and plays it with the definition tables in place
    // (start-up's built-in ones, say): tables stays empty.  The options say
    // which lumps the level carries.
    struct TablesInPlace
    {
    };
    TicHarness(const MapData &map, TablesInPlace, const MapLumpOptions &options = {});
    ~TicHarness();
    TicHarness(const TicHarness &) = delete;
    TicHarness &operator=(const TicHarness &) = delete;

    // A thing of the given type at (x, y) in map units; on the floor unless
    // z (fixed point) is given.
    mobj_t *Spawn(int x, int y, int type, fixed_t z = SPAWN_ON_FLOOR);

    // The body of player 0, in the game and alive with 100 health, its
    // player record cleared first.
    mobj_t *SpawnPlayer(int x, int y, int type);
    // The body of player 0 as a level's start makes it: reborn with its
    // pistol brought up, the level in play.
    mobj_t *SpawnArmedPlayer(int x, int y);

    // Moves the thing by its momenta for up to tics tics through P_TryMove
    // with the drop-off mode given.  A refused move stops the thing (its
    // momenta become 0).  Returns the number of tics it moved; leveltime
    // advances by one per tic.
    int Step(mobj_t *mo, int tics, int dropoff = 1);

    // Runs whole play tics through the play ticker (which advances
    // leveltime by one a tic).
    void RunTics(int tics);

    // Raises or lowers a sector's floor or ceiling and re-fits its things
    // as a mover does (P_CheckSector); returns whether something did not fit.
    bool MoveFloor(int sector, fixed_t height, int crunch);
    bool MoveCeiling(int sector, fixed_t height, int crunch);

    TempDir dir;
    std::unique_ptr<PlayTables> tables;

  private:
    int saved_leveltime_;
};

// Inside a counted tic (P_BeginTicBudget): the counted thing in force
// (P_BeginRun) passes its allowance of entries and the tic spends its
// budget but `left` units (none already past it), so that thing's steps
// past those are cut as a guarded tic cuts a runaway's.
void SpendTicOnARunaway(int64_t left = 0);

} // namespace kvtest
