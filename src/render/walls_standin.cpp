// Stand-ins for the frame sequence, the BSP walk, the masked pass and the
// renderer settings that the walls, planes and skies read: each is weak and
// holds its neutral value until its owner's definition replaces it.
#include "render/r_segs.h"
#include "render/r_sky.h"

// Wait for the BSP walk: the seg being drawn, its sectors, the closed-door
// test and the planes the walk looked up for the subsector.
// Wait for the frame sequence: statistics, the view's extra light and
// fixed colormap row.

// Waits for the screenshots, which note the tic of the last one.
[[gnu::weak]] int lastshottic = -1000;
