// Movement and collision: whether a thing fits at a position, moving it
// there under the step, ceiling and drop-off rules, teleport moves,
// re-fitting the things of a sector whose floor or ceiling moved (and
// crushing what no longer fits), the wall-slide trace callback, friction,
// the lost soul's charge impact and the stacking of things over and under
// each other.  The globals below describe the last check; callers read them
// right after the call.
#pragma once

#include <cstdint>

#include "actors/p_mobj.h"
#include "core/kv_types.h"
#include "state/p_records.h"
#include "world/p_trace.h"

// Heights and distances of the move rules.
constexpr fixed_t STEPHEIGHT = 24 * FRACUNIT;
constexpr fixed_t DOGJUMPHEIGHT = 128 * FRACUNIT;
constexpr fixed_t BOUNCERSTEP = 16 * FRACUNIT;
constexpr fixed_t MAXRADIUS = 32 * FRACUNIT;
constexpr fixed_t FLOATSPEED = 4 * FRACUNIT;
constexpr int ORIG_FRICTION = 0xE800;
constexpr int ORIG_FRICTION_FACTOR = 2048;
// The gibs state and the splat types of crushing.
constexpr int S_GIBS = 895;
constexpr int MT_PUFF = 37;
constexpr int MT_BLOOD = 38;
// Damage kinds (they pick the obituary).
constexpr int DAMAGE_CRUSH = 3;
constexpr int DAMAGE_TELEFRAG = 4;

// --- Results of the move check.
extern fixed_t tmfloorz, tmceilingz, tmdropoffz;
extern int floatok;      // the thing fits vertically at the new position
extern int felldown;     // a permitted drop of more than 24 units happened
extern int tmunstuck;    // a player's own thing may leave a line it is stuck in
extern line_t *ceilingline, *floorline, *blockline;
// The opening of the last line measured by P_LineOpening.
extern fixed_t opentop, openbottom, openrange, lowfloor;
// Special lines met by the check (zone block that only grows).
extern line_t **spechit;
extern int numspechit, spechit_max;
extern int crushchange, nofit;
extern int telefrag;
// Things found above and below the tested thing, and the pairs that update
// the links of the things they were found against.
extern struct mobj_s *p_above_tmthing, *p_below_tmthing;
extern struct mobj_s *p_above_thing_s, *p_above_thing_g;
extern struct mobj_s *p_below_thing_s, *p_below_thing_g;
extern int zdir;
// The wall slide: set by the slide move, read after its traces.
extern struct mobj_s *slidemo;
extern fixed_t bestslidefrac;
extern line_t *bestslideline;
// Base address of the special-line overrun, 0 until first needed.
extern uint32_t baseaddr;
// A third free-running index into the classic random table (the scatter of
// crushed things' splats); outside the synchronised state.
extern int splat_index;

// Sets opentop, openbottom, openrange and lowfloor from a line's two sides.
void P_LineOpening(const line_t *line);

bool P_CheckPosition(struct mobj_s *thing, fixed_t x, fixed_t y);
bool P_TryMove(mobj_t *thing, fixed_t x, fixed_t y, int dropoff);
bool P_TeleportMove(mobj_t *thing, fixed_t x, fixed_t y, bool boss);
bool P_CheckSector(sector_t *sector, int crunch);
bool P_ChangeSector(sector_t *sector, int crunch);
bool PIT_ChangeSector(mobj_t *thing);
int P_GetFriction(const mobj_t *thing, int *movefactor);
// Always writes *friction (0xE800 when nothing else applies).
int P_GetMoveFactor(mobj_t *thing, int *friction);
bool P_SkullSlam(mobj_t **skull, mobj_t *hit);
// Over/under test of this tic's vertical move: 0 when nothing blocks, else
// zdir.  On a block the thing keeps the above_thing and below_thing links
// found (either may be null); everything else of the record is restored.
int P_CheckOverUnderMobj(mobj_t *thing);
void P_SetOverUnderMobjs(mobj_t *thing);
bool PTR_SlideTraverse(intercept_t *in);

// Thing against thing during a position check (the actors module).
bool PIT_CheckThing(mobj_t *thing);

// The first rules of that check, which change nothing: false when thing
// neither blocks nor touches tmthing at (tmx, tmy), being of no kind that
// can, out of reach of the boxes, or the mover itself.  Inline so that the
// walk of a crowded cell passes over such things without a call.
inline bool P_ThingInReach(const mobj_t *thing)
{
    if (!(thing->flags & (MF_SPECIAL | MF_SOLID | MF_SHOOTABLE | MF_TOUCHY)))
    {
        return false;
    }
    const int64_t blockdist = static_cast<int64_t>(thing->radius) + tmthing->radius;
    const int64_t dx = static_cast<int64_t>(thing->x) - tmx, dy = static_cast<int64_t>(thing->y) - tmy;
    return (dx < 0 ? -dx : dx) < blockdist && (dy < 0 ? -dy : dy) < blockdist && thing != tmthing;
}

// --- Services of other parts used here.
void P_DamageMobjBy(mobj_t *target, mobj_t *inflictor, mobj_t *source, int damage, int kind);
void P_SpawnBlood(fixed_t x, fixed_t y, fixed_t z, int damage, mobj_t *target);
void P_TouchItem(mobj_t *special, mobj_t *toucher);
void P_CrossSpecialLine(line_t *line, int side, mobj_t *thing, bool bossaction);
// Cheat and patch switches.
extern int zogaf, riotmode;
// Colour translation of each blood colour number.
constexpr int NUMBLOODCOLORS = 16;
extern int bloodcolor[NUMBLOODCOLORS];
// Aiming trace of shots and player missiles: the slope to the first
// shootable thing within range along the angle, which it leaves in
// linetarget (null when none).
fixed_t P_AimLineAttack(mobj_t *t1, angle_t angle, fixed_t distance, int flags);
