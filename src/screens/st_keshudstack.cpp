// The alternative HUD's eight widget stacks: text widgets whose settings
// item has x and y both -1 are queued at start-up in the stack their item
// names, sorted once by rank, and laid out every tic one after the other
// from the stack's anchor, so that an empty or hidden member leaves no
// gap.  The messages and the chat line are placed first, then the minimap
// keeps its place under them, then the readouts: each member, from its
// anchor outward, keeps only the lines that fit before meeting the bar's
// other elements, the minimap, a widget placed before it or the screen's
// edge.  The minimap is not drawn in a tic where the messages push it off
// the screen, onto the bar or over their own lines, and the command history
// gives way to everything: it is placed last, where its stack keeps room
// for it.  Each queue has a fixed number of entries; a widget that finds
// its queue full is left where it is, with one warning.
#include "screens/st_keshudbar.h"

#include <algorithm>

#include "core/i_system.h"
#include "core/m_array.h"
#include "screens/hu_stuff.h"
#include "screens/st_bar.h"
#include "screens/st_stuff.h"
#include "state/d_state.h"
#include "state/v_screen.h"

keshud_stackqueue_t keshud_stackqueues[KESHUD_STACKS];

namespace
{

// The direction KeshudSortWidgets orders in (set per queue while sorting).
bool sort_descending;
bool full_warned;

bool IsMessageOrChat(const sbe_widget_t *widget)
{
    return widget->type == SBW_MESSAGE || widget->type == SBW_CHAT;
}

int OccupiedCount(const keshud_stackqueue_t *queue)
{
    int n = 0;
    while (n < KESHUD_STACK_ENTRIES && queue->entries[n].item != nullptr)
    {
        n++;
    }
    return n;
}

// Whether a line takes room in the stack: one with a width, or any line of
// the chat widget while the local player types.
bool LineCounts(const sbe_widget_t *widget, const widgetline_t *line)
{
    return line->width != 0 || (widget->type == SBW_CHAT && chat_on);
}

} // namespace

keshud_widgetspec_t *KeshudWidgetItem(int widget_type)
{
    keshud_t &k = keshud;
    switch (widget_type)
    {
    case SBW_STAT_TOTALS: return &k.sts;
    case SBW_TIME: return &k.time;
    case SBW_COORDINATES: return &k.coord;
    case SBW_FPS_COUNTER: return &k.fps;
    case SBW_RENDER_STATS: return &k.rate;
    case SBW_COMMAND_HISTORY: return &k.cmd;
    case SBW_SPEEDOMETER: return &k.speed;
    case SBW_MESSAGE: return &k.message;
    case SBW_ANNOUNCE_LEVEL_TITLE: return &k.secret;
    case SBW_CHAT: return &k.message;
    case SBW_LEVEL_TITLE: return &k.title;
    case SBW_POWERUP_TIMERS: return &k.powers;
    default: return nullptr;
    }
}

void KeshudAddToStack(keshud_widgetspec_t *item, sbarelem_t *elem, int stack)
{
    if (item == nullptr || elem == nullptr || elem->type != SBE_COMPONENT || stack < 1 || stack > KESHUD_STACKS)
    {
        return;
    }
    keshud_stackqueue_t *queue = &keshud_stackqueues[stack - 1];
    const int n = OccupiedCount(queue);
    if (n == KESHUD_STACK_ENTRIES)
    {
        if (!full_warned)
        {
            I_Printf(PRINT_WARNING, "KESHUD: stack %d holds %d widgets, more are not stacked", stack,
                     KESHUD_STACK_ENTRIES);
            full_warned = true;
        }
        return;
    }
    const int type = elem->subtype.widget->type;
    keshud_stackentry_t &entry = queue->entries[n];
    entry.item = item;
    entry.element = elem;
    entry.order = type == SBW_MESSAGE ? -2 : type == SBW_CHAT ? -1 : item->order;
}

int KeshudSortWidgets(const keshud_stackentry_t *a, const keshud_stackentry_t *b)
{
    const int difference = (a->order > b->order) - (a->order < b->order);
    return sort_descending ? -difference : difference;
}

void ST_KeshudInitStacks(statusbar_t *bar)
{
    for (keshud_stackqueue_t &queue : keshud_stackqueues)
    {
        queue = keshud_stackqueue_t{};
    }
    full_warned = false;

    for (int i = 0; bar != nullptr && i < array_size(bar->children); i++)
    {
        sbarelem_t *elem = &bar->children[i];
        if (elem->type != SBE_COMPONENT || elem->subtype.widget == nullptr)
        {
            continue;
        }
        keshud_widgetspec_t *item = KeshudWidgetItem(elem->subtype.widget->type);
        if (item == nullptr || item->x != -1 || item->y != -1)
        {
            continue;
        }
        const bool message_or_chat = IsMessageOrChat(elem->subtype.widget);
        if (elem->subtype.widget->type == SBW_CHAT && keshud.message_defx)
        {
            elem->x = 0;
            elem->alignment = SBA_WIDE_LEFT;
        }
        KeshudAddToStack(item, elem, item->stack);
        if (message_or_chat && item->stack <= 7)
        {
            KeshudAddToStack(item, elem, item->stack + 1);
        }
    }

    for (int s = 0; s < KESHUD_STACKS; s++)
    {
        keshud_stackqueue_t &queue = keshud_stackqueues[s];
        sort_descending = keshud.stack[s].vlign == -1;
        std::stable_sort(queue.entries, queue.entries + OccupiedCount(&queue),
                         [](const keshud_stackentry_t &a, const keshud_stackentry_t &b) {
                             return KeshudSortWidgets(&a, &b) < 0;
                         });
    }
}

namespace
{

// The rows the first n lines of a stacked widget take in its stack, the
// row of their drop shadow included.
int StackRows(const sbe_widget_t *widget, int n)
{
    const int f = widget->font ? widget->font->maxheight : 0;
    int rows = 0;
    bool shadow = false;
    for (int l = 0; l < n && l < array_size(widget->lines); l++)
    {
        const widgetline_t &line = widget->lines[l];
        if (LineCounts(widget, &line))
        {
            rows += f;
            shadow = shadow || ST_LineShadowed(widget->font, line.string);
        }
    }
    return rows + shadow;
}

// Whether the element is queued in its own stack (not only reserving room
// in the next one).
bool Stacked(const sbarelem_t *elem)
{
    for (const keshud_stackqueue_t &queue : keshud_stackqueues)
    {
        for (const keshud_stackentry_t &entry : queue.entries)
        {
            if (entry.item != nullptr && entry.element == elem &&
                &queue == &keshud_stackqueues[entry.item->stack - 1])
            {
                return true;
            }
        }
    }
    return false;
}

// The lines' offsets for the alignment the stack has just given, so that
// they are drawn (and fitted) where the stack puts them from the first tic.
void AlignLines(sbarelem_t *elem)
{
    sbe_widget_t *widget = elem->subtype.widget;
    for (int l = 0; l < array_size(widget->lines); l++)
    {
        widgetline_t &line = widget->lines[l];
        line.xoffset = ST_AlignOffset(elem->alignment, line.width);
    }
}

// Places a stacked widget at its turn in its stack, `used` rows from the
// anchor (a stack below its anchor starts at `start`).  With `placed` (what
// the stacked widgets must not meet: the bar's elements that are not
// stacked, pop-ups aside, then each widget as it is placed) it keeps the
// lines that fit and adds their boxes; without, it keeps every line.
// Gives the rows it takes.
int Place(sbarelem_t *elem, const keshud_picspec_t &anchor, int start, int used, std::vector<st_box_t> *placed)
{
    const sbe_widget_t *widget = elem->subtype.widget;
    const int n = array_size(widget->lines);
    int kept = n;
    if (anchor.vlign == -1)
    {
        // Upward from the anchor: fewer lines move down toward it.
        for (; placed && kept > 0; kept--)
        {
            const int y = anchor.y - used - StackRows(widget, kept);
            if (ST_LinesThatFit(elem, {elem->x, y, elem->alignment}, *placed) >= kept)
            {
                break;
            }
        }
        elem->y = anchor.y - used - StackRows(widget, kept);
    }
    else
    {
        elem->y = start + used;
        if (placed)
        {
            kept = ST_LinesThatFit(elem, {elem->x, elem->y, elem->alignment}, *placed);
        }
    }
    ST_KeepLines(elem, kept);
    if (placed)
    {
        st_linewalk_t walk = {elem, {elem->x, elem->y, elem->alignment}, 0};
        st_box_t line;
        while (ST_WalkLines(&walk, &line))
        {
            placed->push_back(line);
        }
    }
    return StackRows(widget, kept);
}

} // namespace

namespace
{

// The command history gives way to every other widget: it is fitted after
// all stacks, in the place its stack keeps for it.
struct deferred_t
{
    sbarelem_t *elem;
    const keshud_picspec_t *anchor;
    int start, used;
};

// Places the members of every stack in turn, each from the anchor outward:
// the messages and the chat line (always nearest their anchors) in the
// first round, the readouts in the second, after the rows the first round's
// members take.  The command history is kept for last.
void PlaceStacks(bool messages, std::vector<st_box_t> *placed, deferred_t *history)
{
    player_t *player = &players[displayplayer];
    for (int s = 1; s <= KESHUD_STACKS; s++)
    {
        keshud_stackqueue_t &queue = keshud_stackqueues[s - 1];
        const keshud_picspec_t &anchor = keshud.stack[s - 1];
        const int n = OccupiedCount(&queue);

        // A stack centred on its anchor starts half its rows above it.
        int start = anchor.y;
        if (anchor.vlign == 0)
        {
            for (int i = 0; i < n; i++)
            {
                const sbe_widget_t *widget = queue.entries[i].element->subtype.widget;
                const int f = widget->font ? widget->font->maxheight : 0;
                if (!ST_CheckConditions(queue.entries[i].element->conditions, player))
                {
                    continue;
                }
                for (int l = 0; l < array_size(widget->lines); l++)
                {
                    start -= LineCounts(widget, &widget->lines[l]) ? f / 2 : 0;
                }
            }
        }

        // From the anchor outward: the queue is sorted so that its first
        // member is nearest a top or centred anchor and its last nearest an
        // anchor below.
        int used = 0;
        for (int k = 0; k < n; k++)
        {
            const keshud_stackentry_t &entry = queue.entries[anchor.vlign == -1 ? n - 1 - k : k];
            sbarelem_t *elem = entry.element;
            const sbe_widget_t *widget = elem->subtype.widget;
            if (!ST_CheckConditions(elem->conditions, player))
            {
                continue;
            }
            const bool first_round = IsMessageOrChat(widget);
            if (entry.item->stack != s || first_round != messages)
            {
                // Room kept for a widget of the stack before, or placed
                // in the other round (the messages before the readouts;
                // none of the readouts lies nearer the anchor).
                if (!messages || first_round)
                {
                    used += StackRows(widget, array_size(widget->lines));
                }
                continue;
            }
            if (!(first_round && keshud.message_defx))
            {
                elem->x = anchor.x;
                elem->alignment = KeshudAlignment(anchor.align, anchor.wide);
                AlignLines(elem);
            }
            if (placed && widget->type == SBW_COMMAND_HISTORY && history->elem == nullptr)
            {
                *history = {elem, &anchor, start, used};
                used += StackRows(widget, array_size(widget->lines));
                continue;
            }
            used += Place(elem, anchor, start, used, placed);
        }
    }
}

// Whether the box lies on the screen, its widescreen margins included.
bool OnScreen(const st_box_t &box)
{
    return box.x0 >= -video.wide_delta && box.x1 <= video.base_width - video.wide_delta && box.y0 >= 0 &&
           box.y1 <= SCREENHEIGHT;
}

// The minimap keeps its place under the messages, and the readouts placed
// after it fit around it.  Where the messages push it off the screen, onto
// the bar's elements or over a line of theirs, it is not drawn this tic
// (the messages keep their lines).
void FitMinimap(std::vector<st_box_t> &boxes)
{
    for (int i = 0; i < array_size(statusbar->children); i++)
    {
        sbarelem_t *elem = &statusbar->children[i];
        if (!elem->visible || elem->type != SBE_MINIMAP)
        {
            continue;
        }
        const size_t end = boxes.size();
        ST_ElemBoxes(elem, 0, boxes);
        for (size_t m = end; m < boxes.size() && elem->visible; m++)
        {
            elem->visible = OnScreen(boxes[m]);
            for (size_t b = 0; b < end && elem->visible; b++)
            {
                elem->visible = !ST_BoxesMeet(boxes[m], boxes[b]);
            }
        }
        if (!elem->visible)
        {
            boxes.resize(end);
        }
    }
}

} // namespace

void UpdateKeshudStacks(std::vector<st_box_t> &boxes)
{
    // Only on the alternative HUD in use is there a bar to fit into.
    boxes.clear();
    std::vector<st_box_t> *const placed = st_keshud && statusbar != nullptr ? &boxes : nullptr;
    for (int i = 0; placed && i < array_size(statusbar->children); i++)
    {
        sbarelem_t *elem = &statusbar->children[i];
        if (elem->visible && !ST_PopUp(elem) && !Stacked(elem) && elem->type != SBE_MINIMAP)
        {
            ST_ElemBoxes(elem, 0, boxes);
        }
    }

    deferred_t history = {};
    PlaceStacks(true, placed, &history);
    if (placed)
    {
        FitMinimap(boxes);
    }
    PlaceStacks(false, placed, &history);
    if (history.elem != nullptr)
    {
        Place(history.elem, *history.anchor, history.start, history.used, placed);
    }
}
