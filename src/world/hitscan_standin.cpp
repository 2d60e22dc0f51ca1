// Stand-ins for what the traced attacks call before their own modules
// exist: each is weak and does nothing (or holds its neutral value) until
// the real definition replaces it at link time.
#include "world/p_hitscan.h"

// Wait for the settings of aiming, screen shake and the trails cheat.
[[gnu::weak]] int show_hitscan_trails;
