// Chat and the command history.  A chat line travels one byte per tic in
// the ticcmds, so this file owns the local line and its outgoing queue (the
// responder step that edits it), the reception of the other players' bytes
// with their per-player lines, the chat widget's line, and the ring of the
// displayed player's last commands that the command-history widget shows.
// Bytes from peers and recordings are untrusted: they are read unsigned and
// only ever index tables they fit.
#include "screens/hu_stuff.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/m_array.h"
#include "frame/d_main.h"
#include "frame/d_state.h"
#include "frame/m_input.h"
#include "actors/p_deh.h"
#include "screens/st_stuff.h"


extern char *chatmacro0, *chatmacro1, *chatmacro2, *chatmacro3, *chatmacro4, *chatmacro5, *chatmacro6,
    *chatmacro7, *chatmacro8, *chatmacro9;
extern int hud_hide_empty_commands;

namespace
{
constexpr int KEY_SHIFT = 140;
constexpr int KEY_ALT = 142;
constexpr int CHAT_END = 13;
constexpr int CHAT_DELETE = 127;
constexpr int CHAT_ESCAPE = 27;
constexpr int CHAT_EVERYBODY = 5;
constexpr int LINE_MAX = 119;
constexpr int SFX_TINK = 87;
constexpr int SFX_RADIO = 108;

// Name prefixes, players 0 to 3.
constexpr const char *chat_prefix[MAXPLAYERS] = {"Green: ", "Indigo: ", "Brown: ", "Red: "};

struct chatline_t
{
    char text[120];
    int len;
};

chatline_t local_line;
chatline_t remote_line[MAXPLAYERS];
int remote_dest[MAXPLAYERS];
bool shift_down, alt_down;
int talk_to_self;
} // namespace

int sp_chat;
int chat_on;
char chatchars[128];
int head, tail;
char message_string[120];
char chatline[120];

// Shift translation of the 128 byte values.
static const unsigned char *ShiftXform(void)
{
    static unsigned char table[128];
    static bool made;
    if (!made)
    {
        for (int i = 0; i < 128; ++i)
        {
            table[i] = static_cast<unsigned char>(i);
        }
        static const char pairs[][2] = {{'\'', '"'}, {',', '<'}, {'-', '_'}, {'.', '>'}, {'/', '?'},
                                        {'0', ')'},  {'1', '!'}, {'2', '@'}, {'3', '#'}, {'4', '$'},
                                        {'5', '%'},  {'6', '^'}, {'7', '&'}, {'8', '*'}, {'9', '('},
                                        {';', ':'},  {'=', '+'}, {'\\', '!'}, {'^', '"'}, {'`', '\''}};
        for (const auto &p : pairs)
        {
            table[static_cast<unsigned char>(p[0])] = static_cast<unsigned char>(p[1]);
        }
        for (int c = 'a'; c <= 'z'; ++c)
        {
            table[c] = static_cast<unsigned char>(c - 'a' + 'A');
        }
        made = true;
    }
    return table;
}

static void SyncLine(void)
{
    memcpy(chatline, local_line.text, sizeof(chatline));
}

static bool QueueChatChar(int c)
{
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
    if (local_line.len)
    {
        snprintf(message_string, sizeof(message_string), "%s", local_line.text);
    }
}

static void StartLine(int dest)
{
    local_line.len = 0;
    local_line.text[0] = '\0';
    SyncLine();
    chat_on = true;
    QueueChatChar(dest);
}

static const char *Macro(int n)
{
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
        if (ev->data1 == KEY_SHIFT || ev->data1 == KEY_ALT)
        {
            (ev->data1 == KEY_SHIFT ? shift_down : alt_down) = ev->type == EVENT_KEY_DOWN;
            return false;
        }
    }
    int c = ev->type == EVENT_KEY_DOWN ? ev->data1 : 0;
    if (M_InputActivated(input_chat_backspace))
    {
        c = CHAT_DELETE;
    }

    if (chat_on)
    {
        if (M_InputActivated(input_chat_enter))
        {
            if (alt_down)
            {
                return false;
            }
            EndLine();
            return true;
        }
        if (alt_down)
        {
            if (c >= '0' && c <= '9')
            {
                const char *macro = Macro(c - '0');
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
        if (c > 0 && c < 128 && (shift_down || (c >= 'a' && c <= 'z')))
        {
            t = ShiftXform()[c];
        }
        if (t >= 32 && t <= 95)
        {
            if (local_line.len >= LINE_MAX)
            {
                return false;
            }
            local_line.text[local_line.len++] = static_cast<char>(t);
            local_line.text[local_line.len] = '\0';
            SyncLine();
            QueueChatChar(t);
            return true;
        }
        if (c == CHAT_DELETE)
        {
            if (!local_line.len)
            {
                return false;
            }
            local_line.text[--local_line.len] = '\0';
            SyncLine();
            QueueChatChar(CHAT_DELETE);
            return true;
        }
        if (c == CHAT_END)
        {
            EndLine();
            return true;
        }
        if (c == CHAT_ESCAPE)
        {
            chat_on = false;
        }
        return false;
    }

    if (M_InputActivated(input_msgreview))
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
        if (sp_chat && M_InputActivated(input_chat))
        {
            StartLine(CHAT_EVERYBODY);
            return true;
        }
        return false;
    }
    if (M_InputActivated(input_chat))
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
            if (!M_InputActivated(input_chat_dest0 + i))
            {
                continue;
            }
            if (i == consoleplayer)
            {
                ++talk_to_self;
                snprintf(message_string, sizeof(message_string), "%s", TalkToSelf(talk_to_self));
            }
            else if (playeringame[i])
            {
                StartLine(i + 1);
                return true;
            }
        }
    }
    return false;
}

void HU_ReceiveChat(void)
{
    for (int p = 0; p < MAXPLAYERS; ++p)
    {
        if (!playeringame[p] || p == consoleplayer)
        {
            continue;
        }
        const unsigned c = players[p].cmd.chatchar;
        if (!c)
        {
            continue;
        }
        chatline_t *line = &remote_line[p];
        if (c <= CHAT_EVERYBODY)
        {
            remote_dest[p] = static_cast<int>(c);
        }
        else
        {
            const unsigned t = c >= 'a' && c <= 'z' ? ShiftXform()[c] : c;
            if (t >= 32 && t <= 95)
            {
                if (line->len < LINE_MAX)
                {
                    line->text[line->len++] = static_cast<char>(t);
                    line->text[line->len] = '\0';
                }
            }
            else if (t == CHAT_DELETE)
            {
                if (line->len)
                {
                    line->text[--line->len] = '\0';
                }
            }
            else if (t == CHAT_END)
            {
                if (line->len && (remote_dest[p] == consoleplayer + 1 || remote_dest[p] == CHAT_EVERYBODY))
                {
                    snprintf(message_string, sizeof(message_string), "%s%s",
                             DEH_StringColorized(chat_prefix[p]), line->text);
                    S_StartSound(nullptr, gamemode == GAMEMODE_COMMERCIAL ? SFX_RADIO : SFX_TINK);
                }
                line->len = 0;
                line->text[0] = '\0';
            }
        }
        players[p].cmd.chatchar = 0;
    }
}

void HU_ResetChat(void)
{
    chat_on = false;
    head = tail = 0;
    local_line = {};
    SyncLine();
    for (int p = 0; p < MAXPLAYERS; ++p)
    {
        remote_line[p] = {};
        remote_dest[p] = 0;
    }
    shift_down = alt_down = false;
    talk_to_self = 0;
    message_string[0] = '\0';
}

// The chat widget: the line being typed with a blinking cursor.
void ST_UpdateChat(sbe_widget_t *widget)
{
    static char buffer[121];
    array_clear(widget->lines);
    if (chat_on)
    {
        snprintf(buffer, sizeof(buffer), "%s%c", local_line.text, (leveltime & 16) ? '_' : ' ');
        ST_AddLine(widget, buffer);
    }
}

// --- Command history --------------------------------------------------------------

hud_cmd_item_t hud_cmd_items[20];
hud_cmd_item_t *current = &hud_cmd_items[0];

void HU_InitCommandHistory(void)
{
    for (int i = 0; i < 20; ++i)
    {
        hud_cmd_items[i].next = &hud_cmd_items[(i + 1) % 20];
        hud_cmd_items[i].prev = &hud_cmd_items[(i + 19) % 20];
    }
}

void HU_ResetCommandHistory(void)
{
    if (!hud_cmd_items[0].next)
    {
        HU_InitCommandHistory();
    }
    for (hud_cmd_item_t &item : hud_cmd_items)
    {
        item.text[0] = '\0';
        item.forwardmove = item.sidemove = 0;
        item.angleturn = 0;
        item.attack = item.use = 0;
        item.change = 0;
        item.count = 0;
    }
}

static int Append(char *buffer, int len, const char *format, int value)
{
    if (len >= 119)
    {
        return len;
    }
    const int n = snprintf(buffer + len, size_t(120 - len), format, value);
    return n < 0 ? len : std::min(119, len + n);
}

static int AppendText(char *buffer, int len, const char *text)
{
    if (len >= 119)
    {
        return len;
    }
    const int n = snprintf(buffer + len, size_t(120 - len), "%s", text);
    return n < 0 ? len : std::min(119, len + n);
}

void HU_UpdateCommandHistory(const ticcmd_t *cmd)
{
    if (!hud_cmd_items[0].next)
    {
        HU_InitCommandHistory();
    }
    const int8_t forward = cmd->forwardmove, side = cmd->sidemove;
    int16_t turn = cmd->angleturn;
    if (lowres_turn)
    {
        turn = static_cast<int16_t>((cmd->angleturn + 128) >> 8);
    }
    int attack = 0, use = 0;
    uint8_t change = 0;
    if (!(cmd->buttons & BUTTON_SPECIAL))
    {
        attack = cmd->buttons & BUTTON_ATTACK ? 1 : 0;
        use = cmd->buttons & BUTTON_USE ? 1 : 0;
        if (cmd->buttons & BUTTON_CHANGE)
        {
            change = static_cast<uint8_t>((cmd->buttons >> BUTTON_WEAPON_SHIFT) + 1);
        }
    }
    if (hud_hide_empty_commands && !forward && !side && !turn && !attack && !use && !change)
    {
        return;
    }
    if (forward == current->forwardmove && side == current->sidemove && turn == current->angleturn &&
        attack == current->attack && use == current->use && change == current->change)
    {
        ++current->count;
    }
    else
    {
        current->count = 0;
        current = current->next;
        current->forwardmove = forward;
        current->sidemove = side;
        current->angleturn = turn;
        current->attack = attack;
        current->use = use;
        current->change = change;
    }

    char *b = current->text;
    b[0] = '\0';
    int len = AppendText(b, 0, "\x1b" "2");
    len = current->count > 0 ? Append(b, len, "x%-3d ", current->count + 1) : AppendText(b, len, "     ");
    auto field = [&](int value, const char *pos, const char *neg, const char *blank)
    {
        if (value > 0)
        {
            len = Append(b, len, pos, value);
        }
        else if (value < 0)
        {
            len = Append(b, len, neg, -value);
        }
        else
        {
            len = AppendText(b, len, blank);
        }
    };
    field(forward, "MF%2d ", "MB%2d ", "     ");
    field(side, "SR%2d ", "SL%2d ", "     ");
    if (lowres_turn)
    {
        field(turn, "TL%2d ", "TR%2d ", "     ");
    }
    else
    {
        field(turn, "TL%5d ", "TR%5d ", "        ");
    }
    len = AppendText(b, len, attack ? "A " : "  ");
    len = AppendText(b, len, use ? "U " : "  ");
    if (change)
    {
        Append(b, len, "C%d", change);
    }
    else
    {
        AppendText(b, len, "  ");
    }
}

// The command-history widget: the newest entries first.
void ST_UpdateCommandHistoryWidget(sbe_widget_t *widget, int size)
{
    if (!hud_cmd_items[0].next)
    {
        HU_InitCommandHistory();
    }
    array_clear(widget->lines);
    const hud_cmd_item_t *item = current;
    for (int i = 0; i < size && i < 20; ++i, item = item->prev)
    {
        ST_AddLine(widget, item->text);
    }
}
