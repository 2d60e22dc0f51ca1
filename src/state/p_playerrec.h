// The player record, player_t, with its weapon sprites and the numbers of
// its powers, cards and states.  Shared by every module that reads a player
// (the view, the status bar, saved games, the game flow); the actors module
// runs the player each tic (actors/p_player.h, p_user.h), the game flow
// fills and resets the record between levels.  Records only.
#pragma once

#include "core/kv_types.h"
#include "core/d_ticcmd.h"
#include "state/p_thingrec.h"

constexpr int MAXPLAYERS = 4;

typedef enum
{
    PLAYER_LIVE = 0,
    PLAYER_DEAD = 1,
    PLAYER_REBORN = 2,
} playerstate_t;

typedef enum
{
    pw_invulnerability,
    pw_strength,
    pw_invisibility,
    pw_ironfeet,
    pw_allmap,
    pw_infrared,
    NUMPOWERS,
} powertype_t;

constexpr int NUMCARDS = 6;

typedef enum
{
    PSPRITE_WEAPON = 0,
    PSPRITE_FLASH = 1,
    NUMPSPRITES = 2,
} psprnum_t;

// One weapon sprite.
typedef struct pspdef_s
{
    state_t *state;   // null = not shown
    int tics;
    fixed_t sx, sy;
    fixed_t sx2, sy2;
    fixed_t oldsx2, oldsy2;
    fixed_t sxf, syf;
    fixed_t dy;
    fixed_t wix, oldwix;
    fixed_t wiy, oldwiy;
} psprite_t;

// One visited level.
typedef struct
{
    int episode;
    int map;
} level_t;

// Bit of player_t::cheats read outside the actors module.
constexpr int CF_INFAMMO = 0x10000;

typedef struct player_s
{
    mobj_t *mo;
    playerstate_t playerstate;
    ticcmd_t cmd;
    fixed_t viewz;
    fixed_t viewheight;
    fixed_t deltaviewheight;
    fixed_t bob;
    fixed_t momx, momy;
    int health;
    int armorpoints;
    int armortype;
    int powers[NUMPOWERS];
    int cards[NUMCARDS];
    int backpack;
    int frags[MAXPLAYERS];
    int readyweapon;
    int pendingweapon;
    int weaponowned[NUMWEAPONS];
    int ammo[NUMAMMO];
    int maxammo[NUMAMMO];
    int attackdown;
    int usedown;
    int cheats;
    int refire;
    int killcount;
    int itemcount;
    int secretcount;
    const char *message;
    int damagecount;
    int bonuscount;
    mobj_t *attacker;
    int extralight;
    int fixedcolormap;
    int colormap;
    psprite_t psprites[NUMPSPRITES];
    int didsecret;
    fixed_t oldviewz;
    const char *announcement;
    int hudevent_time;
    int hudevent_tics;
    angle_t pitch, oldpitch;
    int centering;
    fixed_t slope;
    angle_t recoilpitch, oldrecoilpitch;
    int switching;
    int maxkilldiscount;
    angle_t lookangle, oldlookangle;
    level_t *visitedlevels;   // growable array
    int lastweapon;
    int nextweapon;
    int jumptics;
    fixed_t crouchoffset;
    angle_t flinch, oldflinch;
    int hudevent_type;
} player_t;
