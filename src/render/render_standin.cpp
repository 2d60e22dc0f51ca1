// Entry points of the renderer called by the program frame.  The renderer
// is not built yet: each does nothing until its real definition replaces it.
#include "render/r_main.h"

[[gnu::weak]] void R_Init(void) {}
[[gnu::weak]] void VX_Init(void) {}
[[gnu::weak]] void R_SetFuzzColumnMode(void) {}
[[gnu::weak]] void CalcViewAngle_RawInput(void) {}
[[gnu::weak]] void CalcViewAngle_LerpFakeLongTics(void) {}
[[gnu::weak]] int zoomed;
[[gnu::weak]] int freecam_on;
