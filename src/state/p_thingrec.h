// The records of the things and thinkers of a level: thinker_t, the header
// of every record run each tic, and mobj_t, a thing, with the numbers of its
// flag words.  Shared by the world, the actors, the renderer, the screens and
// saved games; the actors module creates, moves and removes things (see
// actors/p_mobj.h for its operations), the level set-up links them into the
// map.  Records only: no code lives here.
#pragma once

#include "core/kv_types.h"
#include "state/p_info.h"
#include "state/p_records.h"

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

// Thing flags (mobj_t::flags).
constexpr uint32_t MF_SPECIAL = 0x1;
constexpr uint32_t MF_SOLID = 0x2;
constexpr uint32_t MF_SHOOTABLE = 0x4;
constexpr uint32_t MF_NOSECTOR = 0x8;
constexpr uint32_t MF_NOBLOCKMAP = 0x10;
constexpr uint32_t MF_AMBUSH = 0x20;
constexpr uint32_t MF_JUSTHIT = 0x40;
constexpr uint32_t MF_JUSTATTACKED = 0x80;
constexpr uint32_t MF_SPAWNCEILING = 0x100;
constexpr uint32_t MF_NOGRAVITY = 0x200;
constexpr uint32_t MF_DROPOFF = 0x400;
constexpr uint32_t MF_PICKUP = 0x800;
constexpr uint32_t MF_NOCLIP = 0x1000;
constexpr uint32_t MF_SLIDE = 0x2000;
constexpr uint32_t MF_FLOAT = 0x4000;
constexpr uint32_t MF_TELEPORT = 0x8000;
constexpr uint32_t MF_MISSILE = 0x10000;
constexpr uint32_t MF_DROPPED = 0x20000;
constexpr uint32_t MF_SHADOW = 0x40000;
constexpr uint32_t MF_NOBLOOD = 0x80000;
constexpr uint32_t MF_CORPSE = 0x100000;
constexpr uint32_t MF_INFLOAT = 0x200000;
constexpr uint32_t MF_COUNTKILL = 0x400000;
constexpr uint32_t MF_COUNTITEM = 0x800000;
constexpr uint32_t MF_SKULLFLY = 0x1000000;
constexpr uint32_t MF_NOTDMATCH = 0x2000000;
constexpr uint32_t MF_TRANSLATION1 = 0x4000000;
constexpr uint32_t MF_TRANSLATION2 = 0x8000000;
constexpr uint32_t MF_TRANSLATION = MF_TRANSLATION1 | MF_TRANSLATION2;
constexpr int MF_TRANSSHIFT = 26;
constexpr uint32_t MF_TOUCHY = 0x10000000;
constexpr uint32_t MF_BOUNCES = 0x20000000;
constexpr uint32_t MF_FRIEND = 0x40000000;
constexpr uint32_t MF_TRANSLUCENT = 0x80000000;

// mobj_t::flags_extra: a corpse that may be drawn mirrored.
constexpr uint32_t MFX_MIRROREDCORPSE = 0x2;

// mobj_t::intflags.
constexpr uint32_t MIF_TOPPLING = 0x1;
constexpr uint32_t MIF_SETTLED = 0x2;
constexpr uint32_t MIF_SCROLLED = 0x8;
constexpr uint32_t MIF_MIRRORED = 0x10;
constexpr uint32_t MIF_FLAKE = 0x40000;

constexpr fixed_t SPAWN_ON_FLOOR = INT32_MIN;
constexpr fixed_t SPAWN_ON_CEILING = INT32_MAX;

struct player_s;
struct msecnode_s;
struct altstate_s;

typedef struct mobj_s
{
    thinker_t thinker;
    fixed_t x, y, z;
    struct mobj_s *sector_next, **sector_prev; // sector_prev: the link that points here
    angle_t angle;
    int sprite;
    int frame;
    struct mobj_s *block_next, **block_prev;   // block_prev: the link that points here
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
    int lastshake_tic;   // gametic of the thing's last radius attack
    // Renderer only: the frame (validcount) in which the thing was last
    // projected from the queue of things near visited sectors.
    int sprite_validcount;
} mobj_t;

// One row of the alternative animation of visual-only things.
typedef struct altstate_s
{
    int sprite;   // slot of the alternative sprite names
    int frame;    // frame, 0x8000 full bright
    int tics;     // -1 for ever
    int nextstate;
    int opacity;  // percent; 0 keep, -1 opaque
} altstate_t;
constexpr int NUMALTSTATES = 9;
// Thing flags2: low gravity.
constexpr uint32_t MF2_LOGRAV = 0x1;
// More intflags: the thing's one-time line effect has been used; spawned by
// the boss brain; passes through other things (ghost); the player crouches.
constexpr uint32_t MIF_LINEDONE = 0x4;
constexpr uint32_t MIF_BRAINSPAWNED = 0x20;
constexpr uint32_t MIF_GHOST = 0x40;
constexpr uint32_t MIF_CROUCHING = 0x10000;
// Crushed gibs of a thing that does not bleed: never drawn.
constexpr uint32_t MIF_HIDDENGIBS = 0x20000;
// The state the thing is in was entered in a tic cut by its budget: its
// action runs on the thing's next tic, before the state counts down.
constexpr uint32_t MIF_ACTIONWAITS = 0x80;

// More flags2 bits: ranges and chances of attacks, boss behaviour, the
// bosses whose death ends a level, sounds at full volume.
constexpr uint32_t MF2_SHORTMRANGE = 0x2;
constexpr uint32_t MF2_HIGHERMPROB = 0x20;
constexpr uint32_t MF2_RANGEHALF = 0x40;
constexpr uint32_t MF2_LONGMELEE = 0x100;
constexpr uint32_t MF2_BOSS = 0x200;
constexpr uint32_t MF2_MAP07BOSS1 = 0x400;
constexpr uint32_t MF2_MAP07BOSS2 = 0x800;
constexpr uint32_t MF2_E1M8BOSS = 0x1000;
constexpr uint32_t MF2_E2M8BOSS = 0x2000;
constexpr uint32_t MF2_E3M8BOSS = 0x4000;
constexpr uint32_t MF2_E4M6BOSS = 0x8000;
constexpr uint32_t MF2_E4M8BOSS = 0x10000;
constexpr uint32_t MF2_FULLVOLSOUNDS = 0x40000;
// flags_extra: the thing bleeds in its own colour.
constexpr uint32_t MFX_BLOODCOLOR = 0x1;

constexpr uint32_t MF2_DMGIGNORED = 0x4;   // the things it hurts never target it
constexpr uint32_t MF2_NOTHRESHOLD = 0x80; // retaliates even while chasing a target

constexpr uint32_t MF2_RIP = 0x20000;

// mobj_t::flags_extra: the thing carries its own blood colour.
constexpr uint32_t MFX_COLOREDBLOOD = 0x1;
