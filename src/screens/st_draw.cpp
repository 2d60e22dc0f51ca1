// Drawing and measuring of status bar elements.  One code path does both:
// in measuring mode every leaf only raises the right and bottom edges it
// would cover, so the layout the ticker measures and the picture the drawer
// makes can never disagree; taking the boxes an element covers, and finding
// where an element is placed (for the room of the text widgets), run the
// same measuring pass with a take record handed down the tree.  A text
// glyph covers its drop shadow too, so that the layout keeps shadows off
// what lies below and right of the text.  Owns the alignment rules, the
// three leaf drawers (patches, number glyphs, text lines), the weapon
// carousel's icons and the minimap element's window, which is clipped to
// the virtual screen before any lookup table is read.
#include "screens/st_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>

#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/m_array.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "render/r_main.h"
#include "render/r_tranmap.h"
#include "screens/hu_stuff.h"
#include "screens/st_keshud.h"
#include "screens/st_settings.h"
#include "screens/st_stuff.h"
#include "screens/v_colors.h"
#include "screens/v_video.h"
#include "state/d_state.h"
#include "state/p_info.h"
#include "state/v_screen.h"
#include "render/r_colormap.h"
#include "menus/m_menu.h"

// Value given to shadows_on around each patch drawn here. DrawStringLine sets it for one glyph and
// clears it afterwards, so that number glyphs and pictures, which read it too, do not inherit the
// shadow of a text glyph.
int draw_shadow;

int ST_WideShift(int alignment)
{
    // The full-wide bit reaches for the true screen edge, but only while st_keshud is on;
    // otherwise the common shift applies. An element with neither side bit stays where it is, and
    // the left bit wins if both are set.
    const int shift = (alignment & SBA_FULL_WIDE) && st_keshud ? video.wide_delta : st_wide_shift;
    if (alignment & SBA_WIDE_LEFT)
    {
        return -shift;
    }
    if (alignment & SBA_WIDE_RIGHT)
    {
        return shift;
    }
    return 0;
}

namespace
{

const byte *Translation(int range)
{
    // An index outside 0 to 15 gives null instead of reading past the colour ranges.
    return range >= 0 && range < 16 ? colrngs[range] : nullptr;
}

// A leaf covering the box: raises the right and bottom edges, and takes
// the box when the pass takes boxes.
void Raise(int *max_x, int *max_y, const st_box_t &box, st_take_t *take)
{
    // The edges only grow, so the caller has to set their starting values. Passes that want just
    // boxes or a place hand in null for both.
    if (max_x)
    {
        *max_x = std::max(*max_x, box.x1);
    }
    if (max_y)
    {
        *max_y = std::max(*max_y, box.y1);
    }
    // A box without area is not stored, though it may still have raised the edges above.
    if (take && take->boxes && box.x1 > box.x0 && box.y1 > box.y0)
    {
        take->boxes->push_back(box);
    }
}

bool DigitsFont(const hudfont_t *font)
{
    return font->stem && strcasecmp(font->stem, "DIG") == 0;
}

// Whether a glyph of the character is drawn over its drop shadow: with
// shadows on, every glyph but the letters and digits of the "DIG" font
// (its icons keep theirs).
bool GlyphShadowed(const hudfont_t *font, unsigned c)
{
    return hud_menu_shadows && (c >= 128 || !DigitsFont(font));
}

// The box of width x height aligned on (x, y) by the alignment bits.
void AlignBox(int alignment, int width, int height, int &x, int &y)
{
    // Centring takes precedence over the right bit, and halves are rounded down: a width of 25
    // centred on 160 starts at 160 - 12 = 148. The wide shift comes on top, whatever the
    // horizontal alignment.
    if (alignment & SBA_HCENTER)
    {
        x -= width / 2;
    }
    else if (alignment & SBA_RIGHT)
    {
        x -= width;
    }
    x += ST_WideShift(alignment);
    if (alignment & SBA_VCENTER)
    {
        y -= height / 2;
    }
    else if (alignment & SBA_BOTTOM)
    {
        y -= height;
    }
}

const byte *GenericTranmap(int percent)
{
    // The percent indexes generic_tranmaps, so it is clamped first, and the entry is read only
    // after R_GetGenericTranMap has been called for it.
    percent = std::clamp(percent, 0, 100);
    R_GetGenericTranMap(percent);
    return generic_tranmaps[percent];
}

void SetShadowLevel(int level)
{
    // Callers rely on the clamp: a translucency of 5 percent gives 5 / 11 - 1 = -1, which becomes
    // level 0. A level without a table of its own falls back to level 10. The choice is global, so
    // whoever lowers it sets level 10 again after drawing.
    level = std::clamp(level, 0, 10);
    shadow_colormap = shadow_colormaps[level] ? shadow_colormaps[level] : shadow_colormaps[10];
}

// The left x of a glyph c wide at the pen: centred and right-aligned text
// moves the pen first.
int GlyphX(int x, int &pen, int alignment, int c, int lo)
{
    int xp;
    // Under right alignment the glyph still starts at the old pen, since the width added to the
    // pen is taken off again. The text therefore ends at x only if the starting offset is already
    // minus its width; centred text likewise needs about minus half of it. The left offset counts
    // only when centring.
    if (alignment & SBA_HCENTER)
    {
        pen += c >> 1;
        xp = x + pen + lo - c / 2;
    }
    else if (alignment & SBA_RIGHT)
    {
        pen += c;
        xp = x + pen - c;
    }
    else
    {
        xp = x + pen;
    }
    return xp + ST_WideShift(alignment);
}

int GlyphY(int y, int alignment, int h, int to)
{
    // Bottom alignment puts the lower edge on y: a height of 8 at y 200 starts at 192. The top
    // offset enters only when centring, and that bit wins over the bottom one.
    return (alignment & SBA_VCENTER) ? y + to - h / 2 : (alignment & SBA_BOTTOM) ? y - h : y;
}

// The pen after a glyph of cell n whose picture reaches r past the cell.
void AdvancePen(int &pen, int alignment, int n, int r)
{
    // Completes the move begun in GlyphX, so the two must be called in pairs. For a proportional
    // glyph 8 wide, centring adds 4 there and 8 - 4 = 4 here; right alignment adds 8 there and 0
    // here. Either way the pen ends 8 further, as left-aligned text does in this one step.
    if (alignment & SBA_HCENTER)
    {
        pen += n - ((n - r) >> 1);
    }
    else if (alignment & SBA_RIGHT)
    {
        pen -= r;
    }
    else
    {
        pen += n;
    }
}

void DrawGlyphNumber(int x, int y, int alignment, int *max_x, int *max_y, bool measure, sbarelem_t *elem,
                     patch_t *glyph, st_take_t *take)
{
    sbe_number_t *number = elem->subtype.number;
    const numberfont_t *font = number->font;
    // The pen is the number's own stored offset, so each call carries on where the last one
    // stopped. DrawNumber puts the starting value back.
    int &pen = number->xoffset;

    int c, d, g;
    // c is the glyph's width, d the cell it advances by and g what the glyph has beyond the cell.
    // A glyph 12 wide in a cell of 14 gives g = -2. A missing glyph counts as 4 wide.
    if (font->type != SBF_PROPORTIONAL)
    {
        d = font->monowidth;
        c = glyph ? glyph->width : 4;
        g = c - d;
    }
    else
    {
        c = d = glyph ? glyph->width : 4;
        g = 0;
    }

    // A missing glyph covers nothing but still moves the pen, here in a single step because GlyphX
    // is not called. In a proportional font each alignment comes to 4: centred, 2 + 4 - (4 >> 1).
    if (glyph == nullptr)
    {
        if (alignment & SBA_HCENTER)
        {
            pen += 2 + d - ((d - g) >> 1);
        }
        else if (alignment & SBA_RIGHT)
        {
            pen += c - g;
        }
        else
        {
            pen += d;
        }
        return;
    }

    const int lo = (alignment & SBA_NO_LEFTOFFSET) ? 0 : glyph->leftoffset;
    const int to = (alignment & SBA_NO_TOPOFFSET) ? 0 : glyph->topoffset;
    const int xp = GlyphX(x, pen, alignment, c, lo);
    // The font's common height, when it has one, gives all glyphs of the number the same top and
    // bottom whatever their own pictures measure.
    const int h = font->maxheight ? font->maxheight : glyph->height;
    const int yp = GlyphY(y, alignment, h, to);

    Raise(max_x, max_y, {xp, yp, xp + c, yp + h}, take);

    if (!measure)
    {
        // The number's own colour wins over the element's translation unless it is CR_NONE.
        const int color = elem->numbercolor == CR_NONE ? elem->translation : elem->numbercolor;
        // The flag is changed for this one draw and set back to 1, so that patches drawn elsewhere
        // afterwards keep their shadows.
        shadows_on = draw_shadow;
        V_DrawPatchShadowed(xp, yp, lo, to, glyph, Translation(color), no_crop, nullptr, elem->tranmap);
        shadows_on = 1;
    }
    AdvancePen(pen, alignment, d, g);
}

void DrawNumber(int x, int y, int alignment, int *max_x, int *max_y, bool measure, sbarelem_t *elem,
                st_take_t *take)
{
    sbe_number_t *number = elem->subtype.number;
    const numberfont_t *font = number->font;
    if (font == nullptr)
    {
        return;
    }
    // Every glyph moves number->xoffset, so the start is kept here and restored at the end.
    // Otherwise a measuring pass would shift the drawing that follows, and each frame would start
    // further along.
    const int pen = number->xoffset;
    int64_t value = number->value;
    if (value < 0 && font->minus)
    {
        DrawGlyphNumber(x, y, alignment, max_x, max_y, measure, elem, font->minus, take);
        value = -value;
    }
    // Place value of the first digit, 10 to the power of numvalues - 1: three digits start at 100.
    int64_t power = 1;
    for (int i = 1; i < number->numvalues; i++)
    {
        power *= 10;
    }
    // Digits come out from the highest down: 57 with two digits gives 57 / 10 = 5, then the
    // remainder 7. numvalues has to match the value, since 57 with three digits would print a
    // leading zero and 157 with two would print 57.
    for (int i = 0; i < number->numvalues && power > 0; i++, power /= 10)
    {
        const int digit = (int)((value / power) % 10);
        DrawGlyphNumber(x, y, alignment, max_x, max_y, measure, elem, font->numbers[digit], take);
        value %= power;
    }
    // The percent sign goes last, at the pen the digits left behind, and is dropped when the
    // st_keshud bar has its percents turned off.
    if (elem->type == SBE_PERCENT && font->percent && !(st_keshud && !keshud.percents))
    {
        // The grey is meant for the sign alone, so the element's colour is saved and put back
        // after the one glyph.
        const int color = elem->numbercolor;
        if (sts_pct_always_gray)
        {
            elem->numbercolor = CR_GRAY;
        }
        DrawGlyphNumber(x, y, alignment, max_x, max_y, measure, elem, font->percent, take);
        elem->numbercolor = color;
    }
    number->xoffset = pen;
}

// While this holds, DrawComponent neither draws the element nor counts it in the measured edges,
// and ST_DrawCenteredMessages does the drawing. Both use this one test, so that the messages are
// drawn exactly once.
bool MessagesCentered(const sbarelem_t *elem)
{
    return message_centered && elem == st_msg_elem && !st_keshud;
}

// Where the frame drawer centres the messages of a bar of the definition:
// from the top of the screen, on its middle column.
st_place_t CenteredMessagesPlace(const sbarelem_t *elem)
{
    return {160, 0, elem->alignment};
}

// A component's lines from the place, each below the one before (above
// under SBA_BOTTOM).  A pass with a take record measures them by their
// measured widths, without going through the glyphs, whose escapes would
// move the element's colour.
void DrawLines(st_place_t at, int *max_x, int *max_y, bool measure, sbarelem_t *elem, st_take_t *take)
{
    sbe_widget_t *widget = elem->subtype.widget;
    if (measure && take)
    {
        st_linewalk_t walk = {elem, at, 0};
        st_box_t box;
        while (ST_WalkLines(&walk, &box))
        {
            Raise(max_x, max_y, box, take);
        }
        return;
    }
    int y = at.y;
    for (int i = 0; i < array_size(widget->lines); i++)
    {
        widgetline_t *line = &widget->lines[i];
        DrawStringLine(at.x, y, at.alignment, max_x, max_y, measure, line, elem, widget->font, take);
        // Only a line with text takes up a row, so an empty one leaves no gap. With a font height
        // of 8 and a spacing of 1 the next line lies 9 lower, or 9 higher under bottom alignment.
        if (line->string && line->string[0])
        {
            const int step = widget->font->maxheight + line->spacing;
            y += (at.alignment & SBA_BOTTOM) ? -step : step;
        }
    }
}

void DrawComponent(int x, int y, int alignment, int *max_x, int *max_y, bool measure, sbarelem_t *elem,
                   st_take_t *take)
{
    const bool centered = MessagesCentered(elem);
    const st_place_t at = centered ? CenteredMessagesPlace(elem) : st_place_t{x, y, alignment};
    // The place is noted before the font is looked at, so a component without a font can still be
    // found.
    if (take && take->seek == elem)
    {
        take->found = true;
        take->place = at;
    }
    if (elem->subtype.widget->font == nullptr)
    {
        return;
    }
    if (centered)
    {
        // The frame drawer draws them (ST_DrawCenteredMessages); the boxes
        // are taken where it does.
        if (measure && take)
        {
            // The edges are passed as null because centred messages take no room in the bar's
            // layout; only their boxes are wanted.
            DrawLines(at, nullptr, nullptr, true, elem, take);
        }
        return;
    }
    DrawLines(at, max_x, max_y, measure, elem, take);
}

// k is the icon's distance from the selected one, negative to the left, and decides how far it has
// faded.
void DrawIcon(int x, int y, sbarelem_t *elem, weapon_icon_t icon, int k)
{
    // Fallback stems indexed by weapon number, used when weaponinfo names no icon for the weapon.
    static const char *const names[9] = {"SMFIST", "SMPISG", "SMSHOT", "SMMGUN", "SMLAUN",
                                         "SMPLAS", "SMBFGG", "SMCSAW", "SMSGN2"};
    const char *stem = nullptr;
    if (icon.weapon >= 0 && icon.weapon < NUMWEAPONINFO && weaponinfo[icon.weapon].carouselicon)
    {
        stem = weaponinfo[icon.weapon].carouselicon;
    }
    else if (icon.weapon >= 0 && icon.weapon < 9)
    {
        stem = names[icon.weapon];
    }
    else
    {
        stem = "SMUNKN";
    }
    char name[16];
    // Seven characters of the stem and one digit fill the eight of a lump name. State 1 picks the
    // picture ending in 1, every other state the one ending in 0, so SMFIST becomes SMFIST1 or
    // SMFIST0.
    snprintf(name, sizeof(name), "%.7s%d", stem, icon.state == 1 ? 1 : 0);
    const int lump = W_CheckNumForName(name, LUMPNS_GLOBAL);
    if (lump < 0)
    {
        // A missing icon lump ends the program, whereas a lump that yields no picture is just
        // skipped below.
        I_Error("%.8s not found!", name);
    }
    patch_t *patch = V_CachePicture(lump, TAG_STATIC);
    if (patch == nullptr)
    {
        return;
    }

    const byte *tr = icon.state == 2 ? cr_dark : nullptr;
    const byte *map = elem->tranmap;
    if (map == nullptr)
    {
        // Icons further out fade first. At duration 9 the selected icon has c = 9 and is drawn at
        // 90 percent, while one two places away has 9 - 4 = 5 and 50 percent. From 10 up the icon
        // is opaque, and below 1 it is not drawn, even with the fade turned off. An element with
        // its own tranmap skips all of this.
        const int c = duration - 2 * std::abs(k);
        if (carousel_fadeout && c >= 1 && c <= 9)
        {
            map = GenericTranmap(c * 10);
            SetShadowLevel(std::max(c * 10 / 11 - 1, 0));
        }
        else if (c < 1)
        {
            return;
        }
    }
    V_DrawPatchShadowed(x, y, patch->leftoffset, patch->topoffset, patch, tr, no_crop, nullptr, map);
    // Undoes the weaker shadow of a faded icon, so that the next patch gets the full one.
    SetShadowLevel(10);
}

void DrawCarousel(int y, sbarelem_t *elem)
{
    if (!weapon_carousel || duration == 0)
    {
        return;
    }
    int x0 = 160;
    if (distance != 0)
    {
        // Unsigned subtraction keeps the elapsed milliseconds right when the counter wraps.
        const uint32_t t = I_GetTimeMS() - (uint32_t)last_time;
        if (t <= 124)
        {
            // The slide slows towards the middle because the remaining share is squared: after 25
            // ms f is 0.8, so a distance of 64 leaves 64 * 0.64, rounded to 41, and x0 is 201.
            const float f = 1.0f - (float)t / 125.0f;
            x0 = 160 + (int)std::lround((float)distance * f * f);
        }
        else
        {
            // Ends the slide, so later frames no longer read the clock until distance is set
            // again.
            distance = 0;
        }
    }
    const int count = array_size(weapon_icons);
    // Also covers an empty icon list, where count is 0 and no index passes.
    if (selected_index < 0 || selected_index >= count)
    {
        return;
    }
    DrawIcon(x0, y, elem, weapon_icons[selected_index], 0);
    // At most two neighbours on each side, 64 apart: at rest they stand at 224 and 288 to the
    // right and at 96 and 32 to the left. The icon list does not wrap round at its ends.
    for (int k = 1; k <= 2 && selected_index + k < count; k++)
    {
        DrawIcon(x0 + 64 * k, y, elem, weapon_icons[selected_index + k], k);
    }
    for (int k = 1; k <= 2 && selected_index - k >= 0; k++)
    {
        DrawIcon(x0 - 64 * k, y, elem, weapon_icons[selected_index - k], -k);
    }
}

// The font of the last top-level message component of the bar in use, or
// null when there is none.
const hudfont_t *MessageFont(void)
{
    const hudfont_t *font = nullptr;
    // Testing statusbar in the loop condition makes a missing bar fall through to the null result.
    for (int i = 0; statusbar && i < array_size(statusbar->children); i++)
    {
        const sbarelem_t *child = &statusbar->children[i];
        if (child->type == SBE_COMPONENT && child->subtype.widget->type == SBW_MESSAGE &&
            child->subtype.widget->font)
        {
            font = child->subtype.widget->font;
        }
    }
    return font;
}

void DrawMinimap(int x, int y, int alignment, int *max_x, int *max_y, bool measure, sbarelem_t *elem,
                 st_take_t *take)
{
    // With the automap open the element neither draws nor takes room, so what is laid out after it
    // closes up.
    if (automapactive)
    {
        return;
    }
    const sbe_minimap_t *mm = elem->subtype.minimap;
    int w = mm->width, h = mm->height;
    AlignBox(alignment, w, h, x, y);
    if (st_keshud && keshud.undmess)
    {
        // Room for the lines the messages may take, and for those they
        // take now: a wrapped message holds several.
        // The stack puts the chat line under them; where their text casts
        // drop shadows, the messages and the chat line each take a row
        // more for theirs, and the second takes the place of the pixel
        // left between the chat line and the minimap.
        const int lines = std::max(ST_MessageTextLines(), message_review_duration_left > 0
                                                              ? std::max(hud_msg_lines, num_messages)
                                                              : hud_msg_lines);
        const hudfont_t *font = MessageFont();
        const int below = font && GlyphShadowed(font, 'A') ? 2 : 1;
        // The extra row is the chat line. With four message lines, a font height of 8 and shadows
        // on, the minimap moves down by (4 + 1) * 8 + 2 = 42. Without a message font rows of 8 are
        // assumed.
        y += (lines + 1) * (font ? font->maxheight : 8) + below;
    }
    // The whole box is reported before the clipping below, so the layout does not depend on how
    // much of it fits the screen.
    Raise(max_x, max_y, {x, y, x + w, y + h}, take);
    if (measure)
    {
        return;
    }

    // Only the part on the virtual screen has a window.
    int xs = x + video.wide_delta;
    const int x1 = std::max(xs, 0), y1 = std::max(y, 0);
    // The sums are formed in 64 bits, as a large position plus a large size could overflow an int
    // before the clamp.
    const int x2 = (int)std::min<int64_t>((int64_t)xs + w, video.base_width);
    const int y2 = (int)std::min<int64_t>((int64_t)y + h, SCREENHEIGHT);
    if (x1 >= x2 || y1 >= y2)
    {
        return;
    }
    xs = x1;
    y = y1;
    w = x2 - x1;
    h = y2 - y1;

    if (mm->background == 2)
    {
        V_FillRect(xs, y, w, h, (byte)v_darkest_color);
    }
    else if (mm->background == 1 && !AM_MenuBackdropShades())
    {
        // The shading is left out when AM_MenuBackdropShades reports true; the solid fill above
        // does not ask.
        V_ShadeRect(xs, y, w, h, automap_overlay_darkening);
    }

    // The last covered column and row are looked up, hence the - 1, and the window's size is right
    // - left + 1 because both ends belong to it. The clipping above guarantees a width and height
    // of at least 1, so the indices stay inside the tables.
    const int left = x1lookup[xs], right = x2lookup[xs + w - 1];
    const int top = y1lookup[y], bottom = y2lookup[y + h - 1];
    const minimap_window_t window = {left, top, right - left + 1, bottom - top + 1, mm->scale, 1};
    // Rescaling is done only when the window has moved, changed its size or scale, or was not
    // active; an unchanged minimap goes straight to drawing. The new window is stored before the
    // two calls that set the map up for it.
    if (window.x != minimap_window.x || window.y != minimap_window.y || window.w != minimap_window.w ||
        window.h != minimap_window.h || window.scale != minimap_window.scale || !minimap_window.active)
    {
        minimap_window = window;
        SwapScale();
        AM_ResetScreenSize();
    }
    AM_Drawer();
}

void DrawList(int x, int y, int alignment, int *max_x, int *max_y, bool measure, sbarelem_t *elem,
              st_take_t *take)
{
    const sbe_list_t *list = elem->subtype.list;
    // Along its direction the list is aligned as one block, using the width or height stored in
    // the element, so those must have been measured before. Across it each child is aligned by its
    // own size in the loop below.
    if (list->horizontal)
    {
        if (alignment & SBA_HCENTER)
        {
            x -= elem->width / 2;
        }
        else if (alignment & SBA_RIGHT)
        {
            x -= elem->width;
        }
    }
    else
    {
        if (alignment & SBA_VCENTER)
        {
            y -= elem->height / 2;
        }
        else if (alignment & SBA_BOTTOM)
        {
            y -= elem->height;
        }
    }
    // Applied once for the whole list. DrawElem strips only the centre, right and bottom bits from
    // a child, so a child with a wide bit of its own is shifted again.
    x += ST_WideShift(alignment);

    int px = x, py = y;
    for (int i = 0; i < array_size(elem->children); i++)
    {
        sbarelem_t *child = &elem->children[i];
        int cx = px, cy = py;
        if (list->horizontal)
        {
            cy = (alignment & SBA_VCENTER) ? py - child->height / 2 : (alignment & SBA_BOTTOM) ? py - child->height : py;
        }
        else
        {
            cx = (alignment & SBA_HCENTER) ? px - child->width / 2 : (alignment & SBA_RIGHT) ? px - child->width : px;
        }
        // Only the drawing depends on visibility. The step below goes by the child's stored size,
        // so a hidden child closes up only if that size is 0.
        if (child->visible)
        {
            DrawElem(cx, cy, max_x, max_y, measure, child, true, take);
        }
        if (list->horizontal)
        {
            // Spacing is added only after a child that takes room, so empty ones leave no double
            // gap: widths 10, 0 and 20 with a spacing of 2 start at 0, 12 and 12. A child with
            // height but no width pushes the following ones down instead.
            if (child->width != 0)
            {
                px += child->width + list->spacing;
            }
            else if (child->height != 0)
            {
                py += child->height + list->spacing;
            }
        }
        else if (child->height != 0)
        {
            py += child->height + list->spacing;
        }
    }
}

} // namespace

void DrawPatchEx(int x, int y, int *max_x, int *max_y, bool measure, int height_override, crop_t crop,
                 int alignment, patch_t *patch, int translation, int translation2, const byte *tranmap,
                 st_take_t *take)
{
    if (patch == nullptr)
    {
        return;
    }
    // Zero means not set, both in the crop and in the override. The override beats the crop's
    // height, which beats the patch's own.
    const int w = crop.width ? crop.width : patch->width;
    const int h = height_override ? height_override : crop.height ? crop.height : patch->height;
    const int lo = (alignment & SBA_NO_LEFTOFFSET) ? 0 : patch->leftoffset;
    const int to = (alignment & SBA_NO_TOPOFFSET) ? 0 : patch->topoffset;
    // The left offset counts only when centring: a picture 24 wide with offset 0 centred on 160
    // starts at 148.
    int xp = (alignment & SBA_HCENTER) ? x + lo - w / 2 : (alignment & SBA_RIGHT) ? x - w : x;
    xp += ST_WideShift(alignment);
    const int yp = (alignment & SBA_VCENTER) ? y + to - h / 2 : (alignment & SBA_BOTTOM) ? y - h : y;

    Raise(max_x, max_y, {xp, yp, xp + w, yp + h}, take);

    if (!measure)
    {
        shadows_on = draw_shadow;
        V_DrawPatchShadowed(xp, yp, lo, to, patch, Translation(translation), crop, Translation(translation2),
                            tranmap);
        shadows_on = 1;
    }
}

void DrawStringLine(int x, int y, int alignment, int *max_x, int *max_y, bool measure, widgetline_t *line,
                    sbarelem_t *elem, const hudfont_t *font, st_take_t *take)
{
    if (font == nullptr || line->string == nullptr)
    {
        return;
    }
    // What the reset escape returns to, namely the colour at the start of this line. The element
    // keeps the last colour an escape has set, so it carries over into lines drawn after this one.
    const int start_translation = elem->translation;
    const bool mono = font->type != SBF_PROPORTIONAL;
    int pen = line->xoffset;

    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(line->string); *p; p++)
    {
        // An escape is byte 27 and one more character. '0' to '>' choose colours 0 to 14, so '3'
        // gives 3, and '/' resets. Other codes are swallowed without effect. A 27 at the very end
        // of the text has no second byte and is handled as a normal character.
        if (*p == 27 && p[1])
        {
            const int e = *++p;
            if (e >= '0' && e <= '0' + 14)
            {
                elem->translation = e - '0';
            }
            else if (e == '/')
            {
                elem->translation = start_translation;
            }
            continue;
        }
        // A character without a glyph, such as a blank, covers no box and moves the pen by one
        // cell, or by 4 in a proportional font.
        patch_t *glyph = ST_Glyph(font, *p);
        if (glyph == nullptr)
        {
            draw_shadow = 0;
            pen += mono ? font->monowidth : 4;
            continue;
        }
        draw_shadow = GlyphShadowed(font, *p);
        // n is the cell the pen advances by and r how far the picture reaches past it: a glyph 6
        // wide in a cell of 8 gives r = -2. Proportional glyphs are their own cell, so r is 0.
        const int n = mono ? font->monowidth : glyph->width;
        const int r = mono ? glyph->width - n : 0;
        const int c = glyph->width;

        const int lo = (alignment & SBA_NO_LEFTOFFSET) ? 0 : glyph->leftoffset;
        const int to = (alignment & SBA_NO_TOPOFFSET) ? 0 : glyph->topoffset;
        const int xp = GlyphX(x, pen, alignment, c, lo);
        const int h = font->maxheight ? font->maxheight : glyph->height;
        const int yp = GlyphY(y, alignment, h, to);
        const st_box_t box = {xp, yp, xp + c, yp + h};
        Raise(max_x, max_y, draw_shadow ? ST_WithShadow(box) : box, take);

        const byte *map = elem->tranmap;
        // The element's own tranmap wins over the line's percentage. The shadow weakens with the
        // text: 50 percent gives level 50 / 11 - 1 = 3.
        if (map == nullptr && line->tranpct != 0)
        {
            map = GenericTranmap(line->tranpct);
            SetShadowLevel(line->tranpct / 11 - 1);
        }
        if (!measure)
        {
            shadows_on = draw_shadow;
            V_DrawPatchShadowed(xp, yp, lo, to, glyph, Translation(elem->translation), no_crop,
                                line->flash ? colrngs[15] : nullptr, map);
            shadows_on = 1;
        }
        // Runs for each glyph, as the level was lowered for this one only and is chosen anew for
        // the next.
        SetShadowLevel(10);
        AdvancePen(pen, alignment, n, r);
        draw_shadow = 0;
    }
}

// Draws at exactly the given place, with no centring test, no edges and no boxes. Elements that
// are not components, or have no font, are ignored.
void ST_DrawLinesAt(sbarelem_t *elem, st_place_t place)
{
    if (elem->type != SBE_COMPONENT || elem->subtype.widget->font == nullptr)
    {
        return;
    }
    DrawLines(place, nullptr, nullptr, false, elem, nullptr);
}

void ST_DrawCenteredMessages(void)
{
    // The null test has to stay: a null element would equal a null st_msg_elem in
    // MessagesCentered, and its alignment would then be read.
    if (st_msg_elem && MessagesCentered(st_msg_elem))
    {
        ST_DrawLinesAt(st_msg_elem, CenteredMessagesPlace(st_msg_elem));
    }
}

bool ST_LineShadowed(const hudfont_t *font, const char *text)
{
    if (!hud_menu_shadows || font == nullptr || text == nullptr)
    {
        return false;
    }
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++)
    {
        // Escapes are skipped just as DrawStringLine skips them, so that a colour code is not
        // taken for a visible glyph. The two loops have to be kept in step.
        if (*p == 27 && p[1])
        {
            p++;
            continue;
        }
        if (ST_Glyph(font, *p) && GlyphShadowed(font, *p))
        {
            return true;
        }
    }
    return false;
}

// Runs a measuring pass from (0, y0) and appends to boxes without clearing it. The element's own
// visible flag is not looked at, only those of its children.
void ST_ElemBoxes(sbarelem_t *elem, int y0, std::vector<st_box_t> &boxes, const sbarelem_t *skip)
{
    st_take_t take = {&boxes, nullptr, false, {}, skip};
    DrawElem(0, y0, nullptr, nullptr, true, elem, false, &take);
}

// Only components can be found, since DrawComponent alone compares with the element sought. place
// is written only on success, and a component below a hidden child is not reached.
bool ST_FindPlace(sbarelem_t *root, int y0, const sbarelem_t *elem, st_place_t *place)
{
    st_take_t take = {nullptr, elem, false, {}, nullptr};
    DrawElem(0, y0, nullptr, nullptr, true, root, false, &take);
    if (take.found)
    {
        *place = take.place;
    }
    return take.found;
}

bool ST_PlaceInBar(const sbarelem_t *elem, st_place_t *place)
{
    if (statusbar == nullptr)
    {
        return false;
    }
    // A full-screen bar is laid out from the top, any other from its height above the bottom: a
    // bar 32 high on 200 lines starts at 168.
    const int y0 = statusbar->fullscreenrender ? 0 : SCREENHEIGHT - statusbar->height;
    for (int i = 0; i < array_size(statusbar->children); i++)
    {
        sbarelem_t *root = &statusbar->children[i];
        if (root->visible && ST_FindPlace(root, y0, elem, place))
        {
            return true;
        }
    }
    return false;
}

// Positions add up down the tree, as each child is placed relative to its parent. Setting
// take->boxes to null for a skipped element reaches its whole subtree, because the same record is
// passed on.
void DrawElem(int x, int y, int *max_x, int *max_y, bool measure, sbarelem_t *elem, bool in_list,
              st_take_t *take)
{
    x += elem->x;
    y += elem->y;
    // A skipped element and its children give no boxes.
    std::vector<st_box_t> *const boxes = take ? take->boxes : nullptr;
    if (take && take->skip == elem)
    {
        take->boxes = nullptr;
    }
    // Inside a list the list places the element: its placement bits do not
    // count.
    const int alignment =
        in_list ? elem->alignment & ~(SBA_HCENTER | SBA_RIGHT | SBA_VCENTER | SBA_BOTTOM) : elem->alignment;

    switch (elem->type)
    {
    // A canvas draws nothing itself, but alignment moves x and y here, so its children count from
    // the aligned corner. The other drawers get copies, and the children of those elements start
    // from the unaligned position.
    case SBE_CANVAS: AlignBox(alignment, elem->width, elem->height, x, y); break;
    case SBE_GRAPHIC:
        DrawPatchEx(x, y, max_x, max_y, measure, 0, elem->subtype.graphic->crop, alignment,
                    elem->subtype.graphic->patch, elem->translation, CR_NONE, elem->tranmap, take);
        break;
    case SBE_ANIMATION:
    {
        const sbe_animation_t *anim = elem->subtype.animation;
        const int frames = array_size(anim->frames);
        // With no frames or an index out of range the element draws nothing and takes no room.
        if (frames > 0 && anim->frame_index >= 0 && anim->frame_index < frames)
        {
            DrawPatchEx(x, y, max_x, max_y, measure, 0, no_crop, alignment, anim->frames[anim->frame_index].patch,
                        elem->translation, CR_NONE, elem->tranmap, take);
        }
        break;
    }
    case SBE_FACE:
    {
        const sbe_face_t *face = elem->subtype.face;
        if (face->faceindex >= 0 && face->faceindex < array_size(facepatches))
        {
            DrawPatchEx(x, y, max_x, max_y, measure, 0, face->crop, alignment, facepatches[face->faceindex],
                        elem->translation, CR_NONE, elem->tranmap, take);
        }
        break;
    }
    case SBE_FACEBACKGROUND:
        if (displayplayer >= 0 && displayplayer < array_size(facebackpatches))
        {
            DrawPatchEx(x, y, max_x, max_y, measure, 0, *elem->subtype.facebackground, alignment,
                        facebackpatches[displayplayer], elem->translation, CR_NONE, elem->tranmap, take);
        }
        break;
    case SBE_NUMBER:
    case SBE_PERCENT: DrawNumber(x, y, alignment, max_x, max_y, measure, elem, take); break;
    case SBE_COMPONENT: DrawComponent(x, y, alignment, max_x, max_y, measure, elem, take); break;
    case SBE_CAROUSEL:
        // The carousel is left out of every measuring pass, so it takes no room and gives no
        // boxes. Its x is ignored, as the icons are placed around column 160.
        if (!measure)
        {
            DrawCarousel(y, elem);
        }
        break;
    case SBE_LIST: DrawList(x, y, alignment, max_x, max_y, measure, elem, take); break;
    case SBE_STRING:
        DrawStringLine(x, y, alignment, max_x, max_y, measure, &elem->subtype.string->line, elem,
                       elem->subtype.string->font, take);
        break;
    case SBE_MINIMAP: DrawMinimap(x, y, alignment, max_x, max_y, measure, elem, take); break;
    default: break;
    }


    // A list draws its own children.
    for (int i = 0; elem->type != SBE_LIST && i < array_size(elem->children); i++)
    {
        sbarelem_t *child = &elem->children[i];
        // A hidden child takes its whole subtree with it, both in drawing and in measuring.
        if (child->visible)
        {
            DrawElem(x, y, max_x, max_y, measure, child, false, take);
        }
    }
    if (take)
    {
        // Gives the box list back after a skipped element, so that its later siblings are recorded
        // again.
        take->boxes = boxes;
    }
}
