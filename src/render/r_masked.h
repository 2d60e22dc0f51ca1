// The masked pass: the frame's sprite records drawn from the farthest to the
// nearest, each clipped against the silhouettes of the walls in front of it,
// with the masked middle textures behind a sprite drawn just before it and
// the rest of them last.  Also the sprite column machinery shared with the
// weapon sprites and the masked walls.
#pragma once

#include "core/kv_types.h"
#include "core/v_patch.h"
#include "render/r_draw.h"
#include "render/r_segs.h"
#include "render/r_things.h"

// Record pointers sorted by scale; the second half is the merge buffer.
extern vissprite_t **vissprite_ptrs;
extern int num_vissprite_ptrs;

void R_DrawMaskedPass(void);
// Stable sort of n record pointers by scale, largest first; buffer holds n.
void msort(vissprite_t **list, vissprite_t **buffer, int n);
void R_DrawClippedVisSprite(vissprite_t *vis);
// Draws one record with mfloorclip and mceilingclip already set.
void R_DrawVisSprite(vissprite_t *vis);
void R_DrawMaskedColumn(const byte *column);

// Arguments of DrawVisSpriteLoop (the pointer of the colour depth takes
// none): the record, its starting texture column, the picture, the light
// index, whether the index and the sector light are worked out per column,
// and for the sector light the horizontal size factor, the world offset of
// column 0 and the cosine and sine of the view angle minus 90 degrees.
extern const vissprite_t *visloop_sprite;
extern fixed_t visloop_frac;
extern const patch_t *visloop_patch;
extern int visloop_lightindex;
extern bool visloop_column_index;
extern bool visloop_column_sector;
extern float visloop_x_factor;
extern fixed_t visloop_offset;
extern fixed_t visloop_cos, visloop_sin;

// Light-table rows of the sprite being drawn.
extern const int *spritelightoffset;
extern const int *spritelight_nextcolormap;
extern const byte *spritelight_ditherlevel;

// Services of other parts drawn through here: the partial-invisibility
// column drawer, the colour translations by blood colour and voxel models.
void VX_DrawVoxel(vissprite_t *vis);
