// Frame composition: one call draws the picture of the game state, the
// overlays, menus and demo bar, and presents it or runs a screen wipe.
#pragma once

#include "core/kv_types.h"
#include "frame/i_palette.h"
#include "state/d_state.h"
#include "state/v_screen.h"
#include "actors/p_player.h"
#include "screens/v_video.h"

// The game state the last frame was composed for; a wipe starts when the
// game state differs from it (others set it to -1 to force one).
extern int wipegamestate;
// The game state of the last frame for the view border (-1 after a view
// size change).
extern int oldgamestate;
extern int menuactivestate;
extern int viewactivestate;
extern int borderdrawcount;
// A wipe has been set up and has not finished.
extern int go;


// Configuration: wipe kind ("screen_melt") and the demo progress bar.
extern int screen_wipe;
extern int demobar;

// Longest demo progress bar drawn so far (virtual pixels).
extern int old_progress;

void D_Display(void);

// What the display draws the view, its border and the title and pause
// pictures with: the renderer's and the 2D drawers' functions.  A test may
// point an entry at a recording version.
typedef struct
{
    void (*render_player_view)(player_t *player);
    void (*draw_view_border)(void);
    void (*draw_patch_full_screen)(patch_t *patch);
    void (*draw_patch_shadowed)(int x, int y, int leftoffset, int topoffset, patch_t *patch,
                                const byte *translation1, crop_t crop, const byte *translation2, const byte *tint);
} display_calls_t;
extern display_calls_t display_calls;

