// Tables: the container that arranges widgets in a grid of rows and columns,
// with cells that span several columns or rows, and moves a selection over
// the grid with the keyboard and the mouse.  Windows are tables, and a
// horizontal box is a one-row table.  Row 0 of every table holds one strut
// per column, which carries the column's minimum width.
#pragma once

#include <initializer_list>
#include <vector>

#include "textui/txt_widget.h"

struct txt_table_t : txt_widget_t
{
    // Cells in row-major order: a widget, null, or an overflow marker.
    txt_widget_t **widgets;
    int num_widgets;
    int columns;
    int selected_x, selected_y;
};

extern const txt_widget_class_t txt_table_class;

// Cell markers, compared by address: the cell is covered by the widget to
// its left / above it.  txt_table_empty is stored as a null cell and
// txt_table_eol pads the current row; neither is ever stored.
extern txt_widget_t *const txt_table_overflow_right;
extern txt_widget_t *const txt_table_overflow_down;
extern txt_widget_t *const txt_table_empty;
extern txt_widget_t *const txt_table_eol;

// Whether a cell holds a widget (not null, not a marker).
bool TXT_IsActualWidget(const txt_widget_t *cell);

txt_table_t *TXT_NewTable(int columns);
// Fills the table part of a new table record (a window's, for one).
void TXT_InitTable(txt_table_t *table, int columns);

void TXT_AddWidget(txt_table_t *table, txt_widget_t *widget);
// TXT_AddWidget for each, in order, up to the end or a null.
void TXT_AddWidgets(txt_table_t *table, std::initializer_list<txt_widget_t *> widgets);

void TXT_SetTableColumns(txt_table_t *table, int columns);
// The minimum width of each column, one value per column.
void TXT_SetColumnWidths(txt_table_t *table, std::initializer_list<int> widths);
int TXT_SelectWidget(txt_table_t *table, txt_widget_t *widget);

// Destroys every widget after the strut row; the cell count drops to the
// number of columns.
void TXT_ClearTable(txt_table_t *table);

// A table with one column per widget (up to the end or a null), its struts,
// then the widgets in a second row.
txt_table_t *TXT_NewHorizBox(std::initializer_list<txt_widget_t *> widgets);

// The columns and rows a cell covers (0 x 0 for a null cell or a marker).
void TXT_CellOverflowedSize(txt_table_t *table, int x, int y, int *w, int *h);

// The table class's operations.
int TXT_TableSelectable(txt_widget_t *widget);
void TXT_CalcTableSize(txt_widget_t *widget);
void TXT_TableDrawer(txt_widget_t *widget);
int TXT_TableKeyPress(txt_widget_t *widget, int key);
void TXT_TableDestructor(txt_widget_t *widget);
void TXT_TableMousePress(txt_widget_t *widget, int x, int y, int b);
void TXT_TableLayout(txt_widget_t *widget);
void TXT_TableFocused(txt_widget_t *widget, int focused);

// For widgets that move a table's selection themselves (the scroll pane):
// the selectable column of row nearest to column (equal distances prefer
// the right side), or -1; moving the selection with the focus; and the
// height of each row (size_calc is called on every widget).
int TXT_FindSelectableColumn(txt_table_t *table, int row, int column);
void TXT_ChangeSelection(txt_table_t *table, int x, int y);
void TXT_TableRowHeights(txt_table_t *table, std::vector<unsigned int> &heights);
