// Registration of the HUD, message, status bar and crosshair settings.
#pragma once

void ST_BindHUDVariables(void);

// Whether a finished save says "game saved." (the save writer reads it).
extern int show_save_messages;
