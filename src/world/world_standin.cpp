// Stand-ins for what the world module uses before it is built: each is weak
// and does nothing (or holds its neutral value) until the real definition
// replaces it.
#include "core/m_arena.h"
#include "world/p_hitscan.h"
#include "world/p_levelsvc.h"
#include "world/p_map.h"
#include "world/p_setup.h"

// Waits for the play simulation's settings and comp switches.

// Level set-up state of other subsystems.

// Level arenas and extended nodes.

// Wait for the settings of aiming, screen shake and the trails cheat.

// Wait for the cheats and the patch reader.
[[gnu::weak]] int zogaf;
[[gnu::weak]] int riotmode;
