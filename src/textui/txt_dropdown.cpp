// The drop-down list and its choice window.

#include "textui/txt_dropdown.h"

#include <algorithm>
#include <cstdlib>

#include "textui/txt_button.h"
#include "textui/txt_main.h"
#include "textui/txt_window.h"

// Shows the text picked by an int variable and lets the user change it in a temporary window of
// buttons. Each button carries its own callback_data_t, through which ItemSelected stores the
// index, emits "changed" on the list and closes the window. Closing by any route emits "closed",
// which frees those records. The variable and the texts stay the caller's and must outlive the
// list.
const txt_widget_class_t txt_dropdown_list_class = {
    TXT_AlwaysSelectable,       TXT_DropdownListSizeCalc,   TXT_DropdownListDrawer, TXT_DropdownListKeyPress,
    TXT_DropdownListDestructor, TXT_DropdownListMousePress, nullptr,                nullptr,
};

namespace
{

// What a button of the choice window stands for; freed when the window
// closes.
struct callback_data_t
{
    txt_window_t *window;
    txt_dropdown_list_t *list;
    int item;
};

// Keeps a variable holding an out-of-range number from indexing past values.
bool ValidIndex(const txt_dropdown_list_t *list, int index)
{
    return index >= 0 && index < list->num_values;
}

void ItemSelected(txt_widget_t *, void *user_data)
{
    auto *data = static_cast<callback_data_t *>(user_data);
    *data->list->variable = data->item;
    // Must come before the close: closing frees data through FreeCallbackData, so nothing may read
    // it afterwards.
    TXT_EmitSignal(data->list, "changed");
    TXT_CloseWindow(data->window);
}

void FreeCallbackData(txt_widget_t *, void *user_data)
{
    std::free(user_data);
}

// Escape closes the window with the variable untouched and no "changed" signal.
int SelectorWindowListener(txt_window_t *window, int key, void *)
{
    if (key == TXT_KEY_ESCAPE)
    {
        TXT_CloseWindow(window);
        return 1;
    }
    return 0;
}

int SelectorMouseListener(txt_window_t *window, int x, int y, int, void *)
{
    if (x >= window->x && x <= window->x + (int)window->w && y >= window->y && y <= window->y + (int)window->h)
    {
        return 0;
    }
    // A click elsewhere cancels like Escape, and returning 1 stops it from also reaching the
    // desktop's help area.
    TXT_CloseWindow(window);
    return 1;
}

} // namespace

txt_dropdown_list_t *TXT_NewDropdownList(int *variable, const char **values, int num_values)
{
    auto *list = static_cast<txt_dropdown_list_t *>(std::calloc(1, sizeof(txt_dropdown_list_t)));
    TXT_InitWidget(list, &txt_dropdown_list_class);
    list->variable = variable;
    list->values = values;
    list->num_values = num_values;
    return list;
}

txt_window_t *OpenSelectorWindow(txt_dropdown_list_t *list)
{
    txt_window_t *window = TXT_NewWindow(nullptr);
    for (int place = TXT_HORIZ_ACTION_LEFT; place <= TXT_HORIZ_ACTION_RIGHT; place++)
    {
        TXT_PutWindowAction(window, place, nullptr);
    }

    // With no valid choice the middle entry stands in: 5 values give index 2.
    const int current = ValidIndex(list, *list->variable) ? *list->variable : list->num_values / 2;
    // The top edge takes one row, so button k sits at y + 1 + k. A list on row 10 with entry 3
    // current gives y = 6, putting button 3 on row 10.
    int y = list->y - current - 1;
    if (y <= 0)
    {
        y = 1;
    }
    else if (y + list->num_values > 22)
    {
        // Moves a long window up: 5 values at y = 19 reach 24, past 22, so y becomes 17 and the
        // current button no longer covers the list.
        y = 22 - list->num_values;
    }
    TXT_PlaceWindow(window, TXT_HORIZ_LEFT, TXT_VERT_TOP, list->x - 2, y);

    for (int k = 0; k < list->num_values; k++)
    {
        txt_button_t *button = TXT_NewButton(list->values[k]);
        TXT_AddWidget(window, button);
        auto *data = static_cast<callback_data_t *>(std::malloc(sizeof(callback_data_t)));
        *data = {window, list, k};
        TXT_ConnectSignal(button, "pressed", ItemSelected, data);
        // Tied to the window rather than the button press, so records of buttons never picked are
        // freed too.
        TXT_ConnectSignal(window, "closed", FreeCallbackData, data);
        if (k == current)
        {
            // Starts on the current entry, so Enter straight away keeps the choice.
            TXT_SelectWidget(window, button);
        }
    }

    window->key_listener = SelectorWindowListener;
    window->mouse_listener = SelectorMouseListener;
    return window;
}

void TXT_DropdownListSizeCalc(txt_widget_t *widget)
{
    auto *list = static_cast<txt_dropdown_list_t *>(widget);
    // The widest text sets the width, so the list keeps its size whichever entry is chosen.
    unsigned int w = 0;
    for (int i = 0; i < list->num_values; i++)
    {
        w = std::max(w, TXT_UTF8_Strlen(list->values[i]));
    }
    list->w = w;
    list->h = 1;
}

void TXT_DropdownListDrawer(txt_widget_t *widget)
{
    auto *list = static_cast<txt_dropdown_list_t *>(widget);
    TXT_SetWidgetBG(list);
    const char *text = ValidIndex(list, *list->variable) ? list->values[*list->variable] : "???";
    TXT_DrawString(text);
    TXT_FillWidgetRow(list, (int)TXT_UTF8_Strlen(text));
}

int TXT_DropdownListKeyPress(txt_widget_t *widget, int key)
{
    if (key == TXT_KEY_ENTER)
    {
        // Returns without waiting; the pick arrives later, when the main loop dispatches input to
        // the new window.
        OpenSelectorWindow(static_cast<txt_dropdown_list_t *>(widget));
        return 1;
    }
    return 0;
}

void TXT_DropdownListMousePress(txt_widget_t *widget, int, int, int b)
{
    if (b == TXT_MOUSE_LEFT)
    {
        OpenSelectorWindow(static_cast<txt_dropdown_list_t *>(widget));
    }
}

// Nothing to free, as the list owns neither the variable nor the texts.
void TXT_DropdownListDestructor(txt_widget_t *)
{
}
