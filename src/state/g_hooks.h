// What the subsystems ask of the game flow above them: a player's rebirth
// and deathmatch spawn, the compatibility level by name and the reload of
// the options that follow it (or of the switches an older level forces), the network update of a long frame, the
// weapon selection's toggles and adjustments, whether an input is held or
// was just pressed or released, the level's title, what the automap
// reads of the frame (map cheat stage, weapon-slot blocks, aspect
// correction, the Shift keys), the tic buffer's entries that network play
// fills, and the save writer's folder, name prefix, auto-save state and
// music cheat and its clean-up after a save.
// The subsystems call through this one table instead of including the
// frame; the frame fills it (frame/g_hooks.cpp) with its own functions, and
// a test may point an entry at a recording version.
#pragma once

#include "core/d_ticcmd.h"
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
    bool (*weapon_selectable)(int weapon);            // G_WeaponSelectable
    bool (*input_game_active)(int number);            // M_InputGameActive (input_num_t)
    void (*force_older_comp_switches)(void);          // G_ForceOlderCompSwitches
    bool (*input_activated)(int number);              // M_InputActivated (input_num_t)
    const char *(*level_title)(void);                 // G_GetLevelTitle
    bool (*input_deactivated)(int number);            // M_InputDeactivated (input_num_t)
    int (*map_cheat_stage)(void);                     // qmr_cheating: 0, 1 lines, 2 things
    bool (*slot_blocks_map_toggle)(void);             // slot_state.block_cheat_keys
    bool (*slot_blocks_map_pad)(void);                // slot_state.block_automap_pad
    bool (*aspect_corrected)(void);                   // correct_aspect_ratio
    bool (*shift_held)(void);                         // either Shift key is down
    // The network client hands a received tic to the tic buffer: player's
    // in-game flag, and the command when in the game.
    void (*store_net_tic)(int tic, int player, const ticcmd_t *cmd, int ingame);  // D_StoreNetTic
    const char *(*save_folder)(void);                 // basesavegame
    const char *(*savegame_prefix)(void);             // savegamename
    int (*saving_periodic_autosave)(void);            // saving_periodic_autosave
    int (*music_cheat)(void);                         // zomusnum
    void (*save_finished)(void);                      // G_ResetAutosaveCountdown, I_ResetDRS
    void (*set_palette)(int number);                  // I_SetPalette
    // The menus' requests.
    void (*clear_input)(void);                        // G_ClearInput
    void (*new_game)(int skill, int episode, int map); // the new-game request
    void (*menu_sensors)(bool menu_open);             // gamepad sensor events on opening/closing
    void (*text_input)(bool on);                      // platform text input (not with the vanilla mapping)
    void (*screenshot)(bool clean);                   // requests a screenshot
    void (*start_title)(void);                        // the title loop from its start
    void (*end_slow_motion)(void);                    // G_EndSlowMotion
    bool (*saves_per_dataset)(void);                  // organize_savefiles is on
    // Demos, loading and rewind.
    void (*init_new)(int skill, int episode, int map); // G_InitNew
    int (*tic_base)(void);                            // true_basetic
    void (*set_tic_base)(int tic);                    // true_basetic = tic
    void (*update_casual_play)(void);                 // D_UpdateCasualPlay
    // A rewind into another map: the map loaded afresh with the changes
    // stashed when it was finished (the stash is used up).
    void (*rewind_enter_map)(int episode, int map);
    // After a rewind: input, view, slow motion, zoom, effects, free camera
    // and the status bar reset.
    void (*rewind_restored)(void);
    void (*reset_rewind)(void);                       // G_ResetRewind: storing on, no durations
    int (*rewind_interval_tics)(void);                // interval_tics
    void (*set_music_cheat)(int music);               // zomusnum = music
} frame_hooks_t;

extern frame_hooks_t frame_hooks;
