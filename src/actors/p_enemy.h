// Monster behaviour shared by the target search, the walk and chase, and
// the attack actions: the compass directions of a step, the noise flood,
// the target searches and the step and direction routines.
#pragma once

#include "actors/p_mobj.h"

// Directions of a monster's step (mobj_t::movedir); d points at d * 45
// degrees, its opposite is d ^ 4.
typedef enum
{
    DIR_EAST,
    DIR_NORTHEAST,
    DIR_NORTH,
    DIR_NORTHWEST,
    DIR_WEST,
    DIR_SOUTHWEST,
    DIR_SOUTH,
    DIR_SOUTHEAST,
    DIR_NONE,
    NUMDIRS
} movedir_t;

// Unit step of each direction (the diagonals are 47000, not 46341).
extern const fixed_t xspeed[8];
extern const fixed_t yspeed[8];

// The thing PIT_FindTarget searches for, and whether it looks all around.
extern mobj_t *current_actor;
extern int current_allaround;

// --- Target search.
void P_NoiseAlert(mobj_t *target, mobj_t *emitter);
void P_RecursiveSound(sector_t *sec, int soundblocks, mobj_t *soundtarget);
int P_LookForTargets(mobj_t *actor, int allaround);
int P_LookForPlayers(mobj_t *actor, int allaround);
int P_LookForMonsters(mobj_t *actor, int allaround);
int P_LookForAnyTargets(mobj_t *actor, int allaround);
// false when it took mo as current_actor's target (the walk stops).
bool PIT_FindTarget(mobj_t *mo);
int P_HitFriend(mobj_t *actor);

// --- Walking and chasing.
int P_Move(mobj_t *actor, int dropoff);
int P_SmartMove(mobj_t *actor);
void P_NewChaseDir(mobj_t *actor);
void P_DoNewChaseDir(mobj_t *actor, fixed_t deltax, fixed_t deltay);
// Ceiling movers over the thing: 0 none, negative when one moves down,
// positive when they only move up.
int P_HazardTest(const mobj_t *actor);
