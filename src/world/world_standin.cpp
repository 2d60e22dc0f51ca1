// Stand-ins for the world and level loading entry points until it is built: each is weak and
// does nothing (or holds its neutral value) until the real definition
// replaces it.
#include "world/p_setup.h"

// Waits for level loading, map information and the compatibility database.
[[gnu::weak]] void P_Init(void) {}
[[gnu::weak]] void P_SetupLevel(int, int) {}
[[gnu::weak]] void G_ParseMapInfo(int) {}
[[gnu::weak]] void G_ParseCompDatabase(void) {}
// Waits for the level data of a loaded map.
[[gnu::weak]] vertex_t *vertexes;
[[gnu::weak]] int numvertexes;
[[gnu::weak]] sector_t *sectors;
[[gnu::weak]] int numsectors;
[[gnu::weak]] side_t *sides;
[[gnu::weak]] int numsides;
[[gnu::weak]] line_t *lines;
[[gnu::weak]] int numlines;
[[gnu::weak]] seg_t *segs;
[[gnu::weak]] int numsegs;
[[gnu::weak]] subsector_t *subsectors;
[[gnu::weak]] int numsubsectors;
[[gnu::weak]] node_t *nodes;
[[gnu::weak]] int numnodes;
[[gnu::weak]] mapthing_t playerstarts[4];
[[gnu::weak]] mapinfo_t *gamemapinfo;
[[gnu::weak]] int EpiCustom;
[[gnu::weak]] mapinfo_t * G_LookupMapinfo(int, int) { return nullptr; }
[[gnu::weak]] int G_ValidateMapName(const char *, int *, int *) { return 0; }
// Waits for movement, sight checks and deathmatch starts.
[[gnu::weak]] struct mobj_s *tmthing;
[[gnu::weak]] struct msecnode_s *headsecnode;
[[gnu::weak]] mapthing_t *deathmatchstarts; // growable array
[[gnu::weak]] mapthing_t *deathmatch_p; // one past the last start
[[gnu::weak]] bool (*P_CheckSight)(struct mobj_s *t1, struct mobj_s *t2) = P_CheckSight_TVQ;
[[gnu::weak]] bool P_CheckSight_TVQ(struct mobj_s *, struct mobj_s *) { return true; }
[[gnu::weak]] bool P_CheckSight_12(struct mobj_s *, struct mobj_s *) { return true; }
[[gnu::weak]] bool P_CheckPosition(struct mobj_s *, fixed_t, fixed_t) { return true; }
[[gnu::weak]] subsector_t * R_PointInSubsector(fixed_t, fixed_t) { return nullptr; }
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
// Waits for map information.
[[gnu::weak]] int G_MapInfoCount(void)
{
    return 0;
}
[[gnu::weak]] const char *G_MapInfoMapName(int index)
{
    (void)index;
    return nullptr;
}
