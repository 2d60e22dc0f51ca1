// Tables: cells and markers, spans, row heights and column widths, layout,
// drawing, selection and navigation, changing the column count.

#include "textui/txt_table.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/i_system.h"
#include "textui/txt_main.h"
#include "textui/txt_separator.h"
#include "textui/txt_strut.h"

namespace
{

// Keeps widgets in one row-major array and works out everything else from it: spans from overflow
// markers, row heights and column widths from the cells' own sizes, positions from those. Size
// calculation and layout both start from the same measuring pass, and layout then gives each cell
// its place and lays out the cell's own contents. Keys go to the selected cell first and move the
// selection only if that cell declines them, which is how nested tables pass a key outward.
// Selection changes made by keys, mouse or drawing go through one function that moves the focus
// along with the selection.
txt_widget_t overflow_right_marker;
txt_widget_t overflow_down_marker;
txt_widget_t empty_marker;
txt_widget_t eol_marker;

} // namespace

// Only the addresses matter. The objects behind them are zeroed and never initialised as widgets,
// so they have no class and no callback table.
txt_widget_t *const txt_table_overflow_right = &overflow_right_marker;
txt_widget_t *const txt_table_overflow_down = &overflow_down_marker;
txt_widget_t *const txt_table_empty = &empty_marker;
txt_widget_t *const txt_table_eol = &eol_marker;

const txt_widget_class_t txt_table_class = {
    TXT_TableSelectable, TXT_CalcTableSize,     TXT_TableDrawer, TXT_TableKeyPress,
    TXT_TableDestructor, TXT_TableMousePress,   TXT_TableLayout, TXT_TableFocused,
};

// Check a cell with this before reading its fields: null and the markers share the array with real
// widgets.
bool TXT_IsActualWidget(const txt_widget_t *cell)
{
    return cell != nullptr && cell != txt_table_overflow_right && cell != txt_table_overflow_down &&
           cell != txt_table_empty && cell != txt_table_eol;
}

namespace
{

txt_table_t *AsTable(txt_widget_t *widget)
{
    return static_cast<txt_table_t *>(widget);
}

// Rounds up so that a partly filled last row counts: 7 cells in 3 columns give (7 + 2) / 3 = 3
// rows. The column count must be at least 1, which TXT_InitTable sees to.
int NumRows(const txt_table_t *table)
{
    return (table->num_widgets + table->columns - 1) / table->columns;
}

// The cell at column x, row y, or null when it does not exist.
txt_widget_t *Cell(const txt_table_t *table, int x, int y)
{
    if (x < 0 || x >= table->columns || y < 0)
    {
        return nullptr;
    }
    // With 7 cells in 3 columns, column 0 of row 2 is index 6 and exists; column 1 is index 7,
    // past the end.
    const int i = y * table->columns + x;
    return i < table->num_widgets ? table->widgets[i] : nullptr;
}

// Needed beside Cell, whose null can mean either an empty cell or a position past the end; loops
// over a row must stop only at the latter.
bool CellExists(const txt_table_t *table, int x, int y)
{
    return x >= 0 && x < table->columns && y >= 0 && y * table->columns + x < table->num_widgets;
}

void AppendCell(txt_table_t *table, txt_widget_t *cell)
{
    // Growing may move the array, so a pointer into it must not be kept across an append.
    table->widgets = static_cast<txt_widget_t **>(
        I_Realloc(table->widgets, sizeof(txt_widget_t *) * (size_t)(table->num_widgets + 1)));
    table->widgets[table->num_widgets++] = cell;
}

// Pads with overflow markers, so the last widget of the row spans what is left of it. 5 cells in 3
// columns get one marker; a complete row gets none.
void FillRowToEnd(txt_table_t *table)
{
    while (table->num_widgets % table->columns != 0)
    {
        AppendCell(table, txt_table_overflow_right);
    }
}

bool IsSeparator(const txt_widget_t *cell)
{
    return TXT_IsActualWidget(cell) && cell->widget_class == &txt_separator_class;
}

bool SelectableCell(const txt_table_t *table, int x, int y)
{
    txt_widget_t *cell = Cell(table, x, y);
    return TXT_IsActualWidget(cell) && TXT_SelectableWidget(cell) && cell->visible;
}

// Searches outward from the given column, right before left at each distance. With 4 columns and a
// start at 2 it tries 2, 3, 1, then 4, which Cell reports as null, and 0.
int FindSelectableColumn(const txt_table_t *table, int row, int column)
{
    for (int i = 0; i < table->columns; i++)
    {
        if (SelectableCell(table, column + i, row))
        {
            return column + i;
        }
        if (SelectableCell(table, column - i, row))
        {
            return column - i;
        }
    }
    return -1;
}

// The old cell loses the focus before the new one gains it. A table without the focus only records
// the position; TXT_TableFocused passes the focus to that cell later. The old position may no
// longer hold a widget, hence the checks.
void ChangeSelection(txt_table_t *table, int x, int y)
{
    if (x == table->selected_x && y == table->selected_y)
    {
        return;
    }
    if (table->focused)
    {
        txt_widget_t *old = Cell(table, table->selected_x, table->selected_y);
        if (TXT_IsActualWidget(old))
        {
            TXT_FocusWidget(old, 0);
        }
    }
    table->selected_x = x;
    table->selected_y = y;
    if (table->focused)
    {
        txt_widget_t *cell = Cell(table, x, y);
        if (TXT_IsActualWidget(cell))
        {
            TXT_FocusWidget(cell, 1);
        }
    }
}

// Column widths and row heights.
struct table_sizes_t
{
    std::vector<unsigned int> column_widths;
    std::vector<unsigned int> row_heights;
};

// Works in two passes: cells of one column and one row set the base sizes, then spanning cells add
// what they still lack. It calls size_calc on every widget, which can replace the w and h that
// layout had assigned, so layout has to assign them again afterwards.
void CalcRowColSizes(txt_table_t *table, table_sizes_t &sizes)
{
    const int rows = NumRows(table);
    sizes.column_widths.assign(table->columns, 0);
    sizes.row_heights.assign(rows, 0);

    for (int y = 0; y < rows; y++)
    {
        for (int x = 0; x < table->columns && CellExists(table, x, y); x++)
        {
            txt_widget_t *cell = Cell(table, x, y);
            if (TXT_IsActualWidget(cell))
            {
                TXT_CalcWidgetSize(cell);
            }
            int w, h;
            TXT_CellOverflowedSize(table, x, y, &w, &h);
            // A spanning cell is left out here, since it would force its whole width or height on
            // its first column or row.
            if (TXT_IsActualWidget(cell) && w <= 1 && h <= 1)
            {
                sizes.row_heights[y] = std::max(sizes.row_heights[y], cell->h);
                sizes.column_widths[x] = std::max(sizes.column_widths[x], cell->w);
            }
        }
    }

    // Cells that span: the first column and row they span grow to fit them.
    for (int y = 0; y < rows; y++)
    {
        for (int x = 0; x < table->columns && CellExists(table, x, y); x++)
        {
            txt_widget_t *cell = Cell(table, x, y);
            if (!TXT_IsActualWidget(cell))
            {
                continue;
            }
            int w, h;
            TXT_CellOverflowedSize(table, x, y, &w, &h);
            // The span stays inside the grid, so these sums do not run past the vectors. A widget
            // 20 wide over columns of 5 and 8 finds 13 and widens the first by 7, to 12. Later
            // cells see the widened column.
            unsigned int width_sum = 0, height_sum = 0;
            for (int i = 0; i < w; i++)
            {
                width_sum += sizes.column_widths[x + i];
            }
            for (int i = 0; i < h; i++)
            {
                height_sum += sizes.row_heights[y + i];
            }
            if (cell->w > width_sum)
            {
                sizes.column_widths[x] += cell->w - width_sum;
            }
            if (cell->h > height_sum)
            {
                sizes.row_heights[y] += cell->h - height_sum;
            }
        }
    }
}

// Starts at index columns, the first cell of row 1, so the struts keep holding the column widths.
// While frees are held the widgets are only queued, but the table forgets them at once.
void DestroyCellsAfterStruts(txt_table_t *table)
{
    for (int i = table->columns; i < table->num_widgets; i++)
    {
        if (TXT_IsActualWidget(table->widgets[i]))
        {
            TXT_FreeWidget(table->widgets[i]);
        }
    }
    table->num_widgets = std::min(table->num_widgets, table->columns);
}

} // namespace

// At least one column is forced because the column count is used as a divisor. The columns must be
// set before the struts are added, as they are what makes the struts fill exactly row 0.
void TXT_InitTable(txt_table_t *table, int columns)
{
    TXT_InitWidget(table, &txt_table_class);
    table->widgets = nullptr;
    table->num_widgets = 0;
    table->columns = columns < 1 ? 1 : columns;
    table->selected_x = table->selected_y = 0;
    for (int i = 0; i < table->columns; i++)
    {
        TXT_AddWidget(table, TXT_NewStrut(0, 0));
    }
}

txt_table_t *TXT_NewTable(int columns)
{
    auto *table = static_cast<txt_table_t *>(std::calloc(1, sizeof(txt_table_t)));
    TXT_InitTable(table, columns);
    return table;
}

// The table takes over the widget and frees it with its other cells. A plain null is stored as an
// empty cell, just like txt_table_empty, but TXT_AddWidgets takes null as the end of its list, so
// empty cells there need the marker.
void TXT_AddWidget(txt_table_t *table, txt_widget_t *widget)
{
    if (widget == txt_table_empty)
    {
        AppendCell(table, nullptr);
        return;
    }
    if (widget == txt_table_eol)
    {
        FillRowToEnd(table);
        return;
    }
    if (IsSeparator(widget))
    {
        // A separator replaces a separator just before it (past overflow
        // markers) and otherwise takes a row of its own.
        for (int i = table->num_widgets - 1; i >= 0; i--)
        {
            txt_widget_t *cell = table->widgets[i];
            if (cell == txt_table_overflow_right)
            {
                continue;
            }
            if (IsSeparator(cell))
            {
                // The new separator takes over the cell, and the overflow markers after it stay,
                // so it spans the same row.
                TXT_FreeWidget(cell);
                table->widgets[i] = widget;
                widget->parent = table;
                return;
            }
            break;
        }
        // Padding on both sides puts the separator in column 0 with the full row to span. After 5
        // cells in 3 columns, index 5 is padded, the separator goes to 6 and markers fill 7 and 8.
        FillRowToEnd(table);
        AppendCell(table, widget);
        widget->parent = table;
        FillRowToEnd(table);
        return;
    }
    AppendCell(table, widget);
    if (TXT_IsActualWidget(widget))
    {
        // TXT_PointerOverWidget climbs the parent links to find the widget's window, so each
        // widget in the grid needs one.
        widget->parent = table;
    }
}

void TXT_AddWidgets(txt_table_t *table, std::initializer_list<txt_widget_t *> widgets)
{
    for (txt_widget_t *widget : widgets)
    {
        if (widget == nullptr)
        {
            break;
        }
        TXT_AddWidget(table, widget);
    }
}

// Starts with all columns to the right and narrows at the first cell that is not a marker, row by
// row. W, right, A above down, down, B makes W 2 x 2; with down, B, C below, W shrinks to 1 x 2.
// Cells past the end of a short last row do not narrow the span, so a lone widget there covers the
// full width.
void TXT_CellOverflowedSize(txt_table_t *table, int x, int y, int *w, int *h)
{
    *w = *h = 0;
    if (!TXT_IsActualWidget(Cell(table, x, y)))
    {
        return;
    }
    int width = table->columns - x;
    int height = 0;
    for (int y1 = y; CellExists(table, x, y1); y1++)
    {
        // Below the first row the span goes on only while the widget's own column holds a down
        // marker.
        if (y1 > y && Cell(table, x, y1) != txt_table_overflow_down)
        {
            break;
        }
        const int row_width = width;
        for (int x1 = x + 1; x1 < x + row_width && CellExists(table, x1, y1); x1++)
        {
            txt_widget_t *cell = Cell(table, x1, y1);
            if (cell == txt_table_overflow_right || (y1 > y && cell == txt_table_overflow_down))
            {
                continue;
            }
            width = x1 - x;
            break;
        }
        height++;
    }
    *w = width;
    *h = height;
}

// The size is the plain sum of columns and rows, with no gaps added; space between cells has to
// come from struts or from the widgets themselves.
void TXT_CalcTableSize(txt_widget_t *widget)
{
    txt_table_t *table = AsTable(widget);
    table_sizes_t sizes;
    CalcRowColSizes(table, sizes);
    unsigned int w = 0, h = 0;
    for (unsigned int cw : sizes.column_widths)
    {
        w += cw;
    }
    for (unsigned int rh : sizes.row_heights)
    {
        h += rh;
    }
    table->w = w;
    table->h = h;
}

// The table's own x and y must be set first, and w too for a single column. Sizes are measured
// again here, then each cell is placed and laid out from the top left.
void TXT_TableLayout(txt_widget_t *widget)
{
    txt_table_t *table = AsTable(widget);
    table_sizes_t sizes;
    CalcRowColSizes(table, sizes);
    // A single column takes all the width the table was given, so its widgets stretch with it.
    // With more columns the measured widths stand.
    if (table->columns == 1)
    {
        sizes.column_widths[0] = table->w;
    }

    int draw_y = table->y;
    for (int y = 0; y < NumRows(table); y++)
    {
        int draw_x = table->x;
        for (int x = 0; x < table->columns && CellExists(table, x, y); x++)
        {
            txt_widget_t *cell = Cell(table, x, y);
            if (TXT_IsActualWidget(cell))
            {
                int span_w, span_h;
                TXT_CellOverflowedSize(table, x, y, &span_w, &span_h);
                unsigned int width = 0, height = 0;
                for (int i = 0; i < span_w; i++)
                {
                    width += sizes.column_widths[x + i];
                }
                for (int i = 0; i < span_h; i++)
                {
                    height += sizes.row_heights[y + i];
                }
                // A cell that is not centred or right-aligned keeps the full span as its size. The
                // others are measured again below to get back their natural size.
                cell->w = width;
                cell->h = height;
                int cell_x = draw_x;
                if (cell->align == TXT_HORIZ_CENTER || cell->align == TXT_HORIZ_RIGHT)
                {
                    TXT_CalcWidgetSize(cell);
                    if (!IsSeparator(cell))
                    {
                        // A widget 6 wide in a span of 20 has 14 to spare: centred it moves right
                        // by 7, right-aligned by 14. A separator is not shifted, whatever its
                        // alignment.
                        const int spare = (int)width - (int)cell->w;
                        cell_x += cell->align == TXT_HORIZ_CENTER ? spare / 2 : spare;
                    }
                }
                cell->x = cell_x;
                cell->y = draw_y;
                // Comes last because a nested table places its cells from the position and size
                // just set.
                TXT_LayoutWidget(cell);
            }
            draw_x += (int)sizes.column_widths[x];
        }
        draw_y += (int)sizes.row_heights[y];
    }
}

void TXT_TableDrawer(txt_widget_t *widget)
{
    txt_table_t *table = AsTable(widget);
    // Repair the selection: the first row from the selected one down that
    // has a selectable cell.
    for (int y = table->selected_y; y < NumRows(table); y++)
    {
        // Each row is searched from the old column, so the selection moves sideways as little as
        // possible. If no row from here down has a selectable cell, it stays where it was.
        const int x = FindSelectableColumn(table, y, table->selected_x);
        if (x >= 0)
        {
            ChangeSelection(table, x, y);
            break;
        }
    }
    for (int i = 0; i < table->num_widgets; i++)
    {
        if (TXT_IsActualWidget(table->widgets[i]))
        {
            TXT_DrawWidget(table->widgets[i]);
        }
    }
}

// The question can move the selection: if the selected cell does not qualify, the first selectable
// one takes its place. Only the coordinates change; no focus call is made. A nested table is asked
// the same way and may move its own selection too.
int TXT_TableSelectable(txt_widget_t *widget)
{
    txt_table_t *table = AsTable(widget);
    if (SelectableCell(table, table->selected_x, table->selected_y))
    {
        return 1;
    }
    for (int i = 0; i < table->num_widgets; i++)
    {
        txt_widget_t *cell = table->widgets[i];
        if (TXT_IsActualWidget(cell) && TXT_SelectableWidget(cell))
        {
            // Turns an array index back into a position: index 7 in 3 columns is column 1, row 2.
            table->selected_x = i % table->columns;
            table->selected_y = i / table->columns;
            return 1;
        }
    }
    return 0;
}

// Passes the focus on to the selected cell. When that cell is a table it does the same, so the
// focus reaches the innermost selected widget.
void TXT_TableFocused(txt_widget_t *widget, int focused)
{
    txt_table_t *table = AsTable(widget);
    txt_widget_t *cell = Cell(table, table->selected_x, table->selected_y);
    if (TXT_IsActualWidget(cell))
    {
        TXT_FocusWidget(cell, focused);
    }
}

// Searches nested tables depth first. On the way back each enclosing table selects the cell that
// leads to the widget, so the whole path is selected. Only cells of the plain table class are
// searched inside; returns 0 and changes nothing in this table if the widget is not found.
int TXT_SelectWidget(txt_table_t *table, txt_widget_t *widget)
{
    for (int i = 0; i < table->num_widgets; i++)
    {
        txt_widget_t *cell = table->widgets[i];
        // Without this a null argument would match the first empty cell.
        if (cell == nullptr)
        {
            continue;
        }
        if (cell == widget ||
            (TXT_IsActualWidget(cell) && cell->widget_class == &txt_table_class &&
             TXT_SelectWidget(AsTable(cell), widget)))
        {
            ChangeSelection(table, i % table->columns, i / table->columns);
            return 1;
        }
    }
    return 0;
}

int TXT_TableKeyPress(txt_widget_t *widget, int key)
{
    txt_table_t *table = AsTable(widget);
    txt_widget_t *selected = Cell(table, table->selected_x, table->selected_y);
    // The selected widget has the first say. A nested table returns 0 once its selection cannot
    // move further, and only then does this table move its own.
    if (TXT_IsActualWidget(selected) && TXT_SelectableWidget(selected) && TXT_WidgetKeyPress(selected, key))
    {
        return 1;
    }

    switch (key)
    {
    case TXT_KEY_TAB:
    {
        // Tab walks the array, so it runs on from the end of one row to the start of the next, and
        // backwards with shift. It does not wrap round; returning 0 at the end leaves the key to
        // the enclosing table.
        const int dir = (SDL_GetModState() & KMOD_SHIFT) ? -1 : 1;
        const int start = table->selected_y * table->columns + table->selected_x;
        for (int i = start + dir; i >= 0 && i < table->num_widgets; i += dir)
        {
            txt_widget_t *cell = table->widgets[i];
            if (TXT_IsActualWidget(cell) && TXT_SelectableWidget(cell))
            {
                ChangeSelection(table, i % table->columns, i / table->columns);
                return 1;
            }
        }
        return 0;
    }
    case TXT_KEY_LEFTARROW:
    case TXT_KEY_RIGHTARROW:
    {
        const int dir = key == TXT_KEY_LEFTARROW ? -1 : 1;
        // Stays within the row and steps over cells that cannot be selected, such as markers and
        // empty cells.
        for (int x = table->selected_x + dir; x >= 0 && x < table->columns; x += dir)
        {
            if (SelectableCell(table, x, table->selected_y))
            {
                ChangeSelection(table, x, table->selected_y);
                return 1;
            }
        }
        return 0;
    }
    case TXT_KEY_UPARROW:
    case TXT_KEY_DOWNARROW:
    {
        const int dir = key == TXT_KEY_UPARROW ? -1 : 1;
        for (int y = table->selected_y + dir; y >= 0 && y < NumRows(table); y += dir)
        {
            // Rows without a selectable cell are passed over. The column found becomes the new
            // starting column, so a move through a row of fewer widgets can change the column for
            // the moves after it.
            const int x = FindSelectableColumn(table, y, table->selected_x);
            if (x >= 0)
            {
                ChangeSelection(table, x, y);
                return 1;
            }
        }
        return 0;
    }
    default:
        return 0;
    }
}

void TXT_TableMousePress(txt_widget_t *widget, int x, int y, int b)
{
    txt_table_t *table = AsTable(widget);
    for (int i = 0; i < table->num_widgets; i++)
    {
        txt_widget_t *cell = table->widgets[i];
        // The right and bottom edges are exclusive: a cell at x 10 with w 5 covers 10 to 14, so
        // neighbouring cells do not both claim a press.
        if (!TXT_IsActualWidget(cell) || x < cell->x || x >= cell->x + (int)cell->w || y < cell->y ||
            y >= cell->y + (int)cell->h)
        {
            continue;
        }
        // The selection moves before the press is passed on, so in a focused table the widget
        // already has the focus when it handles the press. A cell that cannot be selected still
        // gets the press.
        if (TXT_SelectableWidget(cell))
        {
            ChangeSelection(table, i % table->columns, i / table->columns);
        }
        TXT_WidgetMousePress(cell, x, y, b);
        return;
    }
}

// Rebuilds the array row by row. Fewer columns free the widgets to the right of the new edge; more
// columns extend each complete row, while a short last row is copied as it is and can still be
// added to.
void TXT_SetTableColumns(txt_table_t *table, int columns)
{
    if (columns < 1 || columns == table->columns)
    {
        return;
    }
    const int old_columns = table->columns;
    std::vector<txt_widget_t *> cells;
    // Complete rows at the new width plus the remainder: 8 cells going from 3 to 5 columns need 2
    // * 5 + 2 = 12.
    cells.reserve((size_t)(table->num_widgets / old_columns) * (size_t)columns +
                  (size_t)(table->num_widgets % old_columns));
    for (int i = 0; i < table->num_widgets; i++)
    {
        const int x = i % old_columns;
        txt_widget_t *cell = table->widgets[i];
        if (x < columns)
        {
            cells.push_back(cell);
        }
        else if (TXT_IsActualWidget(cell))
        {
            TXT_FreeWidget(cell);
        }
        // After the last old column of a complete row, the new columns.
        if (x == old_columns - 1 && columns > old_columns)
        {
            for (int n = old_columns; n < columns; n++)
            {
                // Row 0 must keep one strut per column. In the other rows markers let the last
                // widget spread over the new columns.
                if (i / old_columns == 0)
                {
                    txt_widget_t *strut = TXT_NewStrut(0, 0);
                    // The strut goes straight into the new list rather than through TXT_AddWidget,
                    // so its parent is set by hand.
                    strut->parent = table;
                    cells.push_back(strut);
                }
                else
                {
                    cells.push_back(txt_table_overflow_right);
                }
            }
        }
    }
    // The extra slot keeps the requested size above zero.
    table->widgets =
        static_cast<txt_widget_t **>(I_Realloc(table->widgets, sizeof(txt_widget_t *) * (cells.size() + 1)));
    std::copy(cells.begin(), cells.end(), table->widgets);
    table->num_widgets = (int)cells.size();
    table->columns = columns;
}

// Writes to the struts in row 0, so the widths take effect at the next measuring. A strut of 12
// gives a column of 12 when its widest widget is 9, and leaves it at 15 when that is 15. Surplus
// values are ignored.
void TXT_SetColumnWidths(txt_table_t *table, std::initializer_list<int> widths)
{
    int i = 0;
    for (int width : widths)
    {
        if (i >= table->columns || i >= table->num_widgets)
        {
            break;
        }
        txt_widget_t *cell = table->widgets[i++];
        if (TXT_IsActualWidget(cell) && cell->widget_class == &txt_strut_class)
        {
            static_cast<txt_strut_t *>(cell)->width = width;
        }
    }
}

void TXT_ClearTable(txt_table_t *table)
{
    DestroyCellsAfterStruts(table);
}

// The struts are freed here as well, unlike in TXT_ClearTable. The array goes last, since both
// loops read it.
void TXT_TableDestructor(txt_widget_t *widget)
{
    txt_table_t *table = AsTable(widget);
    DestroyCellsAfterStruts(table);
    // The column struts and the cell array go with the table.
    for (int i = 0; i < table->num_widgets; i++)
    {
        if (TXT_IsActualWidget(table->widgets[i]))
        {
            TXT_FreeWidget(table->widgets[i]);
        }
    }
    std::free(table->widgets);
    table->widgets = nullptr;
    table->num_widgets = 0;
}

// Counts up to the same null at which TXT_AddWidgets stops, so the widgets fill exactly one row
// below the struts. Three widgets make 3 columns and 6 cells; an empty list still gives one
// column.
txt_table_t *TXT_NewHorizBox(std::initializer_list<txt_widget_t *> widgets)
{
    int count = 0;
    for (txt_widget_t *widget : widgets)
    {
        if (widget == nullptr)
        {
            break;
        }
        count++;
    }
    txt_table_t *table = TXT_NewTable(count);
    TXT_AddWidgets(table, widgets);
    return table;
}

int TXT_FindSelectableColumn(txt_table_t *table, int row, int column)
{
    return FindSelectableColumn(table, row, column);
}

void TXT_ChangeSelection(txt_table_t *table, int x, int y)
{
    ChangeSelection(table, x, y);
}

// Index 0 is the strut row. Measuring overwrites the cells' w and h, so a caller that needs the
// laid-out sizes has to run the layout afterwards.
void TXT_TableRowHeights(txt_table_t *table, std::vector<unsigned int> &heights)
{
    table_sizes_t sizes;
    CalcRowColSizes(table, sizes);
    heights = std::move(sizes.row_heights);
}
