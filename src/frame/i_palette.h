// Palettes and colour modes: the PLAYPAL palette set, the user's colour
// corrections, the palette shown on screen, and the switch between 8-bit
// palette output and true colour.
#pragma once

#include <cstdint>

#include "core/kv_types.h"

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

// Builds the palette set from PLAYPAL.
void InitPalettes(void);
// Chooses the colour depth from lighting_mode and repoints the drawers.
void InitColor(void);

// The one switch of the colour depth: every subsystem points its drawers at
// its table of that depth (the frame's disk flash, the 2D drawers, the
// automap and the renderer).
void I_SetColourDepth(bool truecolor);
// 768 corrected RGB bytes of palette n.
void I_GetPalette(byte *out, int n);
// Makes palette n the one shown.
void I_SetPalette(int n);
// Index of the colour of a 768-byte palette nearest to (r, g, b).
int I_GetNearestColor(const byte *palette, int r, int g, int b);

// Options callbacks.
void I_DeferredInitPalettes(void);
void I_DeferredInitColor(void);
