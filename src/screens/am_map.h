// The automap: a top-down line drawing of the level, shown over the whole
// screen, over the 3D view, or in the minimap window a status bar element
// places.  This header owns the automap's globals and entry points: its
// state, window and scale (am_state.cpp), line drawing (am_lines.cpp),
// colours and settings (am_settings.cpp), input, marks and points of
// interest (am_input.cpp), and the frame drawer with the arrow shapes of the
// "AMAPDEF" lump (am_drawer.cpp).  The entry points the frame calls are
// declared in screens/st_stuff.h.
//
// Automap coordinates are signed 64-bit 20.12 values: a map coordinate
// shifted right by 4.  Scales are 16.16.
#pragma once

#include <cstdint>
#include <span>

#include "screens/st_stuff.h"
#include "state/am_marks.h"

struct json_s;
struct sector_s;

// A point and a line in automap coordinates.
typedef struct
{
    int64_t x, y;
} mpoint_t;

typedef struct
{
    mpoint_t a, b;
} amline_t;

// A line in screen pixels.
typedef struct
{
    struct
    {
        int x, y;
    } a, b;
} frameline_t;

// The minimap window, written by the status bar's minimap element (which
// then calls SwapScale and AM_ResetScreenSize); all zero when no element
// drives it.  Not the `minimap` setting, which only switches the element on.
typedef struct
{
    int x, y, w, h; // screen pixels
    int scale;      // map units across the width, 1024 for a scale of 1.0
    int active;     // 1: the automap draws into this window
} minimap_window_t;

extern minimap_window_t minimap_window;

// --- State, window and scale ----------------------------------------------

// Follow mode in use now; the configured mode is default_followplayer,
// which the configuration file keeps.  A loaded game changes only the mode
// in use; the player's own changes (the follow key, panning, the finder
// cheats) go through AM_SetFollowMode and change both.
extern int followplayer;
extern int default_followplayer;
extern int automap_grid;
extern int automaprotate;
extern uint32_t mapangle;
extern mpoint_t mapcenter;
extern int f_x, f_y, f_w, f_h;
extern int64_t m_x, m_y, m_w, m_h, m_x2, m_y2;
extern int64_t prev_m_x, prev_m_y;
extern int64_t old_m_x, old_m_y, old_m_w, old_m_h;
extern int min_x, max_x, min_y, max_y, max_w, max_h;
extern int scale_mtof, scale_ftom;
extern int min_scale_mtof, max_scale_mtof;
extern int full_scale_mtof, full_scale_ftom, full_min_scale_mtof, full_max_scale_mtof;
extern int last_full_automap;
extern mpoint_t m_paninc;
extern int mtof_zoommul, ftom_zoommul;
extern int mousewheelzoom;
extern player_t *am_plr; // the displayed player at the last start
extern int stopped;
extern int lastlevel, lastepisode;
extern int automapfirststart;
extern int am_refresh_background;
extern patch_t *marknums[10];

// Saturating 16.16 division: a / b, or the extreme of the result's sign
// when it does not fit (also for b = 0).
int AM_FixedDiv(int64_t a, int64_t b);

void AM_Start(void);
void AM_initScreenSize(void);
void AM_setMinMaxScale(void);
void AM_changeWindowLoc(void);
void SwapScale(void);
// m_w, m_h from the window and scale_ftom, keeping the view centre.
void AM_RecomputeSizeKeepCentre(void);

// --- Line drawing ------------------------------------------------------------

extern int thickness;
extern void (*AM_drawFline)(const frameline_t *fl, int color);

void AM_transformPoint(mpoint_t *p);
void AM_drawMline(const amline_t *ml, int color);
// The line (transformed map points) lies wholly to one side of the shown
// map rectangle, so drawing it writes nothing.
bool AM_LineOutsideView(const amline_t *ml);
void AM_drawLineCharacter(const amline_t *lines, int count, uint32_t angle, int color, int64_t x, int64_t y);
void AM_drawFline_Vanilla(const frameline_t *fl, int color);
void AM_drawFline_Smooth(const frameline_t *fl, int color);
void AM_ResetThickness(void);

// The clipping and conversion of AM_drawMline: false when nothing of the
// line is to be drawn (colour -1, or no part of it in view), else the
// clipped and mirrored screen line in *out and its colour in *color.
// `in_view`: the caller has found that AM_LineOutsideView is false.
bool AM_MapLineToFrame(const amline_t *ml, frameline_t *out, int *color, bool in_view = false);

// A frame's smooth lines in one batch: while one is open the smooth drawer
// records its lines, and AM_FinishLineBatch draws them on the worker pool,
// each participant clearing (when AM_ClearWindow asked for it) and drawing
// the shares of the rows it takes, shares of whole bands of `am_band_rows`
// rows.  The pixels are those of drawing the lines one by one.
extern int am_band_rows;

// A recorded line and the rows its pixels can reach.
typedef struct
{
    frameline_t line;
    int color;
    int row_lo, row_hi;
} batched_line_t;

// A list of recorded lines of one's own and the rows they reach, so that
// joining it to a batch need not read its lines again.
typedef struct
{
    batched_line_t *lines; // m_array
    int row_lo, row_hi;    // empty: INT_MAX, INT_MIN
} batch_list_t;

// Empties a list, keeping its room; frees it.
void AM_ClearBatchList(batch_list_t &list);
void AM_FreeBatchList(batch_list_t &list);

// Opens a batch when the smooth drawer of a colour depth's own table is in
// use; false, with nothing opened, otherwise.
bool AM_BeginLineBatch(void);
bool AM_LineBatchOpen(void);
// AM_clearFB(color), deferred to the rows' owners in an open batch.
void AM_ClearWindow(int color);
// Appends a line, as the smooth drawer records it, to a list of one's own
// (safe on any thread with its own list).
void AM_RecordLine(batch_list_t &list, const frameline_t *l, int color);
// AM_MapLineToFrame and, when it gives a line, AM_RecordLine.
void AM_RecordMapLine(batch_list_t &list, const amline_t *ml, int color, bool in_view);
// Puts a list's lines next in the batch's drawing order; the list stays
// untouched until the batch is finished.
void AM_BatchAppend(const batch_list_t &list);
// Draws and closes the open batch (nothing without one) in one job of the
// worker pool: first units 0 .. units - 1 of `unit`, recording work taken
// by the participants as it comes (each unit into lists of its own), then
// `sequel` on one thread once they are all done (joining those lists with
// AM_BatchAppend, recording what follows them), then the drawing.  Neither
// writes pixels: the rows' clear may already be running.
void AM_FinishLineBatch(int units, void (*unit)(int), void (*sequel)(void));
// 1 when the map is squashed to square pixels (aspect correction and the
// automap's own switch both on).
bool AM_SquareAspect(void);

// --- Colours and settings ------------------------------------------------------

extern int automap_overlay_darkening;
extern int map_point_coord;
extern int map_secret_after;
extern int map_keyed_door;
extern int map_smooth_lines;
extern int map_line_thickness;
extern int map_hitboxes;
extern int mapcolor_preset;
extern int automapsquareaspect;
extern int minimap_double_press;
extern int fancy_teleport;

// Configured colours (palette indices of the base palette) and the ones
// drawn with (remapped to the current palette).
extern int mapcolor_back, mapcolor_grid, mapcolor_wall, mapcolor_fchg, mapcolor_cchg, mapcolor_clsd,
    mapcolor_rkey, mapcolor_bkey, mapcolor_ykey, mapcolor_rdor, mapcolor_bdor, mapcolor_ydor, mapcolor_tele,
    mapcolor_secr, mapcolor_revsecr, mapcolor_trig, mapcolor_exit, mapcolor_unsn, mapcolor_flat, mapcolor_sprt,
    mapcolor_hair, mapcolor_sngl, mapcolor_plyr[4], mapcolor_frnd, mapcolor_enemy, mapcolor_item,
    mapcolor_hitbox;
extern int cur_mapcolor_back, cur_mapcolor_grid, cur_mapcolor_wall, cur_mapcolor_fchg, cur_mapcolor_cchg,
    cur_mapcolor_clsd, cur_mapcolor_rkey, cur_mapcolor_bkey, cur_mapcolor_ykey, cur_mapcolor_rdor,
    cur_mapcolor_bdor, cur_mapcolor_ydor, cur_mapcolor_tele, cur_mapcolor_secr, cur_mapcolor_revsecr,
    cur_mapcolor_trig, cur_mapcolor_exit, cur_mapcolor_unsn, cur_mapcolor_flat, cur_mapcolor_sprt,
    cur_mapcolor_hair, cur_mapcolor_sngl, cur_mapcolor_plyr[4], cur_mapcolor_frnd, cur_mapcolor_enemy,
    cur_mapcolor_item, cur_mapcolor_hitbox;
extern int key_color_R, key_color_B, key_color_Y;
extern int door_color_R, door_color_B, door_color_Y, door_color_misc;

// One row of the colour table: the configured and the current variable and
// the value of each preset (Vanilla, Fendal, Sarn, Orbisk).
typedef struct
{
    int *configured;
    int *current; // null for the level title's colour range
    int preset[4];
} mapcolor_t;

constexpr int NUM_MAPCOLORS = 31;
extern const mapcolor_t mapcolors[NUM_MAPCOLORS];

void AM_BindAutomapVariables(void);
// Puts the configured settings into use (once the configuration is read).
void AM_TakeConfiguredSettings(void);
// The player's own change of the follow mode: the mode in use and the
// configured one.
void AM_SetFollowMode(int on);
void AM_ColorPreset(void);

// --- Input, marks and points of interest ------------------------------------------

extern int buttons_state[6];
extern int f_paninc;
extern int m_zoomin_kbd, m_zoomout_kbd, m_zoomin_mouse, m_zoomout_mouse;
extern int bigstate;
extern int last_input_map_time;
extern int pointed_mark_index;
extern int highlight_timer;
extern int findtag;
extern struct sector_s *magic_sector;
extern int16_t magic_tag;
extern int magic_sector_colors[12], magic_line_colors[12];
extern int magic_sector_color, magic_line_color;
extern int magic_sector_color_pos, magic_line_color_pos;
extern int magic_sector_mark_color, magic_line_mark_color;
extern int highlight_color[4];

// The pointer: the centre of the shown map rectangle; AM_PointerFixed gives
// it in the level's fixed-point coordinates, wrapped to 32 bits.
mpoint_t AM_Pointer(void);
void AM_PointerFixed(fixed_t *x, fixed_t *y);
// The per-tic work of the input side (highlight timer, tag finder, colour
// cycle, the mark under the pointer); run by AM_Ticker.
void AM_TickPointsOfInterest(void);
// The highlight colours from the current palette.
void AM_InitHighlightColors(void);
// Clears the held pan and zoom inputs.
void AM_ClearButtons(void);
// Either Shift key is held.
bool AM_ShiftHeld(void);
// Makes room for one more mark (16 at first, then doubling).
void AM_GrowMarks(void);
// Replaces the marks with those of a save or rewind frame.  A colour
// outside 0..6 becomes 0; a mark whose coordinates are not finite or lie
// farther outside the level's bounds than a map's width is dropped with a
// warning.  Returns false when any mark was changed or dropped.
bool AM_InstallMarks(std::span<const markpoint_t> marks);
// A mark from a save's numbers: false, with a warning, when a coordinate
// is not finite or does not fit 64 bits; a colour outside 0..6 is passed on
// as 7 for AM_InstallMarks to report and replace.
bool AM_MarkFromNumbers(double x, double y, double color, markpoint_t *mark);

// --- Drawing and the arrow shapes ------------------------------------------------

typedef struct
{
    amline_t *player;       // growable arrays, or null when absent
    amline_t *player_cheat;
    amline_t *thing;
    amline_t *key;
} amdef_t;

extern amdef_t *amdef;
extern const int markcolors[7];

// The arrow shapes of the "AMAPDEF" lump; a failure is fatal.
void AM_LoadAmapDef(void);
// The lines of one shape object, or null when it has no "lines" array.
amline_t *ParseLines(const struct json_s *shape);
// The key of a door locked by one, by the line's special: 0 red, 1 blue,
// 2 yellow, 3 any or all keys, -1 otherwise (and always with the door
// colouring switched off).
int DoorType(const line_t *line);
// The colour a level line is drawn in, -1 when it is not drawn (without
// the highlight of the tag finder).
int AM_LineColor(const line_t *line);
