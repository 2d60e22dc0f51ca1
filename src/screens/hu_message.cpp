// Player messages: the message list the HUD's message widget shows (grouping,
// eviction, timing, review, fading, flashing), the colourised variants of
// the key and chat-name texts, and the default obituaries of the built-in
// monsters.
#include "screens/hu_stuff.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "actors/p_deh.h"
#include "state/p_info.h"
#include "core/m_array.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "screens/st_keshud.h"
#include "screens/st_stuff.h"
#include "screens/v_colors.h"
#include "screens/st_settings.h"
#include "state/v_screen.h"


// Keeps a doubly linked list of messages, oldest at the head and newest at the tail, and builds
// the message widget's lines from it. ST_UpdateMessages takes a waiting text from message_string
// or the player, hands it to AddMessage, then walks the list, ages each message and adds those
// still due. Messages whose time is up stay in the list, so that a review can bring them back
// until they are evicted. The rest of the code prepares texts: coloured variants go into
// color_strings and default obituaries into mobjinfo.
message_t *message_list_head, *message_list_tail;
int num_messages;
bool message_review;
int message_review_duration_left;
sbarelem_t *st_msg_elem;

// Counts repeats of the tail message only; a new message sets it back to 1.
static int repeat_count;
// Follows show_messages one update late, so a text that arrives together with the switch is still
// judged by the old setting.
static bool late_show_messages = true;
static int msg_alignment;
char message_buffer[1024];

// Joins the neighbours, or moves the list's ends when there is none. The node keeps its old links,
// so the caller must free it or clear and relink it.
static message_t *Detach(message_t *msg)
{
    (msg->prev ? msg->prev->next : message_list_head) = msg->next;
    (msg->next ? msg->next->prev : message_list_tail) = msg->prev;
    --num_messages;
    return msg;
}

static void Unlink(message_t *msg)
{
    Z_Free(Detach(msg));
}

static int MaxMessages(void)
{
    // The list must hold enough for both the normal display and a review, so the larger setting
    // wins.
    return std::max(hud_msg_review_lines, hud_msg_lines);
}

void AddMessage(char *text, int duration, bool chat)
{
    // At most 127 characters are used. text must be writable: it is emptied on every way out,
    // which marks it as taken.
    const size_t len = strnlen(text, 127);
    message_t *msg = message_list_tail;
    // msg->len leaves out the counter, so repeats still match after one was added: a third "Hit"
    // compares 3 characters and is stored as "Hit [3]". The limit stops the counter at 99999,
    // after which the same text starts a new message.
    if (hud_msg_group && msg && repeat_count <= 99998 && len == msg->len && !memcmp(text, msg->text, len))
    {
        ++repeat_count;
        snprintf(msg->text + len, sizeof(msg->text) - len, " [%i]", repeat_count);
    }
    else
    {
        repeat_count = 1;
        // An evicted node is reused, so a full list takes in messages
        // without allocating.
        message_t *reuse = nullptr;
        if (num_messages + 1 > MaxMessages())
        {
            message_t *victim = message_list_head;
            // The oldest message that isn't chat goes first. Chat gives way only to other chat, so
            // a game message that finds nothing but chat in a full list is dropped.
            while (victim && victim->chat)
            {
                victim = victim->next;
            }
            if (!victim && chat)
            {
                victim = message_list_head;
            }
            if (!victim)
            {
                text[0] = '\0';
                return;
            }
            reuse = Detach(victim);
        }
        msg = reuse ? reuse : static_cast<message_t *>(Z_Malloc(sizeof(message_t), TAG_STATIC, nullptr));
        // Wipes the old links and text of a reused node; it also supplies the closing zero, which
        // memcpy doesn't copy.
        memset(msg, 0, sizeof(*msg));
        memcpy(msg->text, text, len);
        msg->len = len;
        msg->prev = message_list_tail;
        (message_list_tail ? message_list_tail->next : message_list_head) = msg;
        message_list_tail = msg;
        ++num_messages;
    }
    // Reached by grouped repeats as well, so a repeat renews the time and the flash. A setting
    // other than 0 overrides the duration passed in.
    const int forced = chat ? hud_chat_duration : hud_msg_duration;
    msg->duration = forced ? forced : duration;
    msg->chat = chat;
    msg->flash = message_flash ? 5 : 0;
    text[0] = '\0';
}

// Level load: every message's remaining time ends.
void HU_ClearMessages(void)
{
    for (message_t *msg = message_list_head; msg; msg = msg->next)
    {
        msg->duration = 0;
        msg->flash = 0;
    }
    message_review_duration_left = 0;
}

void HU_FreeMessages(void)
{
    while (message_list_head)
    {
        Unlink(message_list_head);
    }
    repeat_count = 0;
    message_review = false;
    message_review_duration_left = 0;
    late_show_messages = true;
    // Forgotten so that the next ST_UpdateMessages takes the original alignment from a fresh
    // element.
    st_msg_elem = nullptr;
}

static void Hide(message_t *msg)
{
    msg->duration = 0;
    msg->flash = 0;
    // Without the chat mark, AddMessage may evict the expired message for any new one.
    msg->chat = false;
}

void ST_UpdateMessages(sbarelem_t *elem, sbe_widget_t *widget, bool alternative_hud)
{
    int alignment;
    if (!alternative_hud)
    {
        if (!st_msg_elem)
        {
            st_msg_elem = elem;
            // Saved once, because elem->alignment is overwritten below and turning centring off
            // needs the original back.
            msg_alignment = elem->alignment_original;
        }
        alignment = message_centered ? 1 : msg_alignment;
    }
    else
    {
        alignment = elem->alignment;
        if (keshud.message_defx)
        {
            elem->x = message_centered ? 160 : 0;
            alignment = message_centered ? 1 : 0x40;
        }
    }
    elem->alignment = alignment;

    array_clear(widget->lines);
    // The settings may have been lowered since the last update, so the oldest messages go until
    // the list fits, chat included.
    while (num_messages > MaxMessages() && message_list_head)
    {
        Unlink(message_list_head);
    }

    player_t *player = &players[displayplayer];
    // Chat comes first and only one text is taken per update; player->message is left untouched
    // and waits for a later one.
    if (message_string[0])
    {
        AddMessage(message_string, widget->duration, true);
    }
    else if (late_show_messages && player->message && player->message[0])
    {
        // The text is taken from whichever buffer it sits in; only the
        // shared buffer is writable, other texts are copied first.
        if (player->message == message_buffer)
        {
            // No need to null the pointer here: AddMessage empties the buffer, and the test for a
            // first character then fails.
            AddMessage(message_buffer, widget->duration, false);
        }
        else
        {
            char copy[128];
            snprintf(copy, sizeof(copy), "%s", player->message);
            AddMessage(copy, widget->duration, false);
            player->message = nullptr;
        }
    }
    if (message_review)
    {
        // The flag is a single request, set by HU_HandleChatInput; the countdown carries the
        // review from here on.
        message_review = false;
        message_review_duration_left = hud_msg_duration ? hud_msg_duration : widget->duration;
    }
    late_show_messages = show_messages != 0;

    int r = message_review_duration_left;
    if (r > 0)
    {
        r = --message_review_duration_left;
    }

    const hudfont_t *font = widget->font;
    const int height = std::min(font ? font->maxheight : 0, 9);
    // A message wider than the room is shown whole, on as many lines as it
    // takes (centred messages have the whole width).
    const int room = message_centered && !alternative_hud ? video.base_width : ST_LineRoom(elem);
    // Static, so the wrapped text stays valid after the return. Only the first eight messages
    // shown get a buffer; later ones are added as a single line.
    static char wrapped[8][2 * sizeof(message_t::text) + 1];
    int shown = 0;
    // Index 0 is the head in either walking direction. With 10 messages and 4 lines this is 6, so
    // messages 6 to 9 count as recent.
    const int recent_from = num_messages - hud_msg_lines;
    int i = hud_msg_scrollup ? 0 : num_messages - 1;
    for (message_t *msg = hud_msg_scrollup ? message_list_head : message_list_tail; msg;
         msg = hud_msg_scrollup ? msg->next : msg->prev, i += hud_msg_scrollup ? 1 : -1)
    {
        const bool recent = i >= recent_from;
        if (msg->duration > 0)
        {
            // A message pushed out of the recent ones loses its remaining time at once, unless a
            // review is running.
            if (!recent && r <= 0)
            {
                Hide(msg);
                continue;
            }
            --msg->duration;
        }
        else if (r <= 0)
        {
            Hide(msg);
            continue;
        }
        const int first = array_size(widget->lines);
        if (shown < int(std::size(wrapped)))
        {
            ST_AddWrappedLines(widget, msg->text, room, wrapped[shown++]);
        }
        else
        {
            ST_AddLine(widget, msg->text);
        }
        // The updates left to show it: a recent message lasts as long as the longer of review and
        // own time, an older one only as long as the review.
        const int h = recent ? std::max(r, msg->duration) : r;
        if (msg->flash > 0)
        {
            // Lowered before it is tested below, so a start value of 5 flashes for 4 updates.
            --msg->flash;
        }
        // A fading message fades on all its lines; the lines after it close
        // up from its last one, so that its own lines never overlap.
        const int last = array_size(widget->lines) - 1;
        for (int l = first; l <= last; l++)
        {
            widgetline_t *line = &widget->lines[l];
            if (message_fadeout && h <= 8)
            {
                // Runs from 90 at h 8 down to 10 at h 0. The spacing shrinks along with it: for a
                // height of 9 it goes from -1 to -9, so the lines that follow slide into the gap.
                line->tranpct = 10 * h + 10;
                if (l == last)
                {
                    line->spacing = h - height;
                }
            }
            line->flash = msg->flash != 0;
        }
    }
}

// --- Colourised texts ----------------------------------------------------------

static bool WordBoundary(const char *text, const char *at)
{
    // The start of the text is tested first, so that the character before it is never read. The
    // casts are needed because isspace and ispunct don't accept negative values.
    return at < text || *at == '\0' || isspace(static_cast<unsigned char>(*at)) ||
           ispunct(static_cast<unsigned char>(*at));
}

void ColorizeString(const char *text, const char *word, int color)
{
    // Two escapes, the colour character, the slash and the closing zero take 5 bytes, which leaves
    // 13 for the word; a longer one would be cut along with its closing escape.
    char replacement[18];
    snprintf(replacement, sizeof(replacement), "\x1b%c%s\x1b/", '0' + color, word);
    const char *source = DEH_String(text);
    const size_t wlen = strlen(word);
    char out[512];
    size_t o = 0;
    for (const char *p = source; *p && o + 1 < sizeof(out);)
    {
        // Case is ignored, but the replacement carries the word as passed in. The boundary tests
        // keep "red" from matching inside "incinerated", and an empty word is ruled out because it
        // would match without moving p on.
        if (wlen && !strncasecmp(p, word, wlen) && WordBoundary(source, p - 1) && WordBoundary(source, p + wlen))
        {
            const size_t n = std::min(strlen(replacement), sizeof(out) - 1 - o);
            memcpy(out + o, replacement, n);
            o += n;
            p += wlen;
        }
        else
        {
            out[o++] = *p++;
        }
    }
    out[o] = '\0';
    // The pair is keyed by the text as passed in, not by what DEH_String made of it. Both are
    // copied, since out ends with this call.
    color_string_t pair = {strdup(text), strdup(out)};
    array_push(color_strings, pair);
}

void AssignObituary(int type, const char *obituary, const char *melee)
{
    if (type < 0 || type >= num_mobj_types)
    {
        return;
    }
    mobjinfo_t *info = &mobjinfo[type];
    // A text already present wins, so anything set before this call is kept, and calling it again
    // changes nothing.
    if (obituary && !info->obituary)
    {
        info->obituary = strdup(DEH_String(obituary));
    }
    if (melee && !info->hitobituary)
    {
        info->hitobituary = strdup(DEH_String(melee));
    }
}

void HU_InitMessageTexts(void)
{
    // The colon belongs to the word in the name rows, so it is coloured too; the space after it
    // serves as the boundary.
    static const struct
    {
        const char *text, *word;
        int color;
    } colored[] = {
        {"Picked up a blue keycard.", "blue", CR_BLUE2},
        {"Picked up a blue skull key.", "blue", CR_BLUE2},
        {"Picked up a red keycard.", "red", CR_RED},
        {"Picked up a red skull key.", "red", CR_RED},
        {"Picked up a yellow keycard.", "yellow", CR_GOLD},
        {"Picked up a yellow skull key.", "yellow", CR_GOLD},
        {"You need a blue card to open this door", "blue", CR_BLUE2},
        {"You need a blue key to open this door", "blue", CR_BLUE2},
        {"You need a blue key to activate this object", "blue", CR_BLUE2},
        {"You need a blue skull to open this door", "blue", CR_BLUE2},
        {"You need a red card to open this door", "red", CR_RED},
        {"You need a red key to open this door", "red", CR_RED},
        {"You need a red key to activate this object", "red", CR_RED},
        {"You need a red skull to open this door", "red", CR_RED},
        {"You need a yellow card to open this door", "yellow", CR_GOLD},
        {"You need a yellow key to open this door", "yellow", CR_GOLD},
        {"You need a yellow key to activate this object", "yellow", CR_GOLD},
        {"You need a yellow skull to open this door", "yellow", CR_GOLD},
        {"Green: ", "Green:", CR_GREEN},
        {"Indigo: ", "Indigo:", CR_GRAY},
        {"Brown: ", "Brown:", CR_BROWN},
        {"Red: ", "Red:", CR_RED},
    };
    for (const auto &row : colored)
    {
        ColorizeString(row.text, row.word, row.color);
    }

    // type is an index into mobjinfo, and a null text leaves that field alone. %o and %h are
    // copied as they stand and not filled in here.
    static const struct
    {
        int type;
        const char *obituary, *melee;
    } obituaries[] = {
        {1, "%o was killed by a zombieman.", nullptr},
        {2, "%o was shot by a sergeant.", nullptr},
        {3, "%o was incinerated by an archvile.", nullptr},
        {5, "%o couldn't evade a revenant's fireball.", "%o was punched by a revenant."},
        {8, "%o was squashed by a mancubus.", nullptr},
        {10, "%o was perforated by a chaingunner.", nullptr},
        {18, "%o was spooked by a lost soul.", nullptr},
        {11, "%o was burned by an imp.", "%o was slashed by an imp."},
        {14, "%o was smitten by a cacodemon.", "%o got too close to a cacodemon."},
        {12, nullptr, "%o was bit by a demon."},
        {13, nullptr, "%o was eaten by a spectre."},
        {15, "%o was bruised by a Baron of Hell.", "%o was ripped open by a Baron of Hell."},
        {17, "%o was splayed by a Hell Knight.", "%o was gutted by a Hell Knight."},
        {19, "%o stood in awe of the spider demon.", nullptr},
        {20, "%o let an arachnotron get %h.", nullptr},
        {21, "%o was splattered by a cyberdemon.", nullptr},
        {23, "%o met a Nazi.", nullptr},
    };
    for (const auto &row : obituaries)
    {
        AssignObituary(row.type, row.obituary, row.melee);
    }
}
