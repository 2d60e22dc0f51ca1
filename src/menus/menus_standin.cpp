// Stand-ins for the menus entry points until it is built: each is weak and
// does nothing (or holds its neutral value) until the real definition
// replaces it.
#include "menus/m_menu.h"
#include "state/d_state.h"

// Waits for the menus: the options pages and their settings.
[[gnu::weak]] void MN_InitMenuStrings(void) {}
[[gnu::weak]] void MN_SetupResetMenu(void) {}
[[gnu::weak]] void MN_UpdateAllGamepadItems(void) {}
[[gnu::weak]] setup_item_t *GetMenuItem(int, const char *) { return nullptr; }
[[gnu::weak]] void DisableItem(int, int, const char *) {}
[[gnu::weak]] int setup_page_compat;
[[gnu::weak]] int setup_page_general_a;
[[gnu::weak]] int setup_page_general_b;
[[gnu::weak]] int setup_page_display;
[[gnu::weak]] int setup_page_statusbar;
[[gnu::weak]] void UpdateCrosshairItems(void) {}
[[gnu::weak]] int alt_interpic_on;
[[gnu::weak]] int vark_weapon_toggles;
[[gnu::weak]] int vark_weapon_cycle;
[[gnu::weak]] int improved_weapon_toggles;
[[gnu::weak]] int skip_ammoless_weapons;
[[gnu::weak]] int resolution_scale;
[[gnu::weak]] int menu_help;
// Waits for the options screens and the custom skill screen: the rows of
// the options menu and of the skill menu that open them.
[[gnu::weak]] void MN_General(int) {}
[[gnu::weak]] void MN_KeyBindings(int) {}
[[gnu::weak]] void MN_Compat(int) {}
[[gnu::weak]] void MN_StatusBar(int) {}
[[gnu::weak]] void MN_Automap(int) {}
[[gnu::weak]] void MN_Weapons(int) {}
[[gnu::weak]] void MN_Enemy(int) {}
[[gnu::weak]] void M_CustomSkill(int) {}
// Waits for the save reader: the save format a load asks for (1 the
// current one, 0 the older binary form).
