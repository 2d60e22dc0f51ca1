// The room of the text widgets.  Widgets that grow with the settings (the
// message lines, the command history, the readouts stacked on the
// alternative HUD) can ask for more rows than the screen has beside the
// rest; rather than run over it, a widget that gives way keeps only the
// lines that fit before the first thing in its way.  This file owns the
// walk of a component's lines that decision works on (a line's box comes
// from the columns its glyphs take by the measuring rule, blanks at either
// end left out, the rows they ink and its drop shadow; an element's boxes
// and place come from the drawer's own measuring pass), the count of lines
// that fit, and the fitting of the widgets that give way on the bars of the
// definition (the coordinates, then the command history).  The alternative
// HUD's stacks fit their members as they place them (st_keshudstack.cpp),
// the intermission its history on its page (wi_draw.cpp).
#include "screens/st_bar.h"

#include "core/m_array.h"
#include "screens/hu_stuff.h"
#include "screens/st_stuff.h"
#include "state/d_state.h"
#include "state/v_screen.h"

bool ST_BoxesMeet(const st_box_t &a, const st_box_t &b)
{
    return a.x0 < a.x1 && a.y0 < a.y1 && b.x0 < b.x1 && b.y0 < b.y1 && a.x0 < b.x1 && b.x0 < a.x1 &&
           a.y0 < b.y1 && b.y0 < a.y1;
}

st_box_t ST_WithShadow(st_box_t box)
{
    if (box.x1 < video.base_width - video.wide_delta)
    {
        box.x1++;
    }
    if (box.y1 < SCREENHEIGHT)
    {
        box.y1++;
    }
    return box;
}

bool ST_WalkLines(st_linewalk_t *walk, st_box_t *box)
{
    const sbe_widget_t *widget = walk->elem->subtype.widget;
    if (widget == nullptr || walk->index >= array_size(widget->lines))
    {
        return false;
    }
    const widgetline_t &line = widget->lines[walk->index++];
    *box = {};
    if (widget->font == nullptr || line.string == nullptr || line.string[0] == '\0')
    {
        return true;
    }
    const int h = widget->font->maxheight;
    const int alignment = walk->at.alignment;
    const int y = walk->at.y;
    const int top = (alignment & SBA_VCENTER) ? y - h / 2 : (alignment & SBA_BOTTOM) ? y - h : y;
    // Blanks draw nothing: a padded line takes only the columns of its
    // glyphs, and a font whose pictures are taller than their letters
    // only the rows they ink.
    const int left = walk->at.x + ST_WideShift(alignment) + line.xoffset;
    const st_blanks_t blanks = ST_EndBlanks(widget->font, line.string);
    const st_rows_t rows = ST_InkRows(widget->font, line.string, alignment);
    *box = {left + blanks.lead, top + rows.first, left + line.width - blanks.trail, top + rows.end};
    if (box->x1 > box->x0 && ST_LineShadowed(widget->font, line.string))
    {
        *box = ST_WithShadow(*box);
    }
    const int step = h + line.spacing;
    walk->at.y += (alignment & SBA_BOTTOM) ? -step : step;
    return true;
}

bool ST_PopUp(const sbarelem_t *elem)
{
    return elem->type == SBE_CAROUSEL ||
           (elem->type == SBE_COMPONENT && elem->subtype.widget->type == SBW_ANNOUNCE_LEVEL_TITLE);
}

namespace
{

// Whether a line's box is clear of the boxes and within the screen's rows.
bool Clear(const st_box_t &line, std::span<const st_box_t> boxes)
{
    if (line.x1 <= line.x0 || line.y1 <= line.y0)
    {
        return true;
    }
    if (line.y0 < 0 || line.y1 > SCREENHEIGHT)
    {
        return false;
    }
    for (const st_box_t &box : boxes)
    {
        if (ST_BoxesMeet(line, box))
        {
            return false;
        }
    }
    return true;
}

} // namespace

int ST_LinesThatFit(const sbarelem_t *elem, st_place_t place, std::span<const st_box_t> boxes)
{
    st_linewalk_t walk = {elem, place, 0};
    st_box_t line;
    int kept = 0;
    while (ST_WalkLines(&walk, &line) && Clear(line, boxes))
    {
        kept++;
    }
    return kept;
}

void ST_KeepLines(sbarelem_t *elem, int n)
{
    sbe_widget_t *widget = elem->subtype.widget;
    if (n >= array_size(widget->lines))
    {
        return;
    }
    array_resize(widget->lines, n);
    ST_MeasureComponent(elem);
}

namespace
{

// Whether the element is the target or holds it among its children.
bool Holds(const sbarelem_t *elem, const sbarelem_t *target)
{
    if (elem == target)
    {
        return true;
    }
    for (int i = 0; i < array_size(elem->children); i++)
    {
        if (Holds(&elem->children[i], target))
        {
            return true;
        }
    }
    return false;
}

// The first component of the widget type in the element's tree (only among
// the visible elements when asked: a hidden element's children keep the
// visibility they had when it was last shown).
sbarelem_t *FindWidget(sbarelem_t *elem, int type, bool visible_only)
{
    if (visible_only && !elem->visible)
    {
        return nullptr;
    }
    if (elem->type == SBE_COMPONENT && elem->subtype.widget->type == type)
    {
        return elem;
    }
    for (int i = 0; i < array_size(elem->children); i++)
    {
        if (sbarelem_t *found = FindWidget(&elem->children[i], type, visible_only))
        {
            return found;
        }
    }
    return nullptr;
}

// Keeps the most of a component's first lines that fit (clear of the boxes
// and within the screen's rows) where the top-level element holding it
// places them: fewer lines can move them (in a list aligned on its bottom,
// toward its anchor), so each count is placed anew.
void KeepLinesThatFit(sbarelem_t *holder, int y0, sbarelem_t *elem, std::span<const st_box_t> boxes)
{
    st_place_t place;
    for (int kept = array_size(elem->subtype.widget->lines); kept > 0; kept--)
    {
        if (!ST_FindPlace(holder, y0, elem, &place) || ST_LinesThatFit(elem, place, boxes) >= kept)
        {
            return;
        }
        ST_KeepLines(elem, kept - 1);
        ST_MeasureElem(holder);
    }
}

} // namespace

sbarelem_t *ST_FindWidget(statusbar_t *bar, int type, bool visible_only)
{
    for (int i = 0; i < array_size(bar->children); i++)
    {
        if (sbarelem_t *found = FindWidget(&bar->children[i], type, visible_only))
        {
            return found;
        }
    }
    return nullptr;
}

void ST_FitGivingWidgets(std::vector<st_box_t> &boxes)
{
    if (statusbar == nullptr || st_keshud)
    {
        return;
    }
    // In the order they give way; a bar may hold one of them twice, under
    // opposite conditions, so the one shown gives way.
    sbarelem_t *const giving[2] = {ST_FindWidget(statusbar, SBW_COORDINATES, true),
                                   ST_FindWidget(statusbar, SBW_COMMAND_HISTORY, true)};
    const int y0 = statusbar->fullscreenrender ? 0 : SCREENHEIGHT - statusbar->height;
    for (int g = 0; g < 2; g++)
    {
        sbarelem_t *elem = giving[g];
        // The top-level element that holds it places it (its other
        // children move with it and are not in its way); the widgets that
        // give way after it are not in its way either.
        sbarelem_t *holder = nullptr;
        for (int i = 0; elem && i < array_size(statusbar->children) && holder == nullptr; i++)
        {
            if (Holds(&statusbar->children[i], elem))
            {
                holder = &statusbar->children[i];
            }
        }
        if (holder == nullptr)
        {
            continue;
        }
        const sbarelem_t *later = g + 1 < 2 ? giving[g + 1] : nullptr;
        boxes.clear();
        for (int i = 0; i < array_size(statusbar->children); i++)
        {
            sbarelem_t *other = &statusbar->children[i];
            if (other != holder && other->visible && !ST_PopUp(other))
            {
                ST_ElemBoxes(other, y0, boxes, later);
            }
        }
        KeepLinesThatFit(holder, y0, elem, boxes);
    }
}
