// Records of the scrollers, friction sectors and pushers created at level
// start (and by the text-map loader), read each tic by their thinkers.
#pragma once

#include "actors/p_mobj.h"
#include "state/p_records.h"

// A scroller: wall texture offsets (type 0), floor or ceiling flat offsets
// (1, 2), things carried on a floor (3), or a single wall part (5, 6, 7).
// The text-map floor and ceiling scrollers keep their mode bits in type.
typedef struct
{
    thinker_t thinker;
    fixed_t dx, dy;        // scroll per tic
    int affectee;          // side number for wall scrollers, else sector number
    int control;           // control sector number, -1 none
    fixed_t last_height;   // control sector floor + ceiling height when created
    fixed_t vdx, vdy;      // velocity of accelerative scrollers
    int accel;             // 0/1
    int type;
} scroller_t;

typedef struct
{
    thinker_t thinker;
    int friction;          // 16.16
    int movefactor;
    int affectee;          // sector number
} friction_t;

typedef struct
{
    thinker_t thinker;
    int type;              // 0 point pusher or puller, 2 wind, 3 current
    struct mobj_s *source;
    int x_mag, y_mag;      // whole units
    int magnitude;         // whole units
    fixed_t radius;
    fixed_t x, y;
    int affectee;          // sector number
} pusher_t;

// The point pusher being processed by PIT_PushThing.
extern pusher_t *tmpusher;

void T_Scroll(scroller_t *s);
bool PIT_PushThing(struct mobj_s *thing);

// A wall scroller of side `affectee` (type 0); the control sector's heights
// are remembered when control is not -1.
void Add_Scroller(fixed_t dx, fixed_t dy, int control, int affectee, int accel);

// Thinker functions of the scrollers, pushers and friction sectors.
void T_ScrollAdapter(thinker_t *thinker);
void T_PusherAdapter(thinker_t *thinker);
void T_FrictionAdapter(thinker_t *thinker);
void T_ParamScrollFloorAdapter(thinker_t *thinker);
void T_ParamScrollCeilingAdapter(thinker_t *thinker);
