// Monster behaviour shared by the target search, the walk and chase, the
// attacks and the boss actions: the compass directions of a step, the noise
// flood, the target searches, the step and direction routines, and what the
// attacks and the healers, brain and pain elemental offer one another.
#pragma once

#include <span>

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
// The sight cone (unless allaround) and then the sight trace.
bool P_IsVisible(mobj_t *actor, mobj_t *mo, int allaround);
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

// --- Attacks ---

// The sound start of the monster actions (defaults to StartSoundEx).
extern void (*p_enemy_sound)(void *origin, int sfx, int pitch_mode, int rumble);

// --- Arch-vile, boss brain, pain elemental ---

// The corpse search of the healers.
extern mobj_t *corpsehit;
extern fixed_t viletryx, viletryy, viletryradius;
bool PIT_VileCheck(mobj_t *thing);
// Raises the first fitting corpse one step ahead of the healer; 1 when one
// was raised.
int P_HealCorpse(mobj_t *actor, int radius, int healstate, int healsound);

// The spots the boss brain spits at: the boss targets on the thinker ring,
// in its order, collected at level set-up (which also starts the brain's
// cycle over); a restore puts back the list it holds (a key frame, a save
// of this version), else collects it again once the level is whole.
extern mobj_t **braintargets;
extern int numbraintargets;
extern int numbraintargets_alloc;
struct brain_s
{
    int easy;
    int targeton;
};
extern struct brain_s brain;
// Collects the list afresh and keeps the brain's cycle (a next target past
// the list's end starts it over).
void P_CollectBrainTargets(void);
// The level's list: at level set-up (restored false, the cycle started
// over) or once a restore has made the level whole (the cycle kept).  Only
// the commercial game's brain spits; any other level keeps no list.
void P_LevelBrainTargets(bool restored);
// Puts back a list a restore held, as it was (its members and their order),
// and keeps the brain's cycle within it; outside the commercial game the
// level keeps no list.
void P_RestoreBrainTargets(std::span<mobj_t *const> targets);
// Drops a thing that leaves the level from the list (a patched target that
// removes itself), so that no entry names a freed record; the cycle goes on
// with the target that was next.
void P_ForgetBrainTarget(const mobj_t *mo);

void A_PainShootSkull(mobj_t *actor, angle_t angle);

// The line-special calls of the map-information boss actions (default
// P_UseSpecialLine and P_CrossSpecialLine).
extern int (*p_bossaction_use)(mobj_t *thing, line_t *line, int side, bool bossaction);
extern void (*p_bossaction_cross)(line_t *line, int side, mobj_t *thing, bool bossaction);
