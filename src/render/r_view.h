// The cameras of the view: the free camera flown by the user (or locked on
// to a thing), the chase camera behind or in front of the player, and the
// screen shake of explosions; the frame asks them where the eye is.
#pragma once

#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/kv_types.h"
#include "world/p_hitscan.h"

typedef struct
{
    fixed_t x, old_x;
    fixed_t y, old_y;
    fixed_t z, old_z;
    angle_t angle, old_angle;  // relative to the locked thing while locked
    angle_t turn, old_turn;    // turning handed to the view-angle function
    int pitch, old_pitch;
    int reset;                 // 1 reset and release the lock, 2 reset and keep its count
    int interpolate;           // 0 for the first tic after a reset or a new lock
    int centering;
    mobj_t *mobj;              // the locked thing (one reference), or null
} freecam_t;


extern freecam_t freecam;
extern int shake;  // 0..50
extern mobj_t dummymobj;
extern player_t dummyplayer;

void R_ExplosionShake(fixed_t x, fixed_t y, int strength, int radius);

// The frame's free-camera view (a level with the free camera on): fills
// dummymobj and dummyplayer from the camera, sets chasecam_on for a locked
// camera and gives the player to draw from.
player_t *R_FreecamView(void);
// Whether the free camera's view is interpolated between tics even when
// the level does not advance, and whether only its angle is.
bool R_FreecamInterpolates(void);
// Shake, then the chase camera, on the eye of the frame: thingz is the
// viewed thing's (interpolated) z, pitch the player's look pitch; *total
// is the total view pitch, which the front camera changes.
void R_ShakeAndChase(player_t *player, fixed_t thingz, int pitch, int *total, bool interpolating);
