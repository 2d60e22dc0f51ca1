// The button and the check box.

#include "textui/txt_button.h"

#include <cstdlib>

#include "core/m_misc.h"
#include "textui/txt_main.h"

// Implements two one-row widgets as function tables that the toolkit calls through each widget's
// class. A constructor allocates a zeroed struct, attaches its table with TXT_InitWidget and
// copies the label, which the destructor later frees. Size calculation and drawing measure the
// same label, so a change to one layout needs the matching change in the other. Key and mouse
// handlers end by emitting a signal, leaving the reaction to the connected callbacks.
const txt_widget_class_t txt_button_class = {
    TXT_AlwaysSelectable, TXT_ButtonSizeCalc,   TXT_ButtonDrawer, TXT_ButtonKeyPress,
    TXT_ButtonDestructor, TXT_ButtonMousePress, nullptr,          nullptr,
};

const txt_widget_class_t txt_checkbox_class = {
    TXT_AlwaysSelectable,   TXT_CheckBoxSizeCalc,   TXT_CheckBoxDrawer, TXT_CheckBoxKeyPress,
    TXT_CheckBoxDestructor, TXT_CheckBoxMousePress, nullptr,            nullptr,
};

txt_button_t *TXT_NewButton(const char *label)
{
    auto *button = static_cast<txt_button_t *>(std::calloc(1, sizeof(txt_button_t)));
    TXT_InitWidget(button, &txt_button_class);
    button->label = M_StringDuplicate(label);
    return button;
}

txt_button_t *TXT_NewButton2(const char *label, txt_widget_signal_func_t func)
{
    txt_button_t *button = TXT_NewButton(label);
    TXT_ConnectSignal(button, "pressed", func, nullptr);
    return button;
}

void TXT_SetButtonLabel(txt_button_t *button, const char *label)
{
    // The old label goes before the new one is copied, so label must not point into the button's
    // current text.
    std::free(button->label);
    button->label = M_StringDuplicate(label);
}

void TXT_ButtonSizeCalc(txt_widget_t *widget)
{
    auto *button = static_cast<txt_button_t *>(widget);
    button->w = TXT_UTF8_Strlen(button->label);
    button->h = 1;
}

void TXT_ButtonDrawer(txt_widget_t *widget)
{
    auto *button = static_cast<txt_button_t *>(widget);
    TXT_SetWidgetBG(button);
    TXT_DrawString(button->label);
    TXT_FillWidgetRow(button, (int)TXT_UTF8_Strlen(button->label));
}

int TXT_ButtonKeyPress(txt_widget_t *widget, int key)
{
    if (key == TXT_KEY_ENTER)
    {
        TXT_EmitSignal(widget, "pressed");
        // 1 marks the key as used; 0 lets DispatchKey offer it to the window's actions and then
        // the desktop.
        return 1;
    }
    return 0;
}

void TXT_ButtonMousePress(txt_widget_t *widget, int, int, int b)
{
    if (b == TXT_MOUSE_LEFT)
    {
        TXT_EmitSignal(widget, "pressed");
    }
}

void TXT_ButtonDestructor(txt_widget_t *widget)
{
    auto *button = static_cast<txt_button_t *>(widget);
    std::free(button->label);
    button->label = nullptr;
}

txt_checkbox_t *TXT_NewCheckBox(const char *label, int *variable, int inverted)
{
    auto *checkbox = static_cast<txt_checkbox_t *>(std::calloc(1, sizeof(txt_checkbox_t)));
    TXT_InitWidget(checkbox, &txt_checkbox_class);
    checkbox->label = M_StringDuplicate(label);
    // Only the pointer is kept, so the caller's int must outlive the check box: each draw reads
    // it.
    checkbox->variable = variable;
    checkbox->inverted = inverted;
    return checkbox;
}

void TXT_CheckBoxSizeCalc(txt_widget_t *widget)
{
    auto *checkbox = static_cast<txt_checkbox_t *>(widget);
    // The mark and its brackets take four cells, "(x) ", and one column stays spare: a 5-character
    // label gives width 10, of which 9 are drawn.
    checkbox->w = TXT_UTF8_Strlen(checkbox->label) + 5;
    checkbox->h = 1;
}

void TXT_CheckBoxDrawer(txt_widget_t *widget)
{
    auto *checkbox = static_cast<txt_checkbox_t *>(widget);
    const int saved_fg = fgcolor;
    fgcolor = TXT_COLOR_BRIGHT_CYAN;
    TXT_DrawCodePageString("(");
    fgcolor = TXT_COLOR_BRIGHT_WHITE;
    // Inversion swaps the display only: a variable of 0 with inverted 1 gives false != true, so
    // the mark shows.
    const bool marked = (*checkbox->variable != 0) != (checkbox->inverted != 0);
    TXT_DrawCodePageString(marked ? "\x07" : " ");
    fgcolor = TXT_COLOR_BRIGHT_CYAN;
    TXT_DrawCodePageString(") ");
    fgcolor = saved_fg;
    TXT_SetWidgetBG(checkbox);
    TXT_DrawString(checkbox->label);
    TXT_FillWidgetRow(checkbox, 4 + (int)TXT_UTF8_Strlen(checkbox->label));
}

namespace
{

// Any nonzero value becomes 0 and 0 becomes 1, so 5 flips to 0 and then to 1. The variable is
// written before the signal, so handlers read the new state.
void FlipCheckBox(txt_checkbox_t *checkbox)
{
    *checkbox->variable = *checkbox->variable != 0 ? 0 : 1;
    TXT_EmitSignal(checkbox, "changed");
}

} // namespace

int TXT_CheckBoxKeyPress(txt_widget_t *widget, int key)
{
    if (key == TXT_KEY_ENTER || key == ' ')
    {
        FlipCheckBox(static_cast<txt_checkbox_t *>(widget));
        return 1;
    }
    return 0;
}

void TXT_CheckBoxMousePress(txt_widget_t *widget, int, int, int b)
{
    if (b == TXT_MOUSE_LEFT)
    {
        FlipCheckBox(static_cast<txt_checkbox_t *>(widget));
    }
}

void TXT_CheckBoxDestructor(txt_widget_t *widget)
{
    auto *checkbox = static_cast<txt_checkbox_t *>(widget);
    std::free(checkbox->label);
    checkbox->label = nullptr;
}
