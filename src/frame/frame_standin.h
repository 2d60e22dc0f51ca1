// Entry points of the frame's gamepad, gyro, cheats, exit screen,
// statistics report and presence services, which are not built yet.
#pragma once

#include "frame/d_event.h"
#include "state/g_input.h"

extern int joy_device;
extern int last_joy_device;
extern int joy_rumble;
extern void *gamepad;          // the open gamepad, null when none
void UpdatePlatform(void);
void DisableGamepadEvents(void);
void I_OpenGamepad(int device_index);
void CloseGamepad(void);
void I_ShutdownGamepad(void);
void G_UpdateGamepadVariables(void);
int I_GamepadDeviceCount(void);          // connected gamepads
int I_GamepadInstanceId(void);           // instance of the open one, -1 none
int I_GamepadPositionInList(int instance); // from 1, 0 when absent
void I_SetGyroAccel(float x, float y, float z); // current acceleration in g
void G_PrepGamepadTiccmd(void);
void G_PrepGyroTiccmd(void);
void I_UpdateDiscordPresence(const char *curstate, const char *details);
void I_ReadGyro(void);
extern int gyro_enable;
bool CheatResponder(const event_t *ev);
extern float axes[4];                 // strafe, forward, turn, look
extern float gyro_axes[2];            // turn, look
extern float axis_turn_tic;
extern float gyro_turn_tic;
extern int gyro_supported;
extern int joy_invert_forward, joy_invert_strafe, joy_invert_turn;
void I_UpdateGamepad(event_type_t type, bool with_buttons);
void I_StoreGamepadAxes(const event_t *ev); // the raw stick values of an axes event
void I_CalcGamepadAxes(bool strafe);
void I_CalcGyroAxes(bool strafe);
void I_UpdateGyroData(const event_t *ev);
void I_ResetGamepadState(void);
