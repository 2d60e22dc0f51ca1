// Screenshots: the picture of the window as a PNG file in the screenshot
// folder, taken by the game ticker when the screenshot action is pending.
#pragma once

// Configuration: bit 1 keeps the palette in use for normal screenshots,
// bit 2 for clean ones; without its bit a screenshot uses palette 0.
extern int screenshot_palette;

// The pending screenshot is a clean one (full view, no HUD).
extern int clean_screenshot;

// Takes the pending screenshot; reports failure to the player.  The game
// action returns to none whatever the outcome.
void G_DoScreenShot(void);

// The next screenshot searches for a free name from number 0 again.
void G_ResetScreenShotNumber(void);

// Writes what the window shows to a new file at path (never an existing
// one).  1 when the file was written, 0 otherwise (nothing is left behind).
int I_WritePNGfile(const char *path);
