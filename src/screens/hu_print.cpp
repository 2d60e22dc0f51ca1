// The one entry every part of the game reports short texts to the player
// through: varkprintf and its two forms, with the classes the user can
// silence.  The text is formatted into the shared buffer that the message
// widget takes in at the next tic.  Kept apart from the message list so
// that a program may record the messages in its place.
#include "screens/hu_stuff.h"

#include <cstdarg>
#include <cstdio>

#include "state/d_state.h"
#include "screens/st_stuff.h"
#include "screens/st_settings.h"


static bool ClassEnabled(int message_class)
{
    switch (message_class)
    {
    case MESSAGE_TOGGLE: return show_toggle_messages != 0;
    case MESSAGE_PICKUP: return show_pickup_messages != 0;
    case MESSAGE_OBITUARY: return show_obituary_messages != 0;
    default: return true;
    }
}

static void VPrint(player_t *player, int message_class, const char *format, va_list args)
{
    if (!ClassEnabled(message_class))
    {
        return;
    }
    vsnprintf(message_buffer, sizeof(message_buffer), format, args);
    (player ? player : &players[displayplayer])->message = message_buffer;
}

void varkprintf(player_t *player, int message_class, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    VPrint(player, message_class, format, args);
    va_end(args);
}

void varkprintf_display(int message_class, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    VPrint(nullptr, message_class, format, args);
    va_end(args);
}

void varkprintf_obituary(player_t *player, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    VPrint(player, MESSAGE_OBITUARY, format, args);
    va_end(args);
}
