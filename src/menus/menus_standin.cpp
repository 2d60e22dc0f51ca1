// Entry points of the menus called by the program frame.  The menus are not
// built yet: each does nothing until its real definition replaces it.
#include "menus/m_menu.h"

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
