// Sector movers: the records of the ceiling, door, floor and platform
// thinkers, the shared plane mover and the sector searches they use.
#pragma once

#include "core/kv_types.h"
#include "core/m_arena.h"
#include "actors/p_mobj.h"
#include "state/info_sounds.h"
#include "state/p_records.h"

// --- Shared plane mover ---

typedef enum
{
    PLANE_OK = 0,
    PLANE_CRUSHED = 1,
    PLANE_PASTDEST = 2,
} plane_result_t;

typedef enum
{
    PLANE_FLOOR = 0,
    PLANE_CEILING = 1,
} plane_t;

// Moves one plane of the sector one step toward dest and re-fits its things.
plane_result_t P_MoveSectorPlane(sector_t *sector, fixed_t speed, fixed_t dest, int crush, int plane,
                                 int direction);

// Re-fits the things of a sector after a plane moved; true when one did not
// fit.  Both belong to the collision code.
bool P_CheckSector(sector_t *sector, int crush);
bool P_ChangeSector(sector_t *sector, int crush);

// Lights tagged like the line, set part of the way between their darkest
// neighbour and their brightest (fraction in fixed point, 0 to 1).
int EV_LightTurnOnPartway(line_t *line, fixed_t level);

// --- Sector searches ---

typedef enum
{
    MOVER_FLOOR = 0,
    MOVER_CEILING = 1,
} mover_kind_t;

sector_t *P_AdjacentSector(line_t *line, sector_t *sector);
fixed_t P_HighestSurroundingCeiling(sector_t *sector);
fixed_t P_LowestSurroundingCeiling(sector_t *sector);
fixed_t P_HighestSurroundingFloor(sector_t *sector);
fixed_t P_LowestSurroundingFloor(sector_t *sector);
bool P_SectorHasMover(const sector_t *sector, int kind);
// Next sector index after `start` carrying the line's tag, -1 at the end;
// start with -1.  Each sector the walk passes draws from the play tic's
// budget, but the walk is never cut: a special once begun acts on every
// tagged sector (a one-shot line or a boss death half done would leave a
// level that cannot be finished), so one special overruns the budget by at
// most a walk of the level, and the cut falls on the steps after it.
int P_FindSectorFromLineTag(const line_t *line, int start);

// --- Ceilings and crushers ---

typedef enum
{
    CEIL_LOWER_TO_FLOOR = 0,
    CEIL_RAISE_TO_HIGHEST = 1,
    CEIL_LOWER_TO_LOWEST = 2,
    CEIL_LOWER_TO_MAX_FLOOR = 3,
    CEIL_LOWER_AND_CRUSH = 4,
    CEIL_CRUSH_AND_RAISE = 5,
    CEIL_FAST_CRUSH_AND_RAISE = 6,
    CEIL_SILENT_CRUSH_AND_RAISE = 7,
    CEIL_GEN = 8,
    CEIL_GEN_CHANGE_TEXTURE = 9,
    CEIL_GEN_CHANGE_ZERO = 10,
    CEIL_GEN_CHANGE_TYPE = 11,
    CEIL_GEN_CRUSHER = 12,
    CEIL_GEN_SILENT_CRUSHER = 13,
} ceiling_type_t;

struct ceilinglist_s;

typedef struct
{
    thinker_t thinker;
    int type;
    sector_t *sector;
    fixed_t bottomheight, topheight;
    fixed_t speed, oldspeed;
    int crush;
    int newspecial, oldspecial;
    int16_t texture;
    int direction;
    int tag;
    int olddirection;
    struct ceilinglist_s *list;
} ceiling_t;

typedef struct ceilinglist_s
{
    ceiling_t *ceiling;
    struct ceilinglist_s *next;
    struct ceilinglist_s **prev;
} ceilinglist_t;

extern ceilinglist_t *activeceilings;
extern arena_t *activeceilings_arena;

// Level start: an empty active-ceiling list (and its arena).
void P_ClearActiveCeilings(void);
void P_AddActiveCeiling(ceiling_t *ceiling);
void P_RemoveActiveCeiling(ceiling_t *ceiling);
bool EV_DoCeiling(line_t *line, int type);
bool EV_CeilingCrushStop(line_t *line);
void T_MoveCeilingAdapter(thinker_t *thinker);

// --- Doors ---

typedef enum
{
    DOOR_NORMAL = 0,
    DOOR_CLOSE_WAIT_OPEN = 1,
    DOOR_CLOSE = 2,
    DOOR_OPEN = 3,
    DOOR_RAISE_IN_5_MINS = 4,
    DOOR_BLAZE_RAISE = 5,
    DOOR_BLAZE_OPEN = 6,
    DOOR_BLAZE_CLOSE = 7,
    DOOR_GEN_RAISE = 8,
    DOOR_GEN_BLAZE_RAISE = 9,
    DOOR_GEN_OPEN = 10,
    DOOR_GEN_BLAZE_OPEN = 11,
    DOOR_GEN_CLOSE = 12,
    DOOR_GEN_BLAZE_CLOSE = 13,
    DOOR_GEN_CLOSE_WAIT_OPEN = 14,
    DOOR_GEN_BLAZE_CLOSE_WAIT_OPEN = 15,
} door_type_t;

constexpr fixed_t VDOORSPEED = 0x20000;
constexpr int VDOORWAIT = 150;

typedef struct
{
    thinker_t thinker;
    int type;
    sector_t *sector;
    fixed_t topheight;
    fixed_t speed;
    int direction;
    int topwait;
    int topcountdown;
    line_t *line;   // the level's line that started it, or none
    int lighttag;   // the tag whose sectors its opening lights, or 0
} door_t;

bool EV_DoDoor(line_t *line, int type);
void T_VerticalDoorAdapter(thinker_t *thinker);

// --- Floors ---

typedef enum
{
    FLOOR_LOWER = 0,
    FLOOR_LOWER_TO_LOWEST = 1,
    FLOOR_TURBO_LOWER = 2,
    FLOOR_RAISE = 3,
    FLOOR_RAISE_TO_NEAREST = 4,
    FLOOR_LOWER_TO_NEAREST = 5,
    FLOOR_RAISE_TO_TEXTURE = 8,
    FLOOR_LOWER_AND_CHANGE = 9,
    FLOOR_RAISE_24 = 10,
    FLOOR_RAISE_24_AND_CHANGE = 12,
    FLOOR_RAISE_CRUSH = 13,
    FLOOR_RAISE_TURBO = 14,
    FLOOR_DONUT_RAISE = 15,
    FLOOR_RAISE_512 = 16,
    FLOOR_GEN = 17,
    FLOOR_GEN_CHANGE_TEXTURE = 18,
    FLOOR_GEN_CHANGE_ZERO = 19,
    FLOOR_GEN_CHANGE_TYPE = 20,
    FLOOR_BUILD_STAIR = 21,
    FLOOR_GEN_BUILD_STAIR = 22,
} floor_type_t;

typedef struct
{
    thinker_t thinker;
    int type;
    int crush;
    sector_t *sector;
    int direction;
    int newspecial, oldspecial;
    int16_t texture;
    fixed_t floordestheight;
    fixed_t speed;
} floormover_t;

void T_MoveFloorAdapter(thinker_t *thinker);
// Frees the stair lock of a step that arrived once every step arrived.
void P_ReleaseStairLock(sector_t *sector);

// Floor starts of the line specials; each returns whether a mover started.
bool EV_DoFloor(line_t *line, int type);
// Floor flats and specials of the tagged sectors change without moving:
// kind 0 from the line's front sector, kind 1 from a neighbour at the
// sector's floor height.
bool EV_DoChange(line_t *line, int kind);

// Stair kinds: slow 8-unit steps and fast 16-unit steps.
typedef enum
{
    STAIRS_BUILD_8 = 0,
    STAIRS_TURBO_16 = 1,
} stair_kind_t;

bool EV_BuildStairs(line_t *line, int kind);
bool EV_DoDonut(line_t *line);

// --- Elevators: floor and ceiling move together ---

typedef enum
{
    ELEV_UP = 0,        // to the next higher floor
    ELEV_DOWN = 1,      // to the next lower floor
    ELEV_CURRENT = 2,   // to the floor of the line's front sector
} elevator_type_t;

typedef struct
{
    thinker_t thinker;
    int type;
    sector_t *sector;
    int direction;
    fixed_t floordestheight;
    fixed_t ceilingdestheight;
    fixed_t speed;
} elevator_t;

bool EV_DoElevator(line_t *line, int type);
void T_MoveElevatorAdapter(thinker_t *thinker);

// --- Platforms ---

typedef enum
{
    PLAT_PERPETUAL_RAISE = 0,
    PLAT_DOWN_WAIT_UP_STAY = 1,
    PLAT_RAISE_AND_CHANGE = 2,
    PLAT_RAISE_TO_NEAREST_AND_CHANGE = 3,
    PLAT_BLAZE_DWUS = 4,
    PLAT_GEN_LIFT = 5,
    PLAT_GEN_PERPETUAL = 6,
    PLAT_TOGGLE_UP_DOWN = 7,
} plat_type_t;

typedef enum
{
    PLAT_UP = 0,
    PLAT_DOWN = 1,
    PLAT_WAITING = 2,
    PLAT_IN_STASIS = 3,
} plat_status_t;

constexpr int PLATWAIT = 105;   // tics at either end
constexpr fixed_t PLATSPEED = 0x10000;

struct platlist_s;

typedef struct
{
    thinker_t thinker;
    sector_t *sector;
    fixed_t speed;
    fixed_t low, high;
    int wait;
    int count;
    int status;
    int oldstatus;
    int crush;
    int tag;
    int type;
    struct platlist_s *list;
} plat_t;

typedef struct platlist_s
{
    plat_t *plat;
    struct platlist_s *next;
    struct platlist_s **prev;
} platlist_t;

extern platlist_t *activeplats;
extern arena_t *activeplats_arena;

// Level start: an empty active-platform list (and its arena).
void P_ClearActivePlats(void);
void P_AddActivePlat(plat_t *plat);
void P_RemoveActivePlat(plat_t *plat);
bool EV_DoPlat(line_t *line, int type, int amount);
bool EV_StopPlat(line_t *line);
void T_PlatRaiseAdapter(thinker_t *thinker);

// --- Searches for destination heights and model sectors ---

// The lowest neighbouring floor strictly above height, else height.
fixed_t P_FindNextHighestFloor(sector_t *sector, fixed_t height);
// The highest neighbouring floor strictly below height, else height.
fixed_t P_FindNextLowestFloor(sector_t *sector, fixed_t height);
// The first neighbour (by the sides of the sector's lines) whose floor or
// ceiling is at height, or nullptr.
sector_t *P_FindModelFloorSector(fixed_t height, int secnum);
sector_t *P_FindModelCeilingSector(fixed_t height, int secnum);

// --- Music lines and secrets ---

// Plays the music stored on the line's first side for the side crossed
// (0 front, 1 back), by the line's special.
void EV_ChangeMusic(line_t *line, int side);

struct player_s;
// Announces a secret the player found.
void P_SecretRevealed(struct player_s *player);

// Every sound a sector mover starts goes through this (default: the sound
// front end), so tests can listen.
extern void (*P_MoverSoundHook)(void *origin, int sound, int pitch_mode);
void P_MoverSound(sector_t *sector, int sound, int pitch_mode);


// --- Teleporters ---

// The teleport destination of a sector (looked up once per level), or null.
mobj_t *P_TeleptFromSector(int secnum);
// Each returns 1 when the thing was moved; nothing happens from the line's
// back side or for missiles.
int EV_Teleport(line_t *line, int side, mobj_t *thing);
int EV_SilentTeleport(line_t *line, int side, mobj_t *thing);
int EV_SilentLineTeleport(line_t *line, int side, mobj_t *thing, bool reverse);
// Every teleport sound goes through this (default: the sound front end),
// with the gamepad rumble flag, so tests can listen.
extern void (*p_telept_sound)(mobj_t *origin, int sfx, int rumble);

// --- Line triggers: walk-over, gun and use specials ---

// The walk-over trigger that the movement code calls.
void P_CrossSpecialLine(line_t *line, int side, mobj_t *thing, bool bossaction);

// 1 when the line may act on its tag (a nonzero tag, a special that needs
// none, or zero tags allowed by the compatibility switch).
int P_CheckTag(line_t *line);
// Flips the switch texture of the line's first side; with use_again 1 a
// button puts it back after a second.
void P_ChangeSwitchTexture(line_t *line, int use_again);
// 1 when the player holds the key a generalised locked door asks for;
// otherwise the message, the locked sound and the key blink, and 0.
int P_CanUnlockGenDoor(int special, struct player_s *player);
// The classic keyed fast doors opened by switch (the colour by the
// line's special); 0 without a player or without the key.
int EV_DoLockedDoor(line_t *line, struct player_s *player);
// The door in the sector behind the used line: opened, reversed or closed.
int EV_VerticalDoor(line_t *line, mobj_t *thing);

// Sets the first matching switch texture of the line's first side to its
// partner and, with arm, starts a button that puts it back in a second;
// false when no texture of the side is a switch.
bool P_FlipSwitchSide(line_t *line, int arm);

// Every sound the line triggers start (switches, locked doors, exits)
// goes through this (default: the sound front end), so tests can listen.
extern void (*P_SpecialSoundHook)(const void *origin, int sound);

// The level's line that the line a special runs from stands for: itself
// when it is one of the level's lines; the level's first line for a copy
// of it made for one call (a line effect of a thing's frame, a boss
// action), which the call's end takes away; none for any other line.
// What outlives the call (a switch's button, a door's line, the origin of
// a sound) keeps this line.
line_t *P_LevelLine(const line_t *line);

// Pressed-switch timers.
typedef struct
{
    line_t *line;
    int where;      // 0 top, 1 middle, 2 bottom texture
    int btexture;
    int btimer;     // 0: slot free
} button_t;
constexpr int MAXBUTTONS = 16;
extern button_t buttonlist[MAXBUTTONS];
