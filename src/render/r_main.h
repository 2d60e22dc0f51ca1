// Services of the renderer used by the program frame.
#pragma once

#include "core/kv_types.h"
#include "actors/p_player.h"
#include "render/r_colormap.h"
#include "render/r_lights.h"

// Renderer start-up; voxel models.
void R_Init(void);
void VX_Init(void);
// Re-selects the partial-invisibility column drawer.
void R_SetFuzzColumnMode(void);
// The two view-angle variants the start-up may put behind CalcViewAngle.
void CalcViewAngle_RawInput(void);
void CalcViewAngle_LerpFakeLongTics(void);

// The view of the frame being drawn: eye position and direction, and the
// player whose view it is.
extern fixed_t viewx, viewy, viewz;
extern angle_t viewangle;
extern player_t *viewplayer;
// Vertical and horizontal scale constant of the projection (16.16).
extern fixed_t projection;

// View zoom state (0, 1, -1 = cleared) and the free camera.
extern int zoomed;
extern int freecam_on;

// Drawer members of one colour depth; the families are chosen by InitColor
// and D_Display.
typedef void (*drawer_func_t)(void);
// Visplane hash: 128 chains and the free list.
struct visplane_s;
extern int init_radfog;
// Per-resolution tables of the renderer.
extern angle_t *xtoviewangle;
extern angle_t *linearskyangle;
extern int *negonearray;
extern int *screenheightarray;
extern int *clipbot;
extern int *cliptop;
extern int *columnofs;
extern byte **ylookup;
extern pixel32_t **ylookup32;
extern byte *solidcol;
extern int *floorclip;
extern int *ceilingclip;
extern int *spanstart;
extern fixed_t *cachedheight;
extern fixed_t *cacheddistance;
extern fixed_t *cachedxstep;
extern fixed_t *cachedystep;
extern angle_t *cachedrotation;
extern fixed_t *yslope;
extern int *openings;
extern int maxopenings;
extern int setsizeneeded;
extern int setblocks;
extern int scaledviewx;
extern int scaledviewy;
extern int scaledviewwidth;
extern fixed_t vx_max_dist;
extern int freecam_mode;
// View window (unscaled and in screen pixels) and projection constants.
extern int scaledviewheight;
extern int scaledviewwidth_nonwide;
extern int viewwindowx, viewwindowy, viewwidth, viewheight;
extern int viewwidth_nonwide;
extern fixed_t viewheightfrac;
extern int centerx, centery;
extern fixed_t centerxfrac, centerxfrac_nonwide, centeryfrac;
extern fixed_t focallength;
extern fixed_t lightfocallength;
extern angle_t clipangle;
extern angle_t vx_clipangle;
extern int max_project_slope;
extern fixed_t pspritescale, pspriteiscale;
extern fixed_t skyiscale, skyiscalediff;
// View-centre offset of the alternative status bar, 16.16 rows.
extern fixed_t keshud_viewpitch;
// For each fine angle of the half circle ((angle + 90 degrees) >> 19), the
// view column where it is drawn.
extern int viewangletox[4096];
void R_InitTextureMapping(void);
void R_SetupFreelook(void);
// Field of view the projection was last built for, and the total look
// pitch of the view (signed angle units).
extern int viewpitch;
// Status bar heights in unscaled rows, and the alternative bar's state.
extern int st_height;
extern int st_height_screenblocks10;
extern int st_keshud;
// The saved border background of either depth.
extern byte *background_buffer;
extern pixel32_t *background_buffer32;
// Restores and re-stretches the level skies.
void R_UpdateStretchSkies(void);
extern int custom_fov;
void R_InitYLookup(void);
void R_InitColormaps(void);
void R_InitLightTables(void);
void R_ExecuteSetViewSize(void);
void R_InitDistLightTables(void);
void R_DrawViewBorder(void);
void R_FillBackScreen(void);
// Draws the bevelled frame around a rectangle of unscaled coordinates.
void R_DrawBorder(int x, int y, int width, int height);
// Brings the renderer up to date before a view is drawn, as every frame
// does first: the colormaps, light tables, view window, distance lights and
// drawers, each made anew only when a change asked for it (or it was never
// made, as in a program that has drawn no frame yet).  True when the view
// window was set anew.
bool R_PrepareView(void);
// Draws the view of player from its body and its eye's height.
void R_RenderPlayerView(player_t *player);
// The view of a player of the game in play, as the display, a screenshot
// and a save's picture draw it: the same, but before the level's first
// tic (which places the eye) from where that tic places it.
void R_RenderGameView(player_t *player);
// Set while a view is drawn bare, for a clean screenshot: neither the
// crosshair nor the weapon, whatever the settings of either say (they,
// which the configuration saves, are never switched for it).
extern int r_bare_view;
extern drawer_func_t DrawHOMDetector, DrawPlane, CalculateLighting, DrawVisSpriteLoop;
void DrawHOMDetector8(void);
void DrawPlane8(void);
void CalculateLighting8(void);
void DrawVisSpriteLoop8(void);
void DrawHOMDetector32(void);
void DrawPlane32(void);
void CalculateLighting32(void);
void DrawVisSpriteLoop32(void);
extern drawer_func_t DrawColumnCubesLoop, DrawColumnBoundedLoop, VX_DrawColumn;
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
extern drawer_func_t R_DrawColumn, colfunc, R_DrawTranslatedColumn, R_DrawTLColumn, R_DrawTRTLColumn,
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
void DrawColumnShadow8(void);
void DrawColumnShadow32(void);
void DrawSkyColumn8(void);
void DrawSkyColumn32(void);
// Blending tables: 65 weight rows of each palette colour packed for adding,
// and the palette index nearest each packed 15-bit colour.
extern uint32_t Col2RGB8[65][256];
extern byte RGB32k[32][32][32];
extern byte translationtables[3 * 256]; // the three green-range player translations
float R_FovFxChange(void);            // current change of the field of view, degrees
angle_t R_FreecamAngle(void);         // the free camera's view angle
extern int maxscreenblocks;
void P_InitFakeContrast(void);
void R_InvulMode(void);
void R_ClearLevelskies(void);
void R_AddLevelsky(const char *texture, line_t *transfer);
void R_ClearFOVFX(void);
void R_UpdateFreecam(fixed_t x, fixed_t y, fixed_t z, angle_t angle, angle_t ticangle, angle_t pitch,
                     int center, int select);
void R_FreecamReleaseLock(void);
void R_FreecamRequestReset(int kind);
int R_FreecamHasLock(void);
void R_StartTeleportZoom(double fov);
extern int chasecam_on;
extern int fov;
extern int lowres_turn_format;

// --- The frame.
// Sine and cosine of the view angle, the light rows added this frame, the
// whole-view light row (null when lighting is normal) and its offset.
extern fixed_t viewsin, viewcos;
extern int extralight;
extern byte *fixedcolormap;
extern pixel32_t *fixedcolormap32;
extern int fixedcolormapoffset;
// How far the chase camera moved and turned the eye this frame.
extern fixed_t chasexofs, chaseyofs;
extern angle_t chaseaofs;
// Statistics of the frame.
extern int rendered_segs, rendered_visplanes, rendered_vissprites, rendered_voxels;
// Field-of-view effects: the value of the previous tic, the value shown and
// the value of the current tic, in degrees.
typedef struct
{
    float old, current, now;
} fovfx_t;
enum
{
    FOVFX_ZOOM,
    FOVFX_SLOWMO,
    FOVFX_TELEPORT,
    NUMFOVFX
};
extern fovfx_t fovfx[NUMFOVFX];
// 0, or 90 or 270 degrees for side-screen views.
extern angle_t viewangleoffset;
extern int sprite_shadows_on;
// Copies of the viewed thing and player at the final eye, for sound and play.
extern mobj_t povmobj;
extern player_t povplayer;
// An angle between two tics: f is 16.16, the shorter way round.
angle_t R_InterpolateAngle(angle_t oldangle, angle_t newangle, fixed_t frac);
// Rebuilds the view window from blocks of the low-resolution pixel size.
void R_LowResPixels(void);
// The passes of the other parts of the renderer run by the frame.
void R_ClearDrawSegs(void);
void R_ClearPlanes(void);
void R_DrawPlanes(void);
void R_DrawMaskedPass(void);
void R_DrawPlayerSprites(void);
// Settings read by the frame.
extern int autodetect_hom;

// Shakes the view for an explosion at (x, y) of the given strengths.
void R_ExplosionShake(fixed_t x, fixed_t y, int strength, int range);
// Draws one weapon sprite record (R_DrawVisSprite; tests may record here).
struct vissprite_s;
extern void (*R_DrawPSpriteRecord)(struct vissprite_s *vis);
