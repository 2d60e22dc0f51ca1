// Services of subsystems not built yet that the frame's tests watch.  The
// frame's test program links one version of each (test_doubles.cpp) that
// behaves as the waiting stand-in does unless a test installs a recorder:
// a fixture sets the pointers it needs in SetUp and clears them in TearDown
// (Reset), so every test of the program lives with the same versions.
#pragma once

#include <string>
#include <vector>

#include "frame/d_event.h"
#include "frame/d_ticcmd.h"

struct wminfo_s;

namespace kvtest::doubles
{
extern void (*begin_intermission)(void);                   // WI_BeginIntermission
extern bool (*responder)(const char *who, const event_t *); // menu, chat, automap
extern void (*message)(const std::string &text);           // varkprintf, formatted
extern void (*start_sound)(void *origin, int sound);       // StartSoundEx
extern void (*read_demo_ticcmd)(ticcmd_t *cmd);            // G_ReadDemoTiccmd

// Clears every recorder: the stand-ins' behaviour again.
void Reset();
} // namespace kvtest::doubles
