// Registration of the HUD, message, status bar and crosshair settings.
#pragma once

void ST_BindHUDVariables(void);

// Colour range of the level title on the automap (set by the automap's
// colour presets).
extern int hudcolor_titl;
