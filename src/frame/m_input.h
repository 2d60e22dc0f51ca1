// Input bindings: every action is an input number with a short list of keys,
// mouse buttons and gamepad buttons, and the names used for them in the
// configuration file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "frame/d_event.h"

typedef enum : int
{
    INPUT_KEY = 1,
    INPUT_MOUSE_BUTTON = 2,
    INPUT_GAMEPAD_BUTTON = 3,
} input_type_t;

typedef struct
{
    input_type_t type; // 0 ends a row of default_inputs
    int value;         // key code, mouse button 0..8 or gamepad button 0..36
} input_t;

constexpr int NUMKEYS = 256;
constexpr int NUM_MOUSE_BUTTONS = 9;
constexpr int NUM_GAMEPAD_BUTTONS = 37;

typedef enum : int
{
    input_null = 0,
    input_forward = 1,
    input_backward = 2,
    input_turnleft = 3,
    input_turnright = 4,
    input_strafeleft = 5,
    input_straferight = 6,
    input_speed = 7,
    input_strafe = 8,
    input_autorun = 9,
    input_reverse = 10,
    input_gyro = 11,
    input_use = 12,
    input_fire = 13,
    input_prevweapon = 14,
    input_nextweapon = 15,
    input_novert = 16,
    input_freelook = 17,
    input_weapon1 = 18,
    input_weapon2 = 19,
    input_weapon3 = 20,
    input_weapon4 = 21,
    input_weapon5 = 22,
    input_weapon6 = 23,
    input_weapon7 = 24,
    input_weapon8 = 25,
    input_weapon9 = 26,
    input_weapontoggle = 27,
    input_lastweapon = 28,
    input_menu_up = 29,
    input_menu_down = 30,
    input_menu_left = 31,
    input_menu_right = 32,
    input_menu_backspace = 33,
    input_menu_enter = 34,
    input_menu_escape = 35,
    input_menu_clear = 36,
    input_menu_reloadlevel = 37,
    input_menu_nextlevel = 38,
    input_menu_prevlevel = 39,
    input_hud_timestats = 40,
    input_help = 41,
    input_escape = 42,
    input_savegame = 43,
    input_loadgame = 44,
    input_soundvolume = 45,
    input_quicksave = 46,
    input_endgame = 47,
    input_messages = 48,
    input_quickload = 49,
    input_quit = 50,
    input_hud = 51,
    input_gamma = 52,
    input_zoomin = 53,
    input_zoomout = 54,
    input_screenshot = 55,
    input_clean_screenshot = 56,
    input_pause = 57,
    input_spy = 58,
    input_demo_quit = 59,
    input_demo_fforward = 60,
    input_demo_join = 61,
    input_speed_up = 62,
    input_speed_down = 63,
    input_speed_default = 64,
    input_rewind = 65,
    input_map = 66,
    input_map_up = 67,
    input_map_down = 68,
    input_map_left = 69,
    input_map_right = 70,
    input_map_follow = 71,
    input_map_zoomin = 72,
    input_map_zoomout = 73,
    input_map_mark = 74,
    input_map_clear = 75,
    input_map_gobig = 76,
    input_map_grid = 77,
    input_map_overlay = 78,
    input_map_rotate = 79,
    input_map_mini = 80,
    input_chat = 81,
    input_chat_dest0 = 82,
    input_chat_dest1 = 83,
    input_chat_dest2 = 84,
    input_chat_dest3 = 85,
    input_chat_backspace = 86,
    input_chat_enter = 87,
    input_netgame_stats = 88,
    input_msgreview = 89,
    input_zodqd = 90,
    input_zokfa = 91,
    input_zofa = 92,
    input_zoclip = 93,
    input_zobeholdh = 94,
    input_zobeholdm = 95,
    input_zobeholdv = 96,
    input_zobeholds = 97,
    input_zobeholdi = 98,
    input_zobeholdr = 99,
    input_zobeholdl = 100,
    input_zodt = 101,
    input_notarget = 102,
    input_freeze = 103,
    input_avj = 104,
    input_jump = 105,
    input_crouch = 106,
    input_crosshair = 107,
    input_zoom = 108,
    input_slowmo = 109,
    input_manual_pickup = 110,
    input_chasecam = 111,
    input_freecam = 112,
    input_map_blink = 113,
    input_map_tagfinder = 114,
    input_map_teleport = 115,
    input_zobeholda = 116,
    input_infammo = 117,
    input_fastweaps = 118,
    input_resurrect = 119,
    input_fly = 120,
    input_summonr = 121,
    input_linetarget = 122,
    input_mdk = 123,
    input_saitama = 124,
    input_boomcan = 125,
    input_cast_toggle = 126,
    input_cast_help = 127,
    input_cast_state1 = 128,
    input_cast_state2 = 129,
    input_cast_state3 = 130,
    input_cast_state4 = 131,
    input_cast_state5 = 132,
    input_cast_state6 = 133,
    input_cast_state7 = 134,
    input_cast_state8 = 135,
    input_cast_pause = 136,
    input_cast_background = 137,
    input_cast_name = 138,
    input_cast_offset_up = 139,
    input_cast_offset_down = 140,
    NUM_INPUT_ID = 142, // numbers 0 and 141 have no input
} input_num_t;

// Name tables of the configuration file.
typedef struct
{
    int code;
    const char *name;
} key_name_t;

constexpr int NUM_KEY_NAMES = 51;
extern const key_name_t key_names[NUM_KEY_NAMES];
extern const char *const mouseb_names[NUM_MOUSE_BUTTONS];
extern const char *const joyb_names[NUM_GAMEPAD_BUTTONS];

// The bindings of every input number (growable arrays, null when empty) and
// the built-in defaults (a row ends at its first slot of type 0).
extern input_t *composite_inputs[NUM_INPUT_ID];
extern const std::array<std::array<input_t, 4>, NUM_INPUT_ID> default_inputs;

// Held state, kept by the responder chain.
extern int gamekeydown[NUMKEYS];
extern int mousebuttons[NUM_MOUSE_BUTTONS];
extern int joybuttons[NUM_GAMEPAD_BUTTONS];

// The event being handled by the responders.
extern const event_t *event;

// Menu confirm and cancel gamepad buttons.
extern int gamepad_confirm;
extern int gamepad_cancel;

// Replaces the list of number with at most n (2..5) of the given bindings,
// stopping at the first of type 0.
void InputSet(int number, const input_t *bindings, int n);
// Appends one binding unless already present; a full list of four is
// emptied first.  Returns 1.
int InputAdd(int number, input_type_t type, int value);
// Empties the list of number.
void InputClear(int number);

bool M_InputGameActive(int number);
bool M_InputActivated(int number);
bool M_InputDeactivated(int number);
void M_InputRemoveActivated(int number);

// key_names name of a key code, or null.
const char *M_GetNameForKey(int key);

// Sets the fixed bindings of the menu and chat inputs.
void M_SetFixedInputs(void);

// Configuration text of one input list ("NONE" when empty), and the reverse
// (the list is emptied, then every comma-separated name is added).
std::string M_InputToText(int number);
void M_InputFromText(int number, const char *text);

void M_BindInputVariables(void);
