// Registration of the HUD, message, status bar and crosshair settings.
#pragma once

void ST_BindHUDVariables(void);
