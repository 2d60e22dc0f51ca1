// Stand-ins for the parts of the renderer the frame and the BSP walk call
// before they are built: each is weak and does nothing (or holds its
// neutral value) until the real definition replaces it.
#include "render/r_bsp.h"
#include "render/r_main.h"

// Waits for the renderer's settings.
[[gnu::weak]] int autodetect_hom;
