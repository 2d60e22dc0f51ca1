// The frame's test program's one version of each service that frame_doubles.h
// lists: the waiting stand-in's behaviour, or the recorder a test installed.

#include "frame_doubles.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "state/d_state.h"
#include "audio/s_sound.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "menus/m_menu.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"

namespace kvtest::doubles
{
// Links the frame code to replaceable services: each global function below forwards to one of
// these hooks when a test has set it. With a null hook, the void services do nothing and the
// responders report the event as not handled. The hooks are shared by the whole test program, so a
// test that sets one must call Reset before another relies on the defaults.
void (*begin_intermission)(void);
bool (*responder)(const char *who, const event_t *);
void (*message)(const std::string &text);
void (*start_sound)(void *origin, int sound);
void (*read_demo_ticcmd)(ticcmd_t *cmd);

void Reset()
{
    begin_intermission = nullptr;
    responder = nullptr;
    message = nullptr;
    start_sound = nullptr;
    read_demo_ticcmd = nullptr;
}
} // namespace kvtest::doubles

void WI_BeginIntermission(wminfo_t *)
{
    if (kvtest::doubles::begin_intermission)
    {
        kvtest::doubles::begin_intermission();
    }
}

bool M_Responder(const event_t *ev)
{
    // Menu, chat and automap share one hook, so the tag tells a recorder who was asked, and in
    // what order.
    return kvtest::doubles::responder && kvtest::doubles::responder("menu", ev);
}

bool HU_HandleChatInput(const event_t *ev)
{
    return kvtest::doubles::responder && kvtest::doubles::responder("chat", ev);
}

bool AM_Responder(const event_t *ev)
{
    return kvtest::doubles::responder && kvtest::doubles::responder("automap", ev);
}

void varkprintf(struct player_s *, int, const char *format, ...)
{
    if (!kvtest::doubles::message)
    {
        return;
    }
    char text[256];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 255 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    kvtest::doubles::message(text);
}

void StartSoundEx(void *origin, int sound, int, int)
{
    if (kvtest::doubles::start_sound)
    {
        kvtest::doubles::start_sound(origin, sound);
    }
}

void G_ReadDemoTiccmd(ticcmd_t *cmd)
{
    if (kvtest::doubles::read_demo_ticcmd)
    {
        kvtest::doubles::read_demo_ticcmd(cmd);
    }
}
