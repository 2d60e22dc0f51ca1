// Windows: the stack, creation and closing, layout of the frame, table and
// actions, the window action widget and the message box.

#include "textui/txt_window.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/i_system.h"
#include "core/m_misc.h"
#include "textui/txt_label.h"
#include "textui/txt_main.h"
#include "textui/txt_separator.h"

// Keeps the open windows in an array whose last used slot is the top, moves the focus as that top
// changes, and works out the cells of a frame from its anchor. TXT_NewWindow builds the record,
// pushes it and gives it two default actions; an action's "pressed" signal carries the window as
// user data, so the handler can close it or pass a key to its table. TXT_LayoutWindow measures
// before it places, and has to run again after content, title, actions or anchor change.
txt_window_t *all_windows[TXT_MAX_WINDOWS];
// Slots 0 to num_windows - 1 are in use, and TXT_CloseWindow nulls the slot it vacates.
int num_windows = 0;

const txt_widget_class_t txt_window_action_class = {
    TXT_AlwaysSelectable,       TXT_WindowActionSizeCalc,   TXT_WindowActionDrawer, TXT_WindowActionKeyPress,
    TXT_WindowActionDestructor, TXT_WindowActionMousePress, nullptr,                nullptr,
};

txt_window_t *TXT_GetActiveWindow(void)
{
    return num_windows > 0 ? all_windows[num_windows - 1] : nullptr;
}

// Closing the window also frees the action that is emitting. That works because the emission holds
// frees, so the action's record outlives this handler.
void WindowCloseCallback(txt_widget_t *, void *window)
{
    TXT_CloseWindow(static_cast<txt_window_t *>(window));
}

// The key goes straight to the table, not to the action: the action's own key is Enter, so it
// would emit "pressed" again and end up back here.
void WindowSelectCallback(txt_widget_t *, void *window)
{
    TXT_TableKeyPress(static_cast<txt_window_t *>(window), TXT_KEY_ENTER);
}

txt_window_t *TXT_NewWindow(const char *title)
{
    // Tested before anything is allocated or pushed; with 128 slots the last window takes index
    // 127.
    if (num_windows >= TXT_MAX_WINDOWS)
    {
        I_Error("TXT_NewWindow: no more than %d windows can be open at once", TXT_MAX_WINDOWS);
    }

    // Zeroed memory leaves the action slots and listeners null, and TXT_PutWindowAction and
    // TXT_CloseWindow read a non-null slot as an action to free.
    auto *window = static_cast<txt_window_t *>(std::calloc(1, sizeof(txt_window_t)));
    TXT_InitTable(window, 1);
    window->title = title != nullptr ? M_StringDuplicate(title) : nullptr;
    window->vert_align = TXT_VERT_CENTER;
    window->horiz_align = TXT_HORIZ_CENTER;
    window->anchor_x = TXT_SCREEN_W / 2;
    window->anchor_y = TXT_SCREEN_H / 2;
    // The built-in separator row: on the title's underline, or on the top
    // border, where it draws nothing; a labelled separator added first
    // replaces it.
    TXT_AddWidget(window, TXT_NewSeparator(nullptr));

    // Fetched before the push, since afterwards TXT_GetActiveWindow would return the new window
    // itself.
    txt_window_t *below = TXT_GetActiveWindow();
    if (below != nullptr)
    {
        TXT_FocusWidget(below, 0);
    }
    all_windows[num_windows++] = window;
    TXT_FocusWidget(window, 1);

    txt_window_action_t *close = TXT_NewWindowAction(TXT_KEY_ESCAPE, "Close");
    TXT_ConnectSignal(close, "pressed", WindowCloseCallback, window);
    TXT_PutWindowAction(window, TXT_HORIZ_ACTION_LEFT, close);
    txt_window_action_t *select = TXT_NewWindowAction(TXT_KEY_ENTER, "Select");
    TXT_ConnectSignal(select, "pressed", WindowSelectCallback, window);
    TXT_PutWindowAction(window, TXT_HORIZ_ACTION_RIGHT, select);
    return window;
}

void TXT_CloseWindow(txt_window_t *window)
{
    // A window closed twice within one emission (its record is still held)
    // is closed once.
    int index = -1;
    for (int i = 0; i < num_windows; i++)
    {
        if (all_windows[i] == window)
        {
            index = i;
        }
    }
    if (index < 0)
    {
        return;
    }

    // The hold spans the signal and the frees below, so the record stays valid until the last use
    // of it here, whoever called.
    TXT_HoldFrees();
    TXT_EmitSignal(window, "closed");
    TXT_FocusWidget(window, 0);

    // Closes the gap while keeping the order: closing index 1 of 4 moves slots 2 and 3 down to 1
    // and 2, then slot 3 is nulled.
    for (int i = index; i < num_windows - 1; i++)
    {
        all_windows[i] = all_windows[i + 1];
    }
    all_windows[--num_windows] = nullptr;
    if (num_windows > 0)
    {
        TXT_FocusWidget(all_windows[num_windows - 1], 1);
    }

    std::free(window->title);
    window->title = nullptr;
    for (txt_window_action_t *&action : window->actions)
    {
        if (action != nullptr)
        {
            TXT_FreeWidget(action);
            action = nullptr;
        }
    }
    TXT_FreeWidget(window);
    TXT_ReleaseFrees();
}

// Only stores the placement; the frame moves at the next TXT_LayoutWindow.
void TXT_PlaceWindow(txt_window_t *window, int horiz_align, int vert_align, int x, int y)
{
    window->horiz_align = horiz_align;
    window->vert_align = vert_align;
    window->anchor_x = x;
    window->anchor_y = y;
}

namespace
{

// Where a frame of the size starts so that its start (0), middle (1) or end
// (2) sits at the anchor; the same rule for columns and rows.
int FrameStart(int anchor, int size, int align)
{
    // With anchor 40 and size 20 the frame covers 40 to 59 for 0, 30 to 49 for 1, and 21 to 40 for
    // 2, where the + 1 makes the anchor the last cell.
    switch (align)
    {
    case 0:
        return anchor;
    case 1:
        return anchor - size / 2;
    default:
        return anchor - size + 1;
    }
}

} // namespace

void TXT_LayoutWindow(txt_window_t *window)
{
    TXT_CalcTableSize(window);
    unsigned int actions_w = 0, actions_h = 0;
    for (txt_window_action_t *action : window->actions)
    {
        if (action != nullptr)
        {
            TXT_CalcWidgetSize(action);
            actions_w += action->w;
            actions_h = std::max(actions_h, action->h);
        }
    }

    // The table gets a blank column on each side, the actions none. A table 20 wide with actions
    // 30 wide gives content 30, frame 32 and a table widened to 28.
    const unsigned int content_w = std::max(window->w + 2, actions_w);
    window->window_w = content_w + 2;
    // The table's first row lies on the title's underline or on the top border. So a title adds
    // top border, title row and bottom border, and without one only the bottom border is added.
    // Actions add their height and a dividing row.
    window->window_h = window->h + (window->title != nullptr ? 3 : 1);
    if (actions_h > 0)
    {
        window->window_h += actions_h + 1;
    }

    // Signed copies, because a frame larger than its anchor allows starts at a negative cell,
    // which unsigned arithmetic would wrap.
    const int fw = (int)window->window_w, fh = (int)window->window_h;
    window->window_x = FrameStart(window->anchor_x, fw, window->horiz_align);
    window->window_y = FrameStart(window->anchor_y, fh, window->vert_align);

    window->w = content_w - 2;
    window->x = window->window_x + 2;
    window->y = window->window_y + (window->title != nullptr ? 2 : 0);

    txt_window_action_t *left = window->actions[TXT_HORIZ_ACTION_LEFT];
    txt_window_action_t *center = window->actions[TXT_HORIZ_ACTION_CENTER];
    txt_window_action_t *right = window->actions[TXT_HORIZ_ACTION_RIGHT];
    const int left_w = left != nullptr ? (int)left->w : 0;
    const int center_w = center != nullptr ? (int)center->w : 0;
    const int right_w = right != nullptr ? (int)right->w : 0;
    for (txt_window_action_t *action : window->actions)
    {
        if (action != nullptr)
        {
            action->y = window->window_y + fh - 1 - (int)action->h;
        }
    }
    if (left != nullptr)
    {
        left->x = window->window_x + 1;
    }
    if (right != nullptr)
    {
        right->x = window->window_x + fw - 1 - right_w;
    }
    if (center != nullptr)
    {
        // Centres in the space between the outer actions, not in the frame. With fw 40, left 11,
        // right 14 and center 9 the offset is 11 + 15 / 2 - 4 + 0, computed as 11 + (40 - 11 - 14
        // - 9) / 2 = 14.
        center->x = window->window_x + left_w + (fw - left_w - right_w - center_w) / 2;
    }
    for (txt_window_action_t *action : window->actions)
    {
        if (action != nullptr)
        {
            TXT_LayoutWidget(action);
        }
    }

    // Comes last because the table places its cells from the final x, y and w set above.
    TXT_TableLayout(window);
}

// Window actions.

txt_window_action_t *TXT_NewWindowAction(int key, const char *label)
{
    auto *action = static_cast<txt_window_action_t *>(std::calloc(1, sizeof(txt_window_action_t)));
    TXT_InitWidget(action, &txt_window_action_class);
    action->key = key;
    action->label = M_StringDuplicate(label);
    return action;
}

// The window takes ownership and frees the action it replaces; null empties the place. With a
// position out of range nothing is taken, so the action stays the caller's.
void TXT_PutWindowAction(txt_window_t *window, int position, txt_window_action_t *action)
{
    if (position < TXT_HORIZ_ACTION_LEFT || position > TXT_HORIZ_ACTION_RIGHT)
    {
        return;
    }
    if (window->actions[position] != nullptr)
    {
        TXT_FreeWidget(window->actions[position]);
    }
    window->actions[position] = action;
    if (action != nullptr)
    {
        action->parent = window;
    }
}

// The 3 counts the two outer spaces and the "=" that the drawer writes: "ESC" and "Close" give 3 +
// 5 + 3 = 11.
void TXT_WindowActionSizeCalc(txt_widget_t *widget)
{
    auto *action = static_cast<txt_window_action_t *>(widget);
    char buf[10];
    TXT_GetKeyDescription(action->key, buf, sizeof(buf));
    action->w = TXT_UTF8_Strlen(action->label) + (unsigned int)std::strlen(buf) + 3;
    action->h = 1;
}

void TXT_WindowActionDrawer(txt_widget_t *widget)
{
    auto *action = static_cast<txt_window_action_t *>(widget);
    char buf[10];
    TXT_GetKeyDescription(action->key, buf, sizeof(buf));
    TXT_SetWidgetBG(action);
    TXT_DrawString(" ");
    fgcolor = TXT_PointerOverWidget(action) ? TXT_COLOR_BRIGHT_WHITE : TXT_COLOR_BRIGHT_GREEN;
    TXT_DrawString(buf);
    fgcolor = TXT_COLOR_BRIGHT_CYAN;
    TXT_DrawString("=");
    fgcolor = TXT_COLOR_BRIGHT_WHITE;
    TXT_DrawString(action->label);
    TXT_DrawString(" ");
}

// Letters match in either case, other keys exactly; 1 tells the caller that the key was used.
int TXT_WindowActionKeyPress(txt_widget_t *widget, int key)
{
    auto *action = static_cast<txt_window_action_t *>(widget);
    const auto lower = [](int k) { return k >= 'A' && k <= 'Z' ? k - 'A' + 'a' : k; };
    if (lower(key) == lower(action->key))
    {
        TXT_EmitSignal(action, "pressed");
        return 1;
    }
    return 0;
}

void TXT_WindowActionMousePress(txt_widget_t *widget, int, int, int b)
{
    if (b == TXT_MOUSE_LEFT)
    {
        TXT_EmitSignal(widget, "pressed");
    }
}

void TXT_WindowActionDestructor(txt_widget_t *widget)
{
    auto *action = static_cast<txt_window_action_t *>(widget);
    std::free(action->label);
    action->label = nullptr;
}

// The message box.

txt_window_t *TXT_MessageBox(const char *title, const char *format, ...)
{
    // Longer messages are cut to 255 characters by vsnprintf.
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);

    txt_window_t *window = TXT_NewWindow(title);
    TXT_AddWidget(window, TXT_NewLabel(message));
    // Drops the two default actions, leaving a single Close in the middle.
    TXT_PutWindowAction(window, TXT_HORIZ_ACTION_LEFT, nullptr);
    TXT_PutWindowAction(window, TXT_HORIZ_ACTION_RIGHT, nullptr);
    txt_window_action_t *close = TXT_NewWindowAction(TXT_KEY_ESCAPE, "Close");
    TXT_ConnectSignal(close, "pressed", WindowCloseCallback, window);
    TXT_PutWindowAction(window, TXT_HORIZ_ACTION_CENTER, close);
    return window;
}
