// Compatibility level and game parameters: the level a game or demo runs
// at (demo_version), the options and compatibility switches that depend on
// it, the demo-recording rules of strict mode, and the skill parameters.
#pragma once

#include "frame/d_main.h"

#include "core/d_mode.h"
#include "state/d_state.h"
#include "state/g_complevel.h"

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

// The custom skill's settings (the options' custom skill page edits them;
// a new game on that skill copies them).
extern int custom_skill_things, custom_skill_coopspawns, custom_skill_nomonsters, custom_skill_doubleammo,
    custom_skill_halfdamage, custom_skill_slowbrain, custom_skill_fast, custom_skill_respawn,
    custom_skill_aggressive, custom_skill_x2monsters;
