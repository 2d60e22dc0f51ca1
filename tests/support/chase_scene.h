// A level full of awake monsters chasing one player: the grid level with
// pillars, a monster in every fifth cell (up to a count) seeing and
// targeting the player.  The play benchmark times its tics; the tic test
// checks that the same tics leave the same state.  Everything it changes
// outside the harness is put back when it goes away.
#pragma once

#include <cstdint>
#include <vector>

#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "state/d_state.h"
#include "support/sight_table.h"
#include "support/tic_harness.h"

namespace kvtest
{

struct ChaseScene
{
    // The grid of size x size cells of 128 units, with up to monsters
    // monsters.
    ChaseScene(int size, int monsters);
    ~ChaseScene();
    ChaseScene(const ChaseScene &) = delete;
    ChaseScene &operator=(const ChaseScene &) = delete;

    // One play tic and one chase step of every monster.
    void Tic();

    // A hash of what the tics change: every monster's place, momentum,
    // angle, direction, counters, state and health, and the random state.
    uint64_t StateChecksum() const;

    TicHarness harness;
    SightTable sight;
    mobj_t *player = nullptr;
    std::vector<mobj_t *> monsters;

  private:
    player_t saved_player_;
    int saved_ingame_[MAXPLAYERS];
};

} // namespace kvtest
