// Stand-ins for what the world module uses before it is built: each is weak
// and does nothing (or holds its neutral value) until the real definition
// replaces it.
#include "core/m_arena.h"
#include "world/p_hitscan.h"
#include "world/p_levelsvc.h"
#include "world/p_map.h"
#include "world/p_setup.h"

// Waits for the play simulation's settings and comp switches.
[[gnu::weak]] int allow_pushers = 1;
[[gnu::weak]] int variable_friction = 1;
[[gnu::weak]] int hangsolid;
[[gnu::weak]] int over_under;
[[gnu::weak]] int blockmapfix;
[[gnu::weak]] int hitbox_hitscan;
[[gnu::weak]] int comp_lscollision;
[[gnu::weak]] int comp_lsamnesia;
[[gnu::weak]] int comp_fuzzyblood;
[[gnu::weak]] int comp_nonbleeders;
[[gnu::weak]] int comp_manualdoor;
[[gnu::weak]] int comp_keynoway;
[[gnu::weak]] int hitscan_trail_interval;

// Level set-up state of other subsystems.
[[gnu::weak]] int idmusnum = -1;
[[gnu::weak]] int duplicatespawns;
[[gnu::weak]] int complete_milestones;

// Level arenas and extended nodes.
[[gnu::weak]] arena_t *world_arena;

// Wait for the settings of aiming, screen shake and the trails cheat.
[[gnu::weak]] int show_hitscan_trails;

