// What the subsystems ask of the game flow above them: a player's rebirth
// and deathmatch spawn, the compatibility level by name and the reload of
// the options that follow it (or of the switches an older level forces), the network update of a long frame, the
// weapon selection's toggles and adjustments, whether an input is held or
// was just pressed, and the level's title.
// The subsystems call through this one table instead of including the
// frame; the frame fills it (frame/g_hooks.cpp) with its own functions, and
// a test may point an entry at a recording version.
#pragma once

#include "state/p_playerrec.h"

typedef struct
{
    void (*player_reborn)(int player);                // G_PlayerReborn
    void (*deathmatch_spawn_player)(int playernum);   // G_DeathMatchSpawnPlayer
    int (*named_complevel)(const char *name);         // G_GetNamedComplevel
    void (*reload_defaults)(int keep_level);          // G_ReloadDefaults
    void (*net_update)(void);                         // NetUpdate
    bool (*toggle_fist_chainsaw)(const player_t *player, bool toggle);  // G_ToggleFistChainsaw
    bool (*toggle_shotgun_ssg)(const player_t *player, bool toggle);    // G_ToggleShotgunSSG
    int (*adjust_selection)(int weapon);              // G_AdjustSelection
    bool (*input_game_active)(int number);            // M_InputGameActive (input_num_t)
    void (*force_older_comp_switches)(void);          // G_ForceOlderCompSwitches
    bool (*input_activated)(int number);              // M_InputActivated (input_num_t)
    const char *(*level_title)(void);                 // G_GetLevelTitle
    // The menus' requests.
    bool (*input_deactivated)(int number);            // M_InputDeactivated (input_num_t)
    void (*clear_input)(void);                        // G_ClearInput
    void (*new_game)(int skill, int episode, int map); // the new-game request
    void (*menu_sensors)(bool menu_open);             // gamepad sensor events on opening/closing
    void (*text_input)(bool on);                      // platform text input (not with the vanilla mapping)
    void (*screenshot)(bool clean);                   // requests a screenshot
    const char *(*save_directory)(void);              // basesavegame
    const char *(*save_prefix)(void);                 // savegamename
    void (*start_title)(void);                        // the title loop from its start
    void (*end_slow_motion)(void);                    // G_EndSlowMotion
    bool (*saves_per_dataset)(void);                  // organize_savefiles is on
} frame_hooks_t;

extern frame_hooks_t frame_hooks;
