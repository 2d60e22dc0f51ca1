// Stand-ins for what damage, death and the missiles call before the modules
// that own them exist: each is weak and does nothing (or holds its neutral
// value), and the real definition replaces it at link time.
#include "actors/p_inter.h"
#include "world/p_map.h"

// Waits for the hitscan and aiming traces: nothing is ever found.
