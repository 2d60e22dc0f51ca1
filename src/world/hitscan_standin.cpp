// Stand-ins for what the traced attacks call before their own modules
// exist: each is weak and does nothing (or holds its neutral value) until
// the real definition replaces it at link time.
#include "world/p_hitscan.h"

// Wait for the line specials fired by shots and use presses.
[[gnu::weak]] void P_ShootSpecialLine(struct mobj_s *, line_t *, int) {}
[[gnu::weak]] int P_UseSpecialLine(struct mobj_s *, line_t *, int, bool) { return 0; }
// Wait for the settings of aiming, screen shake and the trails cheat.
[[gnu::weak]] int vertical_aiming;
[[gnu::weak]] int show_hitscan_trails;
