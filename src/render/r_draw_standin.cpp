// Stand-ins for tables of other renderer modules that the drawers, the
// texture set-up and the start-up read: each is weak and holds its neutral
// value until its owner's definition replaces it.
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_span.h"

[[gnu::weak]] const int *planezlightoffset;
[[gnu::weak]] const int *planezlight_nextcolormap;
[[gnu::weak]] const byte *planezlight_ditherlevel;

// Light and translucency tables and start-up steps of other renderer
// modules that R_Init calls or fills.
struct skydefs_s;
[[gnu::weak]] byte translationtables[3 * 256];
[[gnu::weak]] byte RGB32k[32][32][32];
[[gnu::weak]] uint32_t Col2RGB8[65][256];
[[gnu::weak]] skydefs_s *skydefs;
