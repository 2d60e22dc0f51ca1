// The label: static text of one or more lines, in the current colours or in
// colours of its own.
#pragma once

#include "textui/txt_widget.h"

struct txt_label_t : txt_widget_t
{
    // The text with every line end replaced by a terminator, and the start
    // of each line in it.
    char *label;
    char **lines;
    // The longest line in characters, and the number of lines.
    unsigned int width;
    unsigned int height;
    // -1: keep the current colour.
    int fgcolor;
    int bgcolor;
};

extern const txt_widget_class_t txt_label_class;

txt_label_t *TXT_NewLabel(const char *text);
void TXT_SetLabel(txt_label_t *label, const char *text);

void TXT_LabelSizeCalc(txt_widget_t *widget);
void TXT_LabelDrawer(txt_widget_t *widget);
void TXT_LabelDestructor(txt_widget_t *widget);
