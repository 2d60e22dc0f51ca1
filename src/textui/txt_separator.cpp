// The separator: a rule from one window border to the other, its label (if
// any) drawn over it in green.

#include "textui/txt_separator.h"

#include <cstdlib>

#include "core/m_misc.h"
#include "textui/txt_main.h"

const txt_widget_class_t txt_separator_class = {
    TXT_NeverSelectable, TXT_SeparatorSizeCalc, TXT_SeparatorDrawer, nullptr,
    TXT_SeparatorDestructor, nullptr,           nullptr,             nullptr,
};

txt_widget_t *TXT_NewSeparator(const char *label)
{
    auto *separator = static_cast<txt_separator_t *>(std::calloc(1, sizeof(txt_separator_t)));
    TXT_InitWidget(separator, &txt_separator_class);
    separator->label = label != nullptr ? M_StringDuplicate(label) : nullptr;
    return separator;
}

void TXT_SeparatorSizeCalc(txt_widget_t *widget)
{
    auto *separator = static_cast<txt_separator_t *>(widget);
    separator->w = separator->label != nullptr ? TXT_UTF8_Strlen(separator->label) + 2 : 0;
    separator->h = 1;
}

void TXT_SeparatorDrawer(txt_widget_t *widget)
{
    auto *separator = static_cast<txt_separator_t *>(widget);
    // From the window's left border to its right one.
    TXT_DrawSeparator(separator->x - 2, separator->y, (int)separator->w + 4);
    if (separator->label != nullptr)
    {
        fgcolor = TXT_COLOR_BRIGHT_GREEN;
        TXT_GotoXY(separator->x, separator->y);
        TXT_DrawString(" ");
        TXT_DrawString(separator->label);
        TXT_DrawString(" ");
    }
}

void TXT_SeparatorDestructor(txt_widget_t *widget)
{
    auto *separator = static_cast<txt_separator_t *>(widget);
    std::free(separator->label);
    separator->label = nullptr;
}
