// The view globals of the frame: the eye, the light and colormap choice,
// the statistics, the field-of-view effects and the copies of the viewed
// thing and player.  Set by the frame and read by the rest of the renderer,
// by sound, the automap and play code.  The saved border background lives
// here too, since the view-size code frees it.
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "render/r_main.h"

fixed_t viewx, viewy, viewz;
angle_t viewangle;
fixed_t viewsin, viewcos;
player_t *viewplayer;
int extralight;
byte *fixedcolormap;
pixel32_t *fixedcolormap32;
int fixedcolormapoffset;
fixed_t chasexofs, chaseyofs;
angle_t chaseaofs;
int rendered_segs, rendered_visplanes, rendered_vissprites, rendered_voxels;
int zoomed;
fovfx_t fovfx[NUMFOVFX];
angle_t viewangleoffset;
int sprite_shadows_on;
mobj_t povmobj;
player_t povplayer;
byte *background_buffer;
pixel32_t *background_buffer32;
