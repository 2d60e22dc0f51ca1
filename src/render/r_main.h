// Services of the renderer used by the program frame.
#pragma once

// Renderer start-up; voxel models.
void R_Init(void);
void VX_Init(void);
// Re-selects the partial-invisibility column drawer.
void R_SetFuzzColumnMode(void);
// The two view-angle variants the start-up may put behind CalcViewAngle.
void CalcViewAngle_RawInput(void);
void CalcViewAngle_LerpFakeLongTics(void);

// View zoom state (0, 1, -1 = cleared) and the free camera.
extern int zoomed;
extern int freecam_on;
