// Services of the menus used by the program frame.
#pragma once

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
