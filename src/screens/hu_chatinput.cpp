// The chat responder: the step of the responder chain that starts, edits
// and sends the local chat line, one queued code per character, and the
// macros and talk-to-self texts.  Kept apart from the chat state so that a
// program may put its own responder in its place.
#include "screens/hu_stuff.h"

#include <cstdio>
#include <cstring>

#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/m_inputids.h"
#include "screens/st_stuff.h"
#include "screens/st_settings.h"


namespace
{
// Turns input events into edits of the local chat line and queues each edit as one code in the
// ring chatchars. While chat_on is false, HU_HandleChatInput looks for a key that opens a line.
// StartLine then empties the line and queues the destination, each accepted character or delete
// goes both into chatline and into the queue, and EndLine queues the closing 13. A return of true
// means the event was used up; false lets it go on down the responder chain.
constexpr int KEY_SHIFT = 140;
constexpr int KEY_ALT = 142;
constexpr int CHAT_END = 13;
constexpr int CHAT_DELETE = 127;
constexpr int CHAT_ESCAPE = 27;
constexpr int CHAT_EVERYBODY = 5;
constexpr int CHAT_LINE_MAX = 119;
} // namespace

static bool QueueChatChar(int c)
{
    // One of the 128 slots stays empty so that a full ring differs from an empty one: with head
    // 127 and tail 0, (127 + 1) & 127 is 0, equal to the tail, so the code is refused and the ring
    // stays as it was.
    if (((head + 1) & 127) == (tail & 127))
    {
        varkprintf_display(MESSAGE_NONE, "%s", "[Message unsent]");
        return false;
    }
    chatchars[head & 127] = static_cast<char>(c);
    head = (head + 1) & 127;
    return true;
}

static void EndLine(void)
{
    QueueChatChar(CHAT_END);
    chat_on = false;
    // The end code is queued even for an empty line, but the local echo through message_string is
    // made only when there is text, so a pending message isn't wiped.
    if (chatline_len)
    {
        snprintf(message_string, sizeof(message_string), "%s", chatline);
    }
}

static void StartLine(int dest)
{
    chatline_len = 0;
    chatline[0] = '\0';
    chat_on = true;
    QueueChatChar(dest);
}

static const char *Macro(int n)
{
    // Built anew on each call, so a macro changed in the settings is picked up. n must be 0 to 9;
    // a null macro becomes an empty text that the caller's loop can walk.
    const char *const macros[10] = {chatmacro0, chatmacro1, chatmacro2, chatmacro3, chatmacro4,
                                    chatmacro5, chatmacro6, chatmacro7, chatmacro8, chatmacro9};
    return macros[n] ? macros[n] : "";
}

static const char *TalkToSelf(int count)
{
    if (count <= 2)
    {
        return "You mumble to yourself";
    }
    if (count <= 5)
    {
        return "Who's there?";
    }
    if (count <= 8)
    {
        return "You scare yourself";
    }
    if (count <= 31)
    {
        return "You start to rave";
    }
    return "You've lost it...";
}

bool HU_HandleChatInput(const event_t *ev)
{
    if (ev->type == EVENT_KEY_DOWN || ev->type == EVENT_KEY_UP)
    {
        // Both press and release are tracked, and false is returned so that other responders still
        // see the modifier keys.
        if (ev->data1 == KEY_SHIFT || ev->data1 == KEY_ALT)
        {
            (ev->data1 == KEY_SHIFT ? chat_shift_down : chat_alt_down) = ev->type == EVENT_KEY_DOWN;
            return false;
        }
    }
    int c = ev->type == EVENT_KEY_DOWN ? ev->data1 : 0;
    if (frame_hooks.input_activated(input_chat_backspace))
    {
        c = CHAT_DELETE;
    }

    if (chat_on)
    {
        if (frame_hooks.input_activated(input_chat_enter))
        {
            if (chat_alt_down)
            {
                return false;
            }
            EndLine();
            return true;
        }
        if (chat_alt_down)
        {
            if (c >= '0' && c <= '9')
            {
                const char *macro = Macro(c - '0');
                // Ends whatever was typed so far before the macro text follows as a line of its
                // own.
                QueueChatChar(CHAT_END);
                for (const char *p = macro; *p; ++p)
                {
                    QueueChatChar(static_cast<unsigned char>(*p));
                }
                QueueChatChar(CHAT_END);
                chat_on = false;
                snprintf(message_string, sizeof(message_string), "%s", macro);
                return true;
            }
            return false;
        }
        int t = c;
        // The bounds keep c inside the table. Lower-case letters go through it even without shift,
        // since codes above 95, such as 'a' at 97, fail the range test below.
        if (c > 0 && c < 128 && (chat_shift_down || (c >= 'a' && c <= 'z')))
        {
            t = HU_ShiftXform()[c];
        }
        if (t >= 32 && t <= 95)
        {
            // At most 119 characters, which puts the closing zero at index 119, so chatline needs
            // 120 bytes.
            if (chatline_len >= CHAT_LINE_MAX)
            {
                return false;
            }
            chatline[chatline_len++] = static_cast<char>(t);
            chatline[chatline_len] = '\0';
                    QueueChatChar(t);
            return true;
        }
        if (c == CHAT_DELETE)
        {
            if (!chatline_len)
            {
                return false;
            }
            chatline[--chatline_len] = '\0';
                    QueueChatChar(CHAT_DELETE);
            return true;
        }
        if (c == CHAT_END)
        {
            EndLine();
            return true;
        }
        // Escape closes the line without queueing an end code and without using up the event.
        if (c == CHAT_ESCAPE)
        {
            chat_on = false;
        }
        return false;
    }

    // Tested before the demo check, so that messages can be reviewed during playback too.
    if (frame_hooks.input_activated(input_msgreview))
    {
        message_review = true;
        return true;
    }
    if (demoplayback)
    {
        return false;
    }
    if (!netgame)
    {
        if (sp_chat && frame_hooks.input_activated(input_chat))
        {
            StartLine(CHAT_EVERYBODY);
            return true;
        }
        return false;
    }
    if (frame_hooks.input_activated(input_chat))
    {
        StartLine(CHAT_EVERYBODY);
        return true;
    }
    int in_game = 0;
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        in_game += playeringame[i] != 0;
    }
    if (in_game > 2)
    {
        for (int i = 0; i < MAXPLAYERS; ++i)
        {
            if (!frame_hooks.input_activated(input_chat_dest0 + i))
            {
                continue;
            }
            if (i == consoleplayer)
            {
                ++chat_talk_to_self;
                snprintf(message_string, sizeof(message_string), "%s", TalkToSelf(chat_talk_to_self));
            }
            else if (playeringame[i])
            {
                // Destinations count from 1: player 0 is sent as code 1.
                StartLine(i + 1);
                return true;
            }
        }
    }
    return false;
}

