// The lines of the status bar's text widgets: every tic each visible
// component element gets its lines rebuilt here (level statistics, time,
// coordinates, frame rate, render statistics, speedometer, announcements,
// level title, power-up timers, and the hooks of the message list, chat
// line and command history), measured for its alignment.  Texts live in
// static buffers of this file that stay valid until the next update; outside
// texts (titles, authors, announcements) only ever fill "%s" arguments.
#include "screens/hu_stuff.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "actors/p_cheats.h"
#include "core/m_array.h"
#include "state/d_state.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/g_complevel.h"
#include "state/g_hooks.h"
#include "state/v_screen.h"
#include "render/r_main.h"
#include "render/r_settings.h"
#include "screens/st_stuff.h"
#include "core/i_timer.h"
#include "world/p_setup.h"
#include "state/g_optbind.h"
#include "screens/st_settings.h"
#include "screens/am_map.h"
#include "actors/p_inter.h"
#include "menus/m_menu.h"
#include "render/r_geom.h"
#include "screens/st_bar.h"
#include "screens/v_video.h"
#include "state/p_records.h"

void ST_UpdateChat(sbe_widget_t *widget, int room);
void ST_UpdateCommandHistoryWidget(sbe_widget_t *widget, int size);

// ST_ResetTitle fills these three. The title stays until the next reset, while UpdateAnnounce
// empties the announcement once it has taken it over and keeps the author line only as long as the
// announcement it belongs to.
char title_string[120];
char announce_string[120];
char author_string[120];
// The elements that last went through the time and command history updates. They are set again on
// each of those updates, and stay null until the first one.
sbarelem_t *st_time_elem;
sbarelem_t *st_cmd_elem;

// --- Lines -----------------------------------------------------------------------

void ST_AddLine(sbe_widget_t *widget, const char *text)
{
    // The line starts zeroed, so its width, offset and fade values are 0 until something sets
    // them. It keeps the pointer and not a copy of the text, so the buffer behind it must outlive
    // the line. A buffer on the caller's stack would not do.
    widgetline_t line = {};
    line.string = text;
    array_push(widget->lines, line);
}

// Replaces whatever lines the widget has by this one, so a caller need not clear them first.
void SetLine(sbe_widget_t *widget, const char *text)
{
    array_clear(widget->lines);
    ST_AddLine(widget, text);
}

// Maps a character to its patch, or to null for a space, a control character or a code above 134.
// Font tables start at '!' (33), so 'A' (65) is entry 32. When lowercase is not allowed, 'a' finds
// that same entry 32. Codes 128 to 134 are the icons, entries 0 to 6 of font_extras, and these do
// not depend on the font. The result can also be null where the table itself has no patch, so
// callers test it.
patch_t *ST_Glyph(const hudfont_t *font, unsigned c)
{
    if (c >= 'a' && c <= 'z' && !hud_menu_allow_lowercase)
    {
        return font->characters[c - 'a' + 'A' - 33];
    }
    if (c >= 33 && c <= 127)
    {
        return font->characters[c - 33];
    }
    if (c >= 128 && c <= 134)
    {
        return font_extras[c - 128];
    }
    return nullptr;
}

// Width of one character in a font by the widget measuring rule.
static int CharWidth(const hudfont_t *font, unsigned char c)
{
    // Only proportional fonts look at the glyph. In the other types a space or a missing glyph
    // takes the same cell as a letter.
    if (font->type != SBF_PROPORTIONAL)
    {
        return font->monowidth;
    }
    const patch_t *glyph = ST_Glyph(font, c);
    return glyph ? glyph->width : 4;
}

// An escape and the colour character after it take no width, so both bytes are skipped. An escape
// that is the last byte has no colour to skip and is measured as an ordinary character, which
// keeps the loop from stepping over the terminator.
int ST_TextWidth(const hudfont_t *font, const char *text)
{
    int width = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
    {
        if (*p == '\x1b' && p[1])
        {
            ++p;
            continue;
        }
        width += CharWidth(font, *p);
    }
    return width;
}

st_blanks_t ST_EndBlanks(const hudfont_t *font, const char *text)
{
    // Widths of the blanks before the first glyph, of the whole text, and
    // where the last glyph's cell ends.
    int lead = -1, x = 0, end = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
    {
        if (*p == '\x1b' && p[1])
        {
            ++p;
            continue;
        }
        const int w = CharWidth(font, *p);
        if (ST_Glyph(font, *p))
        {
            lead = lead < 0 ? x : lead;
            end = x + w;
        }
        x += w;
    }
    // A text without a single glyph gives its whole width as leading blank and 0 as trailing, so
    // the same blanks are not counted at both ends. Otherwise, with 4 wide blanks and an 8 wide
    // 'A', " A " has lead 4, end 12 and x 16, which gives 4 and 4.
    return lead < 0 ? st_blanks_t{x, 0} : st_blanks_t{lead, x - end};
}

st_rows_t ST_InkRows(const hudfont_t *font, const char *text, int alignment)
{
    // The limits start inverted so that the first glyph with ink sets both of them. If none has
    // any, they stay inverted and the result is the empty range 0 to 0.
    st_rows_t rows = {INT_MAX, INT_MIN};
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
    {
        if (*p == '\x1b' && p[1])
        {
            ++p;
            continue;
        }
        const patch_t *glyph = ST_Glyph(font, *p);
        int first, end;
        if (glyph == nullptr || !V_PatchInkRows(glyph, &first, &end))
        {
            continue;
        }
        // A patch's top offset moves it up, so ink rows 0 to 8 with an offset of 2 count as -2 to
        // 6. With either of these alignment flags the offset is left out of the reckoning.
        const int up = (alignment & (SBA_VCENTER | SBA_NO_TOPOFFSET)) ? 0 : glyph->topoffset;
        rows.first = std::min(rows.first, first - up);
        rows.end = std::max(rows.end, end - up);
    }
    return rows.first < rows.end ? rows : st_rows_t{0, 0};
}

int ST_LineRoom(const sbarelem_t *elem)
{
    // The element's anchor, measured from the left edge of the widened screen.
    const int left = elem->x + ST_WideShift(elem->alignment) + video.wide_delta;
    if (elem->alignment & SBA_HCENTER)
    {
        // A centred line grows to both sides, so the nearer edge limits it. With a width of 320
        // and the anchor at 100, there is room for 200.
        return 2 * std::min(left, video.base_width - left);
    }
    if (elem->alignment & SBA_RIGHT)
    {
        return left;
    }
    return video.base_width - left;
}

// The lines are copies of parts of the text, each ended in the buffer: a
// line ends before the last run of spaces that leaves it within the room
// and the next one starts after that run, so only the spaces at a break are
// not drawn; a word wider than the room is broken where the room ends.
// Colour escapes are never split, and the colour of one line carries on
// into the next as the element draws them.  Lines that find no more room in
// the buffer are not added (twice the text's length and one byte always
// hold them).
void ST_AddWrappedLines(sbe_widget_t *widget, const char *text, int room, std::span<char> buffer)
{
    const hudfont_t *font = widget->font;
    if (font == nullptr || buffer.empty())
    {
        // Without a font nothing can be measured, so no line is added at all.
        return;
    }
    size_t used = 0;
    const char *p = text;
    // The body runs before the test, so an empty text still gives one empty line.
    do
    {
        // The first character past the room (at least one character a
        // line), and the last break before it.
        const char *q = p, *cut = nullptr;
        // A trace with 8 wide characters and room for 40: "abc def" passes the room at 'e', with
        // the last break at index 3. The line becomes "abc", the space is skipped and the next
        // line starts at "def".
        int width = 0;
        while (*q)
        {
            // Both bytes of an escape are stepped over together and add no width, so a line can
            // end before or after a colour change but not inside one.
            if (*q == '\x1b' && q[1])
            {
                q += 2;
                continue;
            }
            const int w = CharWidth(font, static_cast<unsigned char>(*q));
            // Requiring q to have moved past p ensures progress: even if the room is narrower than
            // one character, the line takes that character instead of looping forever.
            if (width + w > room && q > p)
            {
                break;
            }
            // Only the first space of a run is noted as a break, so the rest of the run does not
            // end up at the end of the line.
            if (*q == ' ' && q > p && q[-1] != ' ')
            {
                cut = q;
            }
            width += w;
            q++;
        }
        // Either the rest of the text fits, or there is a single word too long for the room. In
        // both cases the line runs up to q.
        if (*q == '\0' || cut == nullptr)
        {
            cut = q;
        }
        if (*q == ' ')
        {
            // Past the room inside a run of spaces: the line ends before it.
            for (cut = q; cut > p && cut[-1] == ' '; cut--)
            {
            }
        }
        const size_t n = size_t(cut - p);
        // The extra byte is the terminator. Lines added before this point remain, and the rest of
        // the text is dropped.
        if (used + n + 1 > buffer.size())
        {
            return;
        }
        char *line = buffer.data() + used;
        std::memcpy(line, p, n);
        line[n] = '\0';
        used += n + 1;
        ST_AddLine(widget, line);
        p = cut;
        // This skip keeps the next line from starting with blanks, and it also moves on when the
        // line just added was empty because the text began with more spaces than fit.
        while (*p == ' ')
        {
            p++;
        }
    } while (*p);
}

// Measures lines that already have their text, so it has to run again after the texts or the font
// change. Without a font the widths count as 0.
void UpdateLines(int alignment, sbe_widget_t *widget)
{
    for (int i = 0; i < array_size(widget->lines); ++i)
    {
        widgetline_t *line = &widget->lines[i];
        line->width = widget->font ? ST_TextWidth(widget->font, line->string) : 0;
        line->xoffset = ST_AlignOffset(alignment, line->width);
    }
}

// --- Display settings ----------------------------------------------------------

static bool ViewAllowed(int setting)
{
    // A setting is a pair of bits: 1 shows the item on the automap, 2 shows it off the automap, 3
    // in both views and 0 in neither.
    return (setting & (automapactive ? 1 : 2)) != 0;
}

static void WidgetFont(sbe_widget_t *widget)
{
    // The setting chooses the small font per view. If that font is not loaded, the widget falls
    // back to its own default font.
    widget->font = ViewAllowed(hud_widget_font) && stcfnt ? stcfnt : widget->default_font;
}

// --- Count formats ----------------------------------------------------------------

static void StatsFormatFunc_Ratio(char *buffer, size_t size, int count, int total)
{
    snprintf(buffer, size, "%d/%d", count, total);
}

static void StatsFormatFunc_Boolean(char *buffer, size_t size, int count, int total)
{
    // Reaching the total is enough, so a level with nothing to find (0 of 0) shows YES.
    snprintf(buffer, size, "%s", count >= total ? "YES" : "NO");
}

static void StatsFormatFunc_Percent(char *buffer, size_t size, int count, int total)
{
    // A total of 0 counts as complete and avoids a division by zero. The product is taken in 64
    // bits because a large count times 100 could overflow an int. The result is not capped: 5 of 3
    // gives 166%.
    const long long pct = total ? (long long)count * 100 / total : 100;
    snprintf(buffer, size, "%lld%%", pct);
}

static void StatsFormatFunc_Remaining(char *buffer, size_t size, int count, int total)
{
    // Goes below zero when the count passes the total: 5 of 3 leaves -2.
    snprintf(buffer, size, "%lld", (long long)total - count);
}

static void StatsFormatFunc_Count(char *buffer, size_t size, int count, int)
{
    snprintf(buffer, size, "%d", count);
}

// Indexed by the format setting minus one, so the order here has to match the values 1 to 5 of
// that setting.
const statsformat_t StatsFormatFuncs[5] = {StatsFormatFunc_Ratio, StatsFormatFunc_Boolean, StatsFormatFunc_Percent,
                                           StatsFormatFunc_Remaining, StatsFormatFunc_Count};

// --- stat_totals ----------------------------------------------------------------

static void UpdateFrags(sbe_widget_t *widget)
{
    static char line[120];
    int len = 0;
    line[0] = '\0';
    const bool small = widget->font == stcfnt && stcfnt;
    for (int p = 0; p < MAXPLAYERS; ++p)
    {
        if (!playeringame[p])
        {
            continue;
        }
        int frags = 0, deaths = 0;
        for (int o = 0; o < MAXPLAYERS; ++o)
        {
            if (!playeringame[o])
            {
                continue;
            }
            if (o == p)
            {
                // Frags against oneself lower the score and leave the second number alone. That
                // second number counts downwards: five frags on others, one on oneself and three
                // deaths by others show as "04/-3".
                frags -= players[p].frags[p];
            }
            else
            {
                frags += players[p].frags[o];
                deaths -= players[o].frags[p];
            }
        }
        const char color = p == displayplayer ? (small ? ':' : '7') : '2';
        if (len < (int)sizeof(line) - 1)
        {
            const int n = snprintf(line + len, sizeof(line) - size_t(len), "\x1b%c%02d/%02d ", color, frags, deaths);
            // snprintf returns the length the text would have had, not what it wrote. Without the
            // limit, a cut entry would push len past the buffer and the next write would start
            // outside it.
            len = std::min<int>(sizeof(line) - 1, len + std::max(n, 0));
        }
    }
    ST_AddLine(widget, line);
}

static void UpdateStatTotals(sbe_widget_t *widget)
{
    static char kills[80], items[80], secrets[80], line[120];
    WidgetFont(widget);
    // In a view where statistics are off, the widget stays without lines, as the dispatcher has
    // already cleared them.
    if (!ViewAllowed(hud_level_stats))
    {
        return;
    }
    if (deathmatch)
    {
        UpdateFrags(widget);
        return;
    }
    const bool map = automapactive != 0;
    const bool show_k = map ? hud_stats_kills_map : hud_stats_kills;
    const bool show_i = map ? hud_stats_items_map : hud_stats_items;
    const bool show_s = map ? hud_stats_secrets_map : hud_stats_secrets;
    if (!show_k && !show_i && !show_s)
    {
        return;
    }
    int k = 0, i = 0, s = 0;
    if (respawnmonsters)
    {
        // This writes the shared kill requirement and not a local copy. With respawning monsters
        // the target is the full kill total, and for the same reason the players' discounts are
        // not subtracted below.
        max_kill_requirement = totalkills;
    }
    for (int p = 0; p < MAXPLAYERS; ++p)
    {
        if (playeringame[p])
        {
            k += players[p].killcount - (respawnmonsters ? 0 : players[p].maxkilldiscount);
            i += players[p].itemcount;
            s += players[p].secretcount;
        }
    }
    // A map format of 0 means the automap uses the general format. The clamp then keeps the table
    // index within 0 to 4, whatever the setting holds.
    int format = map && hud_stats_format_map ? hud_stats_format_map : hud_stats_format;
    format = std::clamp(format, 1, 5);
    auto count = [&](char *buffer, bool shown, int value, int total, int icon, char letter, int color)
    {
        // An empty buffer marks a count that is switched off, and the code that builds the lines
        // skips it by that.
        buffer[0] = '\0';
        if (!shown)
        {
            return;
        }
        char text[80];
        StatsFormatFuncs[format - 1](text, sizeof(text), value, total);
        const char value_color = static_cast<char>('0' + (value < total ? hudcolor_ms_incomp : hudcolor_ms_comp));
        // The icon needs both the setting and a loaded patch. Its code is written into the text as
        // a character, which ST_Glyph turns back into the same font_extras entry. Otherwise the
        // letter appears in the colour of its category.
        const bool use_icon = hud_allow_icons && font_extras[icon - 128];
        // The 80 is the size of the three static buffers, as the lambda receives only a pointer. A
        // buffer passed here must be at least that large.
        if (snprintf(buffer, 80, "\x1b%c%c \x1b%c%s", use_icon ? '>' : '0' + color,
                 use_icon ? static_cast<char>(icon) : letter, value_color, text) < 0)
        {
            buffer[0] = '\0';
        }
    };
    count(kills, show_k, k, max_kill_requirement, 128, killchar, hudcolor_kills);
    count(items, show_i, i, totalitems, 129, 'I', hudcolor_items);
    count(secrets, show_s, s, totalsecret, 130, 'S', hudcolor_secrets);
    if (widget->vertical)
    {
        // Each part needs a buffer of its own, since all three lines can point at their texts at
        // once.
        for (const char *part : {kills, items, secrets})
        {
            if (part[0])
            {
                ST_AddLine(widget, part);
            }
        }
        return;
    }
    line[0] = '\0';
    for (const char *part : {kills, items, secrets})
    {
        if (part[0])
        {
            if (line[0])
            {
                // The separator goes in only once something precedes it, so a hidden count leaves
                // no double space. The bound keeps a byte free for the terminator that strncat
                // adds.
                strncat(line, " ", sizeof(line) - strlen(line) - 1);
            }
            strncat(line, part, sizeof(line) - strlen(line) - 1);
        }
    }
    ST_AddLine(widget, line);
}

// --- time ----------------------------------------------------------------------------

static int SplitPart(char *buffer, size_t size, const player_t *player)
{
    int tics;
    char color;
    char kind = 0;
    // While its tic counter runs, an event's time takes the place of the level time, marked by a
    // letter for its type.
    if (player->hudevent_tics)
    {
        tics = player->hudevent_time;
        color = static_cast<char>('0' + hudcolor_event_timer);
        kind = player->hudevent_type == 2 ? 'K' : player->hudevent_type == 1 ? 'T' : 'U';
    }
    else
    {
        tics = leveltime;
        color = static_cast<char>('0' + hudcolor_time);
    }
    // There are 35 tics to a second and so 2100 to a minute. 4567 tics are 2 minutes and 367 tics,
    // shown as 2:10.49. The largest remainder, 2099, shows as 59.97, so rounding cannot produce
    // 60.00.
    const int minutes = tics / 2100;
    const float seconds = float(tics % 2100) / 35.0f;
    if (kind)
    {
        return snprintf(buffer, size, "\x1b%c%c %d:%05.2f\t", color, kind, minutes, double(seconds));
    }
    return snprintf(buffer, size, "\x1b%c%d:%05.2f\t", color, minutes, double(seconds));
}

static void UpdateTime(sbarelem_t *elem, sbe_widget_t *widget, player_t *player)
{
    static char line[80];
    st_time_elem = elem;
    WidgetFont(widget);
    int len = 0;
    auto add = [&](int n)
    {
        // Keeps len on a valid index when a piece was cut or failed, so the next piece can still
        // be written at line + len.
        len = std::clamp(len + std::max(n, 0), 0, int(sizeof(line)) - 1);
    };
    line[0] = '\0';
    if (ViewAllowed(hud_level_time))
    {
        if (time_scale != 100)
        {
            add(snprintf(line + len, sizeof(line) - size_t(len), "\x1b%c%d%% ", '0' + hudcolor_time_scale, time_scale));
        }
        // A level timer takes priority over the total of the levels played, so at most one of the
        // two stands before the level time.
        if (levelTimer == 1)
        {
            const int secs = levelTimeCount / 35;
            add(snprintf(line + len, sizeof(line) - size_t(len), "\x1b" "4%d:%02d ", secs / 60, secs % 60));
        }
        else if (totalleveltimes)
        {
            // The sum is made in 64 bits because the two tic counts together could overflow an
            // int. Only the quotient is narrowed.
            const int secs = static_cast<int>((int64_t{totalleveltimes} + leveltime) / 35);
            add(snprintf(line + len, sizeof(line) - size_t(len), "\x1b%c%d:%02d ", '0' + hudcolor_total_time, secs / 60,
                         secs % 60));
        }
        SplitPart(line + len, sizeof(line) - size_t(len), player);
        ST_AddLine(widget, line);
    }
    else if (player->hudevent_tics)
    {
        SplitPart(line, sizeof(line), player);
        ST_AddLine(widget, line);
    }
}

// --- coordinates -----------------------------------------------------------------------

static void AddPadded(sbe_widget_t *widget, char *buffer, int len)
{
    (void)len;
    char padded[60];
    // Pads the text on the right to 17 bytes, the two of a colour escape included: a coloured "X:
    // 5" has 6 bytes and gets 11 spaces. It goes through a second buffer because snprintf may not
    // read from the one it writes to. The copy back moves 60 bytes, so the caller's buffer must
    // have that size.
    snprintf(padded, sizeof(padded), "%-*s", 17, buffer);
    memcpy(buffer, padded, sizeof(padded));
    ST_AddLine(widget, buffer);
}

// Splits a 16.16 number into sign text, whole part and fraction. For -1.25 the low bits are 49152,
// counted upwards from -2, so the fraction becomes 65536 - 49152 = 16384 and the whole part -1.
// For -0.25 the whole part is 0 and cannot carry a minus, so the sign text has to.
static void SplitFixed(fixed_t value, const char **sign, int *whole, int *fraction)
{
    const int64_t v = value;
    *whole = static_cast<int>(v / 65536); // towards zero
    const int frac = static_cast<int>(v & 0xffff);
    *sign = "";
    if (v < 0 && frac)
    {
        *fraction = 65536 - frac;
        if (*whole == 0)
        {
            *sign = "-";
        }
    }
    else
    {
        *fraction = frac;
    }
}

// "label: n", or the value with its fraction: raw 16 bits for FixedToString,
// thousandths (fraction x 1000 / 65535) for ComponentToString, where the
// largest fraction, which would read 1000, shows as .999 so that the text
// never grows a fourth digit.
static void LabelledNumber(sbe_widget_t *widget, const char *label, fixed_t value, char *buffer, int len,
                           bool thousandths)
{
    const int room = std::max(0, 60 - len);
    // With no fraction bits set the shift is exact for negative numbers too, and the number is
    // printed without a point.
    if (!(value & 0xffff))
    {
        snprintf(buffer + len, size_t(room), "%s: %d", label, value >> 16);
    }
    else
    {
        const char *sign;
        int whole, fraction;
        SplitFixed(value, &sign, &whole, &fraction);
        if (thousandths)
        {
            const int milli = std::min(fraction * 1000 / 65535, 999);
            snprintf(buffer + len, size_t(room), "%s: %s%d.%03d", label, sign, whole, milli);
        }
        else
        {
            snprintf(buffer + len, size_t(room), "%s: %s%d.%05d", label, sign, whole, fraction);
        }
    }
    AddPadded(widget, buffer, len);
}

void FixedToString(sbe_widget_t *widget, const char *label, fixed_t value, char *buffer, int len)
{
    LabelledNumber(widget, label, value, buffer, len, false);
}

void ComponentToString(sbe_widget_t *widget, const char *label, fixed_t value, char *buffer, int len)
{
    LabelledNumber(widget, label, value, buffer, len, true);
}

static const char *SpeedColor(double m, double a, double b, double c)
{
    // The limits must come in falling order, as the first one reached decides the colour.
    return m >= a ? "\x1b" "6" : m >= b ? "\x1b" "7" : m >= c ? "\x1b" "3" : "\x1b" "2";
}

// A length line ("M" momentum, "D" distance moved) coloured by its
// thresholds, then its two components in the same colour.
static void SpeedLines(sbe_widget_t *widget, const char *label, fixed_t x, fixed_t y, const double limits[3],
                       char *line, char *xline, char *yline)
{
    const double fx = x / 65536.0, fy = y / 65536.0;
    const double length = std::sqrt(fx * fx + fy * fy);
    const char *color = SpeedColor(length, limits[0], limits[1], limits[2]);
    const int n = snprintf(line, 60, "%s", color);
    // Only an exact standstill prints a bare 0. The slightest movement gets three decimals, even
    // if they read 0.000.
    if (length == 0)
    {
        snprintf(line + n, size_t(60 - n), "%s: 0", label);
    }
    else
    {
        snprintf(line + n, size_t(60 - n), "%s: %.3f", label, length);
    }
    AddPadded(widget, line, n);
    // The inner snprintf writes the colour into the buffer and returns its length, which is where
    // the label then starts.
    ComponentToString(widget, "X", x, xline, snprintf(xline, 60, "%s", color));
    ComponentToString(widget, "Y", y, yline, snprintf(yline, 60, "%s", color));
}

static void UpdateAdvancedCoords(sbe_widget_t *widget, const mobj_t *mo)
{
    static char lines[10][60];
    // This display keeps the widget's default font whatever the font setting says.
    widget->font = widget->default_font;
    auto prefixed = [&](int i, const char *color) { return snprintf(lines[i], 60, "%s", color); };
    FixedToString(widget, "X", mo->x, lines[0], prefixed(0, "\x1b" "3"));
    FixedToString(widget, "Y", mo->y, lines[1], prefixed(1, "\x1b" "3"));
    FixedToString(widget, "Z", mo->z, lines[2], prefixed(2, "\x1b" "3"));
    // The angle's top byte is a direction from 0 to 255. The next byte follows the point as a
    // plain number from 0 to 255 and not as a decimal fraction: 0x40800000 reads 64.128.
    const int top = static_cast<int>(mo->angle >> 24), next = static_cast<int>((mo->angle >> 16) & 0xff);
    int n = prefixed(3, "\x1b" "3");
    if (next)
    {
        snprintf(lines[3] + n, size_t(60 - n), "%s: %d.%03d", "A", top, next);
    }
    else
    {
        snprintf(lines[3] + n, size_t(60 - n), "%s: %d", "A", top);
    }
    AddPadded(widget, lines[3], n);
    // A padded blank serves as an empty row between the position and the momentum.
    snprintf(lines[4], 60, " ");
    AddPadded(widget, lines[4], 1);

    const double speed[3] = {21.37, 19.35, 15.11}, moved[3] = {23.58, 21.35, 16.67};
    SpeedLines(widget, "M", mo->momx, mo->momy, speed, lines[5], lines[6], lines[7]);
    snprintf(lines[8], 60, " ");
    AddPadded(widget, lines[8], 1);
    // Subtracting as unsigned lets the difference wrap round at the ends of the coordinate range,
    // where a signed subtraction would overflow.
    const fixed_t dx = static_cast<fixed_t>(uint32_t(mo->x) - uint32_t(mo->oldx));
    const fixed_t dy = static_cast<fixed_t>(uint32_t(mo->y) - uint32_t(mo->oldy));
    static char diff[2][60];
    SpeedLines(widget, "D", dx, dy, moved, lines[9], diff[0], diff[1]);
}

static void UpdateCoordinates(sbe_widget_t *widget, player_t *player)
{
    static char xyz[3][16], line[60];
    if (strictmode || !player->mo)
    {
        return;
    }
    // The value 4 has neither of the view bits set, so it must be handled before ViewAllowed,
    // which would hide it. This display therefore appears in both views.
    if (hud_player_coords == 4)
    {
        UpdateAdvancedCoords(widget, player->mo);
        return;
    }
    WidgetFont(widget);
    if (!ViewAllowed(hud_player_coords))
    {
        return;
    }
    const mobj_t *mo = player->mo;
    fixed_t x = mo->x, y = mo->y, z = mo->z;
    // On a map that does not follow the player, the point under the
    // automap's pointer (the middle of the shown rectangle) and the floor
    // there.
    if (automapactive && !followplayer && map_point_coord && numsubsectors > 0)
    {
        AM_PointerFixed(&x, &y);
        z = R_PointInSubsector(x, y)->sector->floorheight;
    }
    const char c = static_cast<char>('0' + hudcolor_xyco);
    if (widget->vertical)
    {
        // The shift rounds down, so -0.5 shows as -1 here, while the advanced display cuts towards
        // zero. The longest text, with -32768, takes 13 of the 16 bytes.
        snprintf(xyz[0], sizeof(xyz[0]), "\x1b%cX \x1b" "2%d", c, x >> 16);
        snprintf(xyz[1], sizeof(xyz[1]), "\x1b%cY \x1b" "2%d", c, y >> 16);
        snprintf(xyz[2], sizeof(xyz[2]), "\x1b%cZ \x1b" "2%d", c, z >> 16);
        for (const char *l : xyz)
        {
            ST_AddLine(widget, l);
        }
        return;
    }
    snprintf(line, sizeof(line), "\x1b%cX \x1b" "2%d \x1b%cY \x1b" "2%d \x1b%cZ \x1b" "2%d", c, x >> 16, c,
             y >> 16, c, z >> 16);
    ST_AddLine(widget, line);
}

// --- fps, render statistics, speedometer ------------------------------------------------

static void UpdateFps(sbe_widget_t *widget, player_t *player)
{
    // Two buffers, because with both bits of fps_mode set the two lines are shown together, the
    // frame time first.
    static char ms[32], rate[20];
    WidgetFont(widget);
    if (!(player->cheats & PLAYER_CHEAT_SHOWFPS))
    {
        return;
    }
    if (fps_mode & 2)
    {
        snprintf(ms, sizeof(ms), "\x1b" "2%.3lf \x1b" "3MS", average_frametime);
        ST_AddLine(widget, ms);
    }
    if (fps_mode & 1)
    {
        snprintf(rate, sizeof(rate), "\x1b" "2%d \x1b" "3FPS", fps);
        ST_AddLine(widget, rate);
    }
}

// The line is longer than a 4:3 screen is wide: where it does not fit it
// wraps.
static void UpdateRenderStats(sbarelem_t *elem, sbe_widget_t *widget, player_t *player)
{
    // Twice the line's size plus one byte, the bound at which the wrapping cannot run out of
    // buffer.
    static char line[120], lines[2 * sizeof(line) + 1], voxels[40];
    if (!(player->cheats & PLAYER_CHEAT_RENDERSTATS))
    {
        return;
    }
    snprintf(line, sizeof(line), "\x1b" "2Sprites %4d Segs %4d Visplanes %4d   \x1b" "3FPS %3d %dx%d",
             rendered_vissprites, rendered_segs, rendered_visplanes, fps, video.width, video.height);
    ST_AddWrappedLines(widget, line, ST_LineRoom(elem), lines);
    if (voxels_rendering)
    {
        snprintf(voxels, sizeof(voxels), "\x1b" "2 Voxels %4d", rendered_voxels);
        ST_AddLine(widget, voxels);
    }
}

static void UpdateSpeedometer(sbe_widget_t *widget, player_t *player)
{
    static char line[60];
    // Factors from map units per tic to each unit. A move of 10 units in one tic reads 350 ups,
    // 24.0 km/h or 14.9 mph.
    static const struct
    {
        double factor;
        const char *unit;
    } units[3] = {{35, "ups"}, {2.4003, "km/h"}, {1.4914772727272727, "mph"}};
    WidgetFont(widget);
    // The setting is also the index into the units, so values outside 1 to 3 stop here.
    if (speedometer < 1 || speedometer > 3 || !player->mo)
    {
        return;
    }
    const mobj_t *mo = player->mo;
    const double dx = fixed_t(uint32_t(mo->x) - uint32_t(mo->oldx)) / 65536.0;
    const double dy = fixed_t(uint32_t(mo->y) - uint32_t(mo->oldy)) / 65536.0;
    const double dz = fixed_t(uint32_t(mo->z) - uint32_t(mo->oldz)) / 65536.0;
    const double speed = std::sqrt(dx * dx + dy * dy + dz * dz) * units[speedometer - 1].factor;
    // Map units per second and a standstill are shown without decimals, the other speeds with one.
    snprintf(line, sizeof(line), "\x1b" "2%.*f \x1b" "3%s", speedometer == 1 || speed == 0 ? 0 : 1, speed,
             units[speedometer - 1].unit);
    SetLine(widget, line);
}

// --- announcements -------------------------------------------------------------------------

static int announce_state;
// Updates left for the current announcement. It starts from the widget's duration, and each shown
// update takes one off.
static int announce_countdown;
static char announce_text[120];

static void UpdateAnnounce(sbe_widget_t *widget, player_t *player)
{
    // State 1 is a level announcement and state 2 a player's. If the settings for the current kind
    // are off, the function ends before the countdown, so nothing is shown and the count stands
    // still.
    if (announce_state == 2 && !announce_milestones && !hud_secret_message)
    {
        return;
    }
    if (announce_state == 1 && !hud_map_announce)
    {
        return;
    }
    if (announce_string[0])
    {
        snprintf(announce_text, sizeof(announce_text), "%s", announce_string);
        // Emptying the string makes the announcement start only once. The text lives on in
        // announce_text. A player's announcement that arrives at the same time stays pending for a
        // later update.
        announce_string[0] = '\0';
        announce_state = 1;
        announce_countdown = widget->duration;
    }
    else if (player->announcement)
    {
        snprintf(announce_text, sizeof(announce_text), "\x1b" "5%s\x1b/", player->announcement);
        player->announcement = nullptr;
        // Otherwise the author of a level title still on show would appear under this unrelated
        // message.
        author_string[0] = '\0';
        announce_state = 2;
        announce_countdown = widget->duration;
    }
    if (announce_countdown > 0)
    {
        ST_AddLine(widget, announce_text);
        if (author_string[0])
        {
            ST_AddLine(widget, author_string);
        }
        const int c = --announce_countdown;
        if (message_fadeout && c <= 8)
        {
            const int height = std::min(widget->font ? widget->font->maxheight : 0, 9);
            for (int i = 0; i < array_size(widget->lines); ++i)
            {
                // Over the last nine updates c runs from 8 to 0 and the opacity value from 90 to
                // 10. With a font height of 8 the spacing falls from 0 to -8 alongside.
                widget->lines[i].tranpct = (c + 1) * 10;
                widget->lines[i].spacing = c - height;
            }
        }
    }
    else
    {
        announce_state = 0;
    }
}

// --- power-up timers ----------------------------------------------------------------------

static void UpdatePowerTimers(sbe_widget_t *widget, player_t *player)
{
    static char line[64];
    static const struct
    {
        int power;
        char color;
        int icon;
        const char *name;
        int max_seconds;
    } rows[4] = {
        {pw_invisibility, '6', 131, "INVIS", 60},
        {pw_invulnerability, '3', 132, "INVUL", 30},
        {pw_infrared, '0', 133, "LIGHT", 120},
        {pw_ironfeet, '2', 134, "SUIT", 60},
    };
    WidgetFont(widget);
    if (!ViewAllowed(hud_power_timers))
    {
        return;
    }
    // The thresholds differ in one tic only: at 128 bit 8 is clear, so that tic already blinks
    // with the threshold 128 but not with 127.
    const int threshold = !strictmode && comp_powerrunout ? 127 : 128;
    int len = 0;
    auto add = [&](int n) { len = std::clamp(len + std::max(n, 0), 0, int(sizeof(line)) - 1); };
    line[0] = '\0';
    for (const auto &row : rows)
    {
        const int t = player->powers[row.power];
        if (t <= 0)
        {
            continue;
        }
        // Near its end a power changes colour every 8 tics: from 127 to 120 bit 8 is set and the
        // row keeps its colour, from 119 to 112 it is clear and the blink colour shows.
        const bool blink = t <= threshold && !(t & 8);
        const char color = blink ? ';' : row.color;
        if (hud_allow_icons && font_extras[row.icon - 128])
        {
            add(snprintf(line + len, sizeof(line) - size_t(len), "\x1b%c%c\x1b%c ", blink ? ';' : '>',
                         static_cast<char>(row.icon), color));
        }
        else
        {
            add(snprintf(line + len, sizeof(line) - size_t(len), "\x1b%c%s ", color, row.name));
        }
        if (!hud_power_timers_notime)
        {
            // Adding one makes the last started second read 1 and not 0. The cap hides the extra
            // second at the start: 1050 tics give 31, shown as 30.
            add(snprintf(line + len, sizeof(line) - size_t(len), "%i\" ", std::min(t / 35 + 1, row.max_seconds)));
        }
    }
    if (len > 0)
    {
        // Removes the space after the last entry, so it does not count in the line's width. With
        // no power running, the widget has no line.
        line[len - 1] = '\0';
        SetLine(widget, line);
    }
}

// --- the dispatcher --------------------------------------------------------------------------

void ST_UpdateWidget(sbarelem_t *elem, player_t *player)
{
    // Rebuilds the lines of one widget. It does not measure them, so UpdateLines has to follow
    // before widths and offsets are used.
    sbe_widget_t *widget = elem->subtype.widget;
    if (!widget || widget->type > SBW_POWERUP_TIMERS)
    {
        return;
    }
    // The command history is the one widget whose lines are not cleared here, which leaves them to
    // its own update function.
    if (widget->type != SBW_COMMAND_HISTORY)
    {
        array_clear(widget->lines);
    }
    switch (widget->type)
    {
    case SBW_STAT_TOTALS: UpdateStatTotals(widget); break;
    case SBW_TIME: UpdateTime(elem, widget, player); break;
    case SBW_COORDINATES: UpdateCoordinates(widget, player); break;
    case SBW_FPS_COUNTER: UpdateFps(widget, player); break;
    case SBW_RENDER_STATS: UpdateRenderStats(elem, widget, player); break;
    case SBW_COMMAND_HISTORY:
        st_cmd_elem = elem;
        ST_UpdateCommandHistoryWidget(widget, hud_command_history_size);
        break;
    case SBW_SPEEDOMETER: UpdateSpeedometer(widget, player); break;
    case SBW_MESSAGE: ST_UpdateMessages(elem, widget, st_keshud != 0); break;
    case SBW_ANNOUNCE_LEVEL_TITLE: UpdateAnnounce(widget, player); break;
    case SBW_CHAT: ST_UpdateChat(widget, ST_LineRoom(elem)); break;
    case SBW_LEVEL_TITLE: SetLine(widget, title_string); break;
    case SBW_POWERUP_TIMERS: UpdatePowerTimers(widget, player); break;
    default: break;
    }
}

// --- level title ----------------------------------------------------------------------------

// Formats into a title buffer, cutting what does not fit.
PRINTF_ATTR(3, 4) static void Join(char *buffer, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, size, format, args);
    va_end(args);
}

void ST_ResetTitle(void)
{
    char title[120];
    const char *level_title = frame_hooks.level_title();
    snprintf(title, sizeof(title), "%s", level_title ? level_title : "");
    // Only the first line of a level title is used.
    if (char *newline = strchr(title, '\n'))
    {
        *newline = '\0';
    }
    Join(title_string, sizeof(title_string), "\x1b%c%s\x1b/", '0' + hudcolor_titl, title);
    // Cleared before the early return below, so an announcement left from an earlier level cannot
    // appear in this one.
    announce_string[0] = '\0';
    author_string[0] = '\0';
    // Announcements are prepared only at the very start of a level. A reset later in the level
    // rebuilds just the title.
    if (!hud_map_announce || leveltime != 0)
    {
        return;
    }
    const char *author = gamemapinfo ? gamemapinfo->author : nullptr;
    if (author && author[0])
    {
        Join(announce_string, sizeof(announce_string), "%s by %s", title, author);
        // Measured in the small font against a width of 320, whatever font the widget uses. A text
        // that is too wide is split into a title line and an author line. If that font is not
        // loaded, it stays one line.
        if (announce_string[0] && stcfnt && ST_TextWidth(stcfnt, announce_string) > 320)
        {
            Join(announce_string, sizeof(announce_string), "%s", title);
            Join(author_string, sizeof(author_string), "by %s", author);
        }
    }
    else
    {
        // An empty title leaves this string empty, which UpdateAnnounce takes as nothing to
        // announce.
        Join(announce_string, sizeof(announce_string), "%s", title);
    }
}
