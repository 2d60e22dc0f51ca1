// Weak stand-ins for the services declared in pending_w7.h.
#include "frame/pending_w7.h"

#include "frame/g_ticcmd.h"

// A weak definition gives way to an ordinary one of the same name at link time. Without an
// initialiser the variable starts at zero, or null for a pointer.
[[gnu::weak]] int screen_wipe_internal;
// Starts null, so a rectangle drawer must be assigned before the first call through it.
[[gnu::weak]] fillrect_t V_FillRect;

// Ticcmd building.
[[gnu::weak]] void G_BuildTiccmd(ticcmd_t *) {}
[[gnu::weak]] void G_UpdateSideMove(void) {}
[[gnu::weak]] void G_UpdateAngleFunctions(void) {}
[[gnu::weak]] void G_UpdateMouseVariables(void) {}
[[gnu::weak]] bool G_MovementResponder(const event_t *) { return false; }
[[gnu::weak]] void G_PrepMouseTiccmd(void) {}
[[gnu::weak]] void ClearLocalView(void) {}
[[gnu::weak]] void UpdateLocalView_FakeLongTics(void) {}
// Null until one of the void functions, such as ClearLocalView or UpdateLocalView_FakeLongTics, is
// stored here.
[[gnu::weak]] void (*UpdateLocalView)(void);
[[gnu::weak]] void (*CalcViewAngle)(void);
// Indexed by speed, as in Doom: 25 for walking and 50 for running.
[[gnu::weak]] int forwardmove[2] = {25, 50};
[[gnu::weak]] int default_sidemove[2] = {24, 40};
// Read through a pointer so another table can be selected without copying; at first sidemove[1] is
// 40.
[[gnu::weak]] int *sidemove = default_sidemove;
[[gnu::weak]] int raw_input;
[[gnu::weak]] int fake_longtics;
[[gnu::weak]] int lowres_turn;
[[gnu::weak]] void G_PrepGamepadTiccmd(void) {}
[[gnu::weak]] void G_PrepGyroTiccmd(void) {}

// Gamepad and gyro.
[[gnu::weak]] int joy_enable;
[[gnu::weak]] int joy_device;
[[gnu::weak]] int last_joy_device;
[[gnu::weak]] int joy_rumble;
[[gnu::weak]] void *gamepad;
[[gnu::weak]] void UpdatePlatform(void) {}
[[gnu::weak]] void DisableGamepadEvents(void) {}
[[gnu::weak]] void I_OpenGamepad(int) {}
[[gnu::weak]] void CloseGamepad(void) {}
[[gnu::weak]] void I_ShutdownGamepad(void) {}
// Zero devices, instance -1 and position 0 agree with each other, so callers see one consistent
// state with no gamepad.
[[gnu::weak]] int I_GamepadDeviceCount(void) { return 0; }
[[gnu::weak]] int I_GamepadInstanceId(void) { return -1; }
[[gnu::weak]] int I_GamepadPositionInList(int) { return 0; }
[[gnu::weak]] void I_SetGyroAccel(float, float, float) {}

// Exit screen, statistics, presence.
[[gnu::weak]] void D_EndVark(void) {}
[[gnu::weak]] int fast_exit;
[[gnu::weak]] void StatDump(void) {}
[[gnu::weak]] void I_UpdateDiscordPresence(const char *, const char *) {}

