// The exit screen shown at a normal exit, and the game program's reading of
// input for the text screen.
#pragma once

// "show_envark": 0 never, 1 only when ENVARK does not come from the base
// data file, 2 always.
extern int show_envark;
// Set when the user closed the window: the exit screen is skipped.
extern int fast_exit;

// Shows ENVARK until a key, a click or a wheel turn; an exit function.
void D_EndVark(void);

// The game program's TXT_GetChar: the first toolkit key code of the pending
// SDL events, -1 when none; never waits.
int D_GetCharVark(void);
