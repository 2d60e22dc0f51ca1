// Frame composition: D_Display draws one frame from the game state (the
// level view, automap, HUD, intermission, finale or title page), the menus
// and messages over it, the demo bar and the pause picture, and runs the
// screen wipe between game states.  It also applies the deferred video,
// colour and drawer changes at the start of a frame, so that no drawing is
// ever done half in the old and half in the new mode.

#include "frame/d_display.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/i_timer.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "frame/d_event.h"
#include "state/d_state.h"
#include "frame/i_video.h"
#include "state/g_input.h"
#include "frame/i_gamepad.h"
#include "frame/i_gyro.h"
#include "actors/p_deh.h"
#include "actors/p_player.h"
#include "audio/s_sound.h"
#include "menus/m_menu.h"
#include "net/net_client.h"
#include "render/r_draw.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "world/p_setup.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/d_titleloop.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame/g_ticcmd.h"
#include "frame/i_input.h"
#include "frame/i_palette.h"
#include "screens/v_colors.h"
#include "screens/st_sbardef.h"
#include "render/r_settings.h"

int wipegamestate = GAMESTATE_DEMOSCREEN;
int oldgamestate = -1;
int menuactivestate = 0;
int viewactivestate = 0;
int borderdrawcount = 0;
int go = 0;

byte *wipe_scr_start = nullptr, *wipe_scr_end = nullptr, *wipe_scr = nullptr;
pixel32_t *wipe_scr32_start = nullptr, *wipe_scr32_end = nullptr, *wipe_scr32 = nullptr;

int screen_wipe = 1;
int demobar = 1;
int old_progress = 0;

constexpr int NUM_WIPES = 5;
constexpr const char *WIPE_NAMES[NUM_WIPES] = {"none", "melt", "crossfade", "fizzle", "fade"};

display_calls_t display_calls = {R_RenderGameView, R_DrawViewBorder, V_DrawPatchFullScreen, V_DrawPatchShadowed};

// ---------------------------------------------------------------------------
// Frame copies

// Copies the frame (width x height at its pitch) into a new zone block
// owned by *owner, replacing a block an unfinished wipe left behind.
template <typename T>
static void CaptureFrame(T **owner, const T *frame, int pitch = video.pitch)
{
    if (*owner)
    {
        Z_Free(*owner);
        *owner = nullptr;
    }
    const size_t w = size_t(video.width), h = size_t(video.height);
    *owner = static_cast<T *>(Z_Malloc(sizeof(T) * w * h, TAG_STATIC, reinterpret_cast<void **>(owner)));
    if (!frame)
    {
        std::memset(*owner, 0, sizeof(T) * w * h);
        return;
    }
    for (size_t y = 0; y < h; y++)
    {
        std::memcpy(*owner + y * w, frame + y * size_t(pitch), sizeof(T) * w);
    }
}

// A frame drawn straight into the streaming texture is gone once presented:
// the next lock hands out memory that does not hold it.  The frame therefore
// keeps its own copy of each presented frame in that mode, and a wipe starts
// from the copy.
static std::vector<pixel32_t> presented_frame;

static bool DrawsIntoTexture(void)
{
    return draw_to_texture && truecolor_rendering && !noblit;
}

static void PresentFrame(void)
{
    if (noblit)
    {
        return;
    }
    if (DrawsIntoTexture() && I_VideoBuffer32)
    {
        const size_t w = size_t(video.width), h = size_t(video.height);
        presented_frame.resize(w * h);
        for (size_t y = 0; y < h; y++)
        {
            std::memcpy(presented_frame.data() + y * w, I_VideoBuffer32 + y * size_t(video.pitch), sizeof(pixel32_t) * w);
        }
    }
    else
    {
        presented_frame.clear();
    }
    I_FinishUpdate();
}

// Copies a captured screen (rows of video.width pixels) back into the frame.
template <typename T>
static void RestoreFrame(T *frame, const T *captured)
{
    if (!frame || !captured)
    {
        return;
    }
    const size_t w = size_t(video.width), h = size_t(video.height);
    for (size_t y = 0; y < h; y++)
    {
        std::memcpy(frame + y * size_t(video.pitch), captured + y * w, sizeof(T) * w);
    }
}

// Fills the whole frame with the darkest colour.
static void FillFrameBlack(void)
{
    const size_t w = size_t(video.width);
    for (int y = 0; y < video.height; y++)
    {
        if (truecolor_rendering && I_VideoBuffer32)
        {
            const pixel32_t c = palcolors ? palcolors[byte(v_darkest_color)] : 0;
            std::fill_n(I_VideoBuffer32 + size_t(y) * size_t(video.pitch), w, c);
        }
        else if (!truecolor_rendering && I_VideoBuffer)
        {
            std::memset(I_VideoBuffer + size_t(y) * size_t(video.pitch), byte(v_darkest_color), w);
        }
    }
}

// The title page: its widescreen variant ("W_" and the first six letters of
// the name) when one exists, else the page itself.  Black while no page
// has been chosen.
static void DrawTitlePage(void)
{
    if (!pagename || !pagename[0])
    {
        FillFrameBlack();
        return;
    }
    char wide[9] = "W_";
    std::strncat(wide, pagename, 6);
    int lump = W_CheckNumForName(wide, LUMPNS_GLOBAL);
    if (lump < 0)
    {
        lump = W_GetNumForName(pagename);
    }
    display_calls.draw_patch_full_screen(V_CachePicture(lump, TAG_CACHE));
}

static void DrawPause(void)
{
    patch_t *patch = V_CachePictureName("M_PAUSE", TAG_CACHE);
    if (patch == nullptr)
    {
        return;
    }
    const int x = scaledviewx + (scaledviewwidth - patch->width) / 2 - video.wide_delta;
    const int y = automapactive ? 4 : scaledviewy + 4;
    display_calls.draw_patch_shadowed(x, y, patch->leftoffset, patch->topoffset, patch, nullptr, no_crop, nullptr, nullptr);
}

static void DrawDemoBar(void)
{
    // The length of a demo is not always known; no bar then.
    if (playback_totaltics <= 0 || !V_FillRect)
    {
        return;
    }
    int64_t length = int64_t(video.base_width) * playback_tic / playback_totaltics;
    length = std::clamp<int64_t>(length, 0, video.base_width);
    V_FillRect(0, SCREENHEIGHT - 2, int(length), 1, byte(v_darkest_color));
    V_FillRect(0, SCREENHEIGHT - 1, int(length), 1, byte(v_lightest_color));
    old_progress = std::max(old_progress, int(length));
}

// Per-frame mouse and stick reading, so that the view turns at the frame
// rate rather than the tic rate.
static void ReadFrameInput(void)
{
    static event_t ev = {EVENT_MOUSE_MOTION, 0, 0, 0, 0};
    SDL_PumpEvents();
    if (window_focused)
    {
        float x = 0, y = 0;
        I_ReadRelativeMouse(&x, &y);
        if (x != 0 || y != 0)
        {
            ev.type = EVENT_MOUSE_MOTION;
            ev.data1 = D_FloatToEventWord(x);
            ev.data2 = D_FloatToEventWord(y);
            D_PostEvent(&ev);
            ev.data1 = 0;
            ev.data2 = 0;
        }
    }
    if (gamepad)
    {
        if (gyro_enable && gyro_supported)
        {
            I_ReadGyro();
        }
        I_UpdateGamepad(EVENT_GAMEPAD_AXES, false);
    }
}

static void RunScreenWipe(void)
{
    if (truecolor_rendering)
    {
        CaptureFrame(&wipe_scr32_end, I_VideoBuffer32);
        RestoreFrame(I_VideoBuffer32, wipe_scr32_start);
    }
    else
    {
        CaptureFrame(&wipe_scr_end, I_VideoBuffer);
        RestoreFrame(I_VideoBuffer, wipe_scr_start);
    }

    int kind = screen_wipe_internal != -1 ? screen_wipe_internal : screen_wipe;
    kind = std::clamp(kind, 0, NUM_WIPES - 1);
    const wipe_t &row = wipes[kind];
    I_Printf(PRINT_DEBUG, "Screen wipe: %s", WIPE_NAMES[kind]);

    int last = I_GetTime() - 1;
    // A quit that unwinds through the wipe (a step of the menu drawn over
    // it) leaves no wipe half done: its buffers are freed and the one-shot
    // kind forgotten on the way.
    try
    {
        for (int frame = 0;; frame++)
        {
            const int now = I_GetTime();
            const int tics = now - last;
            last = now;
            fractionaltic = I_GetFracTime();
            if (draw_to_texture && !in_update && !noblit)
            {
                // Presenting unlocked the texture; the new lock may place the
                // frame elsewhere, so the wipe follows it.
                LockFrameTexture();
                if (go)
                {
                    wipe_scr = I_VideoBuffer;
                    wipe_scr32 = I_VideoBuffer32;
                }
            }
            if (!go)
            {
                go = 1;
                wipe_scr = I_VideoBuffer;
                wipe_scr32 = I_VideoBuffer32;
                row.init(video.width, video.height, tics);
            }
            // The loop reads no input, and at a low game speed a wipe lasts
            // many seconds: each frame pumps the window system's events to look
            // for a quit request (the rest stay queued for the game), which
            // cuts the wipe short.  Its exit puts the new picture in the frame
            // and frees what the wipe holds before the quit unwinds to the main
            // loop, so that the program ends from a whole frame.
            if (I_QuitRequested())
            {
                I_Printf(PRINT_DEBUG, "Screen wipe: %s cut short by a quit request at its frame %d", WIPE_NAMES[kind],
                         frame);
                row.exit(video.width, video.height, tics);
                go = 0;
                screen_wipe_internal = -1;
                I_UnwindQuit();
                return; // a hold keeps the quit waiting: the wipe is over
            }
            const int done = row.do_wipe(video.width, video.height, tics);
            row.render(video.width, video.height, tics);
            if (done)
            {
                row.exit(video.width, video.height, tics);
                go = 0;
            }
            M_Drawer();
            PresentFrame();
            if (done)
            {
                I_Printf(PRINT_DEBUG, "Screen wipe: %s done in %d frames", WIPE_NAMES[kind], frame + 1);
                break;
            }
        }
    }
    catch (...)
    {
        if (go)
        {
            row.exit(video.width, video.height, 0);
            go = 0;
        }
        screen_wipe_internal = -1;
        throw;
    }
    screen_wipe_internal = -1;
}

// ---------------------------------------------------------------------------

void D_Display(void)
{
    if (uncapped)
    {
        fractionaltic = I_GetFracTime();
        if (gamestate == GAMESTATE_LEVEL && !menuactive && raw_input && (!paused || freecam_on))
        {
            ReadFrameInput();
        }
    }

    bool wipe = true;
    if (int(gamestate) == wipegamestate)
    {
        wipe = false;
        if (resetneeded)
        {
            ApplyVideoReset();
        }
        else if (gamestate == GAMESTATE_LEVEL)
        {
            UpdateDynamicResolution();
        }
    }

    if (int(gamestate) != oldgamestate && gamestate != GAMESTATE_LEVEL)
    {
        I_SetPalette(0);
    }
    else if (reset_palette_pending)
    {
        I_SetPalette(0);
    }

    if (R_PrepareView())
    {
        oldgamestate = -1;
        borderdrawcount = 1;
    }

    if (draw_to_texture && !noblit && !in_update)
    {
        LockFrameTexture();
    }

    if (wipe)
    {
        const size_t kept = size_t(video.width) * size_t(video.height);
        if (DrawsIntoTexture() && presented_frame.size() == kept)
        {
            CaptureFrame(&wipe_scr32_start, presented_frame.data(), video.width);
        }
        else if (DrawsIntoTexture())
        {
            CaptureFrame<pixel32_t>(&wipe_scr32_start, nullptr);
        }
        else if (truecolor_rendering)
        {
            CaptureFrame(&wipe_scr32_start, I_VideoBuffer32);
        }
        else
        {
            CaptureFrame(&wipe_scr_start, I_VideoBuffer);
        }
    }

    switch (gamestate)
    {
        case GAMESTATE_LEVEL:
            // The view is seen from the displayed player's body: without
            // one (nothing in the game stands there) no view is drawn.
            if (gametic > 0 && players[displayplayer].mo != nullptr)
            {
                if (sbardef && screenblocks <= 9)
                {
                    display_calls.draw_view_border();
                }
                display_calls.render_player_view(&players[displayplayer]);
            }
            break;
        case GAMESTATE_INTERMISSION:
            WI_DrawIntermission();
            break;
        case GAMESTATE_FINALE:
            F_DrawFinale();
            break;
        case GAMESTATE_DEMOSCREEN:
            DrawTitlePage();
            break;
    }

    if (gamestate == GAMESTATE_LEVEL)
    {
        if (oldgamestate != GAMESTATE_LEVEL)
        {
            viewactivestate = 0;
            R_FillBackScreen();
        }
        const bool full_automap = automapactive && !automapoverlay;
        if (!full_automap && scaledviewwidth != video.base_width)
        {
            if (menuactive || menuactivestate || !viewactivestate || borderdrawcount)
            {
                display_calls.draw_view_border();
                borderdrawcount = 0;
            }
        }
        menuactivestate = menuactive;
        viewactivestate = viewactive;
        wipegamestate = oldgamestate = gamestate;
        if (automapactive)
        {
            AM_Drawer();
            if (automapoverlay)
            {
                viewactivestate = 0;
            }
        }
        if (gametic > 0 && sbardef)
        {
            ST_DrawStatusBar();
        }
    }
    else
    {
        wipegamestate = oldgamestate = gamestate;
        menuactivestate = menuactive;
        viewactivestate = viewactive;
    }

    if (wi_overlay)
    {
        WI_DrawOverlay();
    }
    if (paused)
    {
        DrawPause();
    }
    M_Drawer();
    if (!singletics)
    {
        NetUpdate();
    }
    if (demobar && demoplayback)
    {
        DrawDemoBar();
    }

    if (!wipe)
    {
        PresentFrame();
        return;
    }
    RunScreenWipe();
}

int fractionaltic;
