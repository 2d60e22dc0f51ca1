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

#include <cstring>

// Waits for the status bar start-up: the small HUD font, the icon glyphs
// and the blinking keys' overrides (-1: none).
[[gnu::weak]] hudfont_t *stcfnt;
[[gnu::weak]] patch_t *font_extras[7];
[[gnu::weak]] int key_override[6] = {-1, -1, -1, -1, -1, -1};
// Waits for the game flow's frame-rate display mode and speedometer unit,
// and the automap's setting for the coordinates of its centre.
[[gnu::weak]] int fps_mode;
[[gnu::weak]] int speedometer;
[[gnu::weak]] int map_point_coord;

// Waits for the status bar.
[[gnu::weak]] void ST_Init(void) {}
// Waits for the automap.
[[gnu::weak]] void AM_BindAutomapVariables(void)
{
}
[[gnu::weak]] void AM_clearFB8(void) {}
[[gnu::weak]] void PutWuDot8(void) {}
[[gnu::weak]] void PutDot8(void) {}
[[gnu::weak]] void PutLine8(void) {}
[[gnu::weak]] void AM_clearFB32(void) {}
[[gnu::weak]] void PutWuDot32(void) {}
[[gnu::weak]] void PutDot32(void) {}
[[gnu::weak]] void PutLine32(void) {}
[[gnu::weak]] void AM_ResetScreenSize(void) {}
[[gnu::weak]] void AM_Drawer(void) {}
// Waits for the status bar, intermission and finale drawing.
[[gnu::weak]] void ST_InitRes(void) {}
[[gnu::weak]] void ST_DrawStatusBar(void) {}
[[gnu::weak]] void WI_DrawIntermission(void) {}
[[gnu::weak]] void WI_DrawOverlay(void) {}
[[gnu::weak]] void F_DrawFinale(void) {}
// Waits for the automap and the status bar.
[[gnu::weak]] standin_drawer_t AM_clearFB;
[[gnu::weak]] standin_drawer_t PutWuDot;
[[gnu::weak]] standin_drawer_t PutDot;
[[gnu::weak]] standin_drawer_t PutLine;
[[gnu::weak]] int automapactive;
[[gnu::weak]] int automapoverlay;
[[gnu::weak]] int st_wide_shift;
[[gnu::weak]] int st_refresh_background;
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
// Waits for the automap keys, the finale keys and the crosshair.
[[gnu::weak]] bool AM_Responder(const event_t *) { return false; }
[[gnu::weak]] bool F_HandleFinaleInput(const event_t *) { return false; }
[[gnu::weak]] void AM_initVariables(void) {}
[[gnu::weak]] void HU_StartCrosshair(void) {}
[[gnu::weak]] int finalestage;
[[gnu::weak]] int last_index = -1;
[[gnu::weak]] int last_time;
[[gnu::weak]] int distance;
[[gnu::weak]] int duration;
// Waits for the status bar, automap, intermission, finale and HUD tickers.
[[gnu::weak]] void ST_Start(void) {}
[[gnu::weak]] void ST_Ticker(void) {}
[[gnu::weak]] void AM_Ticker(void) {}
[[gnu::weak]] void AM_Stop(void) {}
[[gnu::weak]] void AM_ApplyColors(void) {}
[[gnu::weak]] void WI_TickIntermission(void) {}
[[gnu::weak]] void WI_BeginIntermission(wminfo_t *) {}
[[gnu::weak]] void F_TickFinale(void) {}
[[gnu::weak]] void F_StartFinale(void) {}
// Waits for the settings of the automap, HUD, messages, menus, intermission
// and status bar.
[[gnu::weak]] int oneshot_wipe = -1;
[[gnu::weak]] int minimap_double_press; // automap
[[gnu::weak]] int fancy_teleport;       // automap
[[gnu::weak]] int comp_godface;
[[gnu::weak]] int comp_unusedpals;
[[gnu::weak]] int no_menu_tint;
[[gnu::weak]] int wipe_speed_percentage;
[[gnu::weak]] int alt_interpic;
[[gnu::weak]] int inter_ratio_stats;
[[gnu::weak]] int inter_entering_delay;

// Settings of the HUD messages and the weapon carousel.
