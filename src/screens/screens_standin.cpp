// Stand-ins for the screens and HUD entry points until it is built: each is weak and
// does nothing (or holds its neutral value) until the real definition
// replaces it.
#include "screens/st_stuff.h"
#include "core/m_config.h"
#include "core/kv_types.h"
#include "state/v_palette.h"
#include "state/d_state.h"
#include "state/v_screen.h"

#include "screens/hu_stuff.h"
#include "screens/st_bar.h"

#include <cstring>

// Waits for the settings of the automap, HUD, messages, menus, intermission
// and status bar.
[[gnu::weak]] int comp_godface;
[[gnu::weak]] int comp_unusedpals;
[[gnu::weak]] int no_menu_tint;

// Settings of the HUD messages and the weapon carousel.
