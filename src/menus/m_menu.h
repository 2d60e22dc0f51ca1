// Services of the menus used by the program frame.
#pragma once

#include "core/d_event.h"

// Options-screen start-up; run-time choice lists (after video start).
void M_Init(void);
void MN_InitMenuStrings(void);
// Pixel width of a text in the big menu font.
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
// Extra spacing of the big menu font.
extern int menu_font_kerning;

// Options pages holding the video rows and the status-bar rows.
extern int setup_page_display;
extern int setup_page_statusbar;
void M_Drawer(void);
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
void SetDefaultSaveName(char *name, const char *append);
extern int quickSaveSlot;
extern int quickSavePage;
extern int savepage;
extern int menu_on_autosave_load;   // the load menu with the auto-save row is open
extern int alt_interpic_on;
