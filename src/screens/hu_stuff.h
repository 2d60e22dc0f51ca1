// The HUD's text side: the lines of the status bar's text widgets, the
// player message list with its classes and obituaries, the chat line and
// its queue, the command history, and the visibility test of status bar
// elements.  The status bar itself (drawing, ticker) reads these.
#pragma once

#include <span>

#include "actors/p_player.h"
#include "actors/p_user.h"
#include "core/d_event.h"
#include "core/d_ticcmd.h"
#include "screens/st_sbardef.h"

// --- Widgets -------------------------------------------------------------

// Appends a line (other fields 0) / makes the widget hold exactly that line.
void ST_AddLine(sbe_widget_t *widget, const char *text);
void SetLine(sbe_widget_t *widget, const char *text);
// Measures the lines in the widget's drawing font and aligns them.
void UpdateLines(int alignment, sbe_widget_t *widget);
// Refills the lines of a component element for this tic.
void ST_UpdateWidget(sbarelem_t *elem, player_t *player);
// Rebuilds the level title and the level-start announcement.
void ST_ResetTitle(void);
// The glyph of a character in a font: 33..127 its own, 128..134 the icon
// glyphs; null when there is none.
patch_t *ST_Glyph(const hudfont_t *font, unsigned c);
// Width of a text in a font by the widget measuring rule.
int ST_TextWidth(const hudfont_t *font, const char *text);
// The blanks (characters without a glyph, which draw nothing) at either
// end of a text, as widths by the measuring rule: before the first glyph
// and after the last; a text of blanks is all lead.
struct st_blanks_t
{
    int lead, trail;
};
st_blanks_t ST_EndBlanks(const hudfont_t *font, const char *text);
// The rows a text's glyphs ink on a line drawn with the alignment, from
// the top of the line's cell (the font's height): a glyph is drawn up by
// its top offset, except on a line centred on its place, where the offset
// cancels.  Empty (first >= end) when no glyph inks a pixel.
struct st_rows_t
{
    int first, end;
};
st_rows_t ST_InkRows(const hudfont_t *font, const char *text, int alignment);
// Room in pixels for a line of a top-level element: from where its lines
// start to the edge of the screen they run toward (both edges for a
// centred element).
int ST_LineRoom(const sbarelem_t *elem);
// Adds the text as lines no wider than the room in the widget's drawing
// font, broken at spaces (a word wider than the room where the room ends),
// copied into the buffer, which must live until the widget's next update
// (twice the text's length and one byte hold every line).
void ST_AddWrappedLines(sbe_widget_t *widget, const char *text, int room, std::span<char> buffer);

extern char title_string[120];
extern char announce_string[120];
extern char author_string[120];
extern sbarelem_t *st_time_elem;
extern sbarelem_t *st_cmd_elem;
extern sbarelem_t *st_msg_elem;

// The small HUD font and the icon glyphs 128..134 (status bar start-up).
extern hudfont_t *stcfnt;
extern patch_t *font_extras[7];

// Formats of the counts, by format - 1 (80-byte buffer).
typedef void (*statsformat_t)(char *buffer, size_t size, int count, int total);
extern const statsformat_t StatsFormatFuncs[5];
// Labelled numbers of the advanced coordinates, added as a padded line.
void FixedToString(sbe_widget_t *widget, const char *label, fixed_t value, char *buffer, int len);
void ComponentToString(sbe_widget_t *widget, const char *label, fixed_t value, char *buffer, int len);

// --- Messages --------------------------------------------------------------

// The displayed player's message (every caller without a player).
void varkprintf_display(int message_class, const char *format, ...) PRINTF_ATTR(2, 3);
// An obituary for a player.
void varkprintf_obituary(player_t *player, const char *format, ...) PRINTF_ATTR(2, 3);

typedef struct message_s
{
    struct message_s *prev, *next;
    char text[128];
    size_t len;
    int duration;
    int flash;
    bool chat;
} message_t;

extern message_t *message_list_head, *message_list_tail;
// The shared formatting buffer of varkprintf.
extern char message_buffer[1024];
extern int num_messages;
extern bool message_review;
extern int message_review_duration_left;

void AddMessage(char *text, int duration, bool chat);
void ColorizeString(const char *text, const char *word, int color);
void AssignObituary(int type, const char *obituary, const char *melee);
// Colourised pairs and default obituaries of the built-in texts.
void HU_InitMessageTexts(void);
// The message widget's update (type 7).
void ST_UpdateMessages(sbarelem_t *elem, sbe_widget_t *widget, bool alternative_hud);
// Frees every message (tests).
void HU_FreeMessages(void);

// --- Chat and command history -------------------------------------------------

extern char message_string[120];
// The local line (at most 119 characters) and the keys held while typing.
extern char chatline[120];
extern int chatline_len;
extern bool chat_shift_down, chat_alt_down;
extern int chat_talk_to_self;
// Identity except shifted characters and 'a'-'z' to capitals; 128 entries.
const unsigned char *HU_ShiftXform(void);
// Chat reception: a step of the status bar ticker.
void HU_ReceiveChat(void);
// Resets local and remote chat state (tests and start-up).
void HU_ResetChat(void);

typedef struct hud_cmd_item_s
{
    struct hud_cmd_item_s *prev, *next;
    char text[120];
    int8_t forwardmove, sidemove;
    int16_t angleturn;
    int attack, use;
    uint8_t change;
    int count;
} hud_cmd_item_t;

extern hud_cmd_item_t hud_cmd_items[20];
extern hud_cmd_item_t *current;
// Links the ring (start-up).
void HU_InitCommandHistory(void);

// --- Conditions ----------------------------------------------------------------

// True when every condition of an element holds for the player.
bool ST_CheckConditions(sbarcondition_t *conditions, player_t *player);
extern int key_override[6];

// Chat in single-player games (a setting; the chat line opens only in
// network games when it is off).
extern int sp_chat;
