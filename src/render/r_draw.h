// Column drawers: the state every vertical run of the 3D view is drawn
// from, the dither patterns, the drawer families of both colour depths and
// the depth table that points the families at one depth.
#pragma once

#include <cstdint>

#include "core/kv_types.h"
#include "state/v_palette.h"
#include "render/r_colormap.h"
#include "render/r_main.h"

// Column drawing state, set by the caller before each call.
extern int dc_x;
extern int dc_yl;
extern int dc_yh;
extern fixed_t dc_iscale;
extern fixed_t dc_texturemid;
extern int dc_texheight;
extern const byte *dc_source;
extern const byte *dc_colormap[2];
extern const pixel32_t *dc_colormap32[2];
extern const byte *dc_nextcolormap[2];
extern const pixel32_t *dc_nextcolormap32[2];
extern const byte *dc_brightmap;
extern const byte *dc_translation;
extern byte dc_skycolor;

// The 4x4 pattern in use: entry [(column & 3) * 4 + (row & 3)] is 1 where
// the next light row is mixed in.  Points into dither_patterns.
extern const byte *dither_pattern;
// Eight patterns of 16 entries; pattern n mixes in the next row at about
// n/8 of the pixels.
extern const byte dither_patterns[8 * 16];

// Tables of other renderer modules read by the drawers (the view rows and
// columns, centery and the sprite-shadow map come with r_main.h and
// r_colormap.h).
extern const byte nobrightmap[256];

typedef void (*drawer_t)(void);

// The family pointers (R_DrawColumn, colfunc, ...) and their members
// (DrawColumn8, DrawSkyColumn32, ...) are declared in r_main.h; colfunc is
// the one the masked and sprite code uses now.

// The members of one colour depth and lighting style.
typedef struct
{
    drawer_t column, translated, tl, trtl, shadow, sky, span, span_fog;
    // The voxel column loops, the hall-of-mirrors fill, the plane and wall
    // lighting and the sprite loop of the same depth.
    drawer_t bounded, cubes, hom_detector, plane, lighting, vissprite_loop;
} drawer_depth_t;

// Rows: 0 8-bit, 1 8-bit dithered, 2 true colour, 3 true colour dithered.
extern const drawer_depth_t drawer_depths[4];

// Points every column and span family (and colfunc) at the members of the
// depth and lighting style, and the voxel drawer at bounded_voxels_rendering's:
// the renderer's one drawer switch (I_SetColourDepth asks).
void R_SelectDepth(int truecolor, int dithered);

// Partial-invisibility drawers: the pixels already in the frame, darkened
// and shifted by a row in a running pattern.  R_DrawFuzzColumn is the style
// chosen by R_SetFuzzColumnMode from fuzzmode, the depth and the screen
// height; only dc_x, dc_yl and dc_yh are read.
extern drawer_t R_DrawFuzzColumn;
extern int fuzzblocksize;
extern const int fuzzoffset[50];
extern const int fuzzdark[50];
void DrawFuzzColumnOriginal(void);
void DrawFuzzColumnBlocky(void);
void DrawFuzzColumnRefraction(void);
void DrawFuzzColumnShadow(void);
void DrawFuzzColumn32Original(void);
void DrawFuzzColumn32Blocky(void);
void DrawFuzzColumn32Refraction(void);
void DrawFuzzColumn32Shadow(void);

// The fuzz pattern position, and its value at the start of the tic.
extern int fuzzpos;
extern int fuzzpos_tic;
