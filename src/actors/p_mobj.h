// Thinkers and map objects (things).  Records as the play simulation
// defines them; the operations on them belong to the actors module.
#pragma once

#include "core/kv_types.h"
#include "core/m_arena.h"
#include "actors/p_info.h"
#include "world/p_records.h"
#include "world/p_setup.h"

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
extern altstate_t altstates[NUMALTSTATES];

// --- Thinkers and the play tic ---

typedef void (*think_t)(thinker_t *thinker);

// The main list, the four class lists and the thinker being run.
extern thinker_t thinkercap;
extern thinker_t thinkerclasscap[NUMTHCLASS];
extern thinker_t *currentthinker;
// Every thing and mover of the level is carved from this arena.
extern arena_t *thinkers_arena;

// Thinker functions numbered for saved games: a thinker's kind is the index
// of its function here; a null entry ends the table.
constexpr int NUMTHINKERKINDS = 22;
extern const think_t thinker_kinds[NUMTHINKERKINDS + 1];

// Deathmatch item respawning.
constexpr int ITEMQUESIZE = 128;
extern mapthing_t itemrespawnque[ITEMQUESIZE];
extern int itemrespawntime[ITEMQUESIZE];
extern int iquehead, iquetail;

// Level end conditions (set at level start).
extern int levelTimer, levelTimeCount, levelFragLimit, levelFragLimitCount;
// The freeze cheat.
extern int frozen_mode;

// Level start: empty thinker and class lists, and no things by tid.
void P_InitThinkers(void);
thinker_t *P_AddThinker(thinker_t *thinker);
void P_RelinkThinkerClass(thinker_t *thinker);
void P_SetCountedRef(struct mobj_s **field, struct mobj_s *thing);
// Deferred removal, one routine per kind of retired record.
void P_RemoveMobjThinkerDelayed(thinker_t *thinker);
void P_RemoveCeilingThinkerDelayed(thinker_t *thinker);
void P_RemoveDoorThinkerDelayed(thinker_t *thinker);
void P_RemoveFloorThinkerDelayed(thinker_t *thinker);
void P_RemoveElevatorThinkerDelayed(thinker_t *thinker);
void P_RemovePlatThinkerDelayed(thinker_t *thinker);
// Function of sector and line sound origins; never to be called.
void P_DegenMobjThinker(void *origin);
void P_Ticker(void);

// --- Things ---

// Per tic update of a thing (movement).
void P_MobjThinker(thinker_t *thinker);

struct mobj_s *P_SpawnMobj(fixed_t x, fixed_t y, fixed_t z, int type);
void P_SetMobjState(struct mobj_s *mobj, int state);
void P_RemoveMobj(struct mobj_s *mobj);
// The thing type of an editor number; num_mobj_types or more when none.
int P_FindVarkedNum(int editornum);
struct mobj_s *P_SpawnVisualMobj(fixed_t x, fixed_t y, fixed_t z, int altstate);
// One snow flake near a spot (flaker_t of the level set-up; its z is the
// ceiling height); prespawn: placed by the level set-up, seen from the
// display player's eyes and lowered at random.
void SpawnFlake(const flaker_t *spot, bool prespawn);
void SpawnFlake(const flaker_t *spot);   // the level set-up's form: prespawn

// Facing of a spawn point's angle in degrees: the angle divided by 45
// (integer division) in whole eighths of a turn.
inline angle_t P_SpawnPointAngle(int degrees)
{
    return static_cast<angle_t>(static_cast<uint32_t>(degrees / 45) * 0x20000000u);
}

// --- Map things and player starts ---

void P_SpawnMapThing(mapthing_t *mthing);
// Deathmatch starts: zone array of num_deathmatchstarts entries, filled up
// to deathmatch_p (declared with the level records).
extern int num_deathmatchstarts;
// Things by map thing identifier (tid modulo TIDHASHSIZE).
constexpr int TIDHASHSIZE = 131;
extern struct mobj_s *tidhash[TIDHASHSIZE];
// Keys of the level, blue, yellow, red: bit 1 key card, bit 2 skull key.
extern int st_keyorskull[3];

// One int per state: the marks of the zero-tic chain being followed.
extern int *seenstate_tab;
// Counted monsters the level asks for.
extern int max_kill_requirement;
// Type number of the ambient sound emitter (appended at start-up).
extern int zmt_ambientsound;
// A new missile's first half step; false when it exploded at once.
bool P_CheckMissileSpawn(struct mobj_s *th);

// --- Thing movement, vertical movement and missiles ---

// Thing flags2: low gravity.
constexpr uint32_t MF2_LOGRAV = 0x1;
// The slide move in progress: the part of the move left for the wall.
extern fixed_t tmxmove, tmymove;
// Traces the wall slide from (x1, y1) to (x2, y2) with the slide callback
// of the collision code (lines only).
void P_SlideTrace(fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2);
void P_ZMovement(struct mobj_s *mo);
void P_ExplodeMissile(struct mobj_s *mo);
bool P_IsOnLift(const struct mobj_s *actor);
// Missiles, puffs and blood.
void P_SpawnPuff(fixed_t x, fixed_t y, fixed_t z);
// Settings of the explosions and the player's view.
extern int screen_shake_projectiles;
extern int flinching;
// More intflags: the thing's one-time line effect has been used; spawned by
// the boss brain; passes through other things (ghost); the player crouches.
constexpr uint32_t MIF_LINEDONE = 0x4;
constexpr uint32_t MIF_BRAINSPAWNED = 0x20;
constexpr uint32_t MIF_GHOST = 0x40;
constexpr uint32_t MIF_CROUCHING = 0x10000;
// Crushed gibs of a thing that does not bleed: never drawn.
constexpr uint32_t MIF_HIDDENGIBS = 0x20000;
