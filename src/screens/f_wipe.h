// Screen wipes: the five ways the last presented frame (the start screen)
// gives way to a newly composed one (the end screen) when the game state
// changes.  The frame composer owns the loop that runs a wipe and the
// captured screens; this module owns the operation table it selects from,
// the operations and their state.  Main thread only.
#pragma once

#include "screens/st_stuff.h"

typedef enum
{
    WIPE_NONE = 0,
    WIPE_MELT = 1,
    WIPE_CROSSFADE = 2,
    WIPE_FIZZLE = 3,
    WIPE_FADE = 4,
    NUM_WIPES = 5,
} wipe_kind_t;

// Configuration: "wipe_speed_percentage" (50-200, ignored in strict mode).
extern int wipe_speed_percentage;

// Melt: columns (one per 2 virtual pixels) and their offsets, current and
// previous tic (the previous one only serves interpolation).
extern int wipe_columns;
extern int *ybuff1, *ybuff2, *curry, *prevy;
// Crossfade weight 0..64.
extern int fade_tick;
// Fade through black: phase (0 out, 1 in) and the current shade.
extern int fadeIn, screenshade;
// Fizzle: feedback mask, bits of the y part, next sequence value.
extern int rndmask, rndbits_y, lastrndval;

// Feedback masks of the fizzle sequence for 17..25 bits.
extern const int rndmasks[9];

// A step scaled by the wipe speed: at least 1, unscaled in strict mode.
int wipe_Scale(int step);

int wipe_NOP(int width, int height, int tics);
int wipe_init(int width, int height, int tics);
int wipe_exit(int width, int height, int tics);
int wipe_initMelt(int width, int height, int tics);
int wipe_doMelt(int width, int height, int tics);
int wipe_renderMelt(int width, int height, int tics);
int wipe_exitMelt(int width, int height, int tics);
int wipe_doCrossfade(int width, int height, int tics);
int wipe_initFizzle(int width, int height, int tics);
int wipe_doFizzle(int width, int height, int tics);
int wipe_initFade(int width, int height, int tics);
int wipe_doFade(int width, int height, int tics);

// Forces a wipe on the next frame: the melt in strict mode, else the
// configured kind (the frame does it, through its hook table).
void wipe_Force(void);
