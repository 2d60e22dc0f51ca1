// The widget header that every element of the text interface begins with,
// the table of eight operations that gives a widget its behaviour (its
// class), the signals through which widgets call the program back, focus and
// hover.  A widget that a signal handler frees while signals are being
// emitted is freed only once the outermost emission (or the main loop's
// dispatch of the input) has ended, so that later handlers and the code
// that emitted never see a freed record.
#pragma once

#include <initializer_list>

struct txt_widget_t;
struct txt_table_t;

typedef int (*txt_widget_selectable_func_t)(txt_widget_t *widget);
typedef void (*txt_widget_size_calc_func_t)(txt_widget_t *widget);
typedef void (*txt_widget_drawer_func_t)(txt_widget_t *widget);
typedef int (*txt_widget_key_press_func_t)(txt_widget_t *widget, int key);
typedef void (*txt_widget_destructor_func_t)(txt_widget_t *widget);
typedef void (*txt_widget_mouse_press_func_t)(txt_widget_t *widget, int x, int y, int b);
typedef void (*txt_widget_layout_func_t)(txt_widget_t *widget);
typedef void (*txt_widget_focus_func_t)(txt_widget_t *widget, int focused);

// A handler of a signal: called with the widget and the user data given when
// it was connected.
typedef void (*txt_widget_signal_func_t)(txt_widget_t *widget, void *user_data);

// The operations of a widget class; an empty slot means "not supported".
struct txt_widget_class_t
{
    txt_widget_selectable_func_t selectable;
    txt_widget_size_calc_func_t size_calc;
    txt_widget_drawer_func_t drawer;
    txt_widget_key_press_func_t key_press;
    txt_widget_destructor_func_t destructor;
    txt_widget_mouse_press_func_t mouse_press;
    txt_widget_layout_func_t layout;
    txt_widget_focus_func_t focus_change;
};

struct txt_callback_t
{
    char *signal_name;
    txt_widget_signal_func_t func;
    void *user_data;
};

struct txt_callback_table_t
{
    int refcount;
    txt_callback_t *callbacks;
    int num_callbacks;
};

typedef enum
{
    TXT_HORIZ_LEFT = 0,
    TXT_HORIZ_CENTER = 1,
    TXT_HORIZ_RIGHT = 2,
} txt_horiz_align_t;

typedef enum
{
    TXT_VERT_TOP = 0,
    TXT_VERT_CENTER = 1,
    TXT_VERT_BOTTOM = 2,
} txt_vert_align_t;

// The header of every widget record; the records of the classes extend it.
struct txt_widget_t
{
    const txt_widget_class_t *widget_class;
    txt_callback_table_t *callback_table;
    int visible;
    int align;
    int focused;
    // Position and size in cells, set by size_calc and layout.
    int x, y;
    unsigned int w, h;
    txt_table_t *parent;
};

// Fills the header of a new widget of the class.
void TXT_InitWidget(txt_widget_t *widget, const txt_widget_class_t *widget_class);

void TXT_ConnectSignal(txt_widget_t *widget, const char *signal_name, txt_widget_signal_func_t func,
                       void *user_data);
void TXT_EmitSignal(txt_widget_t *widget, const char *signal_name);

// Frees the widget (its class's destructor, its callback table, the record);
// while frees are held, only once they are released.
void TXT_FreeWidget(txt_widget_t *widget);

// Frees requested while held wait until the outermost hold is released.
// Every emission holds them; the main loop holds them while it dispatches.
void TXT_HoldFrees(void);
void TXT_ReleaseFrees(void);

void TXT_FocusWidget(txt_widget_t *widget, int focused);
// Sets the current background for drawing a selectable widget.
void TXT_SetWidgetBG(txt_widget_t *widget);
// Whether the widget is in the top window and the pointer is over it.
int TXT_PointerOverWidget(txt_widget_t *widget);

// Generic operations for the selectable slot.
int TXT_AlwaysSelectable(txt_widget_t *widget);
int TXT_NeverSelectable(txt_widget_t *widget);

// The class's operations, each a no-op (or 0) where the slot is empty.
int TXT_SelectableWidget(txt_widget_t *widget);
void TXT_CalcWidgetSize(txt_widget_t *widget);
void TXT_DrawWidget(txt_widget_t *widget);
int TXT_WidgetKeyPress(txt_widget_t *widget, int key);
void TXT_WidgetMousePress(txt_widget_t *widget, int x, int y, int b);
void TXT_LayoutWidget(txt_widget_t *widget);

// The space fill of a drawer: writes spaces in the current colours from the
// cursor (at column x + used) until the widget's w columns are filled.
void TXT_FillWidgetRow(txt_widget_t *widget, int used);
