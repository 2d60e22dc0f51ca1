// Services of frame modules that are not built yet (gamepad, exit screen,
// statistics report, presence), as the start-up sequence, the main loop and
// the event pump call them.  Each has a weak definition in pending_w7.cpp
// that does nothing until its module replaces it.
#pragma once

#include "frame/d_event.h"
#include "frame/d_state.h"
#include "frame/d_ticcmd.h"

// --- Game flow, frame composition and video (their own headers) ---------
#include "frame/d_display.h"
#include "frame/d_titleloop.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame/i_video.h"

extern int screen_wipe_internal;
typedef void (*fillrect_t)(int x, int y, int width, int height, byte color);
extern fillrect_t V_FillRect;

// --- Ticcmd building ------------------------------------------------------
extern void (*CalcViewAngle)(void);
extern int lowres_turn;

// --- Gamepad and gyro ----------------------------------------------------
extern int joy_enable;
extern int joy_device;
extern int last_joy_device;
extern int joy_rumble;
extern void *gamepad;          // the open gamepad, null when none
void UpdatePlatform(void);
void DisableGamepadEvents(void);
void I_OpenGamepad(int device_index);
void CloseGamepad(void);
void I_ShutdownGamepad(void);
int I_GamepadDeviceCount(void);          // connected gamepads
int I_GamepadInstanceId(void);           // instance of the open one, -1 none
int I_GamepadPositionInList(int instance); // from 1, 0 when absent
void I_SetGyroAccel(float x, float y, float z); // current acceleration in g
void G_PrepGamepadTiccmd(void);
void G_PrepGyroTiccmd(void);

// --- Exit screen, statistics, presence -----------------------------------
void D_EndVark(void);
extern int fast_exit;
void StatDump(void);
void I_UpdateDiscordPresence(const char *curstate, const char *details);
