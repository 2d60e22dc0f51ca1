// Ticcmd building: the console player's input of one tic condensed into a
// ticcmd_t, the motion accumulators fed by mouse, stick and gyro events
// between tics, the turning carry that keeps fractions of a turn from tic
// to tic, and the local view that turns the picture ahead of the game tic.
#pragma once

#include <cstdint>

#include "frame/d_event.h"
#include "frame/d_ticcmd.h"
#include "state/g_input.h"


// Fractions left over by the roundings of one tic.
typedef struct
{
    double angle;
    double pitch;
    double side;
    double vertical;
} carry_t;

extern carry_t carry, prevcarry;

// Motion accumulators, emptied by every built ticcmd.
extern float mousex, mousey, mousex_tic;
extern ticcmd_t basecmd;
extern int turnheld;

extern const int direction[2];          // sign by an invert setting

// Scales and turn modifiers.
extern double mouse_sens_angle, mouse_sens_pitch, mouse_sens_side, mouse_sens_vert, mouse_scale;
extern float mouse_h_modifier, mouse_v_modifier;

// Variant functions, chosen when settings change.
extern double (*AccelerateMouse)(float value);
extern int (*RoundSide)(double value);
extern int16_t (*G_CarryAngle)(double angle);
extern int16_t (*G_CarryAngleTic)(double angle);
extern void (*UpdateLocalView)(void);

double AccelerateMouse_Skip(float value);
double AccelerateMouse_RawInput(float value);
double AccelerateMouse_Velmorine(float value);
int RoundSide_Strict(double value);
int RoundSide_Full(double value);
int16_t CarryAngleTic_Full(double angle);
int16_t CarryAngle_Full(double angle);
int16_t CarryAngleTic_LowRes(double angle);
int16_t CarryAngle_LowRes(double angle);
int16_t CarryAngle_FakeLongTics(double angle);
void ClearLocalView(void);
void UpdateLocalView_FakeLongTics(void);

// Quickstart cache: the turns of the last quickstart_cache_tics built tics,
// replayed in the first tic after a level restart while recording.
constexpr int QUICKSTART_MAX = 35;
extern int16_t angleturn_cache[QUICKSTART_MAX];
extern float mousex_cache[QUICKSTART_MAX];
extern float axis_turn_cache[QUICKSTART_MAX];
extern float gyro_turn_cache[QUICKSTART_MAX];
extern int quickstart_index;

// Requests carried by the next ticcmd, and the double-click use.
extern int sendpause, sendreload, sendjoin, dclick;

// Strict demo recording: which device may move the player.
extern int first_event, enable_mouse, enable_gamepad;


// x rounded to the nearest integer, halves away from zero, saturated to
// the 16-bit range of the ticcmd fields.
int G_RoundInt16(double x);

void G_UpdateMouseVariables(void);
void G_UpdateSideMove(void);
void G_UpdateAngleFunctions(void);
void G_ComputeTurnModifiers(void);

bool G_MovementResponder(const event_t *ev);
void G_PrepMouseTiccmd(void);
void G_BuildTiccmd(ticcmd_t *cmd);
void G_ClearInput(void);
