// Stand-ins for what the movement and collision code calls before its own
// modules exist: each is weak and does nothing (or holds its neutral
// value), and the real definition replaces it at link time.
#include "world/p_map.h"

// Waits for the walk-over line specials.
[[gnu::weak]] void P_CrossSpecialLine(line_t *, int, mobj_t *, bool) {}
// Wait for the cheats and the patch reader.
[[gnu::weak]] int zogaf;
[[gnu::weak]] int riotmode;
