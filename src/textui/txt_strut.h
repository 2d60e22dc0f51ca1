// The strut: an invisible widget of a fixed size, used as a spacer and as
// the holder of a table column's minimum width.
#pragma once

#include "textui/txt_widget.h"

struct txt_strut_t : txt_widget_t
{
    int width;
    int height;
};

extern const txt_widget_class_t txt_strut_class;

txt_widget_t *TXT_NewStrut(int width, int height);

void TXT_StrutSizeCalc(txt_widget_t *widget);
void TXT_StrutDrawer(txt_widget_t *widget);
int TXT_StrutKeyPress(txt_widget_t *widget, int key);
void TXT_StrutDestructor(txt_widget_t *widget);
