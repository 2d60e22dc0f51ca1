// Monster behaviour: the services the target search, the chase, the attacks
// and the boss actions offer one another.
#pragma once

#include "actors/p_mobj.h"

// --- Target search ---

// Takes a target for the thing (allaround: no sight cone); nonzero when one
// was taken.
int P_LookForTargets(mobj_t *actor, int allaround);
// 1 when an aim from a friendly thing toward its target would first meet
// another thing of its own side.
int P_HitFriend(mobj_t *actor);

// --- Movement ---

// Walking directions of mobj_t::movedir (d × 45 degrees); DIR_NONE stands.
enum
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
};
// The unit step of each walking direction.
extern const fixed_t xspeed[8];
extern const fixed_t yspeed[8];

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

// The spots the boss brain spits at, collected at level set-up.
extern mobj_t **braintargets;
extern int numbraintargets;
extern int numbraintargets_alloc;
struct brain_s
{
    int easy;
    int targeton;
};
extern struct brain_s brain;

void A_PainShootSkull(mobj_t *actor, angle_t angle);

// The line-special calls of the map-information boss actions (default
// P_UseSpecialLine and P_CrossSpecialLine).
extern int (*p_bossaction_use)(mobj_t *thing, line_t *line, int side, bool bossaction);
extern void (*p_bossaction_cross)(line_t *line, int side, mobj_t *thing, bool bossaction);
