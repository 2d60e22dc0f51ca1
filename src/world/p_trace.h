// Traces: a straight segment through the level, the crossings (intercepts)
// of lines and things gathered along it in order of distance, the callbacks
// that gather them, the helpers of the shooting and spawning code built on
// the same side tests, and the per-cell target test of seeking missiles.
#pragma once

#include <cstddef>

#include "core/kv_types.h"
#include "world/p_blockmap.h"
#include "world/p_maputl.h"
#include "state/p_records.h"

struct mobj_s;

// One crossing of the trace: the fraction of the trace's length at which it
// happens (1.0 at the end point) and the line or thing met.
typedef struct
{
    fixed_t frac;
    int32_t isaline;   // 1: crossed.line, 0: crossed.thing
    union
    {
        struct mobj_s *thing;
        line_t *line;
    } crossed;
} intercept_t;

// Called for each crossing in order; false stops the trace.
typedef bool (*traverser_t)(intercept_t *in);

// The crossings of the current trace: a zone block that only grows (its
// capacity in elements is num_intercepts); intercept_p is the next free
// element.
extern intercept_t *intercepts;
extern intercept_t *intercept_p;
extern size_t num_intercepts;

// The trace in progress: origin and delta.
extern divline_t trace;

// Makes room for one more element at intercept_p.
void check_intercept(void);

// Fraction along trace at which the segment (x, y, dx, dy) is crossed, by
// the rule of the current compatibility level (negative: behind the origin).
fixed_t P_InterceptVector(const divline_t *segment);

// Gathering callbacks of the traversal; always true.
bool PIT_AddLineIntercepts(line_t *line);
bool PIT_AddThingIntercepts(struct mobj_s *thing);
// Adds an intercept for thing where trace crosses (x1, y1)-(x2, y2): 1, or
// 0 when it is not crossed ahead of the origin.
int CheckPointsOnSides(struct mobj_s *thing, fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2);

// The emulated memory that followed the classic executable's 128-element
// intercept array: 22 regions of 244 bytes in all, then an entry of length 0.
// A region with a 16-bit target stands for the first 40 bytes of the player
// starts as the classic executable laid them out; the others name one
// 32-bit variable or none.
typedef struct
{
    int length;          // bytes; 0 ends the table
    int32_t *target;     // or null (memory not emulated)
    int is16bit;         // target: the player starts' 16-bit fields
} intercepts_overrun_t;
extern intercepts_overrun_t intercepts_overrun[23];

// Traces made for what the player sees rather than for the game (the chase
// camera's, the free camera's aim, the crosshair's target, the line-target
// display) never emulate the overrun, which writes into the level; whether
// the traces emulate it also decides whether the blockmap fix applies.
// Such a trace holds one of these for its length instead of switching the
// setting off and back: the setting, which the configuration saves, keeps
// the player's value throughout.  They nest.
extern int intercepts_emulation_held;
using intercepts_emulation_off_t = count_held_t<&intercepts_emulation_held>;

// Whether the traces now emulate the overrun as the setting asks: not while
// a trace for the view is under way.  The compatibility level decides
// beside it.
bool P_InterceptsEmulated(void);

// Walks the blockmap cells along (x1, y1)-(x2, y2), gathers line crossings
// (and, in the first form, thing crossings) and hands them to trav in order
// of distance up to the end point.  False when a callback stopped it.
bool P_PathTraverse(fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2, traverser_t trav);
bool P_PathTraverseLines(fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2, traverser_t trav);

// Whether a blocking line (one-sided, or blocking everything or monsters)
// separates (x1, y1) from (x2, y2).
bool P_CheckSidesBetween(fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2);
// The same from actor's position to (x, y).
bool Check_Sides(struct mobj_s *actor, fixed_t x, fixed_t y);

// The shot state that CorrectPuffPosition reads: start height, aim slope
// and range of the shot in progress.
extern fixed_t shootz, aimslope, attackrange;
// Moves the end of a shot whose height z lies above ceiling (1) or below
// floor (-1) onto that plane; 0 and nothing written otherwise.
int CorrectPuffPosition(fixed_t z, fixed_t floorheight, fixed_t ceilingheight, fixed_t *x, fixed_t *y,
                        fixed_t *newz, fixed_t *frac);

// The first shootable thing of blockmap cell index that the seeking missile
// may take as target within fov (0: any direction), or null.
struct mobj_s *RoughBlockCheck(struct mobj_s *mo, int index, angle_t fov);

// The index of cell (col, row) in the level's cell arrays, or -1 when the
// cell lies outside the blockmap or outside the arrays allocated for the
// level (the blockmap globals may have been changed by an overflow
// emulation).
inline int P_BlockCellIndex(int col, int row)
{
    if (col < 0 || row < 0 || col >= bmapwidth || row >= bmapheight || (!blockmaplump && !blocklinks))
    {
        return -1;
    }
    // The level's arrays have the size they were made with (the header of
    // the blockmap, the size of the thing lists), whatever the globals say
    // now.
    const int64_t cell = (int64_t)row * bmapwidth + col;
    if (blockmaplump && cell >= (int64_t)blockmaplump[2] * blockmaplump[3])
    {
        return -1;
    }
    if (blocklinks && (uint64_t)cell >= blocklinks_size / sizeof(*blocklinks))
    {
        return -1;
    }
    return (int)cell;
}

// The use press: the thing pressing use, and the line callbacks that use a
// special line and then test whether a wall blocks the way.
extern struct mobj_s *usething;
bool PTR_UseTraverse(intercept_t *in);
bool PTR_NoWayTraverse(intercept_t *in);
// Slope to the first acceptable target along an angle; sets linetarget.
fixed_t P_AimLineAttack(struct mobj_s *t1, angle_t angle, fixed_t distance, int flags);
extern struct mobj_s *linetarget;
// Traced attacks and probes: the autoaim trace (returns the slope to the
// target it found, which it leaves in linetarget), and the chase camera's
// wall stop, which fills chasecam.
bool PTR_ChasecamTraverse(intercept_t *in);
