// Entry points of the frame's gamepad, gyro, cheats, exit screen,
// statistics report and presence services, which are not built yet.
#pragma once

#include "frame/d_event.h"
#include "state/g_input.h"

void I_UpdateDiscordPresence(const char *curstate, const char *details);
bool CheatResponder(const event_t *ev);
