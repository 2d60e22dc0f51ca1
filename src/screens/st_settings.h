// Registration of the HUD, message, status bar and crosshair settings.
#pragma once

void ST_BindHUDVariables(void);

// Colour range of the level title on the automap (set by the automap's
// colour presets).
extern int hudcolor_titl;

// Whether a finished save says "game saved." (the save writer reads it).
extern int show_save_messages;
