// Entry points of the frame's cheats, which are not built yet.
#pragma once

#include "frame/d_event.h"
#include "state/g_input.h"

