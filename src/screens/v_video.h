// 2D drawing on the virtual screen: column pictures with translations,
// translucency, crop, flip and drop shadow; rectangles, darkening, flat
// tiling, copies, blocks and backgrounds; and the one checked way to fetch
// the pictures of lumps that all of it draws.  8-bit and true-colour members
// are reached through pointers that InitColor sets for the current depth.
//
// The virtual screen has 200 rows and video.base_width columns.  Patch calls
// take x in the centred 320-column frame (wide_delta is added); rectangle,
// block, tile and copy calls take x from the window's left edge.
#pragma once

#include <cstdint>

#include "core/kv_types.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/v_palette.h"

// Part of a picture to draw.  With center set, left and top count from the
// picture's centre; width and height 0 mean the whole picture.
typedef struct
{
    int32_t left;   // first source column drawn
    int32_t top;    // rows to shift the picture up
    int32_t center;
    int32_t width;
    int32_t height;
} crop_t;

extern const crop_t no_crop;

// One post of a picture in one real column, as handed to a column drawer.
typedef struct
{
    int x;            // real column
    int y1, y2;       // first and last real row, inclusive
    fixed_t frac;     // 16.16 offset into the source added at the first row
    fixed_t step;     // 16.16 source rows per real row
    const byte *source;
} patch_column_t;

typedef void (*patch_column_drawer_t)(const patch_column_t *column);

// Drawing state shared by the patch calls and the renderer's weapon sprites.
extern const byte *translation;   // applied first, null when none
extern const byte *translation2;  // applied second, null when none
extern patch_column_drawer_t drawcolfunc;
extern int drawing_shadow;        // nonzero: every patch goes through the shadow drawer
extern int shadows_on;            // 0 around one call suppresses its drop shadow

// Darkening tables of the drop shadow: levels 0 (lightest) to 10 (darkest),
// and the one in use (level 10 unless a fading element picks another).
extern byte *shadow_colormaps[11];
extern byte *shadow_colormap;

// Settings.
extern int hud_menu_shadows;
extern int hud_menu_shadows_filter_pct;

// Column drawers and their members of both depths.
extern patch_column_drawer_t DrawPatchColumn, DrawPatchColumnTR, DrawPatchColumnTRTR, DrawPatchColumnTL,
    DrawPatchColumnTRTL, DrawPatchColumnTRTRTL, DrawPatchColumnShadow;
void DrawPatchColumn8(const patch_column_t *column);
void DrawPatchColumn8TR(const patch_column_t *column);
void DrawPatchColumn8TRTR(const patch_column_t *column);
void DrawPatchColumn8TL(const patch_column_t *column);
void DrawPatchColumn8TRTL(const patch_column_t *column);
void DrawPatchColumn8TRTRTL(const patch_column_t *column);
void DrawPatchColumn8Shadow(const patch_column_t *column);
void DrawPatchColumn32(const patch_column_t *column);
void DrawPatchColumn32TR(const patch_column_t *column);
void DrawPatchColumn32TRTR(const patch_column_t *column);
void DrawPatchColumn32TL(const patch_column_t *column);
void DrawPatchColumn32TRTL(const patch_column_t *column);
void DrawPatchColumn32TRTRTL(const patch_column_t *column);
void DrawPatchColumn32Shadow(const patch_column_t *column);

// The general patch call: (x, y) minus the offsets, with optional tables
// (null for none), a crop and, when enabled, a drop shadow first.
void V_DrawPatchShadowed(int x, int y, int leftoffset, int topoffset, patch_t *patch, const byte *translation1,
                         crop_t crop, const byte *translation2_, const byte *tranmap_);
// The patch at (x, y) minus its own offsets; plain, no shadow.
void V_DrawPatch(int x, int y, patch_t *patch);
// Fills the screen with the darkest colour and centres the patch at row 0.
void V_DrawPatchFullScreen(patch_t *patch);
// The main pass of V_DrawPatchShadowed, mirrored when flip is nonzero.
void DrawPatchInternal(int x, int y, int leftoffset, int topoffset, const byte *tranmap_,
                       const byte *translation1, const byte *translation2_, crop_t crop, patch_t *patch,
                       int flip);

// Rectangles in virtual units of the full frame; the colour is an index.
typedef void (*fillrect_t)(int x, int y, int width, int height, byte color);
typedef void (*shadowrect_t)(int x, int y, int width, int height);
typedef void (*shaderect_t)(int x, int y, int width, int height, int shade);
typedef void (*tileblock_t)(int y, int width, int height, const byte *flat);

extern fillrect_t V_FillRect;
extern shadowrect_t V_ShadowRect;
extern shaderect_t V_ShadeRect;
extern tileblock_t V_TileBlock64;

void V_FillRect8(int x, int y, int width, int height, byte color);
void V_FillRect32(int x, int y, int width, int height, byte color);
void V_ShadowRect8(int x, int y, int width, int height);
void V_ShadowRect32(int x, int y, int width, int height);
void V_ShadeRect8(int x, int y, int width, int height, int shade);
void V_ShadeRect32(int x, int y, int width, int height, int shade);
// What V_ShadeRect maps each palette index to at a shade (clamped to the
// light levels): an index, or a finished pixel; null without colormaps.
const byte *V_ShadeMap8(int shade);
const pixel32_t *V_ShadeMap32(int shade);
void V_TileBlock64_8(int y, int width, int height, const byte *flat);
void V_TileBlock64_32(int y, int width, int height, const byte *flat);

// Copies a rectangle from a buffer laid out like the drawing target (same
// row pitch, linesize) into the target.
void V_CopyRect(int srcx, int srcy, const byte *source, int width, int height, int destx, int desty);
void V_CopyRect32(int srcx, int srcy, const pixel32_t *source, int width, int height, int destx, int desty);
// The same from a buffer with its own row pitch (in pixels) and source_rows
// real rows, such as the status bar strip; rows past them are not read.
void V_CopyRectFrom(int srcx, int srcy, const byte *source, int source_pitch, int source_rows, int width, int height,
                    int destx, int desty);
void V_CopyRectFrom32(int srcx, int srcy, const pixel32_t *source, int source_pitch, int source_rows, int width,
                      int height, int destx, int desty);

// Draws width x height linear source pixels at (x, y), scaled to the frame.
void V_DrawBlock(int x, int y, int width, int height, const byte *src);
void V_DrawBlock32(int x, int y, int width, int height, const pixel32_t *src);

// A rectangle of virtual units clipped to the virtual screen and mapped to
// real pixels: false when nothing of it is visible.
typedef struct
{
    int vx1, vy1;  // first visible virtual column and row
    int x1, x2;    // real columns, inclusive
    int y1, y2;    // real rows, inclusive
} v_area_t;
bool V_ClipArea(int x, int y, int width, int height, v_area_t *area);

// Pictures of lumps.  Every picture the screens and menus draw is fetched
// through these (v_picture.cpp).  They give the lump's data as a column
// patch in a block of the tag (V_CachePatchNum) only when it is one: its
// header and column offsets lie inside its data (V_IsPatchData).  Any other
// lump gives null, after one warning naming it; a null picture draws
// nothing, and every drawer tests for it before reading a header field.
patch_t *V_CachePicture(int lump, zone_tag_t tag);
// The newest lump of the name in the global namespace; a missing one is
// fatal ("%.8s not found!").
patch_t *V_CachePictureName(const char *name, zone_tag_t tag);
// The newest lump of the name in the namespace; null, without a warning,
// when there is none.
patch_t *V_CheckPictureName(const char *name, lump_namespace_t ns, zone_tag_t tag);

// The patch's block holds at least its header: the drawing calls' own
// guard for pictures handed to them from anywhere else.
bool V_PatchHasHeader(const patch_t *patch);
// Every column of the picture is opaque over its rows 0 .. rows - 1 (posts
// read within the picture's block).
bool V_PatchCoversRows(const patch_t *patch, int rows);
// The rows of the picture its posts ink, first to end (excluded), within
// its height (posts read within the picture's block); false when it inks
// none.
bool V_PatchInkRows(const patch_t *patch, int *first, int *end);

// Tiles the named flat over the whole virtual screen.
void V_DrawBackground(const char *name);

// The 2D drawers of one colour depth.
typedef struct
{
    patch_column_drawer_t column, column_tr, column_trtr, column_tl, column_trtl, column_trtrtl, column_shadow;
    fillrect_t fill_rect;
    shaderect_t shade_rect;
    shadowrect_t shadow_rect;
    tileblock_t tile_block;
} v_depth_drawers_t;

// The tables by depth: [0] 8-bit, [1] true colour.  A test may point an
// entry at a table of its own before the depth is chosen.
extern const v_depth_drawers_t *v_depth_drawers[2];

// Points the 2D drawers at the table of the depth (I_SetColourDepth asks).
void V_SelectDepth(bool truecolor);

// Builds the shadow tables that are needed from PLAYPAL's first palette.
void V_InitShadowColormaps(void);
