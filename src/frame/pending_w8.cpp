// Weak stand-ins for the services declared in pending_w8.h.  Each does
// nothing (or holds its neutral value) until the module that owns it is
// built and defines it for real.
#include "frame/pending_w8.h"

[[gnu::weak]] void R_InitYLookup(void) {}
// The flag is the request to rebuild. Clearing it marks the request as served; left set, it would
// make a caller that tests it ask again on every pass. A real definition has to keep this part of
// the contract.
[[gnu::weak]] void R_InitColormaps(void) { init_colormaps = 0; } // done: nothing to rebuild yet
[[gnu::weak]] void R_InitLightTables(void) { init_light_tables = 0; } // done: nothing to rebuild yet
// Serves the request held in setsizeneeded without touching scaledviewx, scaledviewy or
// scaledviewwidth, which keep their current values.
[[gnu::weak]] void R_ExecuteSetViewSize(void) { setsizeneeded = 0; } // done: nothing to rebuild yet
// The flag paired with this function is init_radfog, which its name does not suggest. Clearing
// init_light_tables here instead would leave the fog request pending.
[[gnu::weak]] void R_InitDistLightTables(void) { init_radfog = 0; } // done: nothing to rebuild yet
[[gnu::weak]] void R_DrawViewBorder(void) {}
[[gnu::weak]] void R_FillBackScreen(void) {}
[[gnu::weak]] void R_RenderPlayerView(player_t *) {}
// The 8 and 32 versions share the signature of standin_drawer_t, so the matching family pointer
// can switch between them when the colour depth changes.
[[gnu::weak]] void DrawHOMDetector8(void) {}
[[gnu::weak]] void DrawPlane8(void) {}
[[gnu::weak]] void CalculateLighting8(void) {}
[[gnu::weak]] void DrawVisSpriteLoop8(void) {}
[[gnu::weak]] void DrawHOMDetector32(void) {}
[[gnu::weak]] void DrawPlane32(void) {}
[[gnu::weak]] void CalculateLighting32(void) {}
[[gnu::weak]] void DrawVisSpriteLoop32(void) {}
[[gnu::weak]] void DrawColumnCubesLoop8(void) {}
[[gnu::weak]] void DrawColumnBoundedLoop8(void) {}
[[gnu::weak]] void DrawColumnCubesLoopDithered8(void) {}
[[gnu::weak]] void DrawColumnBoundedLoopDithered8(void) {}
[[gnu::weak]] void DrawColumnCubesLoop32(void) {}
[[gnu::weak]] void DrawColumnBoundedLoop32(void) {}
[[gnu::weak]] void DrawColumnCubesLoopDithered32(void) {}
[[gnu::weak]] void DrawColumnBoundedLoopDithered32(void) {}
// These two carry no depth suffix, unlike the voxel loops above, and both fit the single pointer
// VX_DrawColumn.
[[gnu::weak]] void VX_DrawColumnBounded(void) {}
[[gnu::weak]] void VX_DrawColumnCubes(void) {}
[[gnu::weak]] void DrawColumn8(void) {}
[[gnu::weak]] void DrawColumnDithered8(void) {}
[[gnu::weak]] void DrawColumn32(void) {}
[[gnu::weak]] void DrawColumnDithered32(void) {}
[[gnu::weak]] void DrawTranslatedColumn8(void) {}
[[gnu::weak]] void DrawTranslatedColumnDithered8(void) {}
[[gnu::weak]] void DrawTranslatedColumn32(void) {}
[[gnu::weak]] void DrawTranslatedColumnDithered32(void) {}
[[gnu::weak]] void DrawTLColumn8(void) {}
[[gnu::weak]] void DrawTLColumnDithered8(void) {}
[[gnu::weak]] void DrawTLColumn32(void) {}
[[gnu::weak]] void DrawTLColumnDithered32(void) {}
[[gnu::weak]] void DrawTRTLColumn8(void) {}
[[gnu::weak]] void DrawTRTLColumnDithered8(void) {}
[[gnu::weak]] void DrawTRTLColumn32(void) {}
[[gnu::weak]] void DrawTRTLColumnDithered32(void) {}
[[gnu::weak]] void DrawSpan8(void) {}
[[gnu::weak]] void DrawSpanDithered8(void) {}
[[gnu::weak]] void DrawSpan32(void) {}
[[gnu::weak]] void DrawSpanDithered32(void) {}
[[gnu::weak]] void DrawSpanWithRadialFog8(void) {}
[[gnu::weak]] void DrawSpanDitheredWithRadialFog8(void) {}
[[gnu::weak]] void DrawSpanWithRadialFog32(void) {}
[[gnu::weak]] void DrawSpanDitheredWithRadialFog32(void) {}
[[gnu::weak]] void DrawColumnShadow8(void) {}
[[gnu::weak]] void DrawColumnShadow32(void) {}
[[gnu::weak]] void DrawSkyColumn8(void) {}
[[gnu::weak]] void DrawSkyColumn32(void) {}
[[gnu::weak]] void AM_clearFB8(void) {}
[[gnu::weak]] void PutWuDot8(void) {}
[[gnu::weak]] void PutDot8(void) {}
[[gnu::weak]] void PutLine8(void) {}
[[gnu::weak]] void AM_clearFB32(void) {}
[[gnu::weak]] void PutWuDot32(void) {}
[[gnu::weak]] void PutDot32(void) {}
[[gnu::weak]] void PutLine32(void) {}
[[gnu::weak]] void DrawPatchColumn8(void) {}
[[gnu::weak]] void DrawPatchColumn8TR(void) {}
[[gnu::weak]] void DrawPatchColumn8TRTR(void) {}
[[gnu::weak]] void DrawPatchColumn8TL(void) {}
[[gnu::weak]] void DrawPatchColumn8TRTL(void) {}
[[gnu::weak]] void DrawPatchColumn8TRTRTL(void) {}
[[gnu::weak]] void DrawPatchColumn8Shadow(void) {}
[[gnu::weak]] void DrawPatchColumn32(void) {}
[[gnu::weak]] void DrawPatchColumn32TR(void) {}
[[gnu::weak]] void DrawPatchColumn32TRTR(void) {}
[[gnu::weak]] void DrawPatchColumn32TL(void) {}
[[gnu::weak]] void DrawPatchColumn32TRTL(void) {}
[[gnu::weak]] void DrawPatchColumn32TRTRTL(void) {}
[[gnu::weak]] void DrawPatchColumn32Shadow(void) {}
// The parameters match fillrect_t, so this function and V_FillRect32 can both be stored in
// V_FillRect. They are left unnamed because the empty body does not use them.
[[gnu::weak]] void V_FillRect8(int, int, int, int, byte) {}
[[gnu::weak]] void V_FillRect32(int, int, int, int, byte) {}
[[gnu::weak]] void V_ShadeRect8(void) {}
[[gnu::weak]] void V_ShadowRect8(void) {}
[[gnu::weak]] void V_TileBlock64_8(void) {}
[[gnu::weak]] void V_ShadeRect32(void) {}
[[gnu::weak]] void V_ShadowRect32(void) {}
[[gnu::weak]] void V_TileBlock64_32(void) {}
[[gnu::weak]] void V_DrawPatch(int, int, patch_t *) {}
[[gnu::weak]] void V_DrawPatchFullScreen(patch_t *) {}
// The parameter list must match the declaration in the header exactly. C++ would take a different
// list as a new overload, and calls to the declared function would then fail to link.
[[gnu::weak]] void V_DrawPatchShadowed(int, int, int, int, patch_t *, const byte *, crop_t, const byte *, const byte *) {}
[[gnu::weak]] void V_DrawBlock(int, int, int, int, const byte *) {}
[[gnu::weak]] void V_DrawBlock32(int, int, int, int, const pixel32_t *) {}
[[gnu::weak]] void AM_ResetScreenSize(void) {}
[[gnu::weak]] void AM_Drawer(void) {}
[[gnu::weak]] void ST_InitRes(void) {}
[[gnu::weak]] void ST_DrawStatusBar(void) {}
[[gnu::weak]] void WI_DrawIntermission(void) {}
[[gnu::weak]] void WI_DrawOverlay(void) {}
[[gnu::weak]] void F_DrawFinale(void) {}
[[gnu::weak]] void M_Drawer(void) {}
[[gnu::weak]] void I_ReadGyro(void) {}
// An overload separate from the I_UpdateGamepad(event_type_t, bool) defined in pending_w9.cpp.
// Replacing one of them leaves the other in place.
[[gnu::weak]] void I_UpdateGamepad(void) {}
[[gnu::weak]] void StartSoundEx(void *, int, int, int) {}
// Static storage starts all 128 chains as null, which is the empty hash.
[[gnu::weak]] visplane_s *visplanes[128];
[[gnu::weak]] visplane_s *freetail;
// Holds the address of the link where the next freed plane is attached. While the list is empty
// that link is freetail itself, so storing a plane through *freehead makes freetail point to it
// with no special case. Code that takes the last plane off the list must set freehead back to
// &freetail, or it would keep pointing into a plane that is in use again.
[[gnu::weak]] visplane_s **freehead = &freetail;
[[gnu::weak]] int init_colormaps;
[[gnu::weak]] int init_light_tables;
[[gnu::weak]] int init_draw_functions;
[[gnu::weak]] int init_radfog;
[[gnu::weak]] int dithered_lighting;
[[gnu::weak]] int bounded_voxels_rendering;
[[gnu::weak]] int allow_truecolor_dithering;
[[gnu::weak]] int sky_projection;
[[gnu::weak]] pixel32_t ***pal_colormaps;
[[gnu::weak]] pixel32_t **colormaps32;
[[gnu::weak]] pixel32_t *fullcolormap32;
[[gnu::weak]] byte *skytran;
// From here to openings the tables start as null pointers. Their sizes depend on the resolution,
// so they must be allocated before the first access and again when the resolution changes.
[[gnu::weak]] angle_t *xtoviewangle;
[[gnu::weak]] angle_t *linearskyangle;
[[gnu::weak]] angle_t *xtoskyangle;
[[gnu::weak]] int *negonearray;
[[gnu::weak]] int *screenheightarray;
[[gnu::weak]] int *clipbot;
[[gnu::weak]] int *cliptop;
[[gnu::weak]] int *columnofs;
// In Doom's layout the address of a pixel is ylookup[y] + columnofs[x]. The 32-bit table has its
// own element type, so the same column offset counts pixels in both depths.
[[gnu::weak]] byte **ylookup;
[[gnu::weak]] pixel32_t **ylookup32;
[[gnu::weak]] byte *solidcol;
[[gnu::weak]] int *floorclip;
[[gnu::weak]] int *ceilingclip;
[[gnu::weak]] int *spanstart;
[[gnu::weak]] fixed_t *cachedheight;
[[gnu::weak]] fixed_t *cacheddistance;
[[gnu::weak]] fixed_t *cachedxstep;
[[gnu::weak]] fixed_t *cachedystep;
[[gnu::weak]] angle_t *cachedrotation;
[[gnu::weak]] fixed_t *yslope;
[[gnu::weak]] int *openings;
// Zero capacity agrees with the null openings pointer; the two must be updated together.
[[gnu::weak]] int maxopenings;
[[gnu::weak]] int setsizeneeded;
// Matches screenblocks, so no size change is pending at start. In Doom's view sizing a block is 32
// pixels of a 320-pixel screen, so 10 blocks give 10 * 32 = 320, the full width.
[[gnu::weak]] int setblocks = 10;
[[gnu::weak]] int screenblocks = 10;
[[gnu::weak]] int scaledviewx;
[[gnu::weak]] int scaledviewy;
[[gnu::weak]] int scaledviewwidth;
// A fixed-point distance of 2048 map units. With the usual FRACUNIT of 65536 this is 134217728,
// which fits a signed 32-bit integer.
[[gnu::weak]] fixed_t vx_max_dist = 2048 * FRACUNIT;
[[gnu::weak]] int freecam_mode;
// The family pointers from here to V_TileBlock64 start null, not aimed at the empty functions
// above. One has to be assigned before it is called, even when the drawer it will get does
// nothing.
[[gnu::weak]] standin_drawer_t DrawHOMDetector, DrawPlane, CalculateLighting, DrawVisSpriteLoop;
[[gnu::weak]] standin_drawer_t DrawColumnCubesLoop, DrawColumnBoundedLoop, VX_DrawColumn;
// colfunc holds its own copy of a drawer address. Assigning a new function to R_DrawColumn does
// not change colfunc, so it has to be set again after a switch of family.
[[gnu::weak]] standin_drawer_t R_DrawColumn, colfunc, R_DrawTranslatedColumn, R_DrawTLColumn, R_DrawTRTLColumn,
    R_DrawSpan, R_DrawSpanWithRadialFog, R_DrawColumnShadow, R_DrawSkyColumn;
[[gnu::weak]] standin_drawer_t AM_clearFB, PutWuDot, PutDot, PutLine;
[[gnu::weak]] standin_drawer_t DrawPatchColumn, DrawPatchColumnTR, DrawPatchColumnTRTR, DrawPatchColumnTL,
    DrawPatchColumnTRTL, DrawPatchColumnTRTRTL, DrawPatchColumnShadow;
[[gnu::weak]] standin_drawer_t V_ShadeRect, V_ShadowRect, V_TileBlock64;
[[gnu::weak]] int automapactive;
[[gnu::weak]] int automapoverlay;
[[gnu::weak]] int st_wide_shift;
[[gnu::weak]] int st_refresh_background;
[[gnu::weak]] void *sbardef;
[[gnu::weak]] int hud_anchoring;
[[gnu::weak]] int hud_crosshair;
[[gnu::weak]] int wi_overlay;
// Until the wipes exist every kind finishes at once.
static int WipeStandIn(int, int, int)
{
    // Non-zero is the finished answer of do_wipe. Returning 0 would keep a loop that waits for the
    // wipe to end running forever.
    return 1;
}
// The initialisers follow the member order init, do_wipe, render, exit. All 5 * 4 = 20 pointers
// are filled, so a step can be called without a null test as long as the wipe index is 0 to 4.
[[gnu::weak]] wipe_t wipes[5] = {
    {WipeStandIn, WipeStandIn, WipeStandIn, WipeStandIn}, {WipeStandIn, WipeStandIn, WipeStandIn, WipeStandIn},
    {WipeStandIn, WipeStandIn, WipeStandIn, WipeStandIn}, {WipeStandIn, WipeStandIn, WipeStandIn, WipeStandIn},
    {WipeStandIn, WipeStandIn, WipeStandIn, WipeStandIn},
};
[[gnu::weak]] int setup_page_display;
[[gnu::weak]] int setup_page_statusbar;
[[gnu::weak]] int gyro_enable;
[[gnu::weak]] int fractionaltic;
[[gnu::weak]] int show_envark;
[[gnu::weak]] int hide_weapon;
