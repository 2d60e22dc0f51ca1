// Stand-ins for what the world module uses before it is built: each is weak
// and does nothing (or holds its neutral value) until the real definition
// replaces it.
#include "core/m_arena.h"
#include "world/p_levelsvc.h"
#include "world/p_setup.h"

// Waits for level loading.
[[gnu::weak]] void P_Init(void) {}
[[gnu::weak]] mapthing_t playerstarts[4];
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

// Level set-up state of other subsystems.
[[gnu::weak]] int current_musicnum;
[[gnu::weak]] int idmusnum = -1;
[[gnu::weak]] int duplicatespawns;
[[gnu::weak]] int complete_milestones;
[[gnu::weak]] int st_keyorskull[3];
[[gnu::weak]] int iquehead, iquetail;
[[gnu::weak]] int max_kill_requirement;

// Level arenas and extended nodes.
[[gnu::weak]] arena_t *world_arena;
[[gnu::weak]] arena_t *thinkers_arena;
[[gnu::weak]] arena_t *msecnodes_arena;
[[gnu::weak]] void P_LoadBSPTree_XLBSP(int, nodeformat_t) {}

// Side tests of the play simulation.
[[gnu::weak]] int P_PointOnLineSide_Classic(fixed_t, fixed_t, const line_t *) { return 0; }
[[gnu::weak]] int P_PointOnLineSide_Precise(fixed_t, fixed_t, const line_t *) { return 0; }
[[gnu::weak]] int P_PointOnDivlineSide_Classic(fixed_t, fixed_t, const divline_t *) { return 0; }
[[gnu::weak]] int P_PointOnDivlineSide_Precise(fixed_t, fixed_t, const divline_t *) { return 0; }
[[gnu::weak]] int (*P_PointOnLineSide)(fixed_t, fixed_t, const line_t *) = P_PointOnLineSide_Classic;
[[gnu::weak]] int (*P_PointOnDivlineSide)(fixed_t, fixed_t, const divline_t *) = P_PointOnDivlineSide_Classic;

// Renderer geometry and names.
[[gnu::weak]] angle_t R_PointToAngle2(fixed_t, fixed_t, fixed_t, fixed_t) { return 0; }
[[gnu::weak]] angle_t R_PointToAngleFendal(fixed_t, fixed_t) { return 0; }
[[gnu::weak]] fixed_t viewx, viewy;
[[gnu::weak]] int R_PointOnSide_Classic(fixed_t, fixed_t, const node_t *) { return 0; }
[[gnu::weak]] int R_PointOnSide_Precise(fixed_t, fixed_t, const node_t *) { return 0; }
[[gnu::weak]] int (*R_PointOnSide)(fixed_t, fixed_t, const node_t *) = R_PointOnSide_Classic;
[[gnu::weak]] int R_FlatNumForName(const char *) { return 0; }
[[gnu::weak]] int R_TextureNumForName(const char *) { return 0; }
[[gnu::weak]] int firstcolormaplump;
[[gnu::weak]] int skyflatnum = -1;
[[gnu::weak]] int LIGHTBRIGHT = 1;
[[gnu::weak]] int fake_contrast = 1;
[[gnu::weak]] int precache;

// Things, specials and the level start of other subsystems.
[[gnu::weak]] void P_SpawnMapThing(mapthing_t *) {}
[[gnu::weak]] void P_DegenMobjThinker(void *) {}
[[gnu::weak]] int P_FindVarkedNum(int) { return -1; }
[[gnu::weak]] void P_SpawnBrainTargets(void) {}
[[gnu::weak]] void P_SpawnSpecials(void) {}
[[gnu::weak]] void P_InitThinkers(void) {}
[[gnu::weak]] void SpawnFlake(const flaker_t *) {}
[[gnu::weak]] void S_ChangeMusic(int, int) {}
[[gnu::weak]] void S_ForgetMusInfoLump(void) {}
[[gnu::weak]] void UDMF_LoadMap(void) {}
[[gnu::weak]] void UDMF_SpawnThings(void) {}
[[gnu::weak]] void P_SetupSkies(void) {}
[[gnu::weak]] void P_PrecacheLevel(void) {}
