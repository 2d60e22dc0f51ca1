// Gyro aiming on fed sensor samples (virtual pads have no sensors): the view
// rate the default pipeline gives, steadying of slow motions, the gyro
// button, and the calibration on a clock of the test's own.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/d_event.h"
#include "frame/i_gamepad.h"
#include "frame/i_gyro.h"
#include "state/g_input.h"
#include "support/manual_clock.h"

namespace
{

constexpr double pi = std::numbers::pi;

event_t Sample(double yaw_degrees_per_second, float dt = 0.01f)
{
    const float yaw = static_cast<float>(yaw_degrees_per_second * pi / 180);
    return {EVENT_GYRO, D_FloatToEventWord(0.0f), D_FloatToEventWord(yaw), D_FloatToEventWord(0.0f),
            D_FloatToEventWord(dt)};
}

class Gyro : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gyro_space = 1;
        gyro_local_roll = 1;
        gyro_button_action = 0;
        gyro_stick_action = 0;
        gyro_turn_sensitivity = gyro_look_sensitivity = 25;
        gyro_acceleration = 10;
        gyro_accel_min_threshold = 0;
        gyro_accel_max_threshold = 75;
        gyro_smooth_threshold = 30;
        gyro_smooth_time = 125;
        gyro_tightening = 30;
        saved_freelook = freelook;
        freelook = 1;
        I_ResetGamepad();
        motion.offset = {};
        motion.accel_magnitude = 1.0f;
    }
    void TearDown() override
    {
        freelook = saved_freelook;
        gyro_button_action = 2;
        I_ResetGamepad();
    }

    // View turn in degrees per second of a steady yaw rate, over one second
    // after half a second of settling, with the controller lying flat.
    double ViewRate(double yaw_degrees_per_second)
    {
        I_SetGyroAccel(0, 1, 0);
        const event_t ev = Sample(yaw_degrees_per_second);
        for (int i = 0; i < 50; i++)
        {
            clock.Advance(10);
            I_UpdateGyroData(&ev);
        }
        gyro_axes[0] = gyro_axes[1] = 0;
        for (int i = 0; i < 100; i++)
        {
            clock.Advance(10);
            I_UpdateGyroData(&ev);
        }
        I_CalcGyroAxes(false);
        return gyro_axes[0] * 360.0 / 65536;
    }

    int saved_freelook = 0;
    kvtest::ManualClock clock;
};

TEST_F(Gyro, DefaultPipelineRates)
{
    EXPECT_NEAR(ViewRate(90), 225.0, 0.5);
    I_ResetGamepadState();
    // Slow motions: a third direct, the rest averaged, then tightened to
    // two thirds.
    EXPECT_NEAR(ViewRate(2), 2.0 * 2.5 * 2 / 3, 0.05);
}

TEST_F(Gyro, StrafeStopsTheTurnAndFreeLookOffStopsTheLook)
{
    gyro_axes[0] = gyro_axes[1] = 0.5f;
    I_CalcGyroAxes(true);
    EXPECT_EQ(gyro_axes[0], 0.0f);
    EXPECT_NE(gyro_axes[1], 0.0f);

    freelook = 0;
    gyro_axes[0] = gyro_axes[1] = 0.5f;
    I_CalcGyroAxes(false);
    EXPECT_NE(gyro_axes[0], 0.0f);
    EXPECT_EQ(gyro_axes[1], 0.0f);
}

TEST_F(Gyro, ButtonActions)
{
    // "Enable Gyro" without the button held, and a camera stick in use
    // with "Disable Gyro": no motion at all.
    gyro_button_action = 2;
    I_ResetGamepad();
    gyro_axes[0] = 0.5f;
    I_CalcGyroAxes(false);
    EXPECT_EQ(gyro_axes[0], 0.0f);

    gyro_button_action = 0;
    gyro_stick_action = 1;
    I_ResetGamepad();
    motion.stick_active = 1;
    gyro_axes[0] = 0.5f;
    I_CalcGyroAxes(false);
    EXPECT_EQ(gyro_axes[0], 0.0f);
}

TEST_F(Gyro, CalibrationRunsItsCourseOnTheClock)
{
    struct Case
    {
        const char *what;
        bool samples;
        int x; // expected stored x offset
    };
    const Case cases[] = {{"no samples", false, 0}, {"still controller", true, 167772}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        gyro_calibration_a = gyro_calibration_x = gyro_calibration_y = gyro_calibration_z = 5;
        cal = {};
        I_UpdateGyroCalibrationState();
        ASSERT_EQ(cal.state, 1);
        uint32_t elapsed = 0;
        while (cal.state != 0 && elapsed < 10000)
        {
            clock.Advance(16);
            elapsed += 16;
            if (c.samples && cal.state == 2)
            {
                I_SetGyroAccel(0, 1, 0);
                const event_t ev = {EVENT_GYRO, D_FloatToEventWord(0.01f), D_FloatToEventWord(0.0f),
                                    D_FloatToEventWord(0.0f), D_FloatToEventWord(0.016f)};
                I_UpdateGyroData(&ev);
            }
            I_UpdateGyroCalibrationState();
        }
        EXPECT_EQ(cal.state, 0);
        EXPECT_GE(elapsed, 6000u);
        EXPECT_LT(elapsed, 6100u);
        EXPECT_EQ(gyro_calibration_a, 0);
        EXPECT_EQ(gyro_calibration_x, c.x);
        EXPECT_EQ(gyro_calibration_y, 0);
        EXPECT_EQ(gyro_calibration_z, 0);
        EXPECT_FLOAT_EQ(motion.accel_magnitude, 1.0f);
    }
    motion.offset = {};
}

} // namespace
