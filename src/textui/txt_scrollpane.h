// The scroll pane: shows a view of a fixed size onto a larger child widget,
// with a scroll bar on each side where the child does not fit, keeps the
// selected widget of a child table in view and pages through it.
#pragma once

#include "textui/txt_widget.h"

struct txt_scrollpane_t : txt_widget_t
{
    // The size of the view and the child's offset in it.
    int view_w, view_h;
    int scroll_x, scroll_y;
    // 1: the view takes the child's full width / height.
    int expand_w, expand_h;
    txt_widget_t *child;
};

extern const txt_widget_class_t txt_scrollpane_class;

txt_scrollpane_t *TXT_NewScrollPane(int w, int h, txt_widget_t *child);

int TXT_ScrollPaneSelectable(txt_widget_t *widget);
void TXT_ScrollPaneSizeCalc(txt_widget_t *widget);
void TXT_ScrollPaneDrawer(txt_widget_t *widget);
int TXT_ScrollPaneKeyPress(txt_widget_t *widget, int key);
void TXT_ScrollPaneDestructor(txt_widget_t *widget);
void TXT_ScrollPaneMousePress(txt_widget_t *widget, int x, int y, int b);
void TXT_ScrollPaneLayout(txt_widget_t *widget);
void TXT_ScrollPaneFocused(txt_widget_t *widget, int focused);
