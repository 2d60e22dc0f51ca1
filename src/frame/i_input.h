// The platform event pump: SDL events become game events.
#pragma once

#include "core/kv_types.h"
#include "frame/d_event.h"

// Drains SDL's event queue into the game's event queue.
void I_GetEvent(void);

// Whether the window's close waits in SDL's queue, where it stays, as do
// all other events (they are only moved into the queue from the window
// system).  The poll the steps ask while a quit answer is armed
// (I_SetQuitPoll); false before SDL's events start.
bool I_WindowCloseWaiting(void);
// Whether a quit was asked: signalled (SIGTERM, SIGINT; see
// I_QuitSignalled), or the window's close waiting.  Loops that show frames
// without the pump ask this each pass.
bool I_QuitRequested(void);
// A quit request answered: no exit screen, then the ordinary exit.  It is
// the answer the main loop runs once a quit unwound to it, whatever raised
// it.
NORETURN void I_Quit(void);
// A quit asked where it is read (the window's close met by the event pump
// or a loop that asks I_QuitRequested): raised as a signal's is and
// unwound to the main loop.  With a hold in force it returns, and the
// quit waits for the hold's end; with no answer armed (a piece of the game
// run alone) the program ends here.
void I_UnwindQuit(void);
// I_UnwindQuit when I_QuitRequested.
void I_AnswerQuitRequest(void);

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

// Relative mouse motion since the last reading, in pixels (0 when the
// platform has nothing to report).
void I_ReadRelativeMouse(float *dx, float *dy);

// Mouse position in window points, the window's pixel density (output
// pixels per window point) and the renderer's presentation rectangle of the
// frame (x, y, width, height in output pixels); false when there is no
// window.
bool I_GetPointerInputs(float *mouse_x, float *mouse_y, float *density, float rect[4]);

// Releases every held key, mouse button and gamepad button.
void I_ClearHeldInput(void);
