// The button and the check box: the two simple interactive widgets.  A
// button emits "pressed" on Enter or a left click; a check box flips an int
// variable it is bound to (optionally shown inverted) and emits "changed".
#pragma once

#include "textui/txt_widget.h"

struct txt_button_t : txt_widget_t
{
    char *label;
};

struct txt_checkbox_t : txt_widget_t
{
    char *label;
    int *variable;
    // 1: the mark shows while the variable is 0.
    int inverted;
};

extern const txt_widget_class_t txt_button_class;
extern const txt_widget_class_t txt_checkbox_class;

txt_button_t *TXT_NewButton(const char *label);
// A button with func connected to "pressed" (no user data).
txt_button_t *TXT_NewButton2(const char *label, txt_widget_signal_func_t func);
void TXT_SetButtonLabel(txt_button_t *button, const char *label);

txt_checkbox_t *TXT_NewCheckBox(const char *label, int *variable, int inverted);

void TXT_ButtonSizeCalc(txt_widget_t *widget);
void TXT_ButtonDrawer(txt_widget_t *widget);
int TXT_ButtonKeyPress(txt_widget_t *widget, int key);
void TXT_ButtonDestructor(txt_widget_t *widget);
void TXT_ButtonMousePress(txt_widget_t *widget, int x, int y, int b);

void TXT_CheckBoxSizeCalc(txt_widget_t *widget);
void TXT_CheckBoxDrawer(txt_widget_t *widget);
int TXT_CheckBoxKeyPress(txt_widget_t *widget, int key);
void TXT_CheckBoxDestructor(txt_widget_t *widget);
void TXT_CheckBoxMousePress(txt_widget_t *widget, int x, int y, int b);
