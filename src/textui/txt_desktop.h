// The desktop and the main loop: drawing the background, the title bar, the
// help indicator and every window with its frame and shadow; turning input
// into calls on the top window; sleeping until input, a timer or a blink
// phase needs a new frame; the optional periodic callback; and opening a
// window's help page with the desktop's web opener.
#pragma once

#include "textui/txt_window.h"

typedef void (*txt_periodic_callback_t)(void *user_data);

extern char *desktop_title;
extern int main_loop_running;

// Sets the title shown in the desktop's top line (copied; null for none).
void TXT_SetDesktopTitle(const char *title);

// Sets (or with null clears) the function the main loop calls after every
// wait of period ms.
void TXT_SchedulePeriodic(txt_periodic_callback_t callback, void *user_data, int period);

// Runs until no window is open.
void TXT_RunMainLoop(void);

// The steps of one pass of the main loop, for a program that runs a loop of
// its own: dispatch every pending input to the top window, and draw the
// desktop and the windows into the cell buffer.
void TXT_DispatchEvents(void);
void TXT_DrawDesktop(void);
void TXT_DrawWindow(txt_window_t *window);

// Input that no window used.
void DesktopInputEvent(int code);
// Opens address with the desktop's web opener (xdg-open), reporting
// failures on standard error.
void TXT_OpenURL(const char *address);

// Runs argv (searched in PATH when it has no '/') with its output and errors
// sent to /dev/null and waits for it: the wait status as waitpid gives it,
// or -1 when no child could be made.  No shell is involved.
int TXT_RunQuietly(const char *const argv[]);
