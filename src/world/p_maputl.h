// Map geometry and thing linking: the approximate distance, the side tests
// of points and boxes against lines, the walk over the things of a blockmap
// cell, and the bookkeeping that ties every thing to its sector, its
// blockmap cell and the sectors its box touches.
#pragma once

#include "core/kv_types.h"
#include "core/m_arena.h"
#include "state/p_records.h"

struct mobj_s;

// A directed line through (x, y) with direction (dx, dy).
typedef struct divline_s
{
    fixed_t x, y, dx, dy;
} divline_t;

// One thing touching one sector; on the thing's list and the sector's list.
typedef struct msecnode_s
{
    sector_t *m_sector;
    struct mobj_s *m_thing;
    struct msecnode_s *m_tprev, *m_tnext;
    struct msecnode_s *m_sprev, *m_snext;
    int visited;
} msecnode_t;

// Teleport-destination cache entry of one sector.
typedef struct
{
    struct mobj_s *thing;
    int32_t valid;
} telept_t;

// Box sides.
enum
{
    BOXTOP = 0,
    BOXBOTTOM = 1,
    BOXLEFT = 2,
    BOXRIGHT = 3,
};

// Blockmap cells are 128 map units: a shift of 16 + 7.
constexpr int MAPBLOCKSHIFT = FRACBITS + 7;

fixed_t P_AproxDistance(fixed_t dx, fixed_t dy);

int P_PointOnLineSide_Classic(fixed_t x, fixed_t y, const line_t *line);
int P_PointOnLineSide_Precise(fixed_t x, fixed_t y, const line_t *line);
int P_PointOnDivlineSide_Classic(fixed_t x, fixed_t y, const divline_t *line);
int P_PointOnDivlineSide_Precise(fixed_t x, fixed_t y, const divline_t *line);
// Chosen by the level set-up for the level's format.
extern int (*P_PointOnLineSide)(fixed_t x, fixed_t y, const line_t *line);
extern int (*P_PointOnDivlineSide)(fixed_t x, fixed_t y, const divline_t *line);

// 0 or 1 when the whole box lies on that side of the line, -1 when the line
// crosses it.
int P_BoxOnLineSide(const fixed_t *box, const line_t *line);

// Calls func on the things of cell (col, row) (and, with the neighbour fix,
// on those of the neighbouring cells whose box edge lies in this cell);
// false as soon as func returns false.
bool P_BlockThingsIterator(int col, int row, bool (*func)(struct mobj_s *), bool use_fix);
// Whether that walk takes in the neighbour fix (asked for by the caller
// with use_fix, in force in the settings and the compatibility level).
bool P_BlockThingsFixApplies(bool use_fix);
// The second half of the walk under the fix: the things of the eight
// neighbouring cells whose boxes reach into this one.
bool P_BlockThingsNeighbours(int col, int row, bool (*func)(struct mobj_s *));

void P_UnsetThingPosition(struct mobj_s *thing);
void P_SetThingPosition(struct mobj_s *thing);
// P_SetThingPosition with the subsector of the thing's point already found
// (by the position check of the same move): the node walk is not repeated.
void P_SetThingPositionIn(struct mobj_s *thing, subsector_t *ss);

// Returns the nodes parked in sector_list to the free list (thing removal).
void P_DelSeclist(msecnode_t *node);

// Calls func on the thing of every node of the sector's touching list, in
// the order of a walk that marks each node it hands out (`visited`) and
// starts again from the head of the list after every thing: func may link
// and unlink things and start walks of its own, and a node linked at the
// head comes next, the newest first.  Each node is looked at a bounded
// number of times, however long the list.
void P_WalkTouchingThings(sector_t *sector, void (*func)(struct mobj_s *thing));

// Thing-linking state of the level.
extern msecnode_t *sector_list;
extern msecnode_t *headsecnode;
// The arena of the touching-sector nodes.  Things touch a sector or a few
// each, so it holds several nodes for every thing the thing arena can hold
// (P_ThingArenaBlocks); a thing so wide that it touches hundreds draws each
// node from the tic's budget, and past the arena the game stops with "Out of
// memory", as when the thing arena is spent.
extern arena_t *msecnodes_arena;
constexpr int P_SECNODE_ARENA_MIB = 128;
constexpr int P_SECNODE_ARENA_COMMIT_MIB = 1;
extern struct mobj_s *tmthing;
extern uint32_t tmflags;
extern fixed_t tmx, tmy;
extern fixed_t tmbbox[4];
extern int validcount;
extern telept_t *sectors_telept;

