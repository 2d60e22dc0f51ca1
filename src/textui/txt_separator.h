// The separator: a horizontal rule across a window, with an optional label
// set into it.  A separator always takes a row of its own in a table.
#pragma once

#include "textui/txt_widget.h"

struct txt_separator_t : txt_widget_t
{
    char *label;
};

extern const txt_widget_class_t txt_separator_class;

txt_widget_t *TXT_NewSeparator(const char *label);

void TXT_SeparatorSizeCalc(txt_widget_t *widget);
void TXT_SeparatorDrawer(txt_widget_t *widget);
void TXT_SeparatorDestructor(txt_widget_t *widget);
