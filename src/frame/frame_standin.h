// Entry points of the frame's gamepad, gyro, cheats, exit screen,
// statistics report and presence services, which are not built yet.
#pragma once

#include "frame/d_event.h"
#include "state/g_input.h"

bool CheatResponder(const event_t *ev);
