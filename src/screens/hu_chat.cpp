// Chat and the command history.  A chat line travels one byte per tic in
// the ticcmds, so this file owns the local line and its outgoing queue (the
// responder that edits them is hu_chatinput.cpp), the reception of the other players' bytes
// with their per-player lines, the chat widget's line, and the ring of the
// displayed player's last commands that the command-history widget shows.
// Bytes from peers and recordings are untrusted: they are read unsigned and
// only ever index tables they fit.
#include "screens/hu_stuff.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/m_array.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "actors/p_deh.h"
#include "screens/st_stuff.h"
#include "screens/st_settings.h"


namespace
{
constexpr int CHAT_END = 13;
constexpr int CHAT_DELETE = 127;
constexpr int CHAT_EVERYBODY = 5;
constexpr int LINE_MAX = 119;
constexpr int SFX_TINK = 87;
constexpr int SFX_RADIO = 108;

// Name prefixes, players 0 to 3.
constexpr const char *chat_prefix[MAXPLAYERS] = {"Green: ", "Indigo: ", "Brown: ", "Red: "};

struct remoteline_t
{
    char text[120];
    int len;
};

remoteline_t remote_line[MAXPLAYERS];
int remote_dest[MAXPLAYERS];
} // namespace

int sp_chat;
int chat_on;
char chatchars[128];
int head, tail;
char message_string[120];
char chatline[120];
int chatline_len;
bool chat_shift_down, chat_alt_down;
int chat_talk_to_self;

// Shift translation of the 128 byte values.
const unsigned char *HU_ShiftXform(void)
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
        remoteline_t *line = &remote_line[p];
        if (c <= CHAT_EVERYBODY)
        {
            remote_dest[p] = static_cast<int>(c);
        }
        else
        {
            const unsigned t = c >= 'a' && c <= 'z' ? HU_ShiftXform()[c] : c;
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
                    // The prefixed line, cut to what message_string holds.
                    std::string text = DEH_StringColorized(chat_prefix[p]);
                    text += line->text;
                    const size_t len = std::min(text.size(), sizeof(message_string) - 1);
                    std::memcpy(message_string, text.data(), len);
                    message_string[len] = '\0';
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
    chatline[0] = '\0';
    chatline_len = 0;
    for (int p = 0; p < MAXPLAYERS; ++p)
    {
        remote_line[p] = {};
        remote_dest[p] = 0;
    }
    chat_shift_down = chat_alt_down = false;
    chat_talk_to_self = 0;
    message_string[0] = '\0';
}

// The chat widget: the line being typed with a blinking cursor.  A line
// wider than the room gives way at its start, so that the end being typed
// and the cursor stay on the screen (the line holds no escapes: only
// characters 32 to 95).  The start is chosen for the wider of the two
// cursor characters, so that the line stands still while the cursor blinks.
void ST_UpdateChat(sbe_widget_t *widget, int room)
{
    static char buffer[121];
    array_clear(widget->lines);
    if (chat_on)
    {
        const char *shown = chatline;
        if (widget->font)
        {
            const int cursor = std::max(ST_TextWidth(widget->font, "_"), ST_TextWidth(widget->font, " "));
            while (shown[0] && ST_TextWidth(widget->font, shown) + cursor > room)
            {
                shown++;
            }
        }
        snprintf(buffer, sizeof(buffer), "%s%c", shown, (leveltime & 16) ? '_' : ' ');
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
