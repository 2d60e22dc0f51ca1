// The platform event pump: SDL events become game events.
#pragma once

#include "core/kv_types.h"
#include "frame/d_event.h"

// Drains SDL's event queue into the game's event queue.
void I_GetEvent(void);

// Key code of an SDL scancode (0 = none).
int TranslateKey(int scancode);

constexpr int NUM_SCANCODES_TRANSLATED = 104;
extern const byte scancode_translate_table[NUM_SCANCODES_TRANSLATED];
extern const char shiftxform[128];

// Pump state.
extern event_t delay_event;     // wheel release for the next pump
extern int window_focused;
extern int screenvisible;
extern int vanilla_keyboard_mapping;
extern int mute_unfocused;
