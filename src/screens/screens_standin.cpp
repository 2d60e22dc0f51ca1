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

// Waits for the intermission and finale drawing.
[[gnu::weak]] void WI_DrawIntermission(void) {}
[[gnu::weak]] void WI_DrawOverlay(void) {}
[[gnu::weak]] void F_DrawFinale(void) {}
[[gnu::weak]] int wi_overlay;
// Waits for the screen wipes.
// Until the wipes exist every kind finishes at once, leaving the end screen
// in the frame.
static int WipeStandIn(int, int, int)
{
    return 1;
}
static int WipeStandInExit(int width, int height, int)
{
    for (int y = 0; y < height; y++)
    {
        const size_t to = size_t(y) * size_t(video.pitch), from = size_t(y) * size_t(width);
        if (truecolor_rendering && wipe_scr32 && wipe_scr32_end)
        {
            std::memcpy(wipe_scr32 + to, wipe_scr32_end + from, sizeof(pixel32_t) * size_t(width));
        }
        else if (!truecolor_rendering && wipe_scr && wipe_scr_end)
        {
            std::memcpy(wipe_scr + to, wipe_scr_end + from, size_t(width));
        }
    }
    return 1;
}
[[gnu::weak]] wipe_t wipes[5] = {
    {WipeStandIn, WipeStandIn, WipeStandIn, WipeStandInExit}, {WipeStandIn, WipeStandIn, WipeStandIn, WipeStandInExit},
    {WipeStandIn, WipeStandIn, WipeStandIn, WipeStandInExit}, {WipeStandIn, WipeStandIn, WipeStandIn, WipeStandInExit},
    {WipeStandIn, WipeStandIn, WipeStandIn, WipeStandInExit},
};
// Waits for the finale keys.
[[gnu::weak]] bool F_HandleFinaleInput(const event_t *) { return false; }
[[gnu::weak]] int finalestage;
[[gnu::weak]] void WI_TickIntermission(void) {}
[[gnu::weak]] void WI_BeginIntermission(wminfo_t *) {}
[[gnu::weak]] void F_TickFinale(void) {}
[[gnu::weak]] void F_StartFinale(void) {}
// Waits for the settings of the automap, HUD, messages, menus, intermission
// and status bar.
[[gnu::weak]] int oneshot_wipe = -1;
[[gnu::weak]] int comp_godface;
[[gnu::weak]] int comp_unusedpals;
[[gnu::weak]] int no_menu_tint;
[[gnu::weak]] int wipe_speed_percentage;
[[gnu::weak]] int alt_interpic;
[[gnu::weak]] int inter_ratio_stats;
[[gnu::weak]] int inter_entering_delay;

// Settings of the HUD messages and the weapon carousel.
