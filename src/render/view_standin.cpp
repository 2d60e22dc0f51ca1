// Stand-ins for what the fuzz drawers, the weapon sprites and the cameras
// read from modules that are not built yet: each is weak and holds its
// neutral value (or does nothing) until its owner's definition replaces it.
#include "render/r_draw.h"

// Waits for the renderer's settings: the partial-invisibility style.
[[gnu::weak]] int fuzzmode;
