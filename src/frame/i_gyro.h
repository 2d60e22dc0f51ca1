// Gyro aiming: the open gamepad's gyroscope and accelerometer read and every
// gyroscope sample run through calibration offsets, a gravity estimate, the
// choice of the yaw axis, steadying and acceleration into turn and look; the
// gyro button and camera-stick actions; and the calibration procedure.
#pragma once

#include <cstdint>

#include "core/d_event.h"

extern int gyro_enable, gyro_space, gyro_local_roll, gyro_button_action, gyro_stick_action;
extern int gyro_turn_sensitivity, gyro_look_sensitivity, gyro_acceleration;
extern int gyro_accel_min_threshold, gyro_accel_max_threshold;
extern int gyro_smooth_threshold, gyro_smooth_time, gyro_tightening;
extern int gyro_calibration_a, gyro_calibration_x, gyro_calibration_y, gyro_calibration_z;

typedef struct
{
    float x, y, z;
} vec3_t;

constexpr int GYRO_SAMPLES = 256;

struct motion_t
{
    uint64_t last_time;     // us on the gamepad clock at the previous sample
    float dt;               // seconds of the current sample
    vec3_t gyro;            // rad/s: x pitch, y yaw, z roll
    vec3_t offset;          // calibration offsets
    vec3_t accel;           // g
    float accel_magnitude = 1.0f;  // calibrated gravity, 1.0 uncalibrated
    int32_t calibrating;
    vec3_t gravity;
    vec3_t smooth_accel;
    float shakiness;
    int32_t stick_active;   // the camera stick is in use
    int32_t index;
    float pitch_samples[GYRO_SAMPLES];
    float yaw_samples[GYRO_SAMPLES];
    int32_t button_action;
    int32_t stick_action;
    float smooth_time;
    float smooth_lower, smooth_upper;
    float tightening;
    float look_min, look_max, turn_min, turn_max;
    float accel_min, accel_max;
};

extern motion_t motion;

typedef struct
{
    int32_t state; // 0 idle, 1 settling, 2 gathering, 3 done
    uint32_t start_time;
    uint32_t end_time;
    int32_t accel_count;
    int32_t gyro_count;
    float accel_total;
    vec3_t gyro_sum;
} calibration_t;

extern calibration_t cal;

extern float gyro_axes[2]; // turn, look
extern float gyro_raw[2];  // pitch and yaw after the space step
extern float gyro_turn_tic;
extern int gyro_supported;

void I_SetSensorsEnabled(bool enable);
void I_ReadGyro(void);
// The latest accelerometer reading in g (the event pump's sensor update).
void I_SetGyroAccel(float x, float y, float z);
void I_UpdateGyroData(const event_t *ev);
void I_CalcGyroAxes(bool strafe);
void G_PrepGyroTiccmd(void);
void I_UpdateGyroCalibrationState(void);

// Parts of the gamepad's reset: the stage choice and constants, the filter
// state, and the stored calibration taken into use.
void I_ResetGyro(void);
void I_ResetGyroState(void);
void I_LoadGyroCalibration(void);
