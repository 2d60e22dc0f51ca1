// The options screens: eighteen screens of settings made of pages of rows,
// each value row bound to one configuration entry so that the screens, the
// configuration file and the OPTIONS lumps all work on the same variables.
// This header owns the row, tab and screen records, the row flag bits, the
// run-time state of the screen being shown, and the services the drawing,
// the input and the row actions share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/m_config.h"
#include "menus/m_menu.h"

// --- Row flags ----------------------------------------------------------------

constexpr uint64_t SETUP_HIGHLIGHT = 0x1;
constexpr uint64_t SETUP_SELECT = 0x2;
constexpr uint64_t SETUP_TITLE = 0x4;
constexpr uint64_t SETUP_FUNC = 0x8;
constexpr uint64_t SETUP_COLOR = 0x10;
constexpr uint64_t SETUP_RESET = 0x20;
constexpr uint64_t SETUP_INPUT = 0x40;
constexpr uint64_t SETUP_WEAPON = 0x80;
constexpr uint64_t SETUP_NUMBER = 0x100;
constexpr uint64_t SETUP_SKIP = 0x200;
constexpr uint64_t SETUP_END = 0x800;
constexpr uint64_t SETUP_WARN_NEXT_GAME = 0x1000;
constexpr uint64_t SETUP_WARN_RESTART = 0x2000;
constexpr uint64_t SETUP_BAD_VALUE = 0x4000;
constexpr uint64_t SETUP_LEFT_JUSTIFY = 0x8000;
constexpr uint64_t SETUP_CHOICE = 0x10000;
// SETUP_DISABLED (0x20000) is declared in menus/m_menu.h.
constexpr uint64_t SETUP_WAD_ANY_VERSION = 0x40000;
constexpr uint64_t SETUP_THERMO = 0x80000;
constexpr uint64_t SETUP_WRAP = 0x100000;
constexpr uint64_t SETUP_STRICT = 0x200000;
constexpr uint64_t SETUP_NEEDS_SARN = 0x400000;
constexpr uint64_t SETUP_VANILLA_ONLY = 0x800000;
constexpr uint64_t SETUP_ACTION_ON_CONFIRM = 0x1000000;
constexpr uint64_t SETUP_THERMO_LONG = 0x2000000;
constexpr uint64_t SETUP_YES_NO = 0x4000000;
constexpr uint64_t SETUP_NEEDS_TVQ = 0x8000000;
constexpr uint64_t SETUP_THERMO_SHORT = 0x10000000;
constexpr uint64_t SETUP_PERCENT = 0x20000000;
constexpr uint64_t SETUP_CASUAL_ONLY = 1ull << 48;
constexpr uint64_t SETUP_SHOW_RESOLUTION = 1ull << 49;
constexpr uint64_t SETUP_ARROW = 1ull << 50;

// Rows that show a value and are bound to a configuration entry.
constexpr uint64_t SETUP_VALUE_KINDS =
    SETUP_YES_NO | SETUP_CHOICE | SETUP_THERMO | SETUP_NUMBER | SETUP_WEAPON | SETUP_COLOR;

// --- Records ------------------------------------------------------------------

typedef struct
{
    int16_t x, y, w, h;
} setup_rect_t;

// Binding groups of input rows: rows of one group compete for a key.
constexpr int SETUP_GROUP_GAME = 1;
constexpr int SETUP_GROUP_AUTOMAP = 2;
constexpr int SETUP_GROUP_GYRO = 3;

// The tables name only the fields a row uses; the others start at zero.
struct setup_item_t
{
    const char *text{}; // label; null for gaps, the button and the end row
    uint64_t flags{};
    int16_t x{};        // value column (end row: remembered row index)
    int16_t y{};        // row height (end row of a first page: remembered page)
    const char *key{};  // configuration key of a value row or an input row
    default_t *var{};   // the entry bound to key at start-up (value rows)
    int input_group{};
    int input_id{};     // input_num_t of an input row
    int strings_id{};   // slot of selectstrings (0: none)
    void (*action)(void){};
    setup_rect_t rect{};
    int lines{};
    const char *desc{};
    const char *unit{};
    const char *special_text{};
    int special_value{};
};

struct setup_tab_t
{
    const char *text{}; // null ends the tabs
    setup_rect_t rect{};
    uint64_t flags{};   // 0x1 while the pointer is over the tab
};

constexpr int NUM_SETUP_SCREENS = 18;
constexpr int NUM_SELECT_STRINGS = 64;

// The choice-list slots.
enum
{
    LAYOUT_STRINGS = 1,
    TIME_MS_STRINGS = 3,
    GAMEPAD_SENSITIVITY_STRINGS = 4,
    MOVEMENT_TYPE_STRINGS = 5,
    PERCENT_STRINGS = 6,
    CURVE_STRINGS = 7,
    CENTER_WEAPON_STRINGS = 8,
    HUD_LAYOUT_STRINGS = 9,
    SHOW_WIDGETS_STRINGS = 11,
    SHOW_ADV_WIDGETS_STRINGS = 12,
    STATS_FORMAT_STRINGS = 13,
    CROSSHAIR_STRINGS = 14,
    CROSSHAIR_TARGET_STRINGS = 15,
    HUDCOLOR_STRINGS = 16,
    SECRETMESSAGE_STRINGS = 17,
    OVERLAY_STRINGS = 18,
    AUTOMAP_THICKNESS_STRINGS = 19,
    AUTOMAP_PRESET_STRINGS = 20,
    AUTOMAP_KEYED_DOOR_STRINGS = 21,
    FUZZMODE_STRINGS = 22,
    WEAPON_SLOTS_ACTIVATION_STRINGS = 23,
    WEAPON_SLOTS_SELECTION_STRINGS = 24,
    WEAPON_CHOICE_STRINGS = 25,
    RESOLUTION_SCALE_STRINGS = 26,
    MIDI_PLAYER_STRINGS = 27,
    GAMMA_STRINGS = 28,
    SOUND_MODULE_STRINGS = 29,
    EXTRA_MUSIC_STRINGS = 30,
    RESAMPLER_STRINGS = 31,
    EQUALIZER_PRESET_STRINGS = 32,
    MOUSE_ACCEL_STRINGS = 33,
    GAMEPAD_STRINGS = 34,
    GYRO_SPACE_STRINGS = 35,
    GYRO_ACTION_STRINGS = 36,
    GYRO_SENSITIVITY_STRINGS = 37,
    GYRO_ACCEL_STRINGS = 38,
    DEFAULT_COMPLEVEL_STRINGS = 39,
    ENVARK_STRINGS = 40,
    DEATH_USE_ACTION_STRINGS = 41,
    MENU_BACKDROP_STRINGS = 42,
    WIDESCREEN_STRINGS = 43,
    SCREEN_WIPE_STRINGS = 44,
    PALETTE_CHANGES_STRINGS = 45,
    INVUL_MODE_STRINGS = 46,
    THING_SPAWNS_STRINGS = 47,
    FREE_LOOK_STRINGS = 48,
    LIGHTING_MODE_STRINGS = 49,
    SKY_PROJECTION_STRINGS = 50,
    BOBBING_STYLE_STRINGS = 51,
    FORCE_CAROUSEL_STRINGS = 52,
    CROSSHAIR_LOCKON_STRINGS = 53,
    OVER_UNDER_STRINGS = 55,
    FLINCHING_STRINGS = 56,
    CHASECAM_STRINGS = 57,
    SPRITE_SHADOWS_STRINGS = 58,
    THING_LIGHTING_STRINGS = 59,
    FAKE_CONTRAST_STRINGS = 60,
    ALT_INTERPIC_STRINGS = 61,
    S_CLIPPING_DIST_STRINGS = 62,
};

// Every slot carries its names and their count; fixed lists are copied in
// at start-up, the others are built at run time.
extern std::vector<std::string> selectstrings[NUM_SELECT_STRINGS];

// Pages of every screen (null-terminated), their tabs, and their menus.
extern setup_item_t **setup_screens[NUM_SETUP_SCREENS];
extern setup_tab_t *setup_tabs[NUM_SETUP_SCREENS];
extern menu_t *setup_defs[NUM_SETUP_SCREENS];
extern menu_t KeybndDef, WeaponDef, StatusHUDDef, AutoMapDef, EnemyDef, GeneralDef, CompatDef, SfxDef, MidiDef,
    EqualizerDef, PadAdvDef, GyroDef, CustomSkillDef, ViewDef, DisplayDef, HUDColDef, MapKeysDef, CheatKeysDef;

// The page with a flat index (setup_page_*): screen pages in screen order.
setup_item_t *MN_SetupPage(int page);
int MN_SetupPageIndex(int screen, int page);

// --- Run-time state -------------------------------------------------------------

extern int setup_active_secondary;
extern int set_keybnd_active;
extern int set_weapon_active;
extern int setup_screen;
extern int current_page;
extern setup_item_t *current_menu;
extern setup_tab_t *current_tabs;
extern int set_item_on;
extern int setup_highlight_item; // the row under the pointer
extern int highlight_tab;
extern int setup_select;
extern int setup_gather;
extern char gather_buffer[6];
extern int gather_count;
extern int default_verify;
extern int setup_cancel;
extern setup_item_t *active_thermo;
extern int block_input;
extern uint64_t warning_about_changes;
extern int print_warning_about_changes;
extern int default_reset;
extern char menu_buffer[66];
extern void (*DrawIndicator)(const setup_item_t *row, int x, int y, int width);
// The live stick or gyro meter over a thermometer (installed in DrawIndicator).
void DrawIndicator_Meter(const setup_item_t *row, int x, int y, int width);

extern int freelook_mode;
extern int resolution_scale; // index into the resolution scale list
extern int menu_help;        // 0 no help line
extern char slot_labels[4][3][80];

// --- Services ---------------------------------------------------------------------

// Binds every value row of every screen to its configuration entry (a
// missing key is fatal).
void MN_InitDefaults(void);
bool MN_IsValueRow(const setup_item_t *row);
// Row of a page array by configuration key or label (fatal when absent).
setup_item_t *MN_FindItem(setup_item_t *page, const char *name);
bool ItemDisabled(uint64_t flags);
void SelectDone(setup_item_t *row);
void ResetDefaults(int screen);
// The value of a value row's entry, and writing it.
int MN_RowValue(const setup_item_t *row);
void MN_SetRowValue(setup_item_t *row, int value);
// Stores the value as the one used in play (rows without a warning flag).
void MN_ConfirmRowValue(setup_item_t *row);
// Usable range of a row: the entry's bounds, an unbounded maximum taken
// from the row's list (or 50 for a thermometer without one).
int MN_RowMin(const setup_item_t *row);
int MN_RowMax(const setup_item_t *row);
// Name at position value of a row's list, or null when outside it.
const char *MN_RowChoice(const setup_item_t *row, int value);
void MN_RunRowAction(const setup_item_t *row);
// First row at or after index that can be current (wraps to the start).
int MN_FirstSelectable(const setup_item_t *page, int index);
setup_item_t *MN_EndRow(setup_item_t *page);
// Remembers the current row and page in the end rows of the open screen.
void MN_RememberPosition(void);
// Opens a screen (the common part of every entry routine).
void MN_OpenSetupScreen(int screen, bool secondary);

// Configuration values by key (0 when the key is unknown).
int MN_Cfg(const char *key);

// Screen entry routines.
void MN_KeyBindings(int choice);
void MN_Weapons(int choice);
void MN_StatusBar(int choice);
void MN_Automap(int choice);
void MN_Enemy(int choice);
void MN_General(int choice);
void MN_Compat(int choice);
void MN_MapKeys(int choice);
void MN_CheatKeys(int choice);
void MN_HUDColors(int choice);
void MN_Sfx(int choice);
void MN_Music(int choice);
void MN_Equalizer(int choice);
void MN_PadAdv(int choice);
void MN_Gyro(int choice);
void MN_View(int choice);
void MN_Display(int choice);
void M_CustomSkill(int choice);

// Dependent rows and actions.
void UpdateGamepadItems(void);
void UpdateGyroItems(void);
void UpdateWeaponSlotLabels(void);
void UpdateWeaponSlotItems(void);
void MN_UpdateImprovedWeaponTogglesItem(void);
void MN_UpdateAdvancedSoundItems(int disable);
void MN_UpdateEqualizerItems(void);
void UpdateFreeLookMode(void);
void UpdateAutoSaveInterval(void);
void ResetVideoHeight(void);
void UpdateDefaultCompatibilityLevel(void);
void SetSoundModule(void);
void UpdateGamepadDevice(void);
void UpdateRumble(void);
void StartCustomSkill(int kind);

// Drawing and input.
void DrawScreenItems(setup_item_t *page);
void DrawTabs(void);
void DrawInstructions(void);
void DrawDefVerify(void);
// A label or value in the colour its row's state calls for.
void DrawMenuStringBuffer(uint64_t flags, int x, int y, int color, const char *text);
// Appends the blinking right-hand marker of the current row to menu_buffer.
void BlinkingArrowRight(const setup_item_t *row);
void MN_DrawCustomSkill(void);
bool NextPage(int step);
// The options branches of the menu responder and the mouse handler, and
// the pointer hover over rows and tabs.
bool MN_SetupResponder(const event_t *ev, menu_action_t action, int key);
bool MN_SetupMouseResponder(void);
void MN_SetupPointerHover(void);
// Width in pixels of a wrapped choice line and the split of a name into at
// most two lines no wider than 150 pixels (returns the line count).
int MN_WrapChoice(const char *name, std::string *first, std::string *second);
