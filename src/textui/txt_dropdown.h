// The drop-down list: shows the chosen one of a list of texts (its index in
// an int variable) and, on Enter or a click, opens a choice window of one
// button per text placed so that the current text's button lies over the
// list; picking one stores its index and emits "changed".
#pragma once

#include "textui/txt_widget.h"

struct txt_window_t;

struct txt_dropdown_list_t : txt_widget_t
{
    int *variable;
    const char **values;
    int num_values;
};

extern const txt_widget_class_t txt_dropdown_list_class;

txt_dropdown_list_t *TXT_NewDropdownList(int *variable, const char **values, int num_values);

// Opens the choice window of the list (as Enter does); returns it.
txt_window_t *OpenSelectorWindow(txt_dropdown_list_t *list);

void TXT_DropdownListSizeCalc(txt_widget_t *widget);
void TXT_DropdownListDrawer(txt_widget_t *widget);
int TXT_DropdownListKeyPress(txt_widget_t *widget, int key);
void TXT_DropdownListDestructor(txt_widget_t *widget);
void TXT_DropdownListMousePress(txt_widget_t *widget, int x, int y, int b);
