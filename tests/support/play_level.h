// An in-memory level for tests of the play simulation: a grid of square
// sectors with two-sided lines between them and one-sided outer walls, a
// blockmap of 128-unit cells over it, one subsector and no nodes; plus
// small definition tables (states and thing types) that tests fill in, and
// a maker of single states.
// Installing either points the engine's globals at it; the destructor puts
// the previous values back.
#pragma once

#include <vector>

#include "state/p_info.h"
#include "state/p_records.h"

struct mobj_s;

namespace kvtest
{

struct PlayLevel
{
    // cols x rows sectors of `size` map units each, floors at 0 and
    // ceilings at 128 units.  Sector (c, r) is number r * cols + c.
    PlayLevel(int cols, int rows, int size);
    ~PlayLevel();
    PlayLevel(const PlayLevel &) = delete;
    PlayLevel &operator=(const PlayLevel &) = delete;

    std::vector<vertex_t> vertices;
    std::vector<sector_t> sectorlist;
    std::vector<line_t> linelist;
    std::vector<side_t> sidelist;
    std::vector<subsector_t> subsectorlist;
    std::vector<int32_t> blockmapdata;
    std::vector<struct mobj_s *> links;

  private:
    struct Saved;
    Saved *saved_;
};

// Definition tables: numstates states (state 0 the null state, the others
// one-tic states that loop on themselves) and numtypes thing types with
// editor number -1, radius 16 and height 56 units, spawn state 1 and
// health 100.  Sprite names are "SP00" ...
struct PlayTables
{
    PlayTables(int numstates, int numtypes, int numsprites = 8);
    ~PlayTables();
    PlayTables(const PlayTables &) = delete;
    PlayTables &operator=(const PlayTables &) = delete;

    std::vector<state_t> statelist;
    std::vector<mobjinfo_t> typelist;
    std::vector<std::vector<char>> spritenames;
    std::vector<char *> spritepointers;

  private:
    state_t *old_states;
    int old_num_states;
    mobjinfo_t *old_mobjinfo;
    int old_num_types;
    char **old_sprnames;
    int old_num_sprites;
};

// A state of sprite 0, frame 0 that runs action for tics tics and then
// goes to state next; its other fields 0.
state_t TicState(int tics, actionid_t action, int next);

// Empties the thinker lists, the thing arenas, the linking state, the level
// counters and the zone's level and cache blocks.
void ResetPlayState();

// A fresh thinker list in a cleared thinker arena (made on first use) and
// no active ceilings or platforms: the movers' starting point.
void ResetMovers();

} // namespace kvtest
