// Light tables: the constants of each lighting mode, the tables that turn a
// sector light and a wall scale or plane distance into a colormap row (with
// the tables that dither between neighbouring rows), the light-index
// functions (plain and radial fog), the radial-fog distance tables of planes
// and the fake-contrast offsets of wall segments.
#pragma once

#include <cstdint>

#include "core/kv_types.h"
#include "state/p_records.h"

// Constants of the lighting mode in force (set by R_InitLightTables).
extern int NUMCOLORMAPS;
extern int LIGHTLEVELS;
extern int LIGHTSEGSHIFT;
extern int LIGHTBRIGHT;
extern int MAXLIGHTSCALE;
extern int LIGHTSCALESHIFT;
extern int MAXLIGHTZ;
extern int LIGHTZSHIFT;
extern int LIGHTSCALEDITHERSHIFT;
extern int LIGHTZDITHERSHIFT;
extern int MAXLIGHTSCALEDITHER;
extern int MAXLIGHTZDITHER;

// LIGHTLEVELS rows each: colormap row numbers times 256.
extern int **zlightoffset;      // MAXLIGHTZ entries per row
extern int **scalelightoffset;  // MAXLIGHTSCALE entries per row
// Dithering (null while dithering is off): the row to mix in, and the
// dither level 0-7 of each of the 8 sub-steps of an entry.
extern int **zlight_nextcolormap;
extern int **scalelight_nextcolormap;
extern byte **zlight_ditherlevel;      // MAXLIGHTZDITHER entries per row
extern byte **scalelight_ditherlevel;  // MAXLIGHTSCALEDITHER entries per row

// Scale index of a wall, sprite or voxel column: R_GetLightIndexVanilla or,
// with radial fog, R_GetLightIndexRadFog.
extern int (*R_GetLightIndex)(fixed_t scale, int x);
int R_GetLightIndexVanilla(fixed_t scale, int x);
int R_GetLightIndexRadFog(fixed_t scale, int x);
// The normalised scale of the last light-index call, before the shift; held
// inside the scale dither row (0 .. MAXLIGHTSCALEDITHER << LIGHTSCALEDITHERSHIFT - 1).
extern int dc_rawlightindex;

// Radial fog of planes.
extern int do_radial_fog;
extern int light_distance_shift_bits;
extern int num_planedistlight;               // rows
extern uint16_t **planedistlight;            // distance index per screen column
extern uint16_t **planedistlight_ditherlevel; // dither sub-step per column (dithering only)

extern int init_light_tables;
extern int init_draw_functions;
// Effective dithering (the configured value cvar_dithered_lighting, unless
// true colour without allow_truecolor_dithering).
extern int dithered_lighting;

void R_InitLightTables(void);
void R_DeferredInitLightTables(void);
void R_InitDistLightTables(void);
void ThreadInitDistLightTables(void);
void P_InitFakeContrast(void);
// The fake-contrast offset of one segment by the rules of the map format
// (udmf non-zero: the side's flags decide) and the fake_contrast setting.
int P_SegFakeContrast(const seg_t *seg, int udmf);
