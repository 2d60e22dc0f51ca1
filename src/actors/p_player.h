// The player record.  Defined as the play simulation defines it; the player
// code itself belongs to the actors module.
#pragma once

#include "core/kv_types.h"
#include "core/d_ticcmd.h"
#include "actors/p_mobj.h"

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

// Used by the program frame.
bool P_CheckAmmo(player_t *player);
int P_SwitchWeapon(player_t *player);
void P_Ticker(void);
void P_SpawnPlayer(mapthing_t *mthing);
struct mobj_s *P_SpawnMobj(fixed_t x, fixed_t y, fixed_t z, int type);
void P_RemoveMobj(struct mobj_s *mobj);
extern int deh_max_health;
extern int deh_max_health_bonus;
extern bool deh_set_maxhealth;
extern bool deh_set_blood_color;
extern int deh_initial_health;
extern int deh_initial_bullets;
const char *DEH_StringColorized(const char *text);
extern const char *strings_players[MAXPLAYERS];
extern int death_use_state;
// Bit of mobj_t::intflags that marks a crouching player body.
extern const uint32_t crouching_flag;
// Counts the weapon sprites' states down and places the weapon (once per tic).
void P_MovePsprites(player_t *player);
// Enters a state chain on one of the player's weapon sprites.
void P_SetPspritePtr(player_t *player, int position, int stnum);
// Per weapon: {thrust, pitch} of the recoil.
extern const int recoil_values[NUMWEAPONS][2];

// Set by the player's tic: the body stands on its floor this tic.
extern int onground;

// Left by the weapon's placement each tic for the weapon-sprite drawing: 1
// when the weapon sprite may be interpolated between tics, 1 while the
// weapon inertia offsets are in use.
extern int psp_interp;
extern int weapon_inertia;
