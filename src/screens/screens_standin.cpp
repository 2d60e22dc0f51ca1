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

// Waits for the game flow's frame-rate display mode and speedometer unit,
// and the automap's setting for the coordinates of its centre.
[[gnu::weak]] int fps_mode;
[[gnu::weak]] int speedometer;

// Waits for the alternative HUD: its bar is empty and its graphics and
// stacks do nothing.
[[gnu::weak]] statusbar_t CreateKeshudStatusBar(void)
{
    statusbar_t bar{};
    bar.name = const_cast<char *>("KESHUD");
    return bar;
}
[[gnu::weak]] void DrawKeshudGraphics(void) {}
[[gnu::weak]] void UpdateKeshudStacks(void) {}
[[gnu::weak]] void KeshudAddToStack(int, sbarelem_t *) {}
[[gnu::weak]] void KeshudSortWidgets(int) {}
// Waits for the intermission drawing.
[[gnu::weak]] void WI_DrawIntermission(void) {}
[[gnu::weak]] void WI_DrawOverlay(void) {}
[[gnu::weak]] int wi_overlay;
[[gnu::weak]] void WI_TickIntermission(void) {}
[[gnu::weak]] void WI_BeginIntermission(wminfo_t *) {}
// Waits for the settings of the automap, HUD, messages, menus, intermission
// and status bar.
[[gnu::weak]] int comp_godface;
[[gnu::weak]] int comp_unusedpals;
[[gnu::weak]] int no_menu_tint;
[[gnu::weak]] int alt_interpic;
[[gnu::weak]] int inter_ratio_stats;
[[gnu::weak]] int inter_entering_delay;

// Settings of the HUD messages and the weapon carousel.
