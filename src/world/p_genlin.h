// Generalised line specials: a line's 16-bit special carries the kind of
// sector mover, its speed, target, trigger and options in bit fields.  The
// functions here decode those fields and start the ordinary floor,
// ceiling, door, stair and lift movers.
#pragma once

#include "core/kv_types.h"
#include "state/p_records.h"
#include "world/p_spec.h"

// First special value of each range; every value from GEN_FLOOR up is a
// floor.
enum
{
    GEN_CRUSHER = 0x2F80,
    GEN_STAIRS = 0x3000,
    GEN_LIFT = 0x3400,
    GEN_LOCKED_DOOR = 0x3800,
    GEN_DOOR = 0x3C00,
    GEN_CEILING = 0x4000,
    GEN_FLOOR = 0x6000,
};

// Field masks and shifts.
enum
{
    GEN_TRIGGER_MASK = 0x0007,
    GEN_TRIGGER_PUSH_ONCE = 6,
    GEN_TRIGGER_PUSH_REPEAT = 7,

    GEN_FLOOR_SPEED_MASK = 0x0018,
    GEN_FLOOR_SPEED_SHIFT = 3,
    GEN_FLOOR_MODEL = 0x0020,
    GEN_FLOOR_UP = 0x0040,
    GEN_FLOOR_TARGET_MASK = 0x0380,
    GEN_FLOOR_TARGET_SHIFT = 7,
    GEN_FLOOR_CHANGE_MASK = 0x0C00,
    GEN_FLOOR_CHANGE_SHIFT = 10,
    GEN_FLOOR_CRUSH = 0x1000,

    GEN_CRUSHER_SPEED_MASK = 0x0018,
    GEN_CRUSHER_SPEED_SHIFT = 3,
    GEN_CRUSHER_MONSTER = 0x0020,
    GEN_CRUSHER_SILENT = 0x0040,

    GEN_STAIR_SPEED_MASK = 0x0018,
    GEN_STAIR_SPEED_SHIFT = 3,
    GEN_STAIR_MONSTER = 0x0020,
    GEN_STAIR_STEP_MASK = 0x00C0,
    GEN_STAIR_STEP_SHIFT = 6,
    GEN_STAIR_UP = 0x0100,
    GEN_STAIR_IGNORE_TEXTURE = 0x0200,

    GEN_LIFT_SPEED_MASK = 0x0018,
    GEN_LIFT_SPEED_SHIFT = 3,
    GEN_LIFT_MONSTER = 0x0020,
    GEN_LIFT_DELAY_MASK = 0x00C0,
    GEN_LIFT_DELAY_SHIFT = 6,
    GEN_LIFT_TARGET_MASK = 0x0300,
    GEN_LIFT_TARGET_SHIFT = 8,

    GEN_LOCKED_SPEED_MASK = 0x0018,
    GEN_LOCKED_SPEED_SHIFT = 3,
    GEN_LOCKED_KIND = 0x0020,
    GEN_LOCKED_KEY_MASK = 0x01C0,
    GEN_LOCKED_KEY_SHIFT = 6,
    GEN_LOCKED_COLOUR_ONLY = 0x0200,

    GEN_DOOR_SPEED_MASK = 0x0018,
    GEN_DOOR_SPEED_SHIFT = 3,
    GEN_DOOR_BLAZING = 0x0010,
    GEN_DOOR_KIND_MASK = 0x0060,
    GEN_DOOR_KIND_SHIFT = 5,
    GEN_DOOR_MONSTER = 0x0080,
    GEN_DOOR_DELAY_MASK = 0x0300,
    GEN_DOOR_DELAY_SHIFT = 8,
};

// Each starts the movers its line's special asks for; true when at least
// one started (crushers: also when a stopped crusher was restarted).
bool EV_DoGenFloor(line_t *line);
bool EV_DoGenCeiling(line_t *line);
bool EV_DoGenLift(line_t *line);
bool EV_DoGenStairs(line_t *line);
bool EV_DoGenCrusher(line_t *line);
bool EV_DoGenLockedDoor(line_t *line);
bool EV_DoGenDoor(line_t *line);

// Neighbour searches of the generalised ceilings and texture targets.
fixed_t P_NextCeilingAbove(sector_t *sector, fixed_t height);
fixed_t P_NextCeilingBelow(sector_t *sector, fixed_t height);
fixed_t P_ShortestLowerTexture(sector_t *sector);
fixed_t P_ShortestUpperTexture(sector_t *sector);
