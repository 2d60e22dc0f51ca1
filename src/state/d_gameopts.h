// The switches that the start-up derives from the command line, the data
// files found and the date, and that the play simulation, the renderer and
// the level set-up read: the level time limit, the beta emulation, what the
// base data holds, the weapon inertia scales, the date flags, the view angle
// function and the -gameversion table.  Written by the frame's start-up
// (frame/d_main.cpp) and its options; read everywhere below it.
#pragma once

#include "core/d_mode.h"

// Start options and what the base data holds.
extern int timelimit;       // minutes, 0 = none
// The most minutes whose tics (35 a second) the level timer counts in an
// int: what the command line and a host's settings are held to.
constexpr int TIMELIMIT_MAX = 2147483647 / (60 * 35);
extern int beta_emulation;
extern int hasgrellevels;
extern int have_ssg;
extern int pwad_help2;
extern int weapon_inertia_scale;
extern int weapon_inertia_fire_scale;

// Date flags.
extern int cheese, src_ain, frights, flakes, allow_flakes, faint_flakes;

// The view angle function of the turn resolution in use, and that resolution.
extern void (*CalcViewAngle)(void);
extern int lowres_turn;

// One -gameversion choice.
typedef struct
{
    const char *description;
    const char *key;
    gameversion_t version;
} gameversion_row_t;

// The -gameversion choices, ended by a row with a null key.
extern const gameversion_row_t gameversions[];

// -nosfx, -nomusic.
extern int nosfxparm;
extern int nomusicparm;

// Settings the game flow owns and the subsystems read: demos pause under the
// menu, the zoom's field of view, coloured blood, and the default of
// vertical aiming.
extern int menu_pause_demos, zoom_fov, colored_blood, default_vertical_aiming;
