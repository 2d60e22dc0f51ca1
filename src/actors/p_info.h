// Definition tables of the actors: states, thing types and weapons.
// Records as the play simulation defines them; the tables themselves and
// the code that fills them belong to the actors module (stand-in until it
// is built: see actors_standin.cpp).
#pragma once

#include "core/kv_types.h"

struct mobj_s;
struct player_s;
struct pspdef_s;

#include "actors/p_action.h"

typedef struct state_s
{
    int sprite;      // index into sprnames
    int frame;       // frame in the low 15 bits; 0x8000 full bright
    int tics;        // -1 = for ever
    actionid_t action; // ACT_NULL = none
    int nextstate;
    int misc1, misc2;
    int args[8];
    byte *tranmap;
    int flags;       // STATEF_SKILL5FAST
} state_t;

constexpr int STATEF_SKILL5FAST = 1;

typedef struct
{
    int editornum;
    int spawnstate;
    int health;
    int seestate;
    int seesound;
    int reactiontime;
    int attacksound;
    int painstate;
    int painchance;
    int painsound;
    int meleestate;
    int missilestate;
    int deathstate;
    int xdeathstate;
    int deathsound;
    int speed;
    fixed_t radius;
    fixed_t height;
    int mass;
    int damage;
    int activesound;
    uint32_t flags;
    int raisestate;
    int dropitem;
    uint32_t flags2;
    int infightinggroup;
    int projectilegroup;
    int splashgroup;
    int ripsound;
    int altspeed;
    fixed_t meleerange;
    char *obituary;
    char *hitobituary;
    char *selfobituary;
    uint32_t flags_extra;
    int bloodcolor;
    fixed_t scale;
} mobjinfo_t;

typedef enum
{
    AMMO_CLIP = 0,
    AMMO_SHELL = 1,
    AMMO_CELL = 2,
    AMMO_ROCKET = 3,
    NUMAMMO = 4,
    AMMO_NONE = 5,
} ammotype_t;

typedef enum
{
    WP_FIST = 0,
    WP_PISTOL,
    WP_SHOTGUN,
    WP_CHAINGUN,
    WP_MISSILE,
    WP_PLASMA,
    WP_BFG,
    WP_CHAINSAW,
    WP_SUPERSHOTGUN,
    NUMWEAPONS,
    WP_NOCHANGE = 10,
} weapontype_t;

typedef struct
{
    ammotype_t ammo;
    int raisingstate;
    int loweringstate;
    int readystate;
    int attackstate;
    int flashstate;
    int ammopershot;
    int intflags;    // 1: ammopershot set by a patch
    int flags;       // WEAPON_*
    int slot;
    char *carouselicon;
} weaponinfo_t;

// The growable definition tables and their counts.
extern state_t *states;
extern int num_states;
extern mobjinfo_t *mobjinfo;
extern int num_mobj_types;
extern char **sprnames;
extern int num_sprites;
extern weaponinfo_t weaponinfo[NUMWEAPONS + 1];
extern int maxammo[NUMAMMO];
