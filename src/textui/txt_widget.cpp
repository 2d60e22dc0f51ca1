// Widget header, signals, deferred frees, focus and hover.

#include "textui/txt_widget.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/i_system.h"
#include "core/m_misc.h"
#include "textui/txt_main.h"
#include "textui/txt_table.h"
#include "textui/txt_window.h"

namespace
{

// Gives every widget its common header and sends each operation through the widget's class, where
// a missing class or entry means nothing happens. Signals run the handlers stored in a callback
// table with a reference count. Frees asked for while a hold is open are queued, and the outermost
// release carries them out, so a handler may free the very widget whose signal is running.
int hold_depth = 0;
std::vector<txt_widget_t *> pending_frees;

// The widget holds one reference and each running signal another; the last one released frees the
// table together with its copied signal names.
void ReleaseCallbackTable(txt_callback_table_t *table)
{
    if (--table->refcount > 0)
    {
        return;
    }
    for (int i = 0; i < table->num_callbacks; i++)
    {
        std::free(table->callbacks[i].signal_name);
    }
    std::free(table->callbacks);
    std::free(table);
}

// The destructor runs first because it still needs the widget's fields. The record itself goes to
// free, so widgets must come from the C allocator.
void FreeNow(txt_widget_t *widget)
{
    if (widget->widget_class != nullptr && widget->widget_class->destructor != nullptr)
    {
        widget->widget_class->destructor(widget);
    }
    ReleaseCallbackTable(widget->callback_table);
    std::free(widget);
}

} // namespace

// Call once per record: it allocates a new callback table without releasing an earlier one. Fields
// that a derived type adds are left alone, so their creators set or zero them.
void TXT_InitWidget(txt_widget_t *widget, const txt_widget_class_t *widget_class)
{
    widget->widget_class = widget_class;
    widget->callback_table = static_cast<txt_callback_table_t *>(std::calloc(1, sizeof(txt_callback_table_t)));
    widget->callback_table->refcount = 1;
    widget->visible = 1;
    widget->align = TXT_HORIZ_LEFT;
    widget->focused = 0;
    widget->x = widget->y = 0;
    widget->w = widget->h = 0;
    widget->parent = nullptr;
}

// Handlers run in the order they were connected, and one connected twice runs twice. The name is
// copied, so the caller's string need not last.
void TXT_ConnectSignal(txt_widget_t *widget, const char *signal_name, txt_widget_signal_func_t func,
                       void *user_data)
{
    txt_callback_table_t *table = widget->callback_table;
    table->callbacks = static_cast<txt_callback_t *>(
        I_Realloc(table->callbacks, sizeof(txt_callback_t) * (size_t)(table->num_callbacks + 1)));
    table->callbacks[table->num_callbacks++] = {M_StringDuplicate(signal_name), func, user_data};
}

void TXT_EmitSignal(txt_widget_t *widget, const char *signal_name)
{
    // Keeps the widget alive until all its handlers have run, even if one of them frees it.
    TXT_HoldFrees();
    txt_callback_table_t *table = widget->callback_table;
    table->refcount++;
    // A handler may connect more handlers: the count is read again each time.
    for (int i = 0; i < table->num_callbacks; i++)
    {
        if (std::strcmp(table->callbacks[i].signal_name, signal_name) == 0)
        {
            // Indexed afresh each time, because connecting a handler may move the array.
            table->callbacks[i].func(widget, table->callbacks[i].user_data);
        }
    }
    ReleaseCallbackTable(table);
    // The widget may be gone after this, so nothing may touch it from here on.
    TXT_ReleaseFrees();
}

void TXT_HoldFrees(void)
{
    hold_depth++;
}

void TXT_ReleaseFrees(void)
{
    // Only the outermost release frees anything: a signal sent from within a handler takes the
    // depth from 2 back to 1 and leaves the queue alone.
    if (hold_depth > 1)
    {
        hold_depth--;
        return;
    }
    // Freeing one widget may free others (a window's contents); those go
    // straight away, as nothing holds them any more.
    while (!pending_frees.empty())
    {
        // The depth is still 1 when a hold ends, so frees made by a destructor are queued again
        // rather than added to the batch being walked. A table within a table goes in turns: the
        // outer one, the inner one, then the inner one's cells.
        std::vector<txt_widget_t *> batch;
        batch.swap(pending_frees);
        for (txt_widget_t *widget : batch)
        {
            FreeNow(widget);
        }
    }
    hold_depth = 0;
}

void TXT_FreeWidget(txt_widget_t *widget)
{
    if (widget == nullptr)
    {
        return;
    }
    if (hold_depth > 0)
    {
        // A widget freed twice during a hold is queued once.
        if (std::find(pending_frees.begin(), pending_frees.end(), widget) == pending_frees.end())
        {
            pending_frees.push_back(widget);
        }
        return;
    }
    FreeNow(widget);
}

void TXT_FocusWidget(txt_widget_t *widget, int focused)
{
    if (widget->focused == focused)
    {
        return;
    }
    // Set before the class is told, so its handler already sees the new state; ChangeSelection in
    // a table relies on this flag.
    widget->focused = focused;
    if (widget->widget_class != nullptr && widget->widget_class->focus_change != nullptr)
    {
        widget->widget_class->focus_change(widget, focused);
    }
}

// Focus wins over the pointer. With neither, the background stays as the caller set it.
void TXT_SetWidgetBG(txt_widget_t *widget)
{
    if (widget->focused)
    {
        bgcolor = TXT_COLOR_GREY;
    }
    else if (TXT_PointerOverWidget(widget))
    {
        bgcolor = TXT_COLOR_CYAN;
    }
}

int TXT_PointerOverWidget(txt_widget_t *widget)
{
    txt_window_t *top = TXT_GetActiveWindow();
    txt_widget_t *root = widget;
    while (root->parent != nullptr)
    {
        root = root->parent;
    }
    // Only widgets in the active window react to the pointer, even where another window's widget
    // lies under it.
    if (top == nullptr || root != top)
    {
        return 0;
    }
    int x, y;
    TXT_MouseCell(&x, &y);
    return x >= widget->x && x < widget->x + (int)widget->w && y >= widget->y && y < widget->y + (int)widget->h;
}

int TXT_AlwaysSelectable(txt_widget_t *)
{
    return 1;
}

int TXT_NeverSelectable(txt_widget_t *)
{
    return 0;
}

int TXT_SelectableWidget(txt_widget_t *widget)
{
    const txt_widget_class_t *c = widget->widget_class;
    return c != nullptr && c->selectable != nullptr ? c->selectable(widget) : 0;
}

void TXT_CalcWidgetSize(txt_widget_t *widget)
{
    const txt_widget_class_t *c = widget->widget_class;
    if (c != nullptr && c->size_calc != nullptr)
    {
        c->size_calc(widget);
    }
}

void TXT_DrawWidget(txt_widget_t *widget)
{
    const txt_widget_class_t *c = widget->widget_class;
    int save_fg, save_bg;
    // Lets a drawer change the colours freely, as the separator does, without affecting the next
    // widget.
    TXT_SaveColors(&save_fg, &save_bg);
    TXT_GotoXY(widget->x, widget->y);
    if (c != nullptr && c->drawer != nullptr)
    {
        c->drawer(widget);
    }
    TXT_RestoreColors(save_fg, save_bg);
}

// A result of 0 means the key was not used, which lets the enclosing table try it.
int TXT_WidgetKeyPress(txt_widget_t *widget, int key)
{
    const txt_widget_class_t *c = widget->widget_class;
    return c != nullptr && c->key_press != nullptr ? c->key_press(widget, key) : 0;
}

void TXT_WidgetMousePress(txt_widget_t *widget, int x, int y, int b)
{
    const txt_widget_class_t *c = widget->widget_class;
    if (c != nullptr && c->mouse_press != nullptr)
    {
        c->mouse_press(widget, x, y, b);
    }
}

void TXT_LayoutWidget(txt_widget_t *widget)
{
    const txt_widget_class_t *c = widget->widget_class;
    if (c != nullptr && c->layout != nullptr)
    {
        c->layout(widget);
    }
}

void TXT_FillWidgetRow(txt_widget_t *widget, int used)
{
    // With w 10 and 7 cells used, 3 spaces follow; nothing is drawn if the row is already full.
    for (int i = used; i < (int)widget->w; i++)
    {
        TXT_DrawString(" ");
    }
}
