// The walk of the BSP tree for one frame: occlusion by screen column, the
// leaf step that records planes and projects things, the per-frame sector
// interpolation and the height-transfer substitution.
#pragma once

#include "core/kv_types.h"
#include "state/p_records.h"

struct mobj_s;
struct visplane_s;

// The seg being drawn and the sectors on its two sides (substitute copies
// when a height transfer applies); doorclosed is 1 when the back sector is
// a door shut to a zero gap.
extern seg_t *curline;
extern sector_t *frontsector, *backsector;
extern int doorclosed;

// The visplanes of the current subsector's floor and ceiling, or null when
// that surface cannot be seen.
extern visplane_s *floorplane, *ceilingplane;

// Things touching a visited sector whose own sector was not visited; a
// growable array (core/m_array.h) kept across frames and emptied by its
// consumer.
extern struct mobj_s **nearby_sprites;

// Draw the subtree of a node number (bit 31 marks a subsector; -1 is the
// one subsector of a level without nodes).
void R_RenderBSPNode(int bspnum);
// Draw one subsector.
void R_Subsector(int num);
// The sector to draw for sec: sec itself or tempsec filled with the heights
// of its height-transfer control sector.  The light levels are stored when
// the pointers are not null.
sector_t *R_FakeFlat(sector_t *sec, sector_t *tempsec, int *floorlightlevel, int *ceilinglightlevel, bool back);
// Fill the sector's interpolated heights and offsets for this frame.
void R_MaybeInterpolateSector(sector_t *sector);

// Whether any column of a node's bounding box (top, bottom, left, right)
// can still be seen from the view.
bool R_CheckBBox(const fixed_t *bspcoord);

// Services of the other parts of the renderer called by the walk.
visplane_s *R_FindPlane(fixed_t height, int picnum, int lightlevel, fixed_t xoffs, fixed_t yoffs,
                        angle_t rotation, int tint);
void R_StoreWallRange(int start, int stop);
void R_ProjectSprite(struct mobj_s *thing, int lightlevel);
bool VX_ProjectVoxel(struct mobj_s *thing, int lightlevel);
void R_NearbySprites(void);

// The thing the free camera is locked on to, or null.
struct mobj_s *R_FreecamMobj(void);
