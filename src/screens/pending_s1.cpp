// Globals that 2D drawing reads and whose owning modules are not built yet.
// Each moves to its owner when that module is built.
#include "core/kv_types.h"
#include "frame/i_palette.h"

[[gnu::weak]] const byte *tranmap;       // owned by the renderer's translucency maps
[[gnu::weak]] const byte *main_tranmap;  // owned by the renderer's translucency maps
[[gnu::weak]] byte **colormaps;          // owned by the renderer's light tables
[[gnu::weak]] int firstflat;             // owned by the renderer's flat directory
[[gnu::weak]] int message_fadeout;       // owned by the HUD messages
[[gnu::weak]] int carousel_fadeout = 1;  // owned by the weapon carousel
