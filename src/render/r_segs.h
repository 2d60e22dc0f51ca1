// Walls: drawing the visible columns of one seg (upper, lower and one-sided
// middle textures), marking the floor and ceiling areas into visplanes,
// narrowing the open window of every column, and recording drawsegs so that
// sprites and masked middle textures can be clipped against the walls later.
#pragma once

#include <climits>
#include <cstdint>

#include "core/kv_types.h"
#include "render/r_plane.h"
#include "state/p_records.h"

constexpr int SIL_NONE = 0;
constexpr int SIL_BOTTOM = 1;
constexpr int SIL_TOP = 2;
constexpr int SIL_BOTH = 3;

typedef struct drawseg_s
{
    seg_t *seg;
    int x1, x2;
    fixed_t scale1, scale2;
    fixed_t scale_step;
    int silhouette;
    fixed_t bottom_sil_height;
    fixed_t top_sil_height;
    int *sprite_top_clip;     // indexed by screen column; null when not saved
    int *sprite_bottom_clip;
    int *masked_columns;      // texture column per screen column, INT_MAX once drawn
} drawseg_t;

// Drawsegs of the frame (growable; ds_p is the next free entry) and the
// per-column store the drawsegs point into (cursor lastopening).
extern drawseg_t *drawsegs;
extern drawseg_t *ds_p;
extern int maxdrawsegs;
extern int *lastopening;

// State of the BSP walk that the wall code reads.
extern side_t *sidedef;

// Per-wall state.
extern int rw_x, rw_stopx;
extern angle_t rw_centerangle;
extern fixed_t rw_offset;
extern fixed_t rw_scale, rw_scalestep;
extern int rw_lightlevel;
extern fixed_t rw_toptexturemid, rw_midtexturemid, rw_bottomtexturemid;
extern int64_t topfrac, bottomfrac, pixhigh, pixlow;
extern fixed_t topstep, bottomstep, pixhighstep, pixlowstep;
extern int64_t worldtop, worldbottom, worldhigh, worldlow;
extern int toptexture, midtexture, bottomtexture;
extern int maskedtexture;
extern int *maskedtexturecol;
extern int markfloor, markceiling;
extern int didsolidcol;
extern int heightbits, heightunit, invhgtbits;
extern const int *walllightoffset;
extern const int *walllight_nextcolormap;
extern const byte *walllight_ditherlevel;

// Sprite and masked-texture scale of the masked pass.
extern fixed_t spryscale;
extern int64_t sprtopscreen;
extern int *mfloorclip, *mceilingclip;

// Height precision table: largest wall scale and heightbits per index.
typedef struct
{
    fixed_t max_rwscale;
    int heightbits;
} scale_values_t;
extern const scale_values_t scale_values[8];

// The precision index of a wall height in whole units (clamped to the
// table).
int R_PrecisionIndex(int64_t height);

void R_StoreWallRange(int start, int stop);
void R_RenderMaskedSegRange(drawseg_t *ds, int x1, int x2);

// Arguments of CalculateLighting (the pointer of the colour depth takes
// none); R_CalculateLighting sets them and calls it.
extern int lighting_tint;
extern fixed_t lighting_scale;
extern int lighting_x;
void CalculateLighting8(void);
void CalculateLighting32(void);
void R_CalculateLighting(int tint, fixed_t scale, int x);

// Draws one thing or masked-texture column from its posts (masked pass).
void R_DrawMaskedColumn(const byte *column);

// The sector to draw for a sector seen from the current view (height
// transfers substituted), with its floor and ceiling light levels.
sector_t *R_FakeFlat(sector_t *sec, sector_t *tempsec, int *floorlightlevel, int *ceilinglightlevel, bool back);

// View lighting of the frame.
extern int force_brightmaps;
extern const byte **flats_bm;
