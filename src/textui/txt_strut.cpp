// The strut: a fixed-size spacer that draws nothing.

#include "textui/txt_strut.h"

#include <cstdlib>

// Gives a table fixed spacing: the stored width and height become the strut's size at each
// calculation, while selection, drawing and keys do nothing.
const txt_widget_class_t txt_strut_class = {
    TXT_NeverSelectable, TXT_StrutSizeCalc, TXT_StrutDrawer, TXT_StrutKeyPress,
    TXT_StrutDestructor, nullptr,           nullptr,         nullptr,
};

txt_widget_t *TXT_NewStrut(int width, int height)
{
    auto *strut = static_cast<txt_strut_t *>(std::calloc(1, sizeof(txt_strut_t)));
    TXT_InitWidget(strut, &txt_strut_class);
    strut->width = width;
    strut->height = height;
    return strut;
}

void TXT_StrutSizeCalc(txt_widget_t *widget)
{
    auto *strut = static_cast<txt_strut_t *>(widget);
    // Set afresh each time, because a table's layout overwrites w and h with the cell's size.
    strut->w = (unsigned int)strut->width;
    strut->h = (unsigned int)strut->height;
}

void TXT_StrutDrawer(txt_widget_t *)
{
}

int TXT_StrutKeyPress(txt_widget_t *, int)
{
    return 0;
}

void TXT_StrutDestructor(txt_widget_t *)
{
}
