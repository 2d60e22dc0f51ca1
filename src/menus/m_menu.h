// Services of the menus used by the program frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/d_event.h"
#include "core/v_patch.h"

// Options-screen start-up; run-time choice lists (after video start).
void M_Init(void);
void MN_InitMenuStrings(void);
// Width of a small-font text without kerning.
int MN_StringWidth(const char *text);
// Refreshes the enabled state of the options rows.
void MN_SetupResetMenu(void);
// Rebuilds the gamepad rows.
void MN_UpdateAllGamepadItems(void);

// The options row of a page bound to a configuration name (its first
// fields are setup_item_head_t: label and flag word).
#include "core/m_config.h"
constexpr uint64_t SETUP_DISABLED = 0x20000;
setup_item_t *GetMenuItem(int page, const char *name);
// Sets (disable non-zero) or clears SETUP_DISABLED on that row.
void DisableItem(int disable, int page, const char *name);

// Option pages used by the start-up sequence.
extern int setup_page_compat;       // compatibility options page
extern int setup_page_general_a;    // the two general pages that show
extern int setup_page_general_b;    // "freelook_mode"

// Menu cursor animation, counted down by every BuildNewTic call.
extern short skullAnimCounter;
extern short whichSkull;
// Set while the menu takes a save name.
extern int text_input_enabled;
// Extra advance of the small font after every glyph (-1 for wide fonts).
extern int menu_font_kerning;

// Options pages holding the video rows and the status-bar rows.
extern int setup_page_display;
extern int setup_page_lighting;     // the display screen's lighting page
extern int setup_page_general_display; // the general screen's display page
extern int setup_page_statusbar;
void M_Drawer(void);

// --- Menu records ----------------------------------------------------------

// Row flags.
constexpr int MENU_HIGHLIGHT = 0x1;      // the pointer is over the row
constexpr int MENU_THERMO = 0x2;         // a thermometer the mouse drags
constexpr int MENU_SLIDER = 0x4;         // label row of the thermometer below
constexpr int MENU_PAGE = 0x8;           // page row of a load or save menu
constexpr int MENU_OPTIONAL_PATCH = 0x10; // a missing picture makes only this row text

typedef struct
{
    int16_t x, y, w, h;
} menu_rect_t;

// One row: status 1 selectable, 2 slider, 0 disabled, -1 never reached.
typedef struct
{
    int16_t status;
    char name[10];
    void (*routine)(int choice);
    char alphaKey;
    const char *alttext;
    menu_rect_t rect;
    int flags;
} menu_item_t;

typedef struct menu_s
{
    int16_t numitems;
    struct menu_s *prevMenu;
    menu_item_t *menuitems;
    void (*routine)(void);
    int16_t x, y;
    int16_t lastOn;
    int textMode; // 0 undecided, -1 pictures, 1 texts
} menu_t;

extern menu_t MainDef, EpiDef, NewDef, LoadDef, QuickLoadDef, LoadAutoSaveDef, SaveDef, SoundDef, ReadDef1,
    ReadDef2, ExtHelpDef, SetupDef;
extern menu_item_t MainMenu[6], EpisodeMenu_rows[10], NewGameMenu[7], LoadMenu[9], LoadAutoSaveMenu[10],
    SaveMenu[9], SoundMenu[4], SetupMenu[7];
extern menu_t *currentMenu;
extern int itemOn;
extern int highlight_item;          // row the pointer last hovered
extern int bigfont_priority;
extern int extended_help_count, extended_help_index;
extern int loadsave_title_y;
extern int options_active, customskill_active, setup_active;
extern int epiChoice;
extern int menu_backdrop, menu_background_all;
extern int quit_prompt, quit_sound;
extern int menu_backdrop_darkening;
extern const char *skullName[2];

// Start-up steps, the frame hooks and the animation.
void MN_StartControlPanel(void);
void MN_ClearMenus(void);
// Makes the menu current, the cursor on its last row, no pointer row.
void MN_SetMenu(menu_t *menu);
void M_ResumeSound(void);
void MN_ResetMouseCursor(void);
void M_AnimateSkull(void);
// Test support: the menu tables and menu state as at program start.
void MN_ResetMenuTables(void);
// Plays a menu sound: the optional sound when its lump exists, else the
// fallback (tests point it at a recorder).
extern void (*M_StartMenuSound)(int sound, int fallback);

// --- Text and fonts ------------------------------------------------------------

extern int hud_menu_allow_lowercase;
// The big font (numchars 0: none).
typedef struct
{
    uint16_t width;
    patch_t *patch;
} fon2_char_t;
extern fon2_char_t *chars;
extern int numchars, firstc, upper, bigfont_height, bigfont_kerning;

void MN_DrawStringCR(int x, int y, const byte *translation, const char *text);
// The same with a second translation applied after the colour escapes' one.
void MN_DrawStringCR2(int x, int y, const byte *translation, const byte *second, const char *text);
void WriteTextCR(int x, int y, const byte *translation, const char *text);
void WriteTextCR(int x, int y, const char *text);
int MN_GetPixelWidth(const char *text);
// The same with every lower-case letter measured as its capital, whatever
// the lower-case setting says.
int MN_GetPixelWidthCapitals(const char *text);
bool MN_DrawFon2String(int x, int y, const byte *translation, const char *text);
void MN_DrawTitle(int x, int y, const char *patch, const char *text);
// Loads the big font from "DBIGFONT"; MN_LoadFon2 reads one lump's bytes.
void MN_LoadBigFont(void);
bool MN_LoadFon2(const byte *data, size_t length);
void MN_FreeBigFont(void);
// Height of the small font's first glyph; lines of a text (line feeds + 1).
int MN_LineHeight(void);
int MN_CountLines(const char *text);
// A picture by name (missing: fatal "%.8s not found!"); a lump that is no
// picture gives a picture without pixels (after the warning).
patch_t *MN_CachePatch(const char *name);
void M_DrawThermo(int x, int y, int value, const byte *translation);

// --- Input and prompts --------------------------------------------------------

typedef enum
{
    MENU_ACTION_NONE,
    MENU_ACTION_UP,
    MENU_ACTION_DOWN,
    MENU_ACTION_LEFT,
    MENU_ACTION_RIGHT,
    MENU_ACTION_BACKSPACE,
    MENU_ACTION_ENTER,
    MENU_ACTION_ESCAPE,
    MENU_ACTION_CLEAR,
} menu_action_t;

extern int menu_input, help_input, old_menu_input, old_help_input;
extern int mouse_state_x, mouse_state_y;
extern int mouse_active_thermo;
extern int delete_verify;
extern int messageToPrint;
extern const char *messageString;
extern void (*messageRoutine)(int response);
extern int messageNeedsInput;
extern int messageLastMenuActive;
extern int saveStringEnter, saveSlot, saveCharIndex;
extern char saveOldString[24];
extern char tempstring[84];

bool M_Responder(const event_t *ev);
bool MouseResponder(void);
// Starts a prompt; the text is copied.
void M_ShowPrompt(const char *text, void (*routine)(int), int needs_input);
void DrawNotification(const char *text, int color, bool blink);

// --- Game menus ----------------------------------------------------------------

void M_NewGame(int choice);
void M_Episode(int choice);
void M_ChooseSkill(int choice);
void M_VerifyNightmare(int key);
void M_SfxVol(int choice);
void M_MusicVol(int choice);
void M_QuitVARK(int choice);
void M_QuitResponse(int key);
void M_EndGameResponse(int key);
void M_Setup(int choice);
void M_DoNothing(int choice);
void M_ReadThis(int choice);
void M_ReadThis2(int choice);
void M_FinishReadThis(int choice);
void M_ExtHelp(int choice);
void M_ExtHelpNextScreen(int choice);
constexpr int NUM_QUIT_MESSAGES = 15;
extern const char *strings_quit_messages[NUM_QUIT_MESSAGES];
// Wraps a quit message in place at 42 characters (no line break inside).
void M_WrapQuitMessage(char *text);

// --- Save and load menus --------------------------------------------------

extern int showing_autosave_slot;
extern char savegamestrings[10][24];
extern char savegametimes[10][32];
extern byte *snapshots[10];
extern int snapshot_width, snapshot_height;
extern int quickSaveSlot;
extern int quickSavePage;
extern int savepage;
extern int menu_on_autosave_load;   // the load menu with the auto-save row is open

void M_LoadGame(int choice);
void M_SaveGame(int choice);
void M_ReadSaveStrings(void);
void M_ReadSaveString(char *name, int row, int slot, bool is_autosave);
bool MN_ReadSnapshot(int row, const char *text, size_t length);
void M_LoadSelect(int slot);
void M_LoadAutoSaveSelect(int choice);
void M_SaveSelect(int choice);
bool SaveLoadResponder(menu_action_t action, int key);
void M_QuickSaveResponse(int key);
void M_QuickLoadResponse(int key);
void M_VerifyForcedLoadGame(int key);
void M_VerifyForcedLoadAutoSave(int key);
void SetDefaultSaveName(char *name, const char *append);
bool MN_StartsWithMapIdentifier(const char *text);
// The slot file of a number (row + 10 x page): a new string.
char *MN_SlotFileName(int number);
void M_DrawLoad(void);
void M_DrawSave(void);
// Places the load and save rows for the auto-save setting.
void MN_LayoutSaveMenus(void);

// --- Other services -----------------------------------------------------------

void M_PauseSound(void);
void M_SizeDisplay(void);
void MN_UpdateFreeLook(void);
void UpdateCrosshairItems(void);
