// What the play simulation and the view read of the console player's input:
// the local view that turns the picture ahead of the game tic, the speed
// tables, the input settings (free look, always run, field of view, long
// tics) and the state of weapon selection.  Written by the frame's ticcmd
// building (frame/g_ticcmd.cpp) and weapon selection (frame/g_weapon.cpp)
// and by the configuration; read by the actors, the renderer and the
// screens.
#pragma once

#include <cstdint>

typedef struct
{
    double angle;          // turn accumulated since the last tic (not yet sent)
    double pitch;          // look accumulated since the last tic
    int32_t rawangle;      // whole turn of the last carry step << 16
    int32_t oldlerpangle;  // lerpangle of the previous tic
    int32_t lerpangle;     // the part of rawangle not yet sent
    int32_t rawpitch;      // whole pitch of the last look step << 16
    int16_t ticangleturn;  // low-resolution turn put into the ticcmd
} localview_t;

extern localview_t localview;

// Speed tables.
extern int forwardmove[2];
extern int default_sidemove[2];
extern int *sidemove;                   // default_sidemove, or forwardmove
extern const int angleturn[3];          // walk, run, slow start

// Input settings (configuration).
extern int autorun, novert, freelook, mouse_sensitivity, mouse_sensitivity_y, mouse_sensitivity_strafe,
    mouse_sensitivity_y_look, mouse_acceleration, mouse_acceleration_threshold, mouse_y_invert, raw_input,
    fake_longtics, shorttics, quickstart_cache_tics, death_use_action, autostrafe50, custom_fov, dclick_use;

// Weapon selection.
// 0 idle, 1 choosing, 2 to be sent, 3 sent.
extern int nextweapon_state;
extern int currently_active;

extern int sarn_weapon_state_injection;
extern int weapon_slots_activation, weapon_slots_selection, force_carousel;

// Whether the gamepad is used at all (the gamepad settings; the sound cache
// makes rumble envelopes only when it is).
extern int joy_enable;
extern int joy_rumble;   // rumble strength 0-10 (the gamepad settings)

// Look settings the free-look update applies (frame/g_ticcmd.cpp).
extern int vertical_aiming;         // 0 autoaim, 1 direct, 2 direct with autoaim
extern uint32_t max_pitch_angle;     // largest view pitch (an angle)
