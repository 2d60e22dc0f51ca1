// Compatibility level and game parameters: the level a game or demo runs
// at (demo_version), the options and compatibility switches that depend on
// it, the demo-recording rules of strict mode, and the skill parameters.
#pragma once

#include "frame/d_main.h"

#include "core/d_mode.h"
#include "frame/d_state.h"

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

// Chooses the level anew (keep_level 0) or keeps demo_version, the forced
// level and strict mode, then resets every option that depends on them.
void G_ForceOlderCompSwitches(void);
void G_ReloadDefaults(int keep_level);

// The demo_version of a named level (case ignored), or -1.  Sets
// gameversion when the name implies one.
int G_GetNamedComplevel(const char *name);

void G_SetSkillParms(skill_t skill);
void G_SetFastParms(int fast);
void G_UpdateInitialLoadout(void);
void D_ValidateStartSkill(void);
void D_SetBloodColor(void);

// Test support: forgets the remembered named level, strict setting and
// fast-monster switch, as at program start.
void G_ResetCompatState(void);
