// Services of other parts of the program that the level loader and the
// level set-up call: the level arenas, the blockmap, the extended-node
// reader and the node builder of the world module, the side tests of the
// play simulation, the renderer's angle and name look-ups, and the things.
#pragma once

#include "core/m_arena.h"
#include "world/p_blockmap.h"
#include "world/p_nodebuild.h"
#include "state/p_records.h"
#include "world/p_setup.h"

// Extended and GL nodes: builds segs, subsectors and nodes from the lump.
void P_LoadBSPTree_XLBSP(int lump, nodeformat_t format);
// A seg's offset: the distance from the line's vertex on the seg's side to
// the seg's first vertex (single-precision steps, as the loaders share).
fixed_t P_SegOffset(const seg_t *seg, const vertex_t *from);

// Side tests of the play simulation, chosen per level.
typedef struct divline_s divline_t;
int P_PointOnLineSide_Classic(fixed_t x, fixed_t y, const line_t *line);
int P_PointOnLineSide_Precise(fixed_t x, fixed_t y, const line_t *line);
int P_PointOnDivlineSide_Classic(fixed_t x, fixed_t y, const divline_t *line);
int P_PointOnDivlineSide_Precise(fixed_t x, fixed_t y, const divline_t *line);

// Renderer geometry and names.
angle_t R_PointToAngle2(fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2);
angle_t R_PointToAngleFendal(fixed_t x, fixed_t y);
int R_PointOnSide_Classic(fixed_t x, fixed_t y, const node_t *node);
int R_PointOnSide_Precise(fixed_t x, fixed_t y, const node_t *node);
int R_FlatNumForName(const char *name);
int R_TextureNumForName(const char *name);

// Things and level-start specials.
void P_SpawnMapThing(mapthing_t *mthing);
void P_DegenMobjThinker(void *thinker);
int P_FindVarkedNum(int type);
void P_SpawnBrainTargets(void);
void P_SpawnSpecials(void);

// Level start of other subsystems.
void P_InitThinkers(void);
void SpawnFlake(const flaker_t *spot);
void S_ChangeMusic(int musicnum, int looping);
// Forgets the lump of the music table's MUSINFO slot.
void S_ForgetMusInfoLump(void);
// Text maps: the loader and the spawning of their parsed things.
void UDMF_LoadMap(void);
void UDMF_SpawnThings(void);
// Level skies from SKYDEFS flat mappings and foreground layers.
void P_SetupSkies(void);
// Caches the flats, textures and sprites the level uses.
void P_PrecacheLevel(void);
