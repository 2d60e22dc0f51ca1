// Span drawers: one horizontal run of a floor or ceiling row from a 64x64
// flat, plain or dithered, with or without radial fog, in both depths.
#pragma once

#include <cstdint>

#include "core/kv_types.h"
#include "state/v_palette.h"
#include "render/r_draw.h"

// Span drawing state, set by the plane code.
extern int ds_y;
extern int ds_x1;
extern int ds_x2;
extern fixed_t ds_xfrac;
extern fixed_t ds_yfrac;
extern fixed_t ds_xstep;
extern fixed_t ds_ystep;
extern const byte *ds_source;
extern const byte *ds_brightmap;
// [0] the lit row, [1] the colormap base (full bright).
extern const byte *ds_colormap[2];
extern const pixel32_t *ds_colormap32[2];
// [0] the neighbouring row dithering mixes in, [1] the colormap base.
extern const byte *ds_nextcolormap[2];
extern const pixel32_t *ds_nextcolormap32[2];

// Radial fog: per view column the distance light index of this row and its
// dither sub-step index.
extern const uint16_t *spandistlight;
extern const uint16_t *spandistlight_ditherlevel;
// Light rows of the plane's light level (colormap entry offsets, row * 256),
// the next rows of dithering and the dither levels.
extern const int *planezlightoffset;
extern const int *planezlight_nextcolormap;
extern const byte *planezlight_ditherlevel;

void DrawSpan8(void);
void DrawSpanDithered8(void);
void DrawSpan32(void);
void DrawSpanDithered32(void);
void DrawSpanWithRadialFog8(void);
void DrawSpanDitheredWithRadialFog8(void);
void DrawSpanWithRadialFog32(void);
void DrawSpanDitheredWithRadialFog32(void);
