// The compatibility level and the game parameters that follow from it: the
// level a game or demo runs at (demo_version, in state/d_state.h), the
// forced level, the skill and its parameters, the custom skill, the
// console player's loadout at level start and the seed of the next game.
// Read by the play simulation, the screens and saved games; written by the
// game flow (frame/g_compat.cpp: new games, demos, option changes) and the
// options screens (custom_skill).
#pragma once

#include <cstdint>

#include "core/d_mode.h"
#include "state/d_state.h"
#include "state/p_info.h"

typedef enum
{
    COMPLEVEL_VANILLA = 109,
    COMPLEVEL_SARN = 202,
    COMPLEVEL_TVQ = 203,
    COMPLEVEL_TVQ21 = 221,
    COMPLEVEL_ZO24 = 224,
} complevel_t;

// The level forced for this game: 0 vanilla .. 4 zo24, -1 none (the level
// came from the configured default).
extern int force_complevel;


// Skills: the first game's skill (SKILL_NONE when not given, SKILL_NOTHINGS
// for "-skill 0") and the skill a requested new game starts with.
extern skill_t d_skill;
// The configured skill of new games, 1 to 5, 6 the custom skill.
extern int default_skill;

// Skill parameters read by the play simulation.
extern int thingspawns, coopspawns, realnomonsters, doubleammo, halfplayerdamage, slowbrain,
    fastmonsters, respawnmonsters, aggromonsters, x2monsters;

// The custom skill, filled by the options screens when such a game starts.
typedef struct
{
    int things;
    int coopspawns;
    int nomonsters;
    int doubleammo;
    int halfplayerdamage;
    int slowbrain;
    int fast;
    int respawn;
    int aggromonsters;
    int x2monsters;
} custom_skill_t;
extern custom_skill_t custom_skill;

// The console player's loadout at the start of the current level.
typedef struct
{
    int mohealth;
    int health;
    int armorpoints;
    int armortype;
    int backpack;
    int readyweapon;
    int lastweapon;
    int weaponowned[NUMWEAPONS];
    int ammo[NUMAMMO];
    int maxammo[NUMAMMO];
} initial_loadout_t;
static_assert(sizeof(initial_loadout_t) == 24 * sizeof(int), "24 ints");
extern initial_loadout_t initial_loadout;

// Game-wide switches set here.
extern int compatibility;     // vanilla level: every comp switch on
extern uint64_t rngseed;      // seed of the next new game
