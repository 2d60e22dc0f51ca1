// Windows: a one-column table with a frame, an optional title, up to three
// actions in its bottom line (such as ESC=Close), optional key and mouse
// listeners and an optional help page.  Windows form a stack whose top
// window alone has the focus and receives input.  This module owns the
// window record and stack, creating, placing, laying out and closing
// windows, the window action widget and the message box.
#pragma once

#include "textui/txt_table.h"

struct txt_window_t;

typedef int (*txt_window_key_listener_t)(txt_window_t *window, int key, void *user_data);
typedef int (*txt_window_mouse_listener_t)(txt_window_t *window, int x, int y, int b, void *user_data);

struct txt_window_action_t : txt_widget_t
{
    char *label;
    int key;
};

// Places of the actions in the bottom line.
enum
{
    TXT_HORIZ_ACTION_LEFT = 0,
    TXT_HORIZ_ACTION_CENTER = 1,
    TXT_HORIZ_ACTION_RIGHT = 2,
};

struct txt_window_t : txt_table_t
{
    char *title;
    int vert_align;
    int horiz_align;
    // The point the window is placed on (default the screen's centre).
    int anchor_x, anchor_y;
    txt_window_action_t *actions[3];
    txt_window_key_listener_t key_listener;
    void *key_listener_data;
    txt_window_mouse_listener_t mouse_listener;
    void *mouse_listener_data;
    // The frame, border included, computed by TXT_LayoutWindow.
    int window_x, window_y;
    unsigned int window_w, window_h;
    // Address of a web page about the window (not owned), or null.
    const char *help_url;
};

constexpr int TXT_MAX_WINDOWS = 128;

extern txt_window_t *all_windows[TXT_MAX_WINDOWS];
extern int num_windows;

extern const txt_widget_class_t txt_window_action_class;

// A new window, on top of the stack and focused.  Opening one more than
// TXT_MAX_WINDOWS at once is a fatal internal error.
txt_window_t *TXT_NewWindow(const char *title);
void TXT_CloseWindow(txt_window_t *window);
void TXT_LayoutWindow(txt_window_t *window);
void TXT_PlaceWindow(txt_window_t *window, int horiz_align, int vert_align, int x, int y);
// The top window, or null.
txt_window_t *TXT_GetActiveWindow(void);

txt_window_action_t *TXT_NewWindowAction(int key, const char *label);
void TXT_PutWindowAction(txt_window_t *window, int position, txt_window_action_t *action);

txt_window_t *TXT_MessageBox(const char *title, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Handlers of the default actions (the window is the user data).
void WindowCloseCallback(txt_widget_t *widget, void *window);
void WindowSelectCallback(txt_widget_t *widget, void *window);

void TXT_WindowActionSizeCalc(txt_widget_t *widget);
void TXT_WindowActionDrawer(txt_widget_t *widget);
int TXT_WindowActionKeyPress(txt_widget_t *widget, int key);
void TXT_WindowActionMousePress(txt_widget_t *widget, int x, int y, int b);
void TXT_WindowActionDestructor(txt_widget_t *widget);
