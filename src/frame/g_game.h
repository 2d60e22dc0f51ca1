// The game ticker: one game tic of reborn handling, pending game actions,
// auto-saves, ticcmd execution with demo playback and recording, rewind key
// frames, special buttons, slow motion, zoom, the state tickers and the free
// camera.
#pragma once

#include "frame/d_state.h"
#include "frame/pending_w10.h"

// Expected low byte of each player's x coordinate per tic slot.
extern byte consistancy[MAXPLAYERS][128];
extern int oldleveltime;

// One finished level: its changed lines and sides, episode and map.
typedef struct
{
    void *dirty_lines;  // copy of the level's list, or null
    void *dirty_sides;
    int episode;
    int map;
} level_changes_t;
extern level_changes_t *levels;   // growable array, one per finished level

// Auto-saves.
extern int save_autosave;
extern int autosave_countdown;
extern int saving_periodic_autosave;

// Rewind key frames.
extern int disable_rewind;
extern int interval_tics;
extern int last_keyframe_times[4];
extern int last_keyframe_times_count;

// Free camera flight speed (16.16 units per tic).
extern fixed_t freecam_speed;

void G_Ticker(void);

// Helpers shared with the level start.
void G_ResetRewind(void);
void G_ResetAutosaveCountdown(void);
void G_EndSlowMotion(void);
void G_ClearDirtyLists(void);
void G_ShowMessage(const char *format, ...) PRINTF_ATTR(1, 2);

// Test support: forgets the latches and remembered values of the ticker.
void G_ResetTickerState(void);
