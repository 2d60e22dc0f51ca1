// Services of the screens module (status bar, HUD, 2D drawing, messages)
// used by the program frame.
#pragma once

#include "core/m_config.h"
#include "core/kv_types.h"
#include "core/v_patch.h"
#include "render/r_main.h"
#include "core/d_event.h"
#include "core/d_ticcmd.h"
#include "state/v_palette.h"
#include "screens/v_video.h"
#include "actors/p_player.h"
#include "world/p_setup.h"

// Status bar and HUD start-up.
void ST_Init(void);
// Builds the colour-range tables (sets v_darkest_color/v_lightest_color).
void V_InitColorTranslation(void);

// The alternative HUD's settings (a row type like the configuration
// entries, ended by a row without a name) and its lump-line parser.
void M_KeshudParseOption(const char *line);
// Installs the alternative HUD's defaults; applies the "KESHUD" lump.
void ST_KeshudInstallDefaults(void);
void ST_KeshudReadLump(void);

// Message classes of varkprintf: MESSAGE_NONE 0 is always shown,
// MESSAGE_TOGGLE 1 only when toggle messages are enabled.
struct player_s;
// Formats a message into a player's message line (null: display player).
void varkprintf(struct player_s *player, int message_class, const char *format, ...) PRINTF_ATTR(3, 4);

// The automap's pixel primitives: fill the window, one pixel, a horizontal
// run, and a pixel blended with weight 0..64.  Coordinates are screen
// pixels already clipped to the automap's window.
typedef void (*am_clear_t)(int color);
typedef void (*am_dot_t)(int x, int y, int color);
typedef void (*am_run_t)(int x, int y, int length, int color);
typedef void (*am_wudot_t)(int x, int y, int color, int weight);
// One cross-section of a smooth line at main-axis coordinate main (y when
// steep, else x): a pixel blended with weight0 at minor coordinate ib, solid
// pixels from ib + 1 to ib + w - 1 and one blended with weight1 at ib + w,
// each drawn only when its minor coordinate lies in [lo, hi).
typedef void (*am_smooth_t)(bool steep, int main, int ib, int w, int weight0, int weight1, int color, int lo,
                            int hi);
void AM_clearFB8(int color);
void PutWuDot8(int x, int y, int color, int weight);
void PutDot8(int x, int y, int color);
void PutLine8(int x, int y, int length, int color);
void PutSmooth8(bool steep, int main, int ib, int w, int weight0, int weight1, int color, int lo, int hi);
void AM_clearFB32(int color);
void PutWuDot32(int x, int y, int color, int weight);
void PutDot32(int x, int y, int color);
void PutLine32(int x, int y, int length, int color);
void PutSmooth32(bool steep, int main, int ib, int w, int weight0, int weight1, int color, int lo, int hi);

// The automap's drawers of one colour depth.
typedef struct
{
    am_clear_t clear;
    am_wudot_t wu_dot;
    am_dot_t dot;
    am_run_t line;
    am_smooth_t smooth;
} am_depth_drawers_t;

// The tables: [0] 8-bit, [1] true colour.  A test may swap an entry.
extern const am_depth_drawers_t *am_depth_drawers[2];
// The primitives of the current depth.
extern am_clear_t AM_clearFB;
extern am_wudot_t PutWuDot;
extern am_dot_t PutDot;
extern am_run_t PutLine;
extern am_smooth_t PutSmooth;

// Points the automap's drawers at the table of the depth.
void AM_SelectDepth(bool truecolor);
void AM_ResetScreenSize(void);
void AM_Drawer(void);
// The menu's dark backdrop shades the whole screen this frame (the menu is
// up without a prompt, "menu_backdrop" 1, and an options or custom-skill
// screen is shown or "menu_background_all" is on): the automap's dark
// overlay and the minimap's shaded background are left to it, so that
// nothing is shaded twice.
bool AM_MenuBackdropShades(void);
extern int automapactive;
extern int automapoverlay;
// The frame-rate display mode (1 to 3) and the speedometer unit (0 off, 1
// to 3) the HUD shows; the cheats cycle them.
extern int fps_mode, speedometer;
void ST_InitRes(void);
// The one writer of st_height (rows of the status bar strip, owned by the
// status bar): start-up, the bar drawer, the automap and the view sizing
// all set it through here.
void ST_SetHeight(int height);
void ST_DrawStatusBar(void);
extern int st_wide_shift;
extern int st_refresh_background;
typedef struct sbardef_s sbardef_t;
extern int hud_anchoring;
void WI_DrawIntermission(void);
void WI_DrawOverlay(void);
extern int wi_overlay;
void F_DrawFinale(void);
// Screen wipes: (width, height, tics) -> int; do is non-zero when finished.
typedef struct
{
    int (*init)(int width, int height, int tics);
    int (*do_wipe)(int width, int height, int tics);
    int (*render)(int width, int height, int tics);
    int (*exit)(int width, int height, int tics);
} wipe_t;
extern wipe_t wipes[5];
enum
{
    MESSAGE_NONE = 0,
    MESSAGE_TOGGLE = 1,
    MESSAGE_OBITUARY = 3,
};
bool HU_HandleChatInput(const event_t *ev);
bool AM_Responder(const event_t *ev);
bool F_HandleFinaleInput(const event_t *ev);
void AM_initVariables(void);
void HU_StartCrosshair(void);
extern int chat_on;
extern char chatchars[128];
extern int head, tail;                 // chat queue: writer and reader index
extern int minimap;
extern int hud_level_stats, hud_level_time;
extern int last_index, last_time, distance, duration; // weapon carousel
extern int show_messages;
typedef struct
{
    int in_game;
    int kills;
    int items;
    int secrets;
    int time;
    int frags[MAXPLAYERS];
    int score;
} wbplayerstruct_t;
typedef struct
{
    int episode;
    int didsecret;
    int last;
    int next;
    int next_episode;
    mapinfo_t *last_mapinfo;
    mapinfo_t *next_mapinfo;
    int max_kills;
    int max_items;
    int max_secrets;
    int max_frags;
    int par_time;
    int player_number;
    wbplayerstruct_t plyr[MAXPLAYERS];
    int total_time;
    level_t *visited;
} wbstartstruct_t;
typedef wbstartstruct_t wminfo_t;
// The intermission record of the level being left (filled by the game
// flow at completion, reset by the level set-up).
extern wminfo_t wminfo;
void ST_Start(void);
void ST_Ticker(void);
void AM_Ticker(void);
void AM_Stop(void);
void AM_ApplyColors(void);
void WI_TickIntermission(void);
void WI_BeginIntermission(wminfo_t *wbstartstruct);
void F_TickFinale(void);
void F_StartFinale(void);
void HU_UpdateCommandHistory(const ticcmd_t *cmd);
void HU_ResetCommandHistory(void);
void HU_ClearMessages(void);
extern int hud_command_history;
// Makes the status bar blink key icons (per colour: 0 none, 1 card,
// 2 skull, 3 card and skull, 4 card or skull).
void ST_SetKeyBlink(struct player_s *player, int blue, int yellow, int red);

// The crosshair as the HUD leaves it for the renderer: picture, half size
// and place in 320x200 units, colour translation (null: not shown), the
// health and ammo bars beside it and the target indicators.
typedef struct
{
    patch_t *patch;
    int w, h;
    int x, y;
    const byte *cr;
    patch_t *hb_patch;
    patch_t *ab_patch;
    int hb_shift;
    int hb_yoffset;
    int hb_crop;
    int bar_spacing;
    int ab_yoffset;
    int ab_crop;
    patch_t *lpatch, *rpatch;
    int lx, ly;
    int rx, ry;
    int side;  // -1 left, 0 none, 1 right
} crosshair_t;
extern crosshair_t crosshair;
