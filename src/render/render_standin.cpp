// Stand-ins for the software renderer entry points until it is built: each is weak and
// does nothing (or holds its neutral value) until the real definition
// replaces it.
#include "core/m_config.h"
#include "render/r_bsp.h"
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_main.h"
#include "render/r_plane.h"
#include "render/r_span.h"

// Waits for the renderer's planes, light tables, view geometry and drawer
// choice.
[[gnu::weak]] byte *skytran;
[[gnu::weak]] angle_t *xtoskyangle;
[[gnu::weak]] int *clipbot;
[[gnu::weak]] int *cliptop;
[[gnu::weak]] byte *solidcol;
[[gnu::weak]] int *floorclip;
[[gnu::weak]] int *ceilingclip;
[[gnu::weak]] int *spanstart;
[[gnu::weak]] fixed_t *cachedheight;
[[gnu::weak]] fixed_t *cacheddistance;
[[gnu::weak]] fixed_t *cachedxstep;
[[gnu::weak]] fixed_t *cachedystep;
[[gnu::weak]] angle_t *cachedrotation;
[[gnu::weak]] int *openings;
[[gnu::weak]] int maxopenings;
[[gnu::weak]] standin_drawer_t DrawHOMDetector;
[[gnu::weak]] standin_drawer_t DrawPlane;
[[gnu::weak]] standin_drawer_t CalculateLighting;
// Waits for the view effects (zoom, teleport zoom, field of view), the
// skies, mirrored levels and the free camera.
[[gnu::weak]] int maxscreenblocks = 12;
[[gnu::weak]] int fov = 90;
[[gnu::weak]] int lowres_turn_format;
[[gnu::weak]] int pspr_invis_translucent;
[[gnu::weak]] int pspr_translucency_pct;
[[gnu::weak]] int sx_fix;
[[gnu::weak]] int custom_fov;

// Tables of the renderer read by the 2D drawers; they wait for the
// translucency maps, the light tables and the flat directory.
[[gnu::weak]] const byte *tranmap;      // translucency maps

// The view of the frame (field of view and look pitch).
[[gnu::weak]] int viewpitch;

// Waits for the renderer's settings.
[[gnu::weak]] int autodetect_hom;

