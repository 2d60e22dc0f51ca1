// Stand-ins for the target search and walking code the attacks and boss
// actions call until it is built: each is weak and does nothing.
#include "actors/p_enemy.h"

// Waits for the monster target search: no target is ever taken.
[[gnu::weak]] int P_LookForTargets(mobj_t *, int) { return 0; }
// Waits for the monster target search: no friend is ever in the way.
[[gnu::weak]] int P_HitFriend(mobj_t *) { return 0; }
// Wait for the monster walking code: the unit step of each direction.
[[gnu::weak]] extern const fixed_t xspeed[8] = {65536, 47000, 0, -47000, -65536, -47000, 0, 47000};
[[gnu::weak]] extern const fixed_t yspeed[8] = {0, 47000, 65536, 47000, 0, -47000, -65536, -47000};
