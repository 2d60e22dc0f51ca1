// The gamepad: stick dead zones and curves, the outer-edge ramp, faster
// diagonals and the flick stick on stored stick values; and on a virtual
// pad under the dummy driver, hot-plug and the trigger buttons.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "core/i_timer.h"
#include "core/m_array.h"
#include "frame/d_event.h"
#include "frame/g_ticcmd.h"
#include "frame/i_gamepad.h"
#include "frame/i_gyro.h"
#include "frame/i_input.h"
#include "state/d_state.h"
#include "support/manual_clock.h"
#include "support/test_env.h"

namespace
{

// Stores one pair of stick readings as if the pad had just reported them: lx and ly for the left
// stick, rx and ry for the right. Values are raw axis values up to 32767, and pushing a stick
// forward is negative y. The next axes computation uses the readings up, so the tests call this
// before each one.
void Stick(int lx, int ly, int rx, int ry)
{
    const event_t ev = {EVENT_GAMEPAD_AXES, lx, ly, rx, ry};
    I_StoreGamepadAxes(&ev);
}

// Turns percent of full deflection into a raw axis value, rounded to nearest: Percent(10) is
// 3276.7, stored as 3277.
int Percent(double p)
{
    return static_cast<int>(std::lround(p * 32767 / 100));
}

// Runs the stick computations on stored values, with no pad open. The settings are globals, so
// SetUp gives each test the same known set; a test that changes one afterwards calls
// I_ResetGamepad again before it stores stick values.
class GamepadSticks : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        joy_stick_layout = 1;
        joy_movement_deadzone_type = joy_camera_deadzone_type = 1;
        // Dead zones are in percent. With 15 inside and 2 outside, a stick is live from 15 to 98
        // percent of its travel.
        joy_movement_inner_deadzone = joy_camera_inner_deadzone = 15;
        joy_movement_outer_deadzone = joy_camera_outer_deadzone = 2;
        joy_movement_curve = 10;
        joy_camera_curve = 20;
        joy_movement_type = 1;
        joy_turn_speed = 240;
        joy_look_speed = 135;
        // No extra speed at the outer edge, so a full push gives exactly 1.0; the ramp test turns
        // it on for itself.
        joy_outer_turn_speed = joy_outer_look_speed = 0;
        joy_outer_ramp_time = 20;
        joy_forward_sensitivity = joy_strafe_sensitivity = 10;
        joy_flick_mode = 0;
        joy_flick_time = 10;
        joy_flick_rotation_smooth = 8;
        joy_flick_rotation_speed = 10;
        joy_flick_deadzone = 90;
        joy_flick_forward_deadzone = 7;
        joy_flick_snap = 0;
        saved_freelook = freelook;
        freelook = 1;
        I_ResetGamepad();
    }
    void TearDown() override
    {
        freelook = saved_freelook;
        // The flick test leaves layout 5 behind, so the layout goes back before the reset.
        joy_stick_layout = 1;
        I_ResetGamepad();
    }

    int saved_freelook = 0;
    kvtest::ManualClock clock;
};

TEST_F(GamepadSticks, DeadZonesAndCurves)
{
    // This is 56.5 percent: (56.5 - 15) / (98 - 15) is 0.5, which the camera curve of 20 squares
    // to 0.25.
    const double halfway = (15 + 98) / 2.0; // between the dead zones
    struct Case
    {
        const char *what;
        int type;      // 0 axial, 1 radial
        double right;  // camera stick deflection in percent
        float turn;
    };
    const Case cases[] = {
        {"10% axial", 0, 10, 0.0f},
        {"10% radial", 1, 10, 0.0f},
        {"half-way axial, squared", 0, halfway, 0.25f},
        {"half-way radial, squared", 1, halfway, 0.25f},
        {"past the outer dead zone", 1, 99, 1.0f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        joy_movement_deadzone_type = joy_camera_deadzone_type = c.type;
        I_ResetGamepad();
        // The left stick is at 10 percent on both axes. Its radial length is about 14.1 percent,
        // still under 15, so movement is zero for both dead zone types.
        Stick(Percent(10), Percent(10), Percent(c.right), 0);
        I_CalcGamepadAxes(false);
        EXPECT_EQ(axes[AXES_STRAFE], 0.0f);
        EXPECT_EQ(axes[AXES_FORWARD], 0.0f);
        EXPECT_NEAR(axes[AXES_TURN], c.turn, 0.002f);
        // Each computation needs fresh stick values.
        I_CalcGamepadAxes(false);
        EXPECT_EQ(axes[AXES_TURN], 0.0f);
    }
}

TEST_F(GamepadSticks, FasterDiagonalsReachTheCorner)
{
    // Fully pushed a little off the diagonal: near full speed on both axes.
    const double a = 46 * std::numbers::pi / 180;
    Stick(static_cast<int>(32767 * std::cos(a)), static_cast<int>(-32767 * std::sin(a)), 0, 0);
    I_CalcGamepadAxes(false);
    EXPECT_GT(std::fabs(axes[AXES_STRAFE]), 0.95f);
    EXPECT_GT(std::fabs(axes[AXES_FORWARD]), 0.95f);

    // With movement type 0 the same push keeps its circular value, about 0.695 for strafe. The
    // stick is stored again because the first computation used it up.
    joy_movement_type = 0;
    I_ResetGamepad();
    Stick(static_cast<int>(32767 * std::cos(a)), static_cast<int>(-32767 * std::sin(a)), 0, 0);
    I_CalcGamepadAxes(false);
    EXPECT_NEAR(axes[AXES_STRAFE], std::cos(a), 0.01);
}

TEST_F(GamepadSticks, OuterEdgeRampsUpTheExtraSpeed)
{
    // The extra 120 on top of 240 is half as much again, so the turn ends at 1.5.
    joy_outer_turn_speed = 120;
    I_ResetGamepad();
    // The waits add up: readings fall at 0, 100, 200 and 300 ms. The ramp takes 200 ms, so the
    // second reading has half of the extra 0.5, and the last shows that it stays at the top.
    const struct
    {
        uint32_t after_ms;
        float turn; // in units of 240 degrees per second
    } steps[] = {{0, 1.0f}, {100, 1.25f}, {100, 1.5f}, {100, 1.5f}};
    for (const auto &s : steps)
    {
        clock.Advance(s.after_ms);
        Stick(0, 0, 32767, 0);
        I_CalcGamepadAxes(false);
        EXPECT_NEAR(axes[AXES_TURN], s.turn, 0.001f) << s.after_ms;
    }
}

// Turn in degrees from the flick stick held at (x, y) for ms milliseconds,
// computed every 10 ms.
double FlickDegrees(kvtest::ManualClock &clock, int x, int y, int ms)
{
    double units = 0;
    // Both ends are included, so 50 ms means six readings, at 0 to 50. The clock also moves after
    // the last one, so a following call starts 10 ms later and carries on the same flick.
    for (int t = 0; t <= ms; t += 10)
    {
        Stick(0, 0, x, y);
        I_CalcGamepadAxes(false);
        units += G_CalcGamepadAngle();
        clock.Advance(10);
    }
    // A full circle is 65536 angle units, so a quarter turn of 16384 gives 90 degrees.
    return units * 360 / 65536;
}

TEST_F(GamepadSticks, FlickStickTurnsToTheStickDirection)
{
    joy_stick_layout = 5;
    I_ResetGamepad();
    // A push to the right asks for 90 degrees over 100 ms. Half-way through, 1 - 0.5 * 0.5 = 0.75
    // of it is done, which is 67.5; the next call collects the remaining 22.5.
    EXPECT_NEAR(FlickDegrees(clock, 32767, 0, 50), 67.5, 0.5); // eased: 3/4 at half time
    EXPECT_NEAR(FlickDegrees(clock, 32767, 0, 100), 22.5, 0.5);
    EXPECT_NEAR(FlickDegrees(clock, 32767, 0, 100), 0.0, 0.01) << "held: no further turn";

    // Released and pushed just right of straight ahead: no flick.
    FlickDegrees(clock, 0, 0, 10);
    // Five degrees off straight ahead lies within joy_flick_forward_deadzone, which is 7.
    const double a = 5 * std::numbers::pi / 180;
    EXPECT_NEAR(FlickDegrees(clock, static_cast<int>(32767 * std::sin(a)), static_cast<int>(-32767 * std::cos(a)), 150),
                0.0, 0.01);
}

TEST_F(GamepadSticks, HugeLookSaturatesThePitch)
{
    localview = {};
    // Far beyond what the command's pitch can hold; the result has to stop at 32767 instead of
    // wrapping or changing sign.
    localview.pitch = 1e12;
    Stick(0, 0, 0, -32767);
    G_PrepGamepadTiccmd();
    EXPECT_EQ(basecmd.pitch, 32767);
    // Both are globals, so they are cleared to keep the huge pitch out of later tests.
    localview = {};
    basecmd = {};
}

// ---------------------------------------------------------------------------
// A virtual pad.

class VirtualPad : public ::testing::Test
{
  protected:
    // The dummy driver, whatever the environment names, for the suite.
    static inline std::optional<kvtest::ScopedEnv> driver_;
    static void SetUpTestSuite()
    {
        // SDL reads this variable when video starts, so it has to be set before the call below.
        driver_.emplace("SDL_VIDEODRIVER", "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    static void TearDownTestSuite()
    {
        // Video quits while the variable is still in place; only then is it dropped.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        driver_.reset();
    }

    void SetUp() override
    {
        joy_enable = 1;
        // No pad is chosen at the start, so the hot-plug test can see the number change to 1.
        joy_device = 0;
        joy_trigger_deadzone = 15;
        // There are two queues, SDL's and the game's own. Both are emptied so that events of an
        // earlier test are not counted in this one.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        D_ClearEvents();
    }
    void TearDown() override
    {
        // The pad is closed before its virtual device is detached, and the queues are flushed last
        // because detaching queues events too.
        if (gamepad)
        {
            CloseGamepad();
        }
        if (device >= 0)
        {
            SDL_JoystickDetachVirtual(device);
        }
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        D_ClearEvents();
        joy_device = 1;
    }

    // Plugs in a virtual pad with every standard axis and button. A failed ASSERT returns from
    // this method only, not from the calling test; device is then negative and TearDown skips the
    // detach.
    void Attach()
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Test Pad";
        device = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device, 0) << SDL_GetError();
    }

    // A trigger's raw range is the whole axis: its rest is the lowest value.
    static int Trigger(double percent)
    {
        // Trigger(0) is -32768, Trigger(20) is -19661 and Trigger(100) is 32767.
        return static_cast<int>(-32768 + percent * 65535 / 100);
    }

    // Needs an open gamepad. A raw 0 would be a half-pulled trigger, so rest is set explicitly;
    // the update makes SDL take over the new values.
    void ReleaseTriggers()
    {
        SDL_Joystick *joystick = SDL_GameControllerGetJoystick(gamepad);
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, Trigger(0));
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, Trigger(0));
        SDL_GameControllerUpdate();
    }

    // Empties the game's queue until D_PopEvent gives null, keeping the events in order, which the
    // release-before-press test depends on.
    static std::vector<event_t> Drain()
    {
        std::vector<event_t> out;
        while (event_t *ev = D_PopEvent())
        {
            out.push_back(*ev);
        }
        return out;
    }

    // SDL's device index, or -1 when nothing is attached.
    int device = -1;
};

TEST_F(VirtualPad, HotPlugOpensAndForgets)
{
    Attach();
    // Attaching only queues an SDL event; the pad is opened when that event is handled here.
    I_GetEvent();
    ASSERT_NE(gamepad, nullptr);
    EXPECT_EQ(joy_device, 1);
    EXPECT_EQ(I_GamepadPositionInList(I_GamepadInstanceId()), 1);
    const char **list = I_GamepadDeviceList();
    // Entry 0 is not a pad and stays after the unplugging, so one pad makes two entries and stands
    // at position 1.
    ASSERT_EQ(array_size(list), 2);
    EXPECT_STREQ(list[1], "Test Pad");

    SDL_JoystickDetachVirtual(device);
    // Already detached, so TearDown must not detach it again.
    device = -1;
    I_GetEvent();
    EXPECT_EQ(gamepad, nullptr);
    EXPECT_EQ(joy_device, 0);
    EXPECT_EQ(array_size(I_GamepadDeviceList()), 1);
}

TEST_F(VirtualPad, TriggerPastItsDeadZoneIsOneButtonPress)
{
    Attach();
    I_OpenGamepad(device);
    ASSERT_NE(gamepad, nullptr);
    SDL_Joystick *joystick = SDL_GameControllerGetJoystick(gamepad);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, Trigger(20)), 0);
    SDL_GameControllerUpdate();
    // Drops whatever opening and moving the pad queued, so only the polls below are counted.
    D_ClearEvents();

    // The trigger stays at 20 percent, past its dead zone of 15, through three polls; only the
    // change may give a press.
    for (int i = 0; i < 3; i++)
    {
        I_UpdateGamepad(EVENT_GAMEPAD_AXES, true);
    }
    int downs = 0;
    for (const event_t &ev : Drain())
    {
        if (ev.type == EVENT_GAMEPAD_BUTTON_DOWN)
        {
            EXPECT_EQ(ev.data1, 27);
            downs++;
        }
    }
    EXPECT_EQ(downs, 1);

    ReleaseTriggers();
    I_UpdateGamepad(EVENT_GAMEPAD_AXES, true);
    const std::vector<event_t> released = Drain();
    bool up = false;
    for (const event_t &ev : released)
    {
        up |= ev.type == EVENT_GAMEPAD_BUTTON_UP && ev.data1 == 27;
    }
    EXPECT_TRUE(up);
}

TEST_F(VirtualPad, StickDirectionButtonsReleaseBeforePressing)
{
    Attach();
    I_OpenGamepad(device);
    ASSERT_NE(gamepad, nullptr);
    SDL_Joystick *joystick = SDL_GameControllerGetJoystick(gamepad);
    // Keeps trigger buttons out of the exact lists compared below.
    ReleaseTriggers();
    D_ClearEvents();
    // Moves the left stick, polls once and returns just the button events as pairs of type and
    // number, leaving out the rest.
    auto left_x = [&](int value) {
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, value);
        SDL_GameControllerUpdate();
        I_UpdateGamepad(EVENT_GAMEPAD_AXES, true);
        std::vector<std::pair<int, int>> buttons;
        for (const event_t &ev : Drain())
        {
            if (ev.type == EVENT_GAMEPAD_BUTTON_DOWN || ev.type == EVENT_GAMEPAD_BUTTON_UP)
            {
                buttons.push_back({ev.type, ev.data1});
            }
        }
        return buttons;
    };
    using B = std::vector<std::pair<int, int>>;
    EXPECT_EQ(left_x(-20000), (B{{EVENT_GAMEPAD_BUTTON_DOWN, 31}}));
    // The stick jumps from left to right between two polls, so one poll must give both events,
    // with 31 released before 32 is pressed.
    EXPECT_EQ(left_x(20000), (B{{EVENT_GAMEPAD_BUTTON_UP, 31}, {EVENT_GAMEPAD_BUTTON_DOWN, 32}}));
    EXPECT_EQ(left_x(20000), B{});
    EXPECT_EQ(left_x(0), (B{{EVENT_GAMEPAD_BUTTON_UP, 32}}));
}

} // namespace
