// Stand-ins for what the movement and collision code calls before its own
// modules exist: each is weak and does nothing (or holds its neutral
// value), and the real definition replaces it at link time.
#include "world/p_map.h"

// Wait for the cheats and the patch reader.
[[gnu::weak]] int zogaf;
[[gnu::weak]] int riotmode;
