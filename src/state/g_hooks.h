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
#include "state/m_inputids.h"
#include "state/p_playerrec.h"

// What the options screens ask of the frame through options_frame: the
// questions answer with a value, the requests with 0.
typedef enum : int
{
    OF_GAMEPAD_OPEN,        // a gamepad is open
    OF_GYRO_SUPPORTED,      // the open gamepad has a gyro
    OF_MAX_VIDEO_HEIGHT,    // max_height_adjusted
    OF_OUTPUT_WIDTH,        // the video output size
    OF_OUTPUT_HEIGHT,
    OF_CALIBRATION_STATE,   // gyro calibration: 0 idle .. 3 done
    OF_CALIBRATION_STEP,    // I_UpdateGyroCalibrationState
    OF_RESET_VIDEO,         // resetneeded
    OF_TOGGLE_FULLSCREEN,   // toggle_fullscreen
    OF_REFRESH_RATE,        // setrefreshneeded
    OF_PALETTE_REBUILD,     // palette rebuilt before the next frame
    OF_SET_SENSORS,         // I_SetSensorsEnabled(arg)
    OF_RESET_GAMEPAD,       // I_ResetGamepad
    OF_WS_UPDATE_SLOTS,     // WS_UpdateSlots
    OF_WS_RESET,            // WS_Reset
    OF_WS_UPDATE_SELECTION, // WS_UpdateSelection
    OF_OPEN_GAMEPAD,        // closes the open pad; opens list position arg (-1: none); 1 when opened
    OF_SET_TIME_SCALE,      // G_SetTimeScale
    OF_UPDATE_MOUSE,        // G_UpdateMouseVariables
    OF_UPDATE_SIDE_MOVE,    // G_UpdateSideMove
    OF_SET_BLOOD_COLOR,     // D_SetBloodColor
    OF_SET_SAVE_FOLDER,     // D_SetSavegameDirectory
    OF_INIT_COLOR,          // I_DeferredInitColor
    OF_INIT_PALETTES,       // I_DeferredInitPalettes
    OF_TOGGLE_VSYNC,        // I_ToggleVsync
    OF_HUD_ANCHORING,       // I_UpdateHudAnchoring
    OF_AUTOSAVE_COUNTDOWN,  // the auto-save countdown restarts at arg tics
    OF_FINISH_LEVEL,        // G_PlayerFinishLevel(arg)
    OF_SET_SKILL_PARMS,     // G_SetSkillParms(arg): the play switches of a skill
    OF_IGNORE_PISTOLSTART,  // the next level start ignores the pistol-start option
} options_frame_t;

// Edits of one input's bindings (input_edit).
typedef enum : int
{
    IE_ADD,             // InputAdd(number, type, value)
    IE_CLEAR,           // the list becomes empty
    IE_DEFAULT,         // the built-in default list
    IE_REMOVE_ACTIVATED // M_InputRemoveActivated
} input_edit_t;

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
    // The options screens: questions and requests, the bindings of an input
    // (copies at most max, returns the count), their edits, the name of a
    // key, mouse button or gamepad button (null when unnamed), and the
    // gamepad device list (I_GamepadDeviceList).
    int (*options_frame)(int what, int arg);
    int (*input_bindings)(int number, input_t *out, int max);
    void (*input_edit)(int op, int number, int type, int value);
    const char *(*input_name)(int type, int value);
    const char **(*gamepad_devices)(void);
    void (*world_done)(void);                         // G_WorldDone: the intermission is over
    void (*force_wipe)(void);                         // a wipe on the next frame (melt in strict mode)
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
    // The options' live meters: a stick's deflection and inner dead zone,
    // scaled so that half deflection is 1 (I_GetRawAxesScaleMenu), and the
    // gyro's angular speed in degrees per second.
    void (*stick_meter)(bool is_camera, float *level, float *deadzone);
    float (*gyro_speed)(void);
    // A quit request (SIGTERM, the window's close) that waits is answered
    // as the event pump answers it: it unwinds to the main loop, which
    // ends the program (it returns while a hold keeps the quit waiting).
    void (*answer_quit_request)(void);
} frame_hooks_t;

extern frame_hooks_t frame_hooks;
