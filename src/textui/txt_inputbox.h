// The input boxes: a text box bound to a string variable and an integer box
// bound to an int.  A box shows its variable until Enter or a click starts
// editing; typed characters (UTF-8, as far as the box is wide) go into an
// edit buffer, and Enter or losing the focus commits it ("changed"), Escape
// drops it.
#pragma once

#include <cstddef>

#include "textui/txt_widget.h"

struct txt_inputbox_t : txt_widget_t
{
    // Edit buffer of 4 x width + 1 bytes: width characters of up to four
    // UTF-8 bytes each and a terminator.
    char *buffer;
    size_t size;
    int width;
    int editing;
    // char ** (text box: the string is the box's, replaced on commit) or
    // int * (integer box).
    void *value;
};

extern const txt_widget_class_t txt_inputbox_class;
extern const txt_widget_class_t txt_int_inputbox_class;

txt_inputbox_t *TXT_NewInputBox(char **value, int width);
txt_inputbox_t *TXT_NewIntInputBox(int *value, int width);

void TXT_InputBoxSizeCalc(txt_widget_t *widget);
void TXT_InputBoxDrawer(txt_widget_t *widget);
int TXT_InputBoxKeyPress(txt_widget_t *widget, int key);
void TXT_InputBoxDestructor(txt_widget_t *widget);
void TXT_InputBoxMousePress(txt_widget_t *widget, int x, int y, int b);
void TXT_InputBoxFocused(txt_widget_t *widget, int focused);
