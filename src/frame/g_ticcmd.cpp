// Ticcmd building: turns held inputs and accumulated motion into one
// ticcmd_t per tic.
#include "frame/g_ticcmd.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/m_array.h"
#include "state/d_state.h"
#include "frame/g_weapon.h"
#include "frame/m_input.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "frame/i_gamepad.h"
#include "frame/i_gyro.h"
#include "actors/p_deh.h"
#include "actors/p_player.h"
#include "audio/s_sound.h"
#include "menus/m_menu.h"
#include "net/net_client.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "world/p_setup.h"
#include "frame/d_display.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/d_titleloop.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame/i_input.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "render/r_settings.h"

// ---------------------------------------------------------------------------
// Settings owned by ticcmd building.
int autorun = 1;
// Nonzero keeps vertical mouse motion from walking the player; G_BuildTiccmd reads it for that.
int novert = 1;
int freelook = 0;
// What free look does to aiming and how far the view may pitch: the menu
// settings apply them at every level start and when free look is toggled.
int vertical_aiming = 0;
int default_vertical_aiming = 0;
// A full turn is 2^32 units, so 11930464 is about one degree and this limit about 32 degrees.
angle_t max_pitch_angle = 32u * 11930464u;
// For this and the three sensitivities below, 0 switches the axis off instead of making it
// slowest; G_UpdateMouseVariables turns them into the scales that are really used.
int mouse_sensitivity = 15;
int mouse_sensitivity_y = 15;
int mouse_sensitivity_strafe = 15;
int mouse_sensitivity_y_look = 15;
int mouse_acceleration = 0;
int mouse_acceleration_threshold = 10;
int mouse_y_invert = 0;
int raw_input = 1;
int fake_longtics = 1;
int shorttics = 0;
int quickstart_cache_tics = 0;
// What the use key does while the player is dead: 1 raises death_use_state instead of pressing
// use, 2 does nothing, other values press use as usual.
int death_use_action = 0;
int death_use_state = 0;
int dclick_use = 1;

// ---------------------------------------------------------------------------
localview_t localview;
// Roundings read prevcarry and write carry, and prevcarry takes over carry only at the end of
// G_BuildTiccmd. A turn can therefore be rounded again within the same tic without adding the old
// fraction twice.
carry_t carry, prevcarry;

// mousex is emptied as soon as it has been used for turning, while mousex_tic keeps the sum of the
// whole tic for the quickstart cache.
float mousex, mousey, mousex_tic;
ticcmd_t basecmd;
int turnheld;

// Index 0 is the slow speed and 1 the fast one; the fast value is also the limit for both movement
// fields of a finished command.
int forwardmove[2] = {25, 50};
int default_sidemove[2] = {24, 40};
int *sidemove = default_sidemove;
// Indexes 0 and 1 are the slow and fast key turns in 1/65536 turns per command; index 2 is the
// gentle start used while turnheld is below 6.
const int angleturn[3] = {640, 1280, 320};
const int direction[2] = {1, -1};

double mouse_sens_angle, mouse_sens_pitch, mouse_sens_side, mouse_sens_vert;
double mouse_scale = 1.0;
float mouse_h_modifier = 1.0f, mouse_v_modifier = 1.0f;

// These pointers start with plain variants, so they can be called before any settings are applied.
// The G_Update functions below must run again when a setting they read changes.
double (*AccelerateMouse)(float value) = AccelerateMouse_Skip;
int (*RoundSide)(double value) = RoundSide_Full;
int16_t (*G_CarryAngle)(double angle) = CarryAngleTic_Full;
int16_t (*G_CarryAngleTic)(double angle) = CarryAngleTic_Full;
void (*UpdateLocalView)(void) = ClearLocalView;

int16_t angleturn_cache[QUICKSTART_MAX];
float mousex_cache[QUICKSTART_MAX];
float axis_turn_cache[QUICKSTART_MAX];
float gyro_turn_cache[QUICKSTART_MAX];
int quickstart_index;

// Requests stay set until a command picks them up, so one raised between tics is not lost.
int sendpause, sendreload, sendjoin, dclick;

// first_event stays 1 until a device is chosen; from then on the two enable flags decide whose
// events a strict recording accepts.
int first_event = 1, enable_mouse, enable_gamepad;

// Gamepad stick axes in `axes`.
enum
{
    AXIS_STRAFE = 0,
    AXIS_FORWARD = 1,
    AXIS_TURN = 2,
    AXIS_LOOK = 3,
};

// ---------------------------------------------------------------------------
// Rounding.  Movement and look values far outside the 16-bit range only come
// from extreme settings; they saturate instead of overflowing the conversion
// (turns wrap, below).

static double Nearest(double x)
{
    return std::round(x); // halves away from zero
}

static int SaturateInt16(double r)
{
    // Written as a negated comparison because every comparison with NaN is false, which brings NaN
    // into this branch, where it becomes 0.
    if (!(r > -32768.0)) // also catches NaN
    {
        return r != r ? 0 : -32768;
    }
    if (r > 32767.0)
    {
        return 32767;
    }
    return static_cast<int>(r);
}

// Rounds before saturating: 2.5 gives 3, -2.5 gives -3 and 40000 gives 32767.
int G_RoundInt16(double x)
{
    return SaturateInt16(Nearest(x));
}

// The limit must not be negative, since std::clamp needs its lower bound to be at or below its
// upper one.
static int Clamp(int v, int limit)
{
    return std::clamp(v, -limit, limit);
}

// Moves a 16-bit turn to the top of a 32-bit angle. The shift is done unsigned so that negative
// turns and the half turn wrap instead of overflowing.
static int32_t ShiftAngle(int v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v) << 16);
}

// ---------------------------------------------------------------------------
// Acceleration variants.

double AccelerateMouse_Skip(float value)
{
    return value;
}

double AccelerateMouse_RawInput(float value)
{
    return value * mouse_scale;
}

// Only the part beyond the threshold is scaled, so the curve has no jump there. With threshold 10
// and scale 2, a motion of 15 becomes (15 - 10) * 2 + 10 = 20, and -15 becomes -20.
double AccelerateMouse_Velmorine(float value)
{
    const double t = mouse_acceleration_threshold;
    const double a = std::fabs(static_cast<double>(value));
    if (a <= t)
    {
        return value;
    }
    const double r = (a - t) * mouse_scale + t;
    return value < 0 ? -r : r;
}

// ---------------------------------------------------------------------------
// Strafe rounding.

int RoundSide_Strict(double value)
{
    // Halving before the rounding and doubling after it gives even results only: 5 becomes 2.5,
    // then 3, then 6, while 4.5 ends as 4.
    return 2 * SaturateInt16(Nearest(value * 0.5));
}

int RoundSide_Full(double value)
{
    return G_RoundInt16(value);
}

// ---------------------------------------------------------------------------
// Turn carry variants.  A turn is sent as a signed 16-bit count of 1/65536
// turns, so the whole turn wraps around: a half turn of 32768 goes out as
// -32768, the same direction.  The wrap is taken on the exact rounded value,
// never through an out-of-range conversion.

// nearest(v) and its value as signed 16 bit.  A value that is not a number
// (or infinite) turns nothing.
struct rounded_turn_t
{
    // Kept unwrapped so that subtracting it from the unrounded turn leaves just the fraction, even
    // when r16 has wrapped.
    double r;     // nearest(v), exact
    int16_t r16;  // r wrapped to 16 bits
};

// For example 40000 goes out as -25536, which points the same way.
static rounded_turn_t RoundTurn(double v)
{
    const double r = Nearest(v);
    if (!std::isfinite(r))
    {
        return {0.0, 0};
    }
    // fmod of an integral double is exact and lies within +-65535.
    const int low = static_cast<int>(std::fmod(r, 65536.0));
    // Going through the unsigned type wraps modulo 65536, for negative values too: -40000 becomes
    // 25536.
    return {r, static_cast<int16_t>(static_cast<uint16_t>(low))};
}

// The low-resolution turn of a rounded turn: (r + 128) with the low 8 bits
// cleared, as signed 16 bit.
static int16_t LowRes(int16_t r16)
{
    // Adding 128 first makes this round to the nearest multiple of 256 instead of down: 300 gives
    // 256, 400 gives 512 and -200 gives -256.
    return static_cast<int16_t>(static_cast<uint16_t>((r16 + 128) & ~0xff));
}

// v - x without carrying a value that is not a number into later tics.
static double Remainder(double v, double x)
{
    const double c = v - x;
    return std::isfinite(c) ? c : 0.0;
}

// Used while a command is built, so it leaves localview alone. A turn of 10.4 with 0.3 carried
// over sends 11 and carries -0.3.
int16_t CarryAngleTic_Full(double angle)
{
    const double v = angle + prevcarry.angle;
    const rounded_turn_t t = RoundTurn(v);
    carry.angle = Remainder(v, t.r);
    return t.r16;
}

// Same rounding as the tic variant, but it also publishes the turn in localview.rawangle, so the
// picture can turn before the command is built.
int16_t CarryAngle_Full(double angle)
{
    const double v = angle + prevcarry.angle;
    const rounded_turn_t t = RoundTurn(v);
    carry.angle = Remainder(v, t.r);
    localview.rawangle = ShiftAngle(t.r16);
    return t.r16;
}

// Carries what the coarse step left over, so slow turns add up. Three tics of 300 send 256, 256
// and 512, carrying 44, 88 and then -124. When q has wrapped, the carry may be off by whole turns,
// which the next RoundTurn wraps away.
int16_t CarryAngleTic_LowRes(double angle)
{
    const double v = angle + prevcarry.angle;
    const int16_t q = LowRes(RoundTurn(v).r16);
    carry.angle = Remainder(v, q);
    return q;
}

int16_t CarryAngle_LowRes(double angle)
{
    const double v = angle + prevcarry.angle;
    const int16_t q = LowRes(RoundTurn(v).r16);
    carry.angle = Remainder(v, q);
    localview.rawangle = ShiftAngle(q);
    return q;
}

// Shows the turn in full resolution but sends it in steps of 256. The sent part is noted in
// ticangleturn, from which UpdateLocalView_FakeLongTics works out what is still only on screen.
int16_t CarryAngle_FakeLongTics(double angle)
{
    const double v = angle + prevcarry.angle;
    const rounded_turn_t t = RoundTurn(v);
    const int16_t q = LowRes(t.r16);
    carry.angle = Remainder(v, t.r);
    localview.rawangle = ShiftAngle(t.r16);
    localview.ticangleturn = q;
    return q;
}

void ClearLocalView(void)
{
    localview = localview_t{};
}

// Keeps the part of the turn that was shown but not yet sent.
void UpdateLocalView_FakeLongTics(void)
{
    // With 300 shown and 256 sent, 44 remains in the local angle and is offered again with the
    // next tic's motion.
    const int16_t s = localview.ticangleturn;
    localview.angle -= s;
    // Subtracted as unsigned so that angles on either side of the half turn wrap instead of
    // overflowing.
    const int32_t lerp = static_cast<int32_t>(static_cast<uint32_t>(localview.rawangle) -
                                              static_cast<uint32_t>(ShiftAngle(s)));
    localview.oldlerpangle = localview.lerpangle;
    localview.lerpangle = lerp;
    localview.rawangle = lerp;
    localview.pitch = 0;
    localview.rawpitch = 0;
    // Cleared so that a tic without mouse turning does not subtract the old step a second time.
    localview.ticangleturn = 0;
}

// ---------------------------------------------------------------------------
// Variant choice.

void G_UpdateMouseVariables(void)
{
    // Everything is zeroed first because the formulas add 5 to the setting: a sensitivity of 0
    // would otherwise still give an angle scale of 4. The default of 15 gives (15 + 5) * 8 / 10 =
    // 16.
    mouse_sens_angle = 0;
    mouse_sens_pitch = 0;
    mouse_sens_side = 0;
    mouse_sens_vert = 0;
    mouse_scale = 1.0;
    AccelerateMouse = AccelerateMouse_Skip;

    if (mouse_sensitivity)
    {
        mouse_sens_angle = (mouse_sensitivity + 5.0) * 8 / 10;
    }
    if (mouse_sensitivity_y_look)
    {
        mouse_sens_pitch = (mouse_sensitivity_y_look + 5.0) * 8 / 10 * direction[mouse_y_invert != 0];
        if (correct_aspect_ratio)
        {
            mouse_sens_pitch /= 1.2;
        }
    }
    if (mouse_sensitivity_strafe)
    {
        mouse_sens_side = (mouse_sensitivity_strafe + 5.0) * 2 / 10;
    }
    if (mouse_sensitivity_y)
    {
        mouse_sens_vert = (mouse_sensitivity_y + 5.0) / 10;
    }
    if (mouse_acceleration)
    {
        // A setting of 10 doubles the motion. Raw input scales all of it, otherwise only the part
        // above the threshold.
        mouse_scale = (mouse_acceleration + 10.0) / 10;
        AccelerateMouse = raw_input ? AccelerateMouse_RawInput : AccelerateMouse_Velmorine;
    }
}

void G_UpdateSideMove(void)
{
    // A net game counts as real only without solonet. Strict play and real net games get even
    // strafe values and the default side speeds.
    if (strictmode || (netgame && !solonet))
    {
        RoundSide = RoundSide_Strict;
        sidemove = default_sidemove;
    }
    else
    {
        RoundSide = RoundSide_Full;
        // Borrowing forwardmove raises the fast side speed from 40 to 50.
        sidemove = autostrafe50 ? forwardmove : default_sidemove;
    }
}

// Picks two roundings that must share one resolution: G_CarryAngle, which G_PrepMouseTiccmd calls
// and which may update the local view, and G_CarryAngleTic, which G_BuildTiccmd calls for the
// final turn and which never touches it.
void G_UpdateAngleFunctions(void)
{
    const bool local = !netgame || solonet;
    const bool raw_uncapped = uncapped && raw_input;

    if (lowres_turn)
    {
        G_CarryAngle = CarryAngleTic_LowRes;
        G_CarryAngleTic = CarryAngleTic_LowRes;
        if (local)
        {
            // This comes before the uncapped test, so the fake long tics variant is used with any
            // frame rate or input setting as long as the game is local.
            if (fake_longtics)
            {
                G_CarryAngle = CarryAngle_FakeLongTics;
            }
            else if (raw_uncapped)
            {
                G_CarryAngle = CarryAngle_LowRes;
            }
        }
    }
    else
    {
        G_CarryAngle = CarryAngleTic_Full;
        G_CarryAngleTic = CarryAngleTic_Full;
        if (local && raw_uncapped)
        {
            G_CarryAngle = CarryAngle_Full;
        }
    }
}

// Zooming in slows turning and looking; mirrored levels reverse turning.
void G_ComputeTurnModifiers(void)
{
    mouse_h_modifier = 1.0f;
    mouse_v_modifier = 1.0f;
    if (strictmode)
    {
        return;
    }
    const float fx = R_FovFxChange();
    // Clamped before the conversion because turning an out-of-range float into an int is
    // undefined.
    const int d = std::isfinite(fx) ? static_cast<int>(std::clamp(fx, -1000.0f, 1000.0f)) : 0;
    if (d != 0)
    {
        // With custom_fov 90 and a change of -30 the modifier is 90 / 60 = 1.5, and motion is
        // divided by it. The outer max keeps a widened view from speeding turns up.
        const double m = std::max(1.0, custom_fov / static_cast<double>(std::max(1, custom_fov + d)));
        mouse_h_modifier = static_cast<float>(m);
        mouse_v_modifier = static_cast<float>(m);
    }
    if (flip_levels)
    {
        mouse_h_modifier = -mouse_v_modifier;
    }
}

// ---------------------------------------------------------------------------
// Motion events.

// Mouse motion events carry their x and y as floats.
static void AddMouseMotion(const event_t *ev)
{
    const float x = D_EventWordToFloat(ev->data1);
    const float y = D_EventWordToFloat(ev->data2);
    mousex += x;
    mousex_tic += x;
    // Subtracted so that a falling event y makes mousey grow, which G_BuildTiccmd turns into
    // forward movement.
    mousey -= y;
}

// Computes the axes as a side effect, so a caller that only wants to test for movement has to
// reset the state afterwards.
static bool GyroMoved(void)
{
    I_CalcGyroAxes(M_InputGameActive(input_strafe));
    return gyro_axes[0] != 0 || gyro_axes[1] != 0;
}

// Strict recording: the first device that moves decides for the whole run.
static bool StrictDeviceChoice(const event_t *ev)
{
    // Button events choose the device but return false, so they still go on to the held-input
    // state; motion is consumed here.
    switch (ev->type)
    {
        case EVENT_MOUSE_BUTTON_DOWN:
        case EVENT_MOUSE_BUTTON_UP:
            enable_mouse = 1;
            first_event = 0;
            return false;

        case EVENT_MOUSE_MOTION:
            enable_mouse = 1;
            first_event = 0;
            AddMouseMotion(ev);
            return true;

        case EVENT_GAMEPAD_BUTTON_DOWN:
        case EVENT_GAMEPAD_BUTTON_UP:
            enable_gamepad = 1;
            first_event = 0;
            return false;

        case EVENT_GAMEPAD_AXES:
            I_StoreGamepadAxes(ev);
            I_CalcGamepadAxes(M_InputGameActive(input_strafe));
            // Stick events that compute to zero on all four axes choose nothing, so a resting pad
            // cannot lock out the mouse.
            if (axes[0] != 0 || axes[1] != 0 || axes[2] != 0 || axes[3] != 0)
            {
                enable_gamepad = 1;
                first_event = 0;
                // The reset drops what the test calculation left behind, and the event is stored
                // again so that the motion that made the choice still counts in this tic.
                I_ResetGamepadState();
                I_StoreGamepadAxes(ev);
            }
            else
            {
                I_ResetGamepadState();
            }
            return true;

        case EVENT_GYRO:
            I_UpdateGyroData(ev);
            if (GyroMoved())
            {
                enable_gamepad = 1;
                first_event = 0;
                I_ResetGamepadState();
                I_UpdateGyroData(ev);
            }
            else
            {
                I_ResetGamepadState();
            }
            return true;

        default:
            return false;
    }
}

bool G_MovementResponder(const event_t *ev)
{
    if (strictmode && demorecording)
    {
        if (first_event)
        {
            return StrictDeviceChoice(ev);
        }
        switch (ev->type)
        {
            case EVENT_MOUSE_BUTTON_DOWN:
            case EVENT_MOUSE_BUTTON_UP:
            case EVENT_MOUSE_MOTION:
                // Events of the device that was not chosen are reported as taken, buttons
                // included, so they never reach the held-input state.
                if (!enable_mouse)
                {
                    return true;
                }
                break;
            case EVENT_GAMEPAD_BUTTON_DOWN:
            case EVENT_GAMEPAD_BUTTON_UP:
            case EVENT_GAMEPAD_AXES:
            case EVENT_GYRO:
                if (!enable_gamepad)
                {
                    return true;
                }
                break;
            default:
                break;
        }
    }

    switch (ev->type)
    {
        case EVENT_GAMEPAD_AXES:
            I_StoreGamepadAxes(ev);
            return true;
        case EVENT_GYRO:
            I_UpdateGyroData(ev);
            return true;
        case EVENT_MOUSE_MOTION:
            AddMouseMotion(ev);
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------
// Mouse turning and looking into basecmd.

void G_PrepMouseTiccmd(void)
{
    // Computed on every call because the zoom can change between calls.
    G_ComputeTurnModifiers();

    // While strafing, mousex is left untouched for G_BuildTiccmd to turn into side movement.
    if (mousex != 0 && !M_InputGameActive(input_strafe))
    {
        // The local angle gathers the motion since the last command, and the whole sum is rounded
        // afresh each time. basecmd.angleturn is therefore assigned, not added to, and this may
        // run many times per tic.
        localview.angle -= mouse_sens_angle * AccelerateMouse(mousex) / mouse_h_modifier;
        basecmd.angleturn = G_CarryAngle(localview.angle);
        mousex = 0;
    }

    // Without free look, or in strict mode, mousey stays in place and may become forward movement
    // in G_BuildTiccmd.
    if (mousey != 0 && !strictmode && freelook)
    {
        localview.pitch += AccelerateMouse(mousey) * mouse_sens_pitch / mouse_v_modifier;
        const double v = localview.pitch + prevcarry.pitch;
        const int p = G_RoundInt16(v);
        mousey = 0;
        basecmd.pitch = static_cast<int16_t>(p);
        localview.rawpitch = ShiftAngle(p);
        carry.pitch = v - p;
    }
}

// ---------------------------------------------------------------------------
// Building a command.

// The end of a demo skip: the skip counts from the demo's start, or from the
// level's start when it is part of a warp.  The clock, the switches saved
// when the skip began and the music are restored.
static void CheckDemoSkipEnd(void)
{
    static bool from_levelstart;

    if (!playback_skiptics || playback_totaltics <= 0)
    {
        return;
    }
    // While a warp is still under way, only note that the skip has to be counted from the level's
    // start. The note is static because the count happens in later calls.
    if (playback_warp >= 0)
    {
        from_levelstart = true;
        return;
    }
    if (playback_warp != -1)
    {
        return;
    }
    int c = playback_tic;
    // A negative skip counts back from the demo's end: -350 in a demo of 2000 tics becomes 1650,
    // measured from the demo's start whatever a warp noted before.
    if (playback_skiptics < 0)
    {
        playback_skiptics += playback_totaltics;
        from_levelstart = false;
    }
    else if (from_levelstart)
    {
        c -= playback_levelstarttic;
    }
    if (c > playback_skiptics)
    {
        // Ended as the warp began it, so that a later warp (the next-level
        // key) starts a skip of its own.
        playback_skiptics = 0;
        G_EnableWarp(0);
        S_RestartMusic();
    }
}

static void QuickstartCache(ticcmd_t *cmd, bool strafe)
{
    // Bounds the setting by the size of the arrays; 0 or less turns the cache off.
    const int n = std::clamp(quickstart_cache_tics, 0, QUICKSTART_MAX);
    if (n <= 0)
    {
        return;
    }
    if (quickstart_queued)
    {
        // The replay replaces this tic's own motion instead of adding to it.
        axes[AXIS_TURN] = 0;
        gyro_axes[0] = 0;
        mousex = 0;
        if (strafe)
        {
            for (int i = 0; i < n; i++)
            {
                // Raw motion is restored here, not turns, because G_BuildTiccmd makes side
                // movement from it. It does so only when angleturn is 0, hence the clearing after
                // the loop.
                mousex += mousex_cache[i];
                axes[AXIS_TURN] += axis_turn_cache[i];
                gyro_axes[0] += gyro_turn_cache[i];
            }
            cmd->angleturn = 0;
            localview.angle = 0;
        }
        else
        {
            int16_t sum = 0;
            for (int i = 0; i < n; i++)
            {
                // The sum wraps like any turn: 20000 + 20000 becomes -25536.
                sum = static_cast<int16_t>(sum + angleturn_cache[i]);
            }
            cmd->angleturn = G_CarryAngleTic(sum);
            // Key turning is added to localview.angle later and the sum rounded again, so the
            // replayed turn must be there as well or it would be lost.
            localview.angle = cmd->angleturn;
        }
        std::memset(angleturn_cache, 0, sizeof angleturn_cache);
        std::memset(mousex_cache, 0, sizeof mousex_cache);
        std::memset(axis_turn_cache, 0, sizeof axis_turn_cache);
        std::memset(gyro_turn_cache, 0, sizeof gyro_turn_cache);
        quickstart_index = 0;
        quickstart_queued = 0;
    }
    else
    {
        // The ring length may have changed since the index was stored, so the index is brought
        // back into 0 to n - 1 even if it is negative.
        const int i = ((quickstart_index % n) + n) % n;
        axis_turn_cache[i] = axis_turn_tic;
        gyro_turn_cache[i] = gyro_turn_tic;
        mousex_cache[i] = mousex_tic;
        angleturn_cache[i] = cmd->angleturn;
        quickstart_index = (i + 1) % n;
    }
}

// Clears the held state of every binding of an input, so that holding it
// acts once.
static void ReleaseInput(int number)
{
    const input_t *list = composite_inputs[number];
    array_foreach(p, list)
    {
        switch (p->type)
        {
            case INPUT_KEY:
                // Bindings whose value lies outside the held-state array are skipped, as with the
                // buttons below.
                if (p->value >= 0 && p->value < NUMKEYS)
                {
                    gamekeydown[p->value] = 0;
                }
                break;
            case INPUT_MOUSE_BUTTON:
                if (p->value >= 0 && p->value < NUM_MOUSE_BUTTONS)
                {
                    mousebuttons[p->value] = 0;
                }
                break;
            case INPUT_GAMEPAD_BUTTON:
                if (p->value >= 0 && p->value < NUM_GAMEPAD_BUTTONS)
                {
                    joybuttons[p->value] = 0;
                }
                break;
        }
    }
}

static void UseAction(ticcmd_t *cmd)
{
    const player_t *player = &players[consoleplayer];
    if (player->playerstate == PLAYER_DEAD && gamestate == GAMESTATE_LEVEL)
    {
        if (death_use_action == 1)
        {
            // Demos and net games do not raise the state, yet the use press is still withheld from
            // the command.
            if (!demoplayback && !demorecording && !netgame && !death_use_state)
            {
                death_use_state = 1;
            }
            return;
        }
        if (death_use_action == 2)
        {
            return;
        }
    }
    cmd->buttons |= BUTTON_USE;
}

// Sine of a fine angle (8192 steps per turn) in 16.16 fixed point.
static int64_t FineSine(uint32_t angle)
{
    // The top 13 bits of the angle select the step, and the added 0.5 samples its middle, so angle
    // 0 gives 25 and not 0.
    const unsigned i = (angle >> 19) & 8191;
    const double kPi = 3.14159265358979323846;
    return static_cast<int64_t>(std::lround(std::sin((i + 0.5) * 2 * kPi / 8192) * 65536.0));
}

// Movement of the player mode of the free camera, turned into the camera's
// frame.
static void FreecamTurnMovement(const ticcmd_t *cmd, int &f, int &side)
{
    const player_t *player = &players[consoleplayer];
    const uint32_t pangle = player->mo ? player->mo->angle : 0;
    // The angle between player and camera, including the turn this command is about to make.
    const uint32_t a = pangle - R_FreecamAngle() + static_cast<uint32_t>(ShiftAngle(cmd->angleturn));
    const uint32_t b = a - 0x40000000u; // 90 degrees
    const int64_t cos_a = FineSine(a + 0x40000000u);
    const int64_t sin_a = FineSine(a);
    const int64_t cos_b = FineSine(b + 0x40000000u);
    const int64_t sin_b = FineSine(b);
    // With the player facing 90 degrees to the left of the camera, f = 50 and side = 0 become f =
    // 0 and side = 50, so forward still means away from the camera.
    const int64_t nf = (f * cos_a) / 65536 - (side * sin_a) / 65536;
    const int64_t ns = (f * cos_b) / 65536 - (side * sin_b) / 65536;
    f = static_cast<int>(nf);
    side = static_cast<int>(ns);
}

void G_BuildTiccmd(ticcmd_t *cmd)
{
    const bool strafe = M_InputGameActive(input_strafe);
    const bool turnleft = M_InputGameActive(input_turnleft);
    const bool turnright = M_InputGameActive(input_turnright);
    const bool speed = M_InputGameActive(input_speed);
    // The speed key inverts autorun: the fast speeds apply when exactly one of the two is on.
    const int s = (speed != (autorun != 0)) ? 1 : 0;

    CheckDemoSkipEnd();

    // With uncapped raw input, basecmd is taken as it stands, without preparing the motion here.
    if (!(uncapped && raw_input))
    {
        G_PrepMouseTiccmd();
        if (gamepad)
        {
            G_PrepGamepadTiccmd();
            G_PrepGyroTiccmd();
        }
    }

    *cmd = basecmd;
    basecmd = ticcmd_t{};

    // Runs after basecmd is copied and before any key turning, so the cache holds mouse and pad
    // turns only.
    QuickstartCache(cmd, strafe);

    cmd->consistancy = consistancy[consoleplayer & (MAXPLAYERS - 1)][static_cast<unsigned>(maketic) % 128];

    int k = 0;
    if (!strictmode && M_InputGameActive(input_reverse))
    {
        // Half a turn in 1/65536 units. Releasing the input limits it to one reversal per press.
        k = 32768;
        ReleaseInput(input_reverse);
    }
    int side = 0;
    int f = 0;

    // Turning keys: a slow start, then full speed.
    if (!turnleft && !turnright)
    {
        turnheld = 0;
    }
    else
    {
        turnheld += ticdup;
        if (strafe)
        {
            // A tic that already carries a turn keeps it and gets no side movement from the
            // turning keys.
            if (cmd->angleturn == 0)
            {
                if (turnright)
                {
                    side += sidemove[s];
                }
                if (turnleft)
                {
                    side -= sidemove[s];
                }
            }
        }
        else
        {
            // turnheld grows by ticdup, so with ticdup 1 the first five commands turn by 320 and
            // the sixth reaches full speed.
            const int t = turnheld >= 6 ? s : 2;
            if (turnright)
            {
                k -= angleturn[t];
            }
            if (turnleft)
            {
                k += angleturn[t];
            }
        }
    }

    if (M_InputGameActive(input_forward))
    {
        f += forwardmove[s];
    }
    if (M_InputGameActive(input_backward))
    {
        f -= forwardmove[s];
    }
    if (M_InputGameActive(input_straferight))
    {
        side += sidemove[s];
    }
    if (M_InputGameActive(input_strafeleft))
    {
        side -= sidemove[s];
    }

    if (gamepad)
    {
        const int fm = forwardmove[s];
        if (axes[AXIS_TURN] != 0 && strafe && cmd->angleturn == 0)
        {
            side += Clamp(RoundSide(axes[AXIS_TURN] * fm * direction[joy_invert_turn != 0]), fm);
        }
        if (axes[AXIS_STRAFE] != 0)
        {
            // Scaled by the forward speed but limited to the side speed: when running with the
            // default speeds, an axis of 0.8 already gives the full 40.
            side += Clamp(RoundSide(axes[AXIS_STRAFE] * fm * direction[joy_invert_strafe != 0]), sidemove[s]);
        }
        if (axes[AXIS_FORWARD] != 0)
        {
            f -= Clamp(G_RoundInt16(direction[joy_invert_forward != 0] * axes[AXIS_FORWARD] * fm), fm);
        }
    }

    if (mousex != 0 && strafe && cmd->angleturn == 0)
    {
        const double v = AccelerateMouse(mousex) * mouse_sens_side + prevcarry.side;
        const int r = RoundSide(v);
        side += r;
        // The rounding error goes into the next mouse strafe. Without motion carry.side keeps its
        // value, so the fraction waits.
        carry.side = v - r;
    }

    // Strict mode looks at novert alone, since free look does not use mousey there.
    const bool mouse_moves = strictmode ? !novert : (!freelook && !novert);
    if (mousey != 0 && mouse_moves)
    {
        const double v = AccelerateMouse(mousey) * mouse_sens_vert + prevcarry.vertical;
        const int r = G_RoundInt16(v);
        f += r;
        carry.vertical = v - r;
    }

    if (!strictmode && flip_levels)
    {
        // Only the key turn needs reversing here; mouse turning was already reversed through
        // mouse_h_modifier.
        k = -k;
        side = -side;
    }

    if (k != 0)
    {
        const int a = cmd->angleturn;
        // Rounds keys and mouse together from the unrounded sum, replacing the earlier mouse-only
        // value. With 100 from the mouse and -640 from a key the command turns -540, and
        // ticangleturn records the key's -640.
        cmd->angleturn = G_CarryAngleTic(k + localview.angle);
        cmd->ticangleturn = static_cast<int16_t>(cmd->angleturn - a);
    }

    // Comes after the turn is final, because the rotation includes cmd->angleturn.
    if (freecam_on && freecam_mode == 2 && gamestate == GAMESTATE_LEVEL)
    {
        FreecamTurnMovement(cmd, f, side);
    }

    mousex_tic = 0;
    mousey = 0;
    mousex = 0;
    axis_turn_tic = 0;
    gyro_turn_tic = 0;
    gyro_axes[0] = gyro_axes[1] = 0;
    std::fill(std::begin(axes), std::end(axes), 0.0f);

    // Keys, stick and mouse add up, so a run key plus a full stick gives 100 and is cut to 50. The
    // bound of 127 makes the result fit the signed 8-bit fields.
    const int limit = std::clamp(forwardmove[1], 0, 127);
    cmd->forwardmove = static_cast<int8_t>(Clamp(f, limit));
    cmd->sidemove = static_cast<int8_t>(Clamp(side, limit));

    // Must follow the last use of localview.angle and of prevcarry above, since these two lines
    // move both on to the next tic.
    UpdateLocalView();
    prevcarry = carry;

    // One waiting character goes out per command; the queue is a ring of 128 entries.
    if (tail != head)
    {
        cmd->chatchar = static_cast<uint8_t>(chatchars[tail & 127]);
        tail = (tail + 1) % 128;
    }

    if (M_InputGameActive(input_fire))
    {
        cmd->buttons |= BUTTON_ATTACK;
    }
    if (M_InputGameActive(input_use))
    {
        UseAction(cmd);
        // Drops a double click already pending, as use is pressed anyway.
        dclick = 0;
    }

    G_WeaponTiccmd(cmd);

    if (dclick)
    {
        dclick = 0;
        UseAction(cmd);
    }

    // While a new game is about to start, the request is held back and stays set for a later
    // command.
    if (sendpause && gameaction != GAMEACTION_NEW_GAME)
    {
        sendpause = 0;
        // Assigned rather than combined, because a special command reuses the button bits and must
        // not carry fire, use or weapon bits.
        cmd->buttons = static_cast<uint8_t>(int{BUTTON_SPECIAL} | int{SPECIAL_PAUSE});
    }
    if (sendsave && !demoplayback)
    {
        sendsave = 0;
        // The slot is packed as three bits, so it can only be 0 to 7.
        cmd->buttons = static_cast<uint8_t>(int{BUTTON_SPECIAL} | int{SPECIAL_SAVE} | ((savegameslot & 7) << BUTTON_SAVE_SHIFT));
    }
    if (sendreload)
    {
        sendreload = 0;
        cmd->buttons = static_cast<uint8_t>(int{BUTTON_SPECIAL} | int{SPECIAL_RESTART});
    }
    if (sendjoin)
    {
        sendjoin = 0;
        cmd->buttons |= BUTTON_JOIN;
    }

    if (freecam_on && freecam_mode == 1 && gamestate == GAMESTATE_LEVEL)
    {
        // The camera gets the full command, while the player's is emptied apart from the
        // consistency value, chat and special buttons. Pausing and saving thus still work while
        // the camera flies.
        current_ticcmd = *cmd;
        ticcmd_t kept{};
        kept.consistancy = cmd->consistancy;
        kept.chatchar = cmd->chatchar;
        if (cmd->buttons & BUTTON_SPECIAL)
        {
            kept.buttons = cmd->buttons;
        }
        *cmd = kept;
    }
}

// ---------------------------------------------------------------------------

void G_ClearInput(void)
{
    axis_turn_tic = 0;
    gyro_turn_tic = 0;
    mousex_tic = 0;
    I_ResetGamepadState();

    // The SDL event calls are made only when its event subsystem is running.
    const bool have_events = SDL_WasInit(SDL_INIT_EVENTS) != 0;
    if (have_events)
    {
        // Pumping first moves waiting device input into the queue, where the flush can drop it;
        // otherwise it would arrive after the clearing.
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_CONTROLLERSENSORUPDATE);
    }

    mousey = 0;
    localview = localview_t{};
    // Both must be cleared, since the next built command copies carry over prevcarry and would
    // bring an old fraction back.
    prevcarry = carry_t{};
    carry = carry_t{};
    mousex = 0;
    basecmd = ticcmd_t{};

    if (have_events)
    {
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_MOUSEMOTION);
        // Reading the relative motion also resets it, so movement made before this point is
        // discarded.
        SDL_GetRelativeMouseState(nullptr, nullptr);
    }

    I_StopAllRumble();
    WS_Reset();
}
