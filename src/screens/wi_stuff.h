// The intermission between two levels: the statistics pages with their
// counters, the next-location page, the final pause, the picture set and the
// drawing of every page, the netgame overlay, and the add-on definitions of
// the backgrounds (INTERLEVEL lumps).  The game flow starts it with
// WI_BeginIntermission, ticks it with WI_TickIntermission and draws it with
// WI_DrawIntermission (screens/st_stuff.h); this header holds what the
// intermission's files share among themselves and with the tests.
#pragma once

#include "core/v_patch.h"
#include "screens/st_bar.h"
#include "screens/st_stuff.h"

// --- Settings --------------------------------------------------------------

extern int inter_entering_delay;   // the long "entering" pause of the commercial edition
extern int alt_interpic;           // 0 off, 1 over base backgrounds only, 2 always
extern int inter_ratio_stats;      // "count/total" instead of percentages

// --- Add-on background definitions ------------------------------------------

enum
{
    FRAME_INFINITE = 0x1,
    FRAME_FIXED = 0x2,
    FRAME_RANDOM = 0x4,
    FRAME_RANDOMSTART = 0x1000,
};

enum
{
    COND_MAP_GREATER = 1,
    COND_MAP_EQUAL = 2,
    COND_MAP_VISITED = 3,
    COND_MAP_NOT_SECRET = 4,
    COND_SECRET_VISITED = 5,
    COND_ON_LEAVING = 6,
    COND_ON_ENTERING = 7,
};

typedef struct
{
    int condition;
    int param;
} interlevel_condition_t;

typedef struct
{
    char *image;
    int type;
    int duration;     // tics
    int maxduration;  // tics
} interlevel_frame_t;

typedef struct
{
    interlevel_frame_t *frames;           // growable array or null
    interlevel_condition_t *conditions;   // growable array or null
    int x, y;
} interlevel_anim_t;

typedef struct
{
    interlevel_anim_t *anims;             // growable array or null
    interlevel_condition_t *conditions;   // growable array or null
} interlevel_layer_t;

typedef struct
{
    char *music;
    char *backgroundimage;
    interlevel_layer_t *layers;           // growable array or null
} interlevel_t;

// One animation shown on the current screen.
typedef struct
{
    interlevel_frame_t *frames;
    int x, y;
    int frame_index;
    int first;      // 1 while no duration has been chosen yet
    int tics_left;
} interlevel_animstate_t;

// The definitions of one intermission: null members where a level names no
// lump or its lump was refused.
typedef struct
{
    interlevel_t *leaving;
    interlevel_t *entering;
    interlevel_animstate_t *anim_states;  // growable array or null
    const char *background;               // picture of the definition in use, or null
} intermission_anims_t;

// Reads an INTERLEVEL lump; null when it is missing or refused.
interlevel_t *WI_ParseInterlevel(const char *lumpname);
void WI_FreeInterlevel(interlevel_t *definition);
// Frees wi.animation and everything it holds.
void WI_FreeAnimation(void);

// The background animations of the current screen: prepared at the start
// of each screen (first: the intermission's start), advanced once per tic
// and drawn; lump-defined ones when a definition applies, else the
// built-in ones.
void WI_initAnimatedBack(int first);
void WI_updateAnimatedBack(void);
void WI_drawAnimatedBack(void);

// --- State -----------------------------------------------------------------

typedef enum
{
    STAGE_NONE = -1,
    STAGE_STATS = 0,
    STAGE_NEXT_LOCATION = 1,
} intermission_stage_t;

// The intermission's state.  wbs is null until the first intermission.
typedef struct
{
    wminfo_t *wbs;
    int me;
    wbplayerstruct_t *plrs;
    intermission_stage_t state;
    int sp_state, ng_state, dm_state;
    int cnt_pause;
    int cnt;
    int bcnt;
    int acceleratestage;
    int snl_pointeron;
    // Single player: element 0; cooperative: one per player.
    int cnt_kills[MAXPLAYERS], cnt_items[MAXPLAYERS], cnt_secret[MAXPLAYERS], cnt_frags[MAXPLAYERS];
    int cnt2_kills, cnt2_items, cnt2_secret;
    int cnt_time, cnt_par, cnt_total_time;
    int dofrags;
    int dm_frags[MAXPLAYERS][MAXPLAYERS];
    int dm_totals[MAXPLAYERS];
    const char *exitpic, *enterpic;   // map-info pictures, or null
    intermission_anims_t *animation;  // or null
    int old_alt_interpic_on;
    int big_last;
    // Where the statistics page draws the level time and the command
    // history (widgets_placed set once they are laid out there).
    st_place_t time_place, cmd_place;
    int widgets_placed;
    // The room the widgets are laid out in.
    std::vector<st_box_t> layout_boxes;
} wi_state_t;

extern wi_state_t wi;
// Set while the picture set is loaded.
extern int wi_inited;

// --- Flow ------------------------------------------------------------------

void WI_initShowNextLoc(void);
void WI_updateStats(void);
void WI_updateNetgameStats(void);
// The frag sum of a player: frags against the others in the game minus
// suicides.
int WI_fragSum(const wbplayerstruct_t *player);
// Nonzero when the finished level's map-info entry ends the game.
int WI_endsGame(void);

// --- Pictures and drawing --------------------------------------------------

void WI_loadData(void);
void WI_unloadData(void);
// The level-name picture of a map index, or null.
patch_t *WI_levelName(int map);
// The built-in animations of episodes 0..2.
void WI_initBuiltinAnims(int first);
void WI_updateBuiltinAnims(void);
void WI_drawBuiltinAnims(void);
void WI_slamBackground(void);
// Numbers in the intermission's font; each gives the leftmost x used.
int WI_drawNum(int x, int y, int n, int digits);
void WI_drawPercent(int x, int y, int p);
void WI_drawTime(int x, int y, int seconds, int suck);
// Lays out the HUD's widgets drawn over the statistics page, each where it
// meets neither the page's pictures and texts nor the widget placed
// before: the level time's lines from the top-left corner (moved left by
// the widescreen shift), or as near below it as they fit; then the command
// history, updated, at the x and alignment the bar in use gives it, in the
// rows nearest the top where the most of its lines fit (those that do not
// are left out).  The boxes are its room to work in, emptied first (kept by
// the caller so that a tic allocates nothing once they have grown).
void WI_layOutWidgets(std::vector<st_box_t> &boxes);
// The name of the default background of the current episode.
const char *WI_defaultBackground(void);

// The alternative intermission background is showing (the darkened level
// view); the renderer and the level flow read it.
extern int alt_interpic_on;
