// The game ticker: one game tic of reborn handling, pending game actions,
// auto-saves, ticcmd execution with demo playback and recording, rewind key
// frames, special buttons, slow motion, zoom, the state tickers and the free
// camera.
#pragma once

#include "state/d_state.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "actors/p_deh.h"
#include "actors/p_player.h"
#include "audio/s_sound.h"
#include "menus/m_menu.h"
#include "net/net_client.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "world/p_setup.h"

// Expected low byte of each player's x coordinate per tic slot.
extern byte consistancy[MAXPLAYERS][128];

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

extern int d_episode;
extern int d_map;
extern int qmr_cheating;
extern int true_basetic;
extern int quickstart_queued;
extern ticcmd_t current_ticcmd;

// The automatic save and rewind settings (seconds, milliseconds and switches).
extern int autosave_interval, rewind_auto, rewind_interval, rewind_timeout, rewind_multiframe_timeout;
