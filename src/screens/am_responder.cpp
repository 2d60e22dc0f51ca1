// The automap's place in the responder chain: opening and closing, panning
// and zooming, the mode toggles, dropping, recolouring and clearing marks,
// the blink of points of interest, the tag finder and the teleport to the
// pointer.  Kept apart from the rest of the input state so that a test
// program may link a version of the handler of its own.

#include <algorithm>

#include "actors/p_deh.h"
#include "actors/p_mobj.h"
#include "audio/s_sound.h"
#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/r_tables.h"
#include "render/r_main.h"
#include "render/r_view.h"
#include "screens/am_map.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/info_sounds.h"
#include "state/m_inputids.h"
#include "state/v_screen.h"
#include "world/p_map.h"
#include "world/p_setup.h"
#include "render/r_settings.h"

// Turns input events into changes of the automap. AM_Responder first applies the run modifier,
// then hands the event to the opening code, to Press or to Release, and last calls RebuildMotion,
// which derives the pan step and zoom factors from the held flags in buttons_state, indexed by
// these constants. Keys leave flags behind, while a wheel notch stores its factors at once and
// marks them with mousewheelzoom until AM_Ticker uses them up. The return value tells whether the
// event was consumed; releases are not.
enum
{
    HELD_UP,
    HELD_DOWN,
    HELD_LEFT,
    HELD_RIGHT,
    HELD_ZOOMIN,
    HELD_ZOOMOUT
};

// A hook that is not installed counts as no input, so the handler also runs in a program without
// hooks.
static bool Activated(int input)
{
    return frame_hooks.input_activated && frame_hooks.input_activated(input);
}

static bool Deactivated(int input)
{
    return frame_hooks.input_deactivated && frame_hooks.input_deactivated(input);
}

static void Message(int message_class, const char *text)
{
    varkprintf(nullptr, message_class, "%s", DEH_String(text));
}

// The pan step and the zoom factors from the held inputs.
static void RebuildMotion(void)
{
    // The step stays zero while following, because AM_changeWindowLoc takes a nonzero step as a
    // reason to leave follow mode.
    m_paninc = {0, 0};
    if (!followplayer)
    {
        // The step is scaled to screen pixels here and to map units by scale_ftom below: f_paninc
        // 4 at a video scale of 2.0 gives 8 pixels. Opposite directions held together cancel out.
        const int64_t px = (int64_t(f_paninc) * video.x_scale) >> 16;
        const int64_t py = (int64_t(f_paninc) * video.y_scale) >> 16;
        m_paninc.x = (buttons_state[HELD_RIGHT] ? px * scale_ftom : 0) - (buttons_state[HELD_LEFT] ? px * scale_ftom : 0);
        m_paninc.y = (buttons_state[HELD_UP] ? py * scale_ftom : 0) - (buttons_state[HELD_DOWN] ? py * scale_ftom : 0);
    }
    // A pending wheel step must survive until AM_Ticker applies it; this function runs on each
    // call of AM_Responder and would otherwise reset the factors first.
    if (!mousewheelzoom)
    {
        mtof_zoommul = ftom_zoommul = FRACUNIT;
        if (buttons_state[HELD_ZOOMOUT] && !buttons_state[HELD_ZOOMIN])
        {
            mtof_zoommul = m_zoomout_kbd;
            ftom_zoommul = m_zoomin_kbd;
        }
        else if (buttons_state[HELD_ZOOMIN] && !buttons_state[HELD_ZOOMOUT])
        {
            mtof_zoommul = m_zoomin_kbd;
            ftom_zoommul = m_zoomout_kbd;
        }
    }
}

// The zoom values are 16.16 pairs of near reciprocals: 66846 and 64250 are about 1.02 and 1/1.02,
// 70778 and 60681 about 1.08 and 1/1.08, 98304 and 43690 are 1.5 and 1/1.5. The event is not
// consumed here, and RebuildMotion applies the new speed to inputs already held.
static void RunModifier(void)
{
    if (Activated(input_speed))
    {
        f_paninc = 12;
        m_zoomin_kbd = 70778;
        m_zoomout_kbd = 60681;
        m_zoomin_mouse = 98304;
        m_zoomout_mouse = 43690;
    }
    else if (Deactivated(input_speed))
    {
        f_paninc = 4;
        m_zoomin_kbd = 66846;
        m_zoomout_kbd = 64250;
        m_zoomin_mouse = 70778;
        m_zoomout_mouse = 60681;
    }
}

// Whether this press of the automap key is the second of a quick double
// press that toggles the minimap instead; stores the time either way.
static bool DoublePress(void)
{
    const int now = int(I_GetTimeMS());
    // With the map closed and the option on, take presses at 1000, 1150 and 1300 ms. The first
    // opens the map, the second flips the minimap while Press closes the map, and the third flips
    // the minimap back without opening the map.
    const bool twice = now - last_input_map_time < 200 && minimap_double_press;
    if (twice)
    {
        minimap = !minimap;
    }
    last_input_map_time = now;
    return twice;
}

static void OpenAutomap(void)
{
    // The minimap window must be off before AM_Start, because AM_initScreenSize and SwapScale
    // choose their branch by it. SwapScale comes after AM_Start, since it records automapactive,
    // which is set in there.
    minimap_window.active = 0;
    AM_Start();
    SwapScale();
    viewactive = 0;
    // Makes the next AM_Ticker measure the window again, now that automapactive is set and
    // StatusBarHeight may choose another bar.
    am_refresh_background = 1;
    st_refresh_background = 1;
}

// Going out saves the map rectangle; going back restores its size and derives the scale from it,
// so zooming done in between is dropped.
static void ToggleMaxZoom(void)
{
    bigstate = !bigstate;
    if (bigstate)
    {
        old_m_x = m_x;
        old_m_y = m_y;
        old_m_w = m_w;
        old_m_h = m_h;
        scale_mtof = min_scale_mtof;
        scale_ftom = AM_FixedDiv(FRACUNIT, scale_mtof);
        AM_RecomputeSizeKeepCentre();
        return;
    }
    m_w = old_m_w;
    m_h = old_m_h;
    if (followplayer && am_plr != nullptr && am_plr->mo != nullptr)
    {
        // The shift turns 16.16 coordinates into the map's 12 fractional bits: 64 units are
        // 4194304 before and 262144 after. The player may have moved meanwhile, so the saved
        // corner is not used when following.
        m_x = (am_plr->mo->x >> 4) - m_w / 2;
        m_y = (am_plr->mo->y >> 4) - m_h / 2;
    }
    else
    {
        m_x = old_m_x;
        m_y = old_m_y;
    }
    m_x2 = m_x + m_w;
    m_y2 = m_y + m_h;
    scale_mtof = AM_FixedDiv(int64_t(f_w) << 16, m_w);
    scale_ftom = AM_FixedDiv(FRACUNIT, scale_mtof);
}

static void DropOrRecolourMark(void)
{
    if (pointed_mark_index < 0)
    {
        // Shows the index the new mark will get, counted from 0, so it must come before the
        // increment.
        varkprintf(nullptr, MESSAGE_NONE, "%s %d", DEH_String("Marked Spot"), markpointnum);
        AM_GrowMarks();
        const mpoint_t p = AM_Pointer();
        markpoints[markpointnum++] = {p.x, p.y, 0};
        return;
    }
    int &color = markpoints[pointed_mark_index].color;
    if (AM_ShiftHeld())
    {
        // The colours 0 to 6 form a ring: 6 steps on to 0, and with shift held 0 steps back to 6.
        color = color <= 0 ? 6 : color - 1;
    }
    else
    {
        color = color >= 6 ? 0 : color + 1;
    }
}

static void ClearMark(void)
{
    if (markpointnum == 0)
    {
        Message(MESSAGE_NONE, "All Marks Cleared");
        return;
    }
    if (pointed_mark_index < 0)
    {
        markpointnum--;
        varkprintf(nullptr, MESSAGE_NONE, "Cleared spot %d", markpointnum);
        return;
    }
    const int removed = pointed_mark_index;
    // Keeps the order of the marks: if index 2 of five is removed, 3 and 4 move to 2 and 3 and so
    // change their numbers. std::copy allows this overlap because the destination starts before
    // the source.
    std::copy(markpoints + removed + 1, markpoints + markpointnum, markpoints + removed);
    markpointnum--;
    // The old index now names another mark or lies past the end.
    pointed_mark_index = -1;
    varkprintf(nullptr, MESSAGE_NONE, "Cleared spot %d", removed);
}

// With follow mode off and the camera in mode 1 the camera moves; with follow mode on and no such
// camera nothing moves. In the two remaining cases the displayed player is moved.
static void TeleportToPointer(void)
{
    fixed_t x, y;
    AM_PointerFixed(&x, &y);
    const bool camera = freecam_on && freecam_mode == 1;
    if (!followplayer && camera)
    {
        freecam.x = x;
        freecam.y = y;
        freecam.z = R_PointInSubsector(x, y)->sector->floorheight + FRACUNIT;
        if (freecam.mobj != nullptr)
        {
            // The camera gives up its counted reference to the thing before it drops the pointer,
            // so that the count stays balanced.
            freecam.mobj->thinker.references--;
            freecam.mobj = nullptr;
        }
        freecam.interpolate = 0;
        return;
    }
    if (followplayer && !camera)
    {
        m_paninc = {0, 0};
        return;
    }
    player_t *player = &players[displayplayer];
    mobj_t *mo = player->mo;
    if (mo == nullptr)
    {
        return;
    }
    // tmthing must be null on entry and is reset at the end; leaving it set would trip this check
    // on the next teleport.
    if (tmthing != nullptr)
    {
        I_ErrorInternal("P_MapStart", "tmthing set!");
    }
    P_TeleportMove(mo, x, y, false);
    mo->z = mo->floorz;
    player->viewz = mo->z + player->viewheight - player->crouchoffset;
    if (fancy_teleport)
    {
        if (!strictmode && teleporter_zoom)
        {
            zoomed = -1;
            R_StartTeleportZoom(50.0);
        }
        // The fog appears 20 units ahead of the player: the table values are 16.16, so 20 times
        // the cosine is already a fixed-point distance.
        const unsigned an = mo->angle >> ANGLETOFINESHIFT;
        mobj_t *fog =
            P_SpawnMobj(Add32(mo->x, 20 * finecosine[an]), Add32(mo->y, 20 * finesine[an]), mo->z, MT_TeleportFog);
        StartSoundEx(fog, sfx_telept, 0, 0);
    }
    tmthing = nullptr;
}

static bool IsPress(const event_t *ev)
{
    return ev->type == EVENT_KEY_DOWN || ev->type == EVENT_MOUSE_BUTTON_DOWN || ev->type == EVENT_GAMEPAD_BUTTON_DOWN;
}

static bool IsRelease(const event_t *ev)
{
    return ev->type == EVENT_KEY_UP || ev->type == EVENT_MOUSE_BUTTON_UP || ev->type == EVENT_GAMEPAD_BUTTON_UP;
}

static bool IsWheel(const event_t *ev)
{
    return ev->type == EVENT_MOUSE_BUTTON_DOWN && ev->data1 >= 5 && ev->data1 <= 8;
}

// The pan inputs in the order they are tested, with their held flags.
static const struct
{
    int input;
    int held;
} pans[] = {{input_map_right, HELD_RIGHT}, {input_map_left, HELD_LEFT}, {input_map_up, HELD_UP},
            {input_map_down, HELD_DOWN}};

static bool Press(const event_t *ev)
{
    for (const auto &pan : pans)
    {
        if (Activated(pan.input))
        {
            const bool blocked = frame_hooks.slot_blocks_map_pad && frame_hooks.slot_blocks_map_pad();
            // Returning false passes the key on, so that it can still serve another purpose while
            // the map follows the player.
            if (followplayer || blocked)
            {
                return false;
            }
            buttons_state[pan.held] = 1;
            return true;
        }
    }
    // A wheel notch zooms one step at the next tic; a key zooms while held.
    const struct
    {
        int input;
        int held;
        int *mtof, *ftom;
    } zooms[] = {{input_map_zoomout, HELD_ZOOMOUT, &m_zoomout_mouse, &m_zoomin_mouse},
                 {input_map_zoomin, HELD_ZOOMIN, &m_zoomin_mouse, &m_zoomout_mouse}};
    for (const auto &zoom : zooms)
    {
        if (Activated(zoom.input))
        {
            if (IsWheel(ev))
            {
                mousewheelzoom = 1;
                mtof_zoommul = *zoom.mtof;
                ftom_zoommul = *zoom.ftom;
            }
            else
            {
                buttons_state[zoom.held] = 1;
            }
            return true;
        }
    }
    if (Activated(input_map))
    {
        if (frame_hooks.slot_blocks_map_toggle && frame_hooks.slot_blocks_map_toggle())
        {
            return false;
        }
        // The result is ignored because the map closes either way; the call is needed for the
        // stored time and the minimap flip.
        DoublePress();
        bigstate = 0;
        viewactive = 1;
        am_refresh_background = 1;
        st_refresh_background = 1;
        AM_Stop();
        return true;
    }
    if (Activated(input_map_gobig))
    {
        ToggleMaxZoom();
        return true;
    }
    if (Activated(input_map_follow))
    {
        AM_SetFollowMode(!followplayer);
        // Release ignores pan inputs while following, so a direction held across the switch would
        // otherwise stay set and pan the map once following ends.
        AM_ClearButtons();
        Message(MESSAGE_TOGGLE, followplayer ? "Follow Mode ON" : "Follow Mode OFF");
        return true;
    }
    if (Activated(input_map_grid))
    {
        automap_grid = !automap_grid;
        Message(MESSAGE_TOGGLE, automap_grid ? "Grid ON" : "Grid OFF");
        return true;
    }
    if (Activated(input_map_mark))
    {
        DropOrRecolourMark();
        return true;
    }
    if (Activated(input_map_clear))
    {
        ClearMark();
        return true;
    }
    if (Activated(input_map_overlay))
    {
        automapoverlay = automapoverlay >= 2 ? 0 : automapoverlay + 1;
        if (automapoverlay == 2)
        {
            varkprintf(nullptr, MESSAGE_TOGGLE, "%s", "Dark Overlay On");
        }
        else
        {
            Message(MESSAGE_TOGGLE, automapoverlay ? "Overlay Mode ON" : "Overlay Mode OFF");
        }
        // The overlay mode takes part in the window height and in the choice of status bar, so
        // both must be worked out again.
        am_refresh_background = 1;
        st_refresh_background = 1;
        return true;
    }
    if (Activated(input_map_rotate))
    {
        automaprotate = !automaprotate;
        Message(MESSAGE_TOGGLE, automaprotate ? "Rotate Mode ON" : "Rotate Mode OFF");
        return true;
    }
    if (Activated(input_map_blink))
    {
        highlight_timer = 144;
        if (markpointnum > 0)
        {
            varkprintf(nullptr, MESSAGE_NONE, "Highlighting points of interest (%i mark%s)...", markpointnum,
                       markpointnum == 1 ? "" : "s");
        }
        else
        {
            varkprintf(nullptr, MESSAGE_NONE, "%s", "Highlighting points of interest...");
        }
        return true;
    }
    if (Activated(input_map_tagfinder))
    {
        // Strict mode keeps the finder off but still consumes the key. Release clears the flag, so
        // the finder lasts as long as the key is held.
        findtag = strictmode ? 0 : 1;
        return true;
    }
    if (Activated(input_map_teleport))
    {
        if (!casual_play)
        {
            return false;
        }
        TeleportToPointer();
        return true;
    }
    return false;
}

static void Release(void)
{
    for (const auto &pan : pans)
    {
        if (Deactivated(pan.input))
        {
            if (!followplayer)
            {
                buttons_state[pan.held] = 0;
            }
            return;
        }
    }
    if (Deactivated(input_map_zoomout))
    {
        buttons_state[HELD_ZOOMOUT] = 0;
    }
    else if (Deactivated(input_map_zoomin))
    {
        buttons_state[HELD_ZOOMIN] = 0;
    }
    else if (Deactivated(input_map_tagfinder))
    {
        findtag = 0;
    }
}

bool AM_Responder(const event_t *ev)
{
    RunModifier();
    bool taken = false;
    if (!automapactive)
    {
        const bool blocked = frame_hooks.slot_blocks_map_toggle && frame_hooks.slot_blocks_map_toggle();
        if (Activated(input_map) && !blocked)
        {
            // A second quick press has flipped the minimap already, so the full map stays closed,
            // yet the event is consumed.
            if (!DoublePress())
            {
                OpenAutomap();
            }
            taken = true;
        }
    }
    else if (IsPress(ev))
    {
        taken = Press(ev);
    }
    else if (IsRelease(ev))
    {
        Release();
    }
    RebuildMotion();
    return taken;
}

