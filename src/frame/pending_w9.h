// Services of modules that are not built yet, as the input code calls them.
// Each has a weak do-nothing definition in pending_w9.cpp that the real
// module replaces when it is built.
#pragma once

#include <cstdint>

#include "frame/d_event.h"
#include "frame/d_state.h"
#include "frame/d_ticcmd.h"

#include "actors/p_deh.h"
#include "audio/s_sound.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/g_compat.h"
#include "frame/g_level.h"
#include "frame/i_input.h"
#include "frame/pending_w10.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"

// --- Main loop and tic buffer -------------------------------------------
extern int16_t consistancy[MAXPLAYERS][128];

// --- Actors ----------------------------------------------------------------
bool P_CheckAmmo(player_t *player);
int P_SwitchWeapon(player_t *player);

// --- Renderer ----------------------------------------------------------------
float R_FovFxChange(void);            // current change of the field of view, degrees
angle_t R_FreecamAngle(void);         // the free camera's view angle
extern int chasecam_mode;             // 0 off, 1 behind, 2 in front
extern int maxscreenblocks;

// --- Video -------------------------------------------------------------------
extern int setrefreshneeded;
extern int reset_palette_pending;
extern int uncapped;
extern int correct_aspect_ratio;
extern int base_width;
extern int gamma2;

// --- Screens and HUD -----------------------------------------------------
enum
{
    MESSAGE_NONE = 0,
    MESSAGE_TOGGLE = 1,
};
bool HU_HandleChatInput(const event_t *ev);
bool AM_Responder(const event_t *ev);
bool F_HandleFinaleInput(const event_t *ev);
void AM_initVariables(void);
void HU_StartCrosshair(void);
extern int chat_on;
extern char chatchars[128];
extern int head, tail;                 // chat queue: writer and reader index
extern int automapoverlay;
extern int minimap;
extern int finalestage;               // 2: the cast call
extern int hud_level_stats, hud_level_time;
extern int hud_crosshair_on;
extern int manual_pickup;
extern int last_index, last_time, distance, duration; // weapon carousel

// --- Cheats ----------------------------------------------------------------
bool CheatResponder(const event_t *ev);

// --- Menus -----------------------------------------------------------------
typedef struct menu_s
{
    struct menu_s *prevMenu;
    int lastOn;
} menu_t;
extern menu_t ReadDef1, ReadDef2, SaveDef, SoundDef, QuickLoadDef;
extern menu_t *currentMenu;
extern int itemOn;
extern int highlight_item;
extern int delete_verify;
extern int messageToPrint;
extern const char *messageString;
extern void (*messageRoutine)(int response);
extern int messageNeedsInput;
extern int messageLastMenuActive;
extern int showing_autosave_slot;
extern char savegamestrings[10][24];
extern char tempstring[84];
extern int show_messages;
extern int quit_prompt;
extern int one_key_saveload;
bool M_Responder(const event_t *ev);
void MN_StartControlPanel(void);
void M_ReadSaveStrings(void);
void M_LoadGame(int choice);
void M_LoadSelect(int slot);
void M_PauseSound(void);
void M_QuitVARK(int choice);
void M_SizeDisplay(void);
void M_QuickSaveResponse(int key);
void M_QuickLoadResponse(int key);
void M_EndGameResponse(int key);
void MN_UpdateFreeLook(void);
void UpdateCrosshairItems(void);

// --- Audio -------------------------------------------------------------------
void S_PauseSound(void);
void S_ResumeSound(void);
void S_StartSoundPitchOptional(int sound, int fallback, int pitch);
bool S_MusicPlaying(void);            // a song is playing
void I_StopAllRumble(void);           // empties the rumble queue and stops the gamepad
// Sounds used by the hot keys.
enum
{
    sfx_oof = 34,
    sfx_swtchn = 23,
    sfx_swtchx = 24,
    sfx_mnuopn = 121,
    sfx_mnucls = 122,
    sfx_mnuerr = 126,
    sfx_mnusli = 127,
};

// --- Demos -----------------------------------------------------------------
extern int playback_levelstarttic;
void G_EnableWarp(int on);
void G_EndDemoSkip(void);             // restores drawing, music and sound after a skip

// --- Gamepad and gyro --------------------------------------------------------
extern void *gamepad;                 // the open gamepad, null when none
extern float axes[4];                 // strafe, forward, turn, look
extern float gyro_axes[2];            // turn, look
extern float axis_turn_tic;
extern float gyro_turn_tic;
extern int gyro_enable;
extern int gyro_supported;
extern int joy_invert_forward, joy_invert_strafe, joy_invert_turn;
void I_UpdateGamepad(event_type_t type, bool with_buttons);
void I_ReadGyro(void);
void I_StoreGamepadAxes(const event_t *ev); // the raw stick values of an axes event
void I_CalcGamepadAxes(bool strafe);
void I_CalcGyroAxes(bool strafe);
void I_UpdateGyroData(const event_t *ev);
void I_ResetGamepadState(void);
void G_PrepGamepadTiccmd(void);
void G_PrepGyroTiccmd(void);

// --- Platform readings of the responder loop -----------------------------
// Mouse position in window points, the window's pixel density and the
// renderer's logical presentation rectangle (x, y, width, height in
// pixels); false when there is no window.
bool I_GetPointerInputs(float *mouse_x, float *mouse_y, float *density, float rect[4]);
// Relative mouse motion since the last reading.
void I_ReadRelativeMouse(int *dx, int *dy);
