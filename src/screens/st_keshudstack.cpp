// The alternative HUD's eight widget stacks: text widgets whose settings
// item has x and y both -1 are queued at start-up in the stack their item
// names, sorted once by rank, and laid out every tic one after the other
// from the stack's anchor, so that an empty or hidden member leaves no
// gap.  Each queue has a fixed number of entries; a widget that finds its
// queue full is left where it is, with one warning.
#include "screens/st_keshudbar.h"

#include <algorithm>

#include "core/i_system.h"
#include "core/m_array.h"
#include "screens/hu_stuff.h"
#include "screens/st_bar.h"
#include "screens/st_stuff.h"
#include "state/d_state.h"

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

void UpdateKeshudStacks(void)
{
    player_t *player = &players[displayplayer];
    for (int s = 1; s <= KESHUD_STACKS; s++)
    {
        keshud_stackqueue_t &queue = keshud_stackqueues[s - 1];
        const keshud_picspec_t &anchor = keshud.stack[s - 1];
        const int n = OccupiedCount(&queue);
        queue.offset = 0;

        for (int i = 0; i < n; i++)
        {
            const keshud_stackentry_t &entry = queue.entries[i];
            const sbe_widget_t *widget = entry.element->subtype.widget;
            if (!ST_CheckConditions(entry.element->conditions, player) || array_size(widget->lines) == 0)
            {
                continue;
            }
            const int f = widget->font ? widget->font->maxheight : 0;
            const int step = anchor.vlign == -1 ? f : anchor.vlign == 0 ? f / 2 : 0;
            for (int l = 0; l < array_size(widget->lines); l++)
            {
                if (LineCounts(widget, &widget->lines[l]))
                {
                    queue.offset += step;
                }
            }
        }

        for (int i = 0; i < n; i++)
        {
            const keshud_stackentry_t &entry = queue.entries[i];
            sbarelem_t *elem = entry.element;
            const sbe_widget_t *widget = elem->subtype.widget;
            if (!ST_CheckConditions(elem->conditions, player))
            {
                continue;
            }
            if (entry.item->stack == s)
            {
                elem->y = anchor.y - queue.offset;
                if (!(IsMessageOrChat(widget) && keshud.message_defx))
                {
                    elem->x = anchor.x;
                    elem->alignment = KeshudAlignment(anchor.align, anchor.wide);
                }
            }
            const int f = widget->font ? widget->font->maxheight : 0;
            for (int l = 0; l < array_size(widget->lines); l++)
            {
                if (LineCounts(widget, &widget->lines[l]))
                {
                    queue.offset -= f;
                }
            }
        }
    }
}
