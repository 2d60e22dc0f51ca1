// Services of modules that are not built yet, as the video output, palettes,
// frame composition and screenshots call them.  Each is defined weak in
// pending_w8.cpp and does nothing until its module replaces it.
#pragma once

#include <cstdint>

#include "core/kv_types.h"
#include "core/v_patch.h"
#include "frame/d_event.h"
#include "frame/d_state.h"
#include "frame/d_loop.h"
#include "frame/g_ticcmd.h"
#include "frame/i_input.h"
#include "frame/i_palette.h"
#include "frame/pending_w7.h"
#include "menus/m_menu.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"

// --- Renderer ---------------------------------------------------------------

// Drawer members of one colour depth; the families are chosen by InitColor
// and D_Display.
typedef void (*standin_drawer_t)(void);

// Visplane hash: 128 chains and the free list.
struct visplane_s;
// The forward declaration above is enough to declare pointers. Code that follows a chain or reads
// a plane needs the full definition of visplane_s.
extern visplane_s *visplanes[128];
extern visplane_s *freetail;
extern visplane_s **freehead;

extern int init_colormaps;
extern int init_light_tables;
extern int init_draw_functions;
extern int init_radfog;
extern int dithered_lighting;
extern int bounded_voxels_rendering;
extern int allow_truecolor_dithering;
extern int sky_projection;

// A colour is reached after three indexes here, after two in colormaps32 and after one in
// fullcolormap32. Mixing the levels up is a type error, not a silent misread.
extern pixel32_t ***pal_colormaps;
extern pixel32_t **colormaps32;
extern pixel32_t *fullcolormap32;
extern byte *skytran;

// Per-resolution tables of the renderer.
extern angle_t *xtoviewangle;
extern angle_t *linearskyangle;
extern angle_t *xtoskyangle;
// In Doom these two arrays are constant clip limits for columns that nothing hides: -1 above and
// the view height below. Both limits are exclusive, so a view 200 rows high leaves rows 0 to 199
// open.
extern int *negonearray;
extern int *screenheightarray;
extern int *clipbot;
extern int *cliptop;
extern int *columnofs;
extern byte **ylookup;
extern pixel32_t **ylookup32;
extern byte *solidcol;
// Used with ceilingclip as exclusive limits for each screen column, as in Doom. With ceilingclip
// at 10 and floorclip at 50, rows 11 to 49 are still open, which is 39 rows.
extern int *floorclip;
extern int *ceilingclip;
extern int *spanstart;
// In Doom's plane drawing this is the key of a cache with one entry per screen row. The cached
// distance and steps of a row can be reused only while the stored height equals the height of the
// plane being drawn, so the key must be reset when the view changes.
extern fixed_t *cachedheight;
extern fixed_t *cacheddistance;
extern fixed_t *cachedxstep;
extern fixed_t *cachedystep;
extern angle_t *cachedrotation;
extern fixed_t *yslope;
// The storage has room for maxopenings entries. Growing it can move the block, so pointers kept
// into the old one have to be rebased by the same offset.
extern int *openings;
extern int maxopenings;

extern int setsizeneeded;
// The requested size in blocks, kept apart from screenblocks so that a change can wait until
// R_ExecuteSetViewSize runs.
extern int setblocks;
extern int screenblocks;
extern int scaledviewx;
extern int scaledviewy;
extern int scaledviewwidth;
extern fixed_t vx_max_dist;
extern int freecam_mode;

void R_InitYLookup(void);
void R_InitColormaps(void);
void R_InitLightTables(void);
void R_ExecuteSetViewSize(void);
void R_InitDistLightTables(void);
void R_DrawViewBorder(void);
void R_FillBackScreen(void);
void R_RenderPlayerView(player_t *player);

// Callers go through these pointers; the functions below with the suffix 8 or 32 are the
// candidates for them. A new candidate must keep the empty parameter list.
extern standin_drawer_t DrawHOMDetector, DrawPlane, CalculateLighting, DrawVisSpriteLoop;
void DrawHOMDetector8(void);
void DrawPlane8(void);
void CalculateLighting8(void);
void DrawVisSpriteLoop8(void);
void DrawHOMDetector32(void);
void DrawPlane32(void);
void CalculateLighting32(void);
void DrawVisSpriteLoop32(void);

// Each of the two loop pointers has four candidates: plain or dithered, in 8 or 32 bits.
// VX_DrawColumn chooses instead between VX_DrawColumnBounded and VX_DrawColumnCubes.
extern standin_drawer_t DrawColumnCubesLoop, DrawColumnBoundedLoop, VX_DrawColumn;
void DrawColumnCubesLoop8(void);
void DrawColumnBoundedLoop8(void);
void DrawColumnCubesLoopDithered8(void);
void DrawColumnBoundedLoopDithered8(void);
void DrawColumnCubesLoop32(void);
void DrawColumnBoundedLoop32(void);
void DrawColumnCubesLoopDithered32(void);
void DrawColumnBoundedLoopDithered32(void);
void VX_DrawColumnBounded(void);
void VX_DrawColumnCubes(void);

extern standin_drawer_t R_DrawColumn, colfunc, R_DrawTranslatedColumn, R_DrawTLColumn, R_DrawTRTLColumn,
    R_DrawSpan, R_DrawSpanWithRadialFog, R_DrawColumnShadow, R_DrawSkyColumn;
void DrawColumn8(void);
void DrawColumnDithered8(void);
void DrawColumn32(void);
void DrawColumnDithered32(void);
void DrawTranslatedColumn8(void);
void DrawTranslatedColumnDithered8(void);
void DrawTranslatedColumn32(void);
void DrawTranslatedColumnDithered32(void);
void DrawTLColumn8(void);
void DrawTLColumnDithered8(void);
void DrawTLColumn32(void);
void DrawTLColumnDithered32(void);
void DrawTRTLColumn8(void);
void DrawTRTLColumnDithered8(void);
void DrawTRTLColumn32(void);
void DrawTRTLColumnDithered32(void);
void DrawSpan8(void);
void DrawSpanDithered8(void);
void DrawSpan32(void);
void DrawSpanDithered32(void);
void DrawSpanWithRadialFog8(void);
void DrawSpanDitheredWithRadialFog8(void);
void DrawSpanWithRadialFog32(void);
void DrawSpanDitheredWithRadialFog32(void);
// Shadow and sky columns have no dithered form, so turning dithering on or off must leave their
// pointers on the plain 8 or 32 version.
void DrawColumnShadow8(void);
void DrawColumnShadow32(void);
void DrawSkyColumn8(void);
void DrawSkyColumn32(void);

// --- Screens and HUD ---------------------------------------------------------

// Automap drawing pointers and their members.
extern standin_drawer_t AM_clearFB, PutWuDot, PutDot, PutLine;
void AM_clearFB8(void);
void PutWuDot8(void);
void PutDot8(void);
void PutLine8(void);
void AM_clearFB32(void);
void PutWuDot32(void);
void PutDot32(void);
void PutLine32(void);

// 2D patch column drawers.
extern standin_drawer_t DrawPatchColumn, DrawPatchColumnTR, DrawPatchColumnTRTR, DrawPatchColumnTL,
    DrawPatchColumnTRTL, DrawPatchColumnTRTRTL, DrawPatchColumnShadow;
// The depth comes before the TR, TL or Shadow suffix here. There are seven functions per depth,
// one for each of the seven pointers above, and all seven pointers should change together so that
// one patch is not drawn with mixed depths.
void DrawPatchColumn8(void);
void DrawPatchColumn8TR(void);
void DrawPatchColumn8TRTR(void);
void DrawPatchColumn8TL(void);
void DrawPatchColumn8TRTL(void);
void DrawPatchColumn8TRTRTL(void);
void DrawPatchColumn8Shadow(void);
void DrawPatchColumn32(void);
void DrawPatchColumn32TR(void);
void DrawPatchColumn32TRTR(void);
void DrawPatchColumn32TL(void);
void DrawPatchColumn32TRTL(void);
void DrawPatchColumn32TRTRTL(void);
void DrawPatchColumn32Shadow(void);

// 2D rectangles: (x, y, width, height, colour index) in virtual units.
void V_FillRect8(int x, int y, int width, int height, byte color);
// Takes a colour index like the 8-bit version, so the conversion to a 32-bit pixel belongs inside
// this function and not in its callers.
void V_FillRect32(int x, int y, int width, int height, byte color);
// Unlike V_FillRect, these pointers take no arguments. Adding parameters to one of the functions
// means changing the pointer type as well.
extern standin_drawer_t V_ShadeRect, V_ShadowRect, V_TileBlock64;
void V_ShadeRect8(void);
void V_ShadowRect8(void);
void V_TileBlock64_8(void);
void V_ShadeRect32(void);
void V_ShadowRect32(void);
void V_TileBlock64_32(void);

// Crop rectangle of the general patch call.
typedef struct
{
    // V_DrawPatchShadowed receives this structure by value, so the callee can adjust its copy
    // without changing the caller's.
    int left, top, width, height, midoffset;
} crop_t;

void V_DrawPatch(int x, int y, patch_t *patch);
void V_DrawPatchFullScreen(patch_t *patch);
void V_DrawPatchShadowed(int x, int y, int leftoffset, int topoffset, patch_t *patch, const byte *translation,
                         crop_t crop, const byte *translation2, const byte *tranmap);
// The source type separates the two block calls: byte elements here and pixel32_t elements in
// V_DrawBlock32.
void V_DrawBlock(int x, int y, int width, int height, const byte *src);
void V_DrawBlock32(int x, int y, int width, int height, const pixel32_t *src);

void AM_ResetScreenSize(void);
void AM_Drawer(void);
extern int automapactive;
extern int automapoverlay;

void ST_InitRes(void);
void ST_DrawStatusBar(void);
extern int st_wide_shift;
extern int st_refresh_background;
extern void *sbardef; // the loaded status bar definition, null when none
extern int hud_anchoring;
extern int hud_crosshair;

void WI_DrawIntermission(void);
void WI_DrawOverlay(void);
extern int wi_overlay;
void F_DrawFinale(void);

// Screen wipes: (width, height, tics) -> int; do is non-zero when finished.
typedef struct
{
    int (*init)(int width, int height, int tics);
    // Cannot be called plain do, because that is a C++ keyword.
    int (*do_wipe)(int width, int height, int tics);
    int (*render)(int width, int height, int tics);
    int (*exit)(int width, int height, int tics);
} wipe_t;
// Valid indexes are 0 to 4, so a wipe setting must be brought into that range before it selects an
// entry.
extern wipe_t wipes[5];


// --- Menus -------------------------------------------------------------------

// Options pages holding the video rows and the status-bar rows.
extern int setup_page_display;
extern int setup_page_statusbar;
void M_Drawer(void);

// --- Game flow, input, sound -------------------------------------------------

void I_ReadGyro(void);
void I_UpdateGamepad(void);
extern int gyro_enable;
extern int fractionaltic;
extern int show_envark;
extern int hide_weapon;

// Sound numbers of the screenshot procedure.
constexpr int sfx_oof = 34;
constexpr int sfx_tink = 87;
constexpr int sfx_radio = 108;
// The origin is not const here, unlike in S_StartSound, so a pointer to a const object is not
// accepted.
void StartSoundEx(void *origin, int sound, int pitch_mode, int rumble);
