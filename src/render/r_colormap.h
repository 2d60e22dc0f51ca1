// Colormaps of both colour depths: the 8-bit colormaps from the COLORMAP
// lump and the colormaps namespace, the true-colour colormaps built from them
// for every game palette, the invulnerability and night-vision rows and the
// sprite-shadow map.
#pragma once

#include "core/kv_types.h"
#include "state/v_palette.h"

// Rows of an 8-bit colormap: 0-31 light steps from full bright to darkest,
// 32 invulnerability, 33 night vision.
constexpr int COLORMAP_ROWS = 34;
constexpr int COLORMAP_INVUL_ROW = 32;
constexpr int COLORMAP_NIGHT_ROW = 33;
constexpr int COLORMAP_BYTES = COLORMAP_ROWS * 256;
// Rows of a true-colour colormap: 0-255 light steps, 256 invulnerability,
// 257 night vision.
constexpr int COLORMAP32_ROWS = 258;
constexpr int COLORMAP32_INVUL_ROW = 256;
constexpr int COLORMAP32_NIGHT_ROW = 257;
constexpr int COLORMAP32_ENTRIES = COLORMAP32_ROWS * 256;

typedef byte colormap_t[COLORMAP_ROWS][256];
typedef pixel32_t colormap32_t[COLORMAP32_ROWS][256];

// numcolormaps 8-bit colormaps of COLORMAP_BYTES each: entry 0 is COLORMAP,
// entry i the lump firstcolormaplump + i.
extern byte **colormaps;
extern int numcolormaps;
extern int firstcolormaplump;
// The 8-bit colormap of the view being drawn.
extern byte *fullcolormap;
// Rows 15 and 6 of COLORMAP, for darkened text.
extern byte *cr_dark;
extern byte *cr_shaded;
// COLORMAP's invulnerability row as loaded.
extern byte invul_orig[256];

// For each palette, numcolormaps pointers to COLORMAP32_ENTRIES pixels (null
// where the 8-bit colormap is null); colormaps32 is the palette in use and
// fullcolormap32 its entry 0.
extern pixel32_t ***pal_colormaps;
// The palettes pal_colormaps was built for: the palettes may be made again
// (another tinting) before the tables follow at the next frame.
extern int pal_colormaps_count;
extern pixel32_t **colormaps32;
extern pixel32_t *fullcolormap32;

// Each colour darkened for sprite shadows.
extern byte sprite_shadows_colormap[256];

extern int init_colormaps;

void R_InitColormaps(void);
void R_InvulMode(void);
void R_InitSpriteShadowsColormap(void);
// Job functions of the true-colour interpolation (lighting modes 3 and 2).
void ThreadInitTruecolorColormaps(void);
void ThreadInitInterpolatedColormaps(void);
