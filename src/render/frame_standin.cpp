// Stand-ins for the parts of the renderer the frame and the BSP walk call
// before they are built: each is weak and does nothing (or holds its
// neutral value) until the real definition replaces it.
#include "render/r_bsp.h"
#include "render/r_main.h"

// Waits for the visplanes: finding planes and the planes pass.
[[gnu::weak]] visplane_s *R_FindPlane(fixed_t, int, int, fixed_t, fixed_t, angle_t, int) { return nullptr; }
[[gnu::weak]] void R_DrawPlanes(void) {}
// Waits for the walls.
[[gnu::weak]] void R_StoreWallRange(int, int) {}
// Waits for the renderer's settings.
[[gnu::weak]] int autodetect_hom;
// Wait for the texture and flat directory of the renderer's start-up.
[[gnu::weak]] int skyflatnum = -1;
[[gnu::weak]] float r_fov = 90.0f;
// Keeps the renderer's start-up a stand-in until its data is in place.
[[gnu::weak]] void R_Init(void) {}
