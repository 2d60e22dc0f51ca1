// The one entry every part of the game reports short texts to the player
// through: varkprintf and its two forms, with the classes the user can
// silence.  The text is formatted into the shared buffer that the message
// widget takes in at the next tic.  Kept apart from the message list so
// that a program may record the messages in its place.
#include "screens/hu_stuff.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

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
    player_t *target = player ? player : &players[displayplayer];
    // A plain text set again before the message widget took it in changes
    // nothing the player sees; a patch's state cycles ask for their warning
    // many thousand times a tic, so it is not formatted again.
    if (!strchr(format, '%') && target->message == message_buffer && strcmp(message_buffer, format) == 0)
    {
        return;
    }
    vsnprintf(message_buffer, sizeof(message_buffer), format, args);
    target->message = message_buffer;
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
