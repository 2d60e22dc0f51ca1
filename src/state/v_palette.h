// The palette tables every colour drawer reads: the PLAYPAL set, the
// corrected true-colour palettes, the gamma rows, the user's colour
// settings and the switch between 8-bit output and true colour, with the
// deferred requests that change them.  Written by the frame's palette code
// (frame/i_palette.cpp, at start-up and on option changes); read by the
// renderer, the screens and the frame.
#pragma once

#include <cstdint>

#include "core/kv_types.h"
#include "core/v_nearest.h"

// Size of one palette: 256 colours of red, green and blue bytes.
constexpr int PALETTE_BYTES = 768;
// Number of palettes a PLAYPAL lump must hold.
constexpr int PLAYPAL_PALETTES = 14;

// The palette set: num_palettes pointers into one block of RGB palettes;
// 14 without smooth tinting, 128 with it.
extern byte **palettes;
extern int num_palettes;

// Corrected true-colour palettes (num_palettes tables of 256 pixels) and the
// table of the palette in use.
extern pixel32_t **palscolors;
extern pixel32_t *palcolors;

// The gamma rows, indexed by gamma2 and the channel value.
extern byte gammatable[18][256];
// Saturation factors by percent.
extern const float I_SaturationPercent[101];

// Colour settings (configuration).
extern int lighting_mode;
extern int gamma2;
extern int gamma_off_fix;
extern int smooth_palette_tinting;
extern int red_intensity;
extern int green_intensity;
extern int blue_intensity;
extern int color_saturation;
extern int color_contrast;
extern int vga_porch_flash;

// 0: 8-bit palette output; 1: true colour.
extern int truecolor_rendering;

// Deferred requests, served at the next video reset or frame.
extern int init_palettes_pending;
extern int init_color_pending;
extern int reset_palette_pending;

