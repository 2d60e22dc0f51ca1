// Palettes and colour modes: the PLAYPAL palette set, the user's colour
// corrections, the palette shown on screen, and the switch between 8-bit
// palette output and true colour.
#pragma once

#include <cstdint>

#include "core/kv_types.h"
#include "state/v_palette.h"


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

// Options callbacks.
void I_DeferredInitPalettes(void);
void I_DeferredInitColor(void);
