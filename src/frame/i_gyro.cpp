// Gyro aiming: the sensors of the open gamepad switched and polled; every
// gyroscope sample run through a fixed chain of stages (calibration offsets,
// gravity estimate, yaw axis, smoothing, tightening, acceleration) chosen
// once per reset through stage pointers; the gyro button and camera-stick
// actions; turn and look into the ticcmd with the mouse's carry arithmetic;
// and the calibration that the options menu runs.  All pipeline arithmetic
// is single-precision and allocates nothing.

#include "frame/i_gyro.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <SDL2/SDL.h>

#include "audio/s_rumble.h"
#include "audio/s_sound.h"
#include "core/i_system.h"
#include "core/i_timer.h"
#include "frame/g_ticcmd.h"
#include "frame/i_gamepad.h"
#include "frame/i_video.h"
#include "frame/m_input.h"
#include "actors/p_player.h"
#include "state/d_state.h"

// Turns sensor readings into view rotation through the shared motion record and gyro_axes.
// I_ReadGyro stores the acceleration and posts the rotation rates as an event; I_UpdateGyroData
// runs the rates through the stages, which edit motion.gyro in place, and adds rate times duration
// to gyro_axes; G_PrepGyroTiccmd converts that sum, writes it into the command and clears it.
// I_ResetGyro has to run after a setting changes, since it derives the constants and picks the
// stages. Calibration is a state machine advanced by repeated calls, with totals gathered inside
// I_SetGyroAccel and I_UpdateGyroData.
motion_t motion;
calibration_t cal;
// Holds summed radians while samples arrive; I_CalcGyroAxes rescales the sums in place to angle
// units, so they must be cleared before the next sample is added.
float gyro_axes[2];
// The order is the reverse of gyro_axes: index 0 is pitch and index 1 yaw, both still rates in
// rad/s from before smoothing.
float gyro_raw[2];
float gyro_turn_tic;
int gyro_supported;

// gyro_tap marks a press that may still count as a tap, gyro_press that the current press has
// already been seen, and gyro_time when the tap began.
static int gyro_tap, gyro_press, gyro_time;

constexpr float gyro_pi = std::numbers::pi_v<float>;
constexpr float degrees = gyro_pi / 180.0f;
// Calibration values are stored as integers in steps of 1/2^24. They are clamped to at most 2^24
// in size, a range where a float holds each integer exactly, so loading loses nothing further.
constexpr float calibration_unit = 16777216.0f; // 2^24

namespace
{

vec3_t Add(vec3_t a, vec3_t b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

vec3_t Sub(vec3_t a, vec3_t b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

vec3_t Scale(vec3_t a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

float Length(vec3_t a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

struct quat_t
{
    float w, x, y, z;
};

// Hamilton product. It is not commutative, so the operand order in Rotate matters.
quat_t Mul(quat_t a, quat_t b)
{
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

// Computes r * v * conj(r), which is a pure rotation only while r has unit length;
// CalcGravityVector_Full builds r from a unit axis and a half angle.
vec3_t Rotate(quat_t r, vec3_t v)
{
    const quat_t conj = {r.w, -r.x, -r.y, -r.z};
    const quat_t out = Mul(Mul(r, {0, v.x, v.y, v.z}), conj);
    return {out.x, out.y, out.z};
}

// Gravity estimate: the stored vector turned with the controller, pulled
// toward the measured acceleration faster the stiller the controller is.
void CalcGravityVector_Full(void)
{
    const float w = Length(motion.gyro);
    // The axis is negated because a fixed direction, seen from the controller, turns against the
    // controller's own rotation. At w = 0 the division is avoided, and the zero half angle makes r
    // the identity.
    const vec3_t axis = w > 0 ? Scale(motion.gyro, -1.0f / w) : Scale(motion.gyro, -1.0f);
    const float half = w * motion.dt / 2;
    const quat_t r = {std::cos(half), axis.x * std::sin(half), axis.y * std::sin(half), axis.z * std::sin(half)};
    motion.gravity = Rotate(r, motion.gravity);

    const float accel_length = Length(motion.accel);
    // Without a measured acceleration there is no direction to correct toward, so the estimate is
    // only rotated.
    if (accel_length == 0)
    {
        return;
    }
    const vec3_t s = Rotate(r, motion.smooth_accel);
    // The weight of the old value halves every quarter second: a dt of 0.25 gives exp2(-1) = 0.5.
    const float decay = std::exp2(-4.0f * motion.dt);
    // A peak detector: it jumps up at once with a departure from the smoothed acceleration and
    // then decays. It has to compare with s before smooth_accel takes in the new reading.
    motion.shakiness = std::max(motion.shakiness * decay, Length(Sub(motion.accel, s)));
    motion.smooth_accel = Add(motion.accel, Scale(Sub(s, motion.accel), decay));

    // Gravity points against the acceleration a resting sensor reports, and its length is the
    // calibrated magnitude, not the momentary one.
    const vec3_t target = Scale(motion.accel, -motion.accel_magnitude / accel_length);
    const vec3_t diff = Sub(target, motion.gravity);
    const float d = Length(diff);
    const vec3_t dir = d > 0 ? Scale(diff, 1.0f / d) : diff;

    // Shakiness from 0.01 to 0.4 maps to k from 0 to 1, so the correction speed falls from 1.0 to
    // 0.1 per second; 0.205 gives k = 0.5 and base = 0.55.
    const float k = std::clamp((motion.shakiness - 0.01f) / 0.39f, 0.0f, 1.0f);
    const float base = 1.0f - 0.9f * k;
    const float floor = std::max(0.1f * w, 0.01f);
    float rate = base;
    if (base > floor)
    {
        // Close to the target the correction slows to the floor, which grows with rotation speed:
        // an error of 0.05 or less uses the floor, 0.25 or more the full base rate.
        rate = floor + (base - floor) * std::clamp((d - 0.05f) / 0.2f, 0.0f, 1.0f);
    }
    const float step = rate * motion.dt;
    // A step that would reach or pass the target lands on it, so the estimate cannot overshoot.
    motion.gravity = step < d ? Add(motion.gravity, Scale(dir, step)) : target;
}

void CalcGravityVector_Skip(void)
{
}

void ApplyGyroSpace_Local(void)
{
    // Setting 1 subtracts roll from yaw and 2 adds it; with other values yaw stays as measured.
    if (gyro_local_roll == 1)
    {
        motion.gyro.y -= motion.gyro.z;
    }
    else if (gyro_local_roll == 2)
    {
        motion.gyro.y += motion.gyro.z;
    }
}

// Turning about the vertical turns the view whichever way the controller
// is held.
void ApplyGyroSpace_Player(void)
{
    const float length = Length(motion.gravity);
    const vec3_t n = length > 0 ? Scale(motion.gravity, 1.0f / length) : motion.gravity;
    const float y = motion.gyro.y, z = motion.gyro.z;
    // Rotation rate about the vertical, from yaw and roll only. With gravity at (0, -1, 0) and y =
    // 1, z = 0 this is -1, s becomes 1 and the yaw stays 1. A zero gravity vector gives no turn.
    const float v = n.y * y + n.z * z;
    const float s = v < 0 ? 1.0f : -1.0f;
    // The boosted rate is capped by the combined yaw and roll rate, so the result never exceeds
    // the real motion in that plane.
    motion.gyro.y = s * std::min(std::fabs(v) * 2.0943952f, std::sqrt(y * y + z * z));
}

float Magnitude(void)
{
    return std::sqrt(motion.gyro.x * motion.gyro.x + motion.gyro.y * motion.gyro.y);
}

void SmoothGyro_Full(void)
{
    const float m = Magnitude();
    float f;
    // An empty band would divide by zero, so it becomes a plain threshold.
    if (motion.smooth_upper - motion.smooth_lower <= 0)
    {
        f = m >= motion.smooth_lower ? 1.0f : 0.0f;
    }
    else
    {
        f = std::clamp((m - motion.smooth_lower) / (motion.smooth_upper - motion.smooth_lower), 0.0f, 1.0f);
    }
    // The ring is written backwards, so the newest sample sits at index and older ones follow at
    // index + 1 and on.
    motion.index = (motion.index + GYRO_SAMPLES - 1) % GYRO_SAMPLES;
    // Each sample is split: the share f passes straight through below and the rest is averaged.
    // Fast motion thus has no lag while slow motion is steadied, and the two shares add up to the
    // whole.
    motion.pitch_samples[motion.index] = motion.gyro.x * (1 - f);
    motion.yaw_samples[motion.index] = motion.gyro.y * (1 - f);

    const float t = motion.dt < 0.000001f ? 0.000001f : std::min(motion.dt, motion.smooth_time);
    // The window is converted from time to samples: 0.1 s at a dt of 0.004 s averages 25. The
    // clamp keeps n a valid divisor and within the ring.
    const int n = std::clamp(static_cast<int>(std::lround(motion.smooth_time / t)), 1, GYRO_SAMPLES);
    float pitch = 0, yaw = 0;
    for (int i = 0; i < n; i++)
    {
        const int at = (motion.index + i) % GYRO_SAMPLES;
        pitch += motion.pitch_samples[at];
        yaw += motion.yaw_samples[at];
    }
    motion.gyro.x = pitch / n + motion.gyro.x * f;
    motion.gyro.y = yaw / n + motion.gyro.y * f;
}

void SmoothGyro_Skip(void)
{
}

void TightenGyro_Full(void)
{
    const float m = Magnitude();
    if (m < motion.tightening)
    {
        // Slow motion shrinks in proportion to its speed: at a third of the threshold a third of
        // the rate remains. The factor reaches 1 at the threshold, so there is no jump.
        const float f = m / motion.tightening;
        motion.gyro.x *= f;
        motion.gyro.y *= f;
    }
}

void TightenGyro_Skip(void)
{
}

void AccelerateGyro_Full(void)
{
    const float m = Magnitude();
    float f;
    if (m < motion.accel_min)
    {
        f = 0;
    }
    else if (motion.accel_max - motion.accel_min <= 0)
    {
        f = m > motion.accel_min ? 1.0f : 0.0f;
    }
    else
    {
        f = std::clamp((m - motion.accel_min) / (motion.accel_max - motion.accel_min), 0.0f, 1.0f);
    }
    // Blends from the minimum to the maximum sensitivity as speed crosses the band; both axes
    // share one f taken from their combined speed.
    motion.gyro.x *= motion.look_min * (1 - f) + motion.look_max * f;
    motion.gyro.y *= motion.turn_min * (1 - f) + motion.turn_max * f;
}

void AccelerateGyro_Skip(void)
{
    // Sensitivity is still applied here, so this stage does work even with acceleration off.
    motion.gyro.x *= motion.look_min;
    motion.gyro.y *= motion.turn_min;
}

void (*CalcGravityVector)(void) = CalcGravityVector_Full;
void (*ApplyGyroSpace)(void) = ApplyGyroSpace_Player;
void (*SmoothGyro)(void) = SmoothGyro_Full;
void (*TightenGyro)(void) = TightenGyro_Full;
void (*AccelerateGyro)(void) = AccelerateGyro_Skip;

void Recenter(void)
{
    players[consoleplayer].centering = 1;
}

// The combined actions: a short tap re-centres; holding acts.
void ResetCameraTap(void)
{
    if (M_InputGameActive(input_gyro))
    {
        if (!gyro_tap && !gyro_press)
        {
            gyro_tap = 1;
            gyro_time = I_GetTime();
            // Held from the first sighting until release, so a press that has outlasted the tap
            // limit cannot start a second tap.
            gyro_press = 1;
        }
        else if (gyro_tap && I_GetTime() - gyro_time > 7)
        {
            gyro_tap = 0;
        }
        return;
    }
    gyro_press = 0;
    if (gyro_tap)
    {
        gyro_tap = 0;
        if (I_GetTime() - gyro_time <= 7)
        {
            Recenter();
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------

void I_SetSensorsEnabled(bool enable)
{
    // Both sensors are required; a pad with only one counts as unsupported and has both switched
    // off.
    gyro_supported = gamepad && SDL_GameControllerHasSensor(gamepad, SDL_SENSOR_ACCEL) &&
                     SDL_GameControllerHasSensor(gamepad, SDL_SENSOR_GYRO);
    if (gamepad)
    {
        const SDL_bool on = gyro_supported && enable ? SDL_TRUE : SDL_FALSE;
        SDL_GameControllerSetSensorEnabled(gamepad, SDL_SENSOR_ACCEL, on);
        SDL_GameControllerSetSensorEnabled(gamepad, SDL_SENSOR_GYRO, on);
    }
    if (joy_enable)
    {
        // Sensor events are let through only while a menu is up. Pumping before the flush brings
        // waiting events into SDL's queue, so that stale samples are discarded too.
        SDL_EventState(SDL_CONTROLLERSENSORUPDATE, enable && menuactive && gyro_supported ? SDL_ENABLE : SDL_IGNORE);
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_CONTROLLERSENSORUPDATE);
    }
}

void I_SetGyroAccel(float x, float y, float z)
{
    motion.accel = {x, y, z};
    if (motion.calibrating)
    {
        // Lengths are summed rather than vectors, so the average does not depend on how the
        // controller is held.
        cal.accel_count++;
        cal.accel_total += Length(motion.accel);
    }
}

void I_ReadGyro(void)
{
    if (!gamepad)
    {
        return;
    }
    constexpr float standard_gravity = 9.80665f;
    // Zeroed first, so a failed read yields zeros rather than garbage.
    float data[3] = {};
    SDL_GameControllerGetSensorData(gamepad, SDL_SENSOR_ACCEL, data, 3);
    I_SetGyroAccel(data[0] / standard_gravity, data[1] / standard_gravity, data[2] / standard_gravity);
    float rates[3] = {};
    SDL_GameControllerGetSensorData(gamepad, SDL_SENSOR_GYRO, rates, 3);
    // The duration word is zero because I_UpdateGyroData measures its own dt outside calibration.
    const event_t ev = {EVENT_GYRO, D_FloatToEventWord(rates[0]), D_FloatToEventWord(rates[1]),
                        D_FloatToEventWord(rates[2]), D_FloatToEventWord(0.0f)};
    D_PostEvent(&ev);
}

void I_UpdateGyroData(const event_t *ev)
{
    const uint64_t now = I_GamepadTimeUS();
    // The cap of 0.05 s keeps the first sample, or one after a long pause, from turning the view
    // by a huge step.
    motion.dt = std::min((now - motion.last_time) * 0.000001f, 0.05f);
    motion.last_time = now;
    motion.gyro = {D_EventWordToFloat(ev->data1), D_EventWordToFloat(ev->data2), D_EventWordToFloat(ev->data3)};

    if (motion.calibrating)
    {
        motion.dt = D_EventWordToFloat(ev->data4);
        cal.gyro_count++;
        // Summed before the offset is subtracted, since the average of these raw rates becomes the
        // new offset.
        cal.gyro_sum = Add(cal.gyro_sum, motion.gyro);
    }
    motion.gyro = Sub(motion.gyro, motion.offset);

    // The order is fixed: gravity needs the rates before the space step rewrites yaw, and the
    // later stages measure speed from the final pitch and yaw.
    CalcGravityVector();
    ApplyGyroSpace();
    gyro_raw[0] = motion.gyro.x;
    gyro_raw[1] = motion.gyro.y;
    SmoothGyro();
    TightenGyro();
    AccelerateGyro();

    gyro_axes[0] += motion.gyro.y * motion.dt;
    gyro_axes[1] += motion.gyro.x * motion.dt;
}

void I_CalcGyroAxes(bool strafe)
{
    if (motion.stick_active)
    {
        if (motion.stick_action == 1)
        {
            // The sum is thrown away, not kept, so the view does not jump when the stick is let
            // go.
            gyro_axes[0] = gyro_axes[1] = 0;
            return;
        }
    }
    // Stick action 2 suspends the button's on/off and re-centre handling while the stick is in
    // use; the inversion further down still follows the button.
    const bool skip_button = motion.stick_active && motion.stick_action == 2;
    const bool held = M_InputGameActive(input_gyro);
    if (!skip_button)
    {
        bool off = false;
        // Action 1 stops the gyro while held, 2 runs it only while held, 4 re-centres once per
        // press. Actions 5, 6 and 7 add the tap to stopping, enabling and inverting.
        switch (motion.button_action)
        {
            case 1:
                off = held;
                break;
            case 2:
                off = !held;
                break;
            case 4:
                if (held && !gyro_press)
                {
                    gyro_press = 1;
                    Recenter();
                }
                else if (!held)
                {
                    gyro_press = 0;
                }
                break;
            case 5:
                ResetCameraTap();
                off = held;
                break;
            case 6:
                ResetCameraTap();
                off = !held;
                break;
            case 7:
                ResetCameraTap();
                break;
            default:
                break;
        }
        if (off)
        {
            gyro_axes[0] = gyro_axes[1] = 0;
            return;
        }
    }

    // Radians become angle units of 65536 to a full turn: a quarter turn of pi/2 gives 16384.
    gyro_axes[0] = strafe ? 0.0f : gyro_axes[0] * 32768.0f / gyro_pi;
    if (freelook)
    {
        gyro_axes[1] = gyro_axes[1] * 32768.0f / gyro_pi;
        if (correct_aspect_ratio)
        {
            gyro_axes[1] /= 1.2f;
        }
    }
    else
    {
        gyro_axes[1] = 0;
    }
    if ((motion.button_action == 3 || motion.button_action == 7) && held)
    {
        gyro_axes[0] = -gyro_axes[0];
        gyro_axes[1] = -gyro_axes[1];
    }
}

void G_PrepGyroTiccmd(void)
{
    G_ComputeTurnModifiers();
    I_CalcGyroAxes(M_InputGameActive(input_strafe));
    gyro_turn_tic = gyro_axes[0];

    if (gyro_axes[0] != 0)
    {
        localview.angle += gyro_axes[0] / mouse_h_modifier;
        basecmd.angleturn = G_CarryAngle(localview.angle);
        // Cleared once used; otherwise the next call would apply the turn again and rescale it a
        // second time.
        gyro_axes[0] = 0;
    }
    if (gyro_axes[1] != 0)
    {
        localview.pitch += gyro_axes[1] / mouse_v_modifier;
        // The command is rebuilt from the accumulated pitch plus the previous remainder, so
        // several samples in one tic do not lose fractions: if 10.4 rounds to 10, carry.pitch
        // keeps 0.4.
        const double v = localview.pitch + prevcarry.pitch;
        const int p = G_RoundInt16(v);
        gyro_axes[1] = 0;
        basecmd.pitch = static_cast<int16_t>(p);
        // Shifted as unsigned so that a negative pitch keeps its bit pattern: -2 becomes -131072.
        localview.rawpitch = static_cast<int32_t>(static_cast<uint32_t>(p) << 16);
        carry.pitch = v - p;
    }
}

// ---------------------------------------------------------------------------
// Calibration.

static void StopRumble(void)
{
    if (rumble.enabled)
    {
        rumble.enabled = 0;
        I_StopAllRumble();
    }
}

// Advances at most one state per call, so it has to be called repeatedly. Elapsed times are
// unsigned differences and stay right when the millisecond counter wraps.
void I_UpdateGyroCalibrationState(void)
{
    const uint32_t now = I_GetTimeMS();
    switch (cal.state)
    {
        case 0:
            StopRumble();
            cal.state = 1;
            cal.start_time = now;
            break;
        case 1:
            if (now - cal.start_time > 1500)
            {
                cal.accel_count = cal.gyro_count = 0;
                cal.accel_total = 0;
                cal.gyro_sum = {};
                motion.accel_magnitude = 1.0f;
                motion.calibrating = 1;
                // The old correction is cleared before gathering; if no samples arrive, these
                // neutral values remain in force.
                motion.offset = {};
                gyro_calibration_a = gyro_calibration_x = gyro_calibration_y = gyro_calibration_z = 0;
                cal.state = 2;
                cal.start_time = now;
            }
            break;
        case 2:
            if (now - cal.start_time > 3000)
            {
                motion.calibrating = 0;
                if (cal.accel_count && cal.gyro_count)
                {
                    const float a = std::clamp(cal.accel_total / cal.accel_count, 0.0f, 2.0f);
                    motion.accel_magnitude = a;
                    // Stored as the difference from 1, so that zero means uncalibrated: 1.25 is
                    // saved as 4194304.
                    gyro_calibration_a = static_cast<int>((a - 1) * calibration_unit);
                    motion.offset = {std::clamp(cal.gyro_sum.x / cal.gyro_count, -1.0f, 1.0f),
                                     std::clamp(cal.gyro_sum.y / cal.gyro_count, -1.0f, 1.0f),
                                     std::clamp(cal.gyro_sum.z / cal.gyro_count, -1.0f, 1.0f)};
                    gyro_calibration_x = static_cast<int>(motion.offset.x * calibration_unit);
                    gyro_calibration_y = static_cast<int>(motion.offset.y * calibration_unit);
                    gyro_calibration_z = static_cast<int>(motion.offset.z * calibration_unit);
                    I_Printf(PRINT_DEBUG,
                             "Gyro calibration updated: a: %f x: %f y: %f z: %f accel_count: %d gyro_count: %d",
                             motion.accel_magnitude, motion.offset.x, motion.offset.y, motion.offset.z,
                             cal.accel_count, cal.gyro_count);
                }
                cal.state = 3;
                cal.end_time = now;
            }
            break;
        case 3:
            if (now - cal.end_time > 1500)
            {
                cal.state = 0;
                // Brings back the rumble that state 0 stopped; a joy_rumble of 5 gives the full
                // 65535.
                rumble.strength = joy_rumble * 0.2f * 65535.0f;
                rumble.enabled = joy_rumble != 0 && rumble.supported;
            }
            break;
        default:
            cal.state = 0;
            break;
    }
}

void I_LoadGyroCalibration(void)
{
    motion.accel_magnitude = gyro_calibration_a / calibration_unit + 1.0f;
    motion.offset = {gyro_calibration_x / calibration_unit, gyro_calibration_y / calibration_unit,
                     gyro_calibration_z / calibration_unit};
    I_Printf(PRINT_DEBUG, "Gyro calibration loaded: a: %f x: %f y: %f z: %f", motion.accel_magnitude,
             motion.offset.x, motion.offset.y, motion.offset.z);
}

// ---------------------------------------------------------------------------
// Resets.

void I_ResetGyro(void)
{
    motion.button_action = gyro_button_action;
    motion.stick_action = gyro_stick_action;
    // The player space is the stage that uses gravity, so the estimate is skipped for the other
    // choices.
    CalcGravityVector = gyro_space == 1 ? CalcGravityVector_Full : CalcGravityVector_Skip;
    ApplyGyroSpace = gyro_space == 1 ? ApplyGyroSpace_Player : ApplyGyroSpace_Local;
    SmoothGyro = gyro_smooth_threshold && gyro_smooth_time ? SmoothGyro_Full : SmoothGyro_Skip;
    TightenGyro = gyro_tightening ? TightenGyro_Full : TightenGyro_Skip;
    // Acceleration is in tenths, so 10 would make the maximum equal the minimum; from 11 on there
    // is something to blend.
    AccelerateGyro = gyro_acceleration >= 11 ? AccelerateGyro_Full : AccelerateGyro_Skip;

    // Raises the setting itself, so that the band cannot be inverted.
    gyro_accel_max_threshold = std::max(gyro_accel_min_threshold, gyro_accel_max_threshold);
    motion.look_min = gyro_look_sensitivity / 10.0f;
    motion.look_max = gyro_look_sensitivity * gyro_acceleration / 100.0f;
    motion.turn_min = gyro_turn_sensitivity / 10.0f;
    motion.turn_max = gyro_turn_sensitivity * gyro_acceleration / 100.0f;
    motion.accel_min = gyro_accel_min_threshold * degrees;
    motion.accel_max = gyro_accel_max_threshold * degrees;
    // Tenths of a degree per second become rad/s: 30 means 3 degrees per second, with smoothing
    // fading out between 1.5 and 3.
    motion.smooth_upper = gyro_smooth_threshold / 10.0f * degrees;
    motion.smooth_lower = motion.smooth_upper * 0.5f;
    motion.smooth_time = gyro_smooth_time / 1000.0f;
    motion.tightening = gyro_tightening / 10.0f * degrees;
}

// Clears samples and button latches but keeps the calibration and the constants from I_ResetGyro.
// last_time also stays, and the cap on dt covers the gap.
void I_ResetGyroState(void)
{
    gyro_axes[0] = gyro_axes[1] = 0;
    motion.dt = 0;
    motion.gyro = motion.accel = motion.gravity = motion.smooth_accel = {};
    motion.shakiness = 0;
    motion.stick_active = 0;
    motion.index = 0;
    std::fill(std::begin(motion.pitch_samples), std::end(motion.pitch_samples), 0.0f);
    std::fill(std::begin(motion.yaw_samples), std::end(motion.yaw_samples), 0.0f);
    gyro_tap = gyro_press = gyro_time = 0;
}
