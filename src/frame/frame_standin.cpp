// Stand-ins for the frame services that are not built yet: the gamepad, the
// gyro, the exit screen, the statistics report, rich presence and the
// cheats.  Each is weak and does nothing (or holds its neutral value) until
// the real definition replaces it; each group names the feature it waits for.
#include "core/m_config.h"
#include "frame/frame_standin.h"

// Waits for gamepad support: opening, hot-plug and the device list, stick
// dead zones and curves, the flick stick, trigger and stick buttons, rumble
// and the gamepad settings.
[[gnu::weak]] void I_BindGamepadVariables(void)
{
}
[[gnu::weak]] void I_UpdateGamepad(event_type_t, bool) {}
[[gnu::weak]] void G_PrepGamepadTiccmd(void) {}
[[gnu::weak]] int joy_enable;
[[gnu::weak]] int joy_device;
[[gnu::weak]] int last_joy_device;
[[gnu::weak]] void *gamepad;
[[gnu::weak]] void UpdatePlatform(void) {}
[[gnu::weak]] void DisableGamepadEvents(void) {}
[[gnu::weak]] void I_OpenGamepad(int) {}
[[gnu::weak]] void CloseGamepad(void) {}
[[gnu::weak]] void I_ShutdownGamepad(void) {}
[[gnu::weak]] int I_GamepadDeviceCount(void) { return 0; }
[[gnu::weak]] int I_GamepadInstanceId(void) { return -1; }
[[gnu::weak]] int I_GamepadPositionInList(int) { return 0; }
[[gnu::weak]] float axes[4];
[[gnu::weak]] float axis_turn_tic;
[[gnu::weak]] int joy_invert_forward;
[[gnu::weak]] int joy_invert_strafe;
[[gnu::weak]] int joy_invert_turn;
[[gnu::weak]] void I_StoreGamepadAxes(const event_t *) {}
[[gnu::weak]] void I_CalcGamepadAxes(bool) {}
[[gnu::weak]] void I_ResetGamepadState(void) {}
[[gnu::weak]] void G_UpdateGamepadVariables(void)
{
}

// Waits for gyro aiming: sensor reading, calibration, smoothing and the gyro
// settings.
[[gnu::weak]] void I_ReadGyro(void) {}
[[gnu::weak]] void G_PrepGyroTiccmd(void) {}
[[gnu::weak]] void I_SetGyroAccel(float, float, float) {}
[[gnu::weak]] float gyro_axes[2];
[[gnu::weak]] float gyro_turn_tic;
[[gnu::weak]] int gyro_supported;
[[gnu::weak]] void I_CalcGyroAxes(bool) {}
[[gnu::weak]] void I_UpdateGyroData(const event_t *) {}

// Waits for rich presence.
[[gnu::weak]] void I_UpdateDiscordPresence(const char *, const char *) {}

// Waits for the cheats.
[[gnu::weak]] bool CheatResponder(const event_t *) { return false; }
