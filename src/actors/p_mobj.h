// Thinkers and map objects (things).  Records as the play simulation
// defines them; the operations on them belong to the actors module.
#pragma once

#include "core/kv_types.h"
#include "actors/p_info.h"
#include "world/p_records.h"

// The header of every record that runs each tic.
typedef struct thinker_s
{
    struct thinker_s *prev;
    struct thinker_s *next;
    void (*function)(struct thinker_s *);
    struct thinker_s *cnext;
    struct thinker_s *cprev;
    int32_t references;
} thinker_t;

typedef enum
{
    THINKER_CLASS_REMOVED = 0,
    THINKER_CLASS_MISC = 1,
    THINKER_CLASS_FRIEND = 2,
    THINKER_CLASS_ENEMY = 3,
    NUMTHCLASS = 4,
} thinker_class_t;

// Thing flags used outside the actors module.
constexpr uint32_t MF_SPECIAL = 0x1;
constexpr uint32_t MF_SOLID = 0x2;
constexpr uint32_t MF_SHOOTABLE = 0x4;
constexpr uint32_t MF_NOSECTOR = 0x8;
constexpr uint32_t MF_NOBLOCKMAP = 0x10;
constexpr uint32_t MF_NOGRAVITY = 0x200;
constexpr uint32_t MF_NOCLIP = 0x1000;
constexpr uint32_t MF_SHADOW = 0x40000;
constexpr uint32_t MF_COUNTKILL = 0x400000;
constexpr uint32_t MF_COUNTITEM = 0x800000;
constexpr uint32_t MF_FRIEND = 0x40000000;

constexpr fixed_t SPAWN_ON_FLOOR = INT32_MIN;
constexpr fixed_t SPAWN_ON_CEILING = INT32_MAX;

struct player_s;
struct msecnode_s;
struct altstate_s;

typedef struct mobj_s
{
    thinker_t thinker;
    fixed_t x, y, z;
    struct mobj_s *sector_next, *sector_prev;
    angle_t angle;
    int sprite;
    int frame;
    struct mobj_s *block_next, *block_prev;
    struct subsector_s *subsector;
    fixed_t floorz, ceilingz, dropoffz;
    fixed_t radius, height;
    fixed_t momx, momy, momz;
    int validcount;
    int type;
    mobjinfo_t *info;
    int tics;
    state_t *state;
    uint32_t flags;
    uint32_t flags2;
    uint32_t flags_extra;
    uint32_t intflags;
    int health;
    int tid;
    int special;
    int args[5];
    struct mobj_s *tid_next;
    struct mobj_s **tid_pprev;
    int tint;
    byte *spawn_tranmap;
    int16_t movedir, movecount, strafecount;
    struct mobj_s *target;
    int16_t reactiontime, threshold, pursuecount, gear;
    struct player_s *player;
    int16_t lastlook;
    mapthing_t spawnpoint;
    struct mobj_s *tracer, *lastenemy;
    struct mobj_s *above_thing, *below_thing;
    int friction, movefactor;
    struct msecnode_s *touching_sectorlist;
    int interp;
    fixed_t oldx, oldy, oldz;
    angle_t oldangle;
    int bloodcolor;
    int altsprite, altframe;
    struct altstate_s *altstate;
    int alttics;
    int isvisual;
    byte *tranmap;
    uint8_t gentranmap_pct;
} mobj_t;

// The thinker list and the level's thing arena.
extern thinker_t thinkercap;
