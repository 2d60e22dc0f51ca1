// Weak stand-ins for the services declared in pending_w9.h; each does
// nothing (or gives the neutral value) until its own module defines it.
#include "frame/pending_w9.h"

// Main loop and tic buffer.
[[gnu::weak]] int16_t consistancy[MAXPLAYERS][128];

// Game flow.
[[gnu::weak]] int G_GotoNextLevel(int *, int *) { return 0; }

// Actors.
[[gnu::weak]] bool P_CheckAmmo(player_t *) { return true; }
// Agrees with P_CheckAmmo, which reports enough ammunition: the current weapon stays usable and no
// switch is requested.
[[gnu::weak]] int P_SwitchWeapon(player_t *) { return WP_NOCHANGE; }

// Renderer.
[[gnu::weak]] float R_FovFxChange(void) { return 0.0f; }
[[gnu::weak]] angle_t R_FreecamAngle(void) { return 0; }
[[gnu::weak]] int chasecam_mode;
// Leaves two steps above the starting value of 10 that screenblocks has in pending_w8.cpp.
[[gnu::weak]] int maxscreenblocks = 12;

// Video.
[[gnu::weak]] int reset_palette_pending;
[[gnu::weak]] int base_width = 320;

// Screens and HUD.
[[gnu::weak]] bool HU_HandleChatInput(const event_t *) { return false; }
// False means the event was not consumed, so it can go on to the next handler. Returning true
// would swallow input.
[[gnu::weak]] bool AM_Responder(const event_t *) { return false; }
[[gnu::weak]] bool F_HandleFinaleInput(const event_t *) { return false; }
[[gnu::weak]] void AM_initVariables(void) {}
[[gnu::weak]] void HU_StartCrosshair(void) {}
[[gnu::weak]] int chat_on;
// Doom uses this as a ring with head as the write index and tail as the read index. Equal indexes
// mean empty. An index wraps with & 127, so 127 + 1 becomes 0, and one slot stays free to tell
// full from empty.
[[gnu::weak]] char chatchars[128];
[[gnu::weak]] int head;
[[gnu::weak]] int tail;
[[gnu::weak]] int finalestage;
// Zero is a valid index, so -1 stands for no previous entry.
[[gnu::weak]] int last_index = -1;
[[gnu::weak]] int last_time;
[[gnu::weak]] int distance;
[[gnu::weak]] int duration;

// Cheats.
[[gnu::weak]] bool CheatResponder(const event_t *) { return false; }

// Menus.
[[gnu::weak]] menu_t ReadDef1, ReadDef2, SaveDef, SoundDef, QuickLoadDef;
[[gnu::weak]] menu_t *currentMenu;
[[gnu::weak]] int itemOn;
[[gnu::weak]] int highlight_item;
[[gnu::weak]] int delete_verify;
[[gnu::weak]] int messageToPrint;
[[gnu::weak]] const char *messageString;
// Null until a message installs a handler. M_QuickSaveResponse, M_QuickLoadResponse and
// M_EndGameResponse have the right signature for it.
[[gnu::weak]] void (*messageRoutine)(int response);
[[gnu::weak]] int messageNeedsInput;
[[gnu::weak]] int messageLastMenuActive;
[[gnu::weak]] int showing_autosave_slot;
// Ten rows of 24 bytes, which leaves 23 characters and a terminator in a row.
[[gnu::weak]] char savegamestrings[10][24];
[[gnu::weak]] char tempstring[84];
[[gnu::weak]] bool M_Responder(const event_t *) { return false; }
// Sets menuactive so that code testing the flag sees an open menu after the call.
[[gnu::weak]] void MN_StartControlPanel(void) { menuactive = 1; }
[[gnu::weak]] void M_ReadSaveStrings(void) {}
[[gnu::weak]] void M_LoadGame(int) {}
[[gnu::weak]] void M_LoadSelect(int) {}
[[gnu::weak]] void M_PauseSound(void) {}
[[gnu::weak]] void M_QuitVARK(int) {}
[[gnu::weak]] void M_SizeDisplay(void) {}
[[gnu::weak]] void M_QuickSaveResponse(int) {}
[[gnu::weak]] void M_QuickLoadResponse(int) {}
[[gnu::weak]] void M_EndGameResponse(int) {}
[[gnu::weak]] void UpdateCrosshairItems(void) {}

// Audio.
[[gnu::weak]] void S_PauseSound(void) {}
[[gnu::weak]] void S_ResumeSound(void) {}
[[gnu::weak]] void S_StartSoundPitchOptional(int, int, int) {}
[[gnu::weak]] bool S_MusicPlaying(void) { return false; }
[[gnu::weak]] void I_StopAllRumble(void) {}

// Demos.
[[gnu::weak]] int playback_levelstarttic;
[[gnu::weak]] void G_EnableWarp(int) {}
[[gnu::weak]] void G_EndDemoSkip(void) {}

// Gamepad and gyro.
[[gnu::weak]] float axes[4];
[[gnu::weak]] float gyro_axes[2];
[[gnu::weak]] float axis_turn_tic;
[[gnu::weak]] float gyro_turn_tic;
[[gnu::weak]] int gyro_supported;
[[gnu::weak]] int joy_invert_forward;
[[gnu::weak]] int joy_invert_strafe;
[[gnu::weak]] int joy_invert_turn;
// An overload, not a redefinition, of the version without parameters in pending_w8.cpp.
[[gnu::weak]] void I_UpdateGamepad(event_type_t, bool) {}
[[gnu::weak]] void I_StoreGamepadAxes(const event_t *) {}
[[gnu::weak]] void I_CalcGamepadAxes(bool) {}
[[gnu::weak]] void I_CalcGyroAxes(bool) {}
[[gnu::weak]] void I_UpdateGyroData(const event_t *) {}
[[gnu::weak]] void I_ResetGamepadState(void) {}

// Platform readings.
[[gnu::weak]] bool I_GetPointerInputs(float *, float *, float *, float *) { return false; }
// There is no return value to report a lack of data, so both outputs must be written or the caller
// would read whatever they held before. I_GetPointerInputs instead returns false and leaves its
// outputs untouched, so its result has to be tested first.
[[gnu::weak]] void I_ReadRelativeMouse(int *dx, int *dy) { *dx = 0; *dy = 0; }
