// Stand-ins for the menus entry points until it is built: each is weak and
// does nothing (or holds its neutral value) until the real definition
// replaces it.
#include "menus/m_menu.h"
#include "state/d_state.h"

// Waits for the menus: set-up, options pages, drawing, prompts, the save
// and load pages and the menu settings.
[[gnu::weak]] void M_Init(void) {}
[[gnu::weak]] void MN_InitMenuStrings(void) {}
[[gnu::weak]] int MN_StringWidth(const char *) { return 0; }
[[gnu::weak]] void MN_SetupResetMenu(void) {}
[[gnu::weak]] void MN_UpdateAllGamepadItems(void) {}
[[gnu::weak]] setup_item_t *GetMenuItem(int, const char *) { return nullptr; }
[[gnu::weak]] void DisableItem(int, int, const char *) {}
[[gnu::weak]] int setup_page_compat;
[[gnu::weak]] int setup_page_general_a;
[[gnu::weak]] int setup_page_general_b;
[[gnu::weak]] short skullAnimCounter = 10;
[[gnu::weak]] short whichSkull;
[[gnu::weak]] int text_input_enabled;
[[gnu::weak]] int menu_font_kerning;
[[gnu::weak]] void M_Drawer(void) {}
[[gnu::weak]] int setup_page_display;
[[gnu::weak]] int setup_page_statusbar;
[[gnu::weak]] menu_t ReadDef1;
[[gnu::weak]] menu_t ReadDef2;
[[gnu::weak]] menu_t SaveDef;
[[gnu::weak]] menu_t SoundDef;
[[gnu::weak]] menu_t QuickLoadDef;
[[gnu::weak]] menu_t *currentMenu;
[[gnu::weak]] int itemOn;
[[gnu::weak]] int highlight_item;
[[gnu::weak]] int delete_verify;
[[gnu::weak]] int messageToPrint;
[[gnu::weak]] const char *messageString;
[[gnu::weak]] void (*messageRoutine)(int response);
[[gnu::weak]] int messageNeedsInput;
[[gnu::weak]] int messageLastMenuActive;
[[gnu::weak]] int showing_autosave_slot;
[[gnu::weak]] char savegamestrings[10][24];
[[gnu::weak]] char tempstring[84];
[[gnu::weak]] bool M_Responder(const event_t *) { return false; }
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
[[gnu::weak]] void SetDefaultSaveName(char *, const char *) {}
[[gnu::weak]] int quickSaveSlot = -1;
[[gnu::weak]] int quickSavePage;
[[gnu::weak]] int savepage;
[[gnu::weak]] int menu_on_autosave_load; // the load menu with the auto-save row is open
[[gnu::weak]] int alt_interpic_on;
[[gnu::weak]] int vark_weapon_toggles;
[[gnu::weak]] int vark_weapon_cycle;
[[gnu::weak]] int improved_weapon_toggles;
[[gnu::weak]] int skip_ammoless_weapons;
[[gnu::weak]] int resolution_scale;
[[gnu::weak]] int menu_backdrop_darkening;
[[gnu::weak]] int menu_help;
[[gnu::weak]] int quit_sound;
