// The gamepad: one SDL game controller opened, listed and closed; its
// buttons, triggers and stick directions as gamepad buttons; its sticks as
// movement and camera values through dead zones, response curves, faster
// diagonals, the outer-edge ramp and the flick stick; button names by
// platform; and the settings of all this.
#pragma once

#include <cstdint>

#include <SDL2/SDL.h>

#include "core/d_event.h"

// Settings.
extern int joy_device, last_joy_device, joy_platform, joy_confirm, joy_stick_layout;
extern int joy_forward_sensitivity, joy_strafe_sensitivity, joy_turn_speed, joy_look_speed;
extern int joy_outer_turn_speed, joy_outer_look_speed, joy_outer_ramp_time;
extern int joy_movement_type, joy_movement_curve, joy_camera_curve;
extern int joy_movement_deadzone_type, joy_camera_deadzone_type;
extern int joy_movement_inner_deadzone, joy_camera_inner_deadzone;
extern int joy_movement_outer_deadzone, joy_camera_outer_deadzone, joy_trigger_deadzone;
extern int joy_invert_forward, joy_invert_strafe, joy_invert_turn, joy_invert_look;
extern int joy_flick_mode, joy_flick_time, joy_flick_rotation_smooth, joy_flick_rotation_speed;
extern int joy_flick_deadzone, joy_flick_forward_deadzone, joy_flick_snap;

// The open gamepad (null when none) and its SDL instance number.
extern SDL_GameController *gamepad;
extern SDL_JoystickID gamepad_instance;

// One stick: movement (x strafe, y forward) or camera (x turn, y look).
typedef struct
{
    uint64_t time;       // us on the gamepad clock of this computation
    uint64_t last_time;  // us of the previous computation
    int32_t x;           // raw value of the last axes event
    float x_scale;
    float x_outer_scale;
    int32_t y;
    float y_scale;
    float y_outer_scale;
    int32_t at_outer;    // the stick reached the outer dead zone
    int32_t ramp_active;
    float ramp_fraction; // 0..1 of the extra outer speed
    uint64_t ramp_time;  // us for the whole extra speed
    int32_t faster_diagonals;
    float exponent;      // response curve
    float inner_deadzone;
    float outer_deadzone;
} stick_t;

extern stick_t movement, camera;

// The flick stick.
typedef struct
{
    int32_t reset;
    int32_t engaged;
    float last_x, last_y;
    uint64_t start_time; // us
    float target;        // radians
    float progress;      // 0..1
    int32_t index;
    float samples[256];
    int32_t mode;
    float time;          // us of a whole flick
    float smooth_lower, smooth_upper; // rotations per second
    float rotation_speed;
    float deadzone;
    float forward_deadzone; // radians
    float snap;             // radians, 0 without snapping
} flick_t;

extern flick_t flick;

// The computed strafe, forward, turn and look values; the ticcmd builder
// reads and clears them.
constexpr int AXES_STRAFE = 0, AXES_FORWARD = 1, AXES_TURN = 2, AXES_LOOK = 3;
extern float axes[4];
extern float axis_turn_tic; // the tic's turn, for the quickstart cache
extern double deltatics;
extern double joy_scale_angle, joy_scale_pitch;
extern double (*G_CalcGamepadAngle)(void);
extern int trigger_threshold;

// Button names of the effective platform, as the menus show them.
constexpr int JOYB_NAME_SIZE = 16;
extern int platform;
extern char joyb_platform_names[37][JOYB_NAME_SIZE];

// Microseconds on the gamepad clock (the origin of I_GetTimeMS).
uint64_t I_GamepadTimeUS(void);

// Opens the gamepad at SDL device index device_index, unless the open one is
// still connected (then only its position is refreshed).
void I_OpenGamepad(int device_index);
void CloseGamepad(void);
void DisableGamepadEvents(void);
void I_ShutdownGamepad(void);
void UpdatePlatform(void);

// Connected gamepads, the open one's instance (-1 none) and the 1-based
// position of an instance in SDL's list (0 when absent).
int I_GamepadDeviceCount(void);
int I_GamepadInstanceId(void);
int I_GamepadPositionInList(int instance);
// "None" and the names of the connected gamepads, padded with "None" so
// that "joy_device" always has a row (it holds the device to 0 ..
// LAST_GAMEPAD_DEVICE); a growable array.
constexpr int LAST_GAMEPAD_DEVICE = 255;
const char **I_GamepadDeviceList(void);

// Reads the sticks into an axes event of the given type and, with buttons,
// turns stick directions and triggers into gamepad-button events.
void I_UpdateGamepad(event_type_t type, bool with_buttons);
// Stores the raw stick values of an axes event by the stick layout.
void I_StoreGamepadAxes(const event_t *ev);
void I_CalcGamepadAxes(bool strafe);
void G_PrepGamepadTiccmd(void);

// Stick pipeline from the settings, and the angle scales alone.
void I_ResetGamepad(void);
void G_UpdateGamepadVariables(void);
void I_ResetGamepadState(void);
// For the menu's dead-zone meter: movement or camera stick.
void I_GetRawAxesScaleMenu(bool is_camera, float *value, float *scale);

void I_BindGamepadVariables(void);

// Dead-zone functions: normalised x, y out.
void CalcAxial(stick_t *stick, float *xo, float *yo);
void I_CalcRadial(stick_t *stick, float *xo, float *yo);
