// The scroll pane.

#include "textui/txt_scrollpane.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "textui/txt_main.h"
#include "textui/txt_table.h"

// Shows a child widget through a view of view_w by view_h cells, with a scroll bar on an axis only
// while the child is larger than the view there. Sizing measures the child first and stretches it
// to fill the view. Layout then brings scroll_x and scroll_y into range and places the child
// shifted back by them, and drawing clips it to the view. Keys are offered to the child before
// they scroll the pane. The wheel and the bars change the offsets without a range check and rely
// on the next layout to clamp them.
const txt_widget_class_t txt_scrollpane_class = {
    TXT_ScrollPaneSelectable,   TXT_ScrollPaneSizeCalc,   TXT_ScrollPaneDrawer, TXT_ScrollPaneKeyPress,
    TXT_ScrollPaneDestructor,   TXT_ScrollPaneMousePress, TXT_ScrollPaneLayout, TXT_ScrollPaneFocused,
};

namespace
{

bool NeedsHorizBar(const txt_scrollpane_t *pane)
{
    // The child's width is unsigned, so the cast keeps the comparison signed; otherwise a negative
    // view_w would count as a huge one. A child exactly as wide as the view needs no bar.
    return pane->child != nullptr && (int)pane->child->w > pane->view_w;
}

bool NeedsVertBar(const txt_scrollpane_t *pane)
{
    return pane->child != nullptr && (int)pane->child->h > pane->view_h;
}

// The largest offset that still fills the view: a child 54 wide in a view of 20 gives 34. It never
// drops below 0, which std::clamp in the layout needs of its upper bound.
int MaxScrollX(const txt_scrollpane_t *pane)
{
    return pane->child != nullptr ? std::max(0, (int)pane->child->w - pane->view_w) : 0;
}

int MaxScrollY(const txt_scrollpane_t *pane)
{
    return pane->child != nullptr ? std::max(0, (int)pane->child->h - pane->view_h) : 0;
}

// Guards the casts in ShowSelectedWidget and PageSelection, which take the child for a table
// without checking it themselves.
bool ChildIsTable(const txt_scrollpane_t *pane)
{
    return pane->child != nullptr && pane->child->widget_class == &txt_table_class;
}

// PutSymbol does not clip, so each cell of a bar is tested here; a bar may lie partly outside the
// clip rectangle.
void PutSymbolAt(int x, int y, int c)
{
    if (TXT_InsideClip(x, y))
    {
        TXT_GotoXY(x, y);
        PutSymbol(c);
    }
}

// The innermost selected widget of the child table, or null when a
// selected cell on the way holds no widget.
txt_widget_t *SelectedWidget(txt_table_t *table)
{
    for (;;)
    {
        const int index = table->selected_y * table->columns + table->selected_x;
        // The column is checked on its own because the index alone would wrap: with 3 columns,
        // column 3 of row 1 gives index 6, which is column 0 of row 2.
        if (table->selected_x < 0 || table->selected_x >= table->columns || index < 0 ||
            index >= table->num_widgets)
        {
            return nullptr;
        }
        txt_widget_t *cell = table->widgets[index];
        if (!TXT_IsActualWidget(cell))
        {
            return nullptr;
        }
        if (cell->widget_class != &txt_table_class)
        {
            return cell;
        }
        // Descends into the nested table's own selection, so that the view follows the innermost
        // widget and not the whole nested table.
        table = static_cast<txt_table_t *>(cell);
    }
}

void ShowSelectedWidget(txt_scrollpane_t *pane)
{
    txt_widget_t *widget = SelectedWidget(static_cast<txt_table_t *>(pane->child));
    if (widget == nullptr)
    {
        return;
    }
    // The widget's place inside the child, which the last layout put at the
    // offset it had then: compared with the view at the current offset, so
    // that several keys between two layouts do not add up.
    const int top = widget->y - pane->child->y, bottom = top + (int)widget->h;
    // Scrolls just far enough to show the widget. With view_h 10 and offset 0, a widget of height
    // 1 at row 14 has bottom 15, so the offset becomes 5 and the widget sits on the last visible
    // row.
    if (bottom > pane->scroll_y + pane->view_h)
    {
        pane->scroll_y = bottom - pane->view_h;
    }
    else if (top < pane->scroll_y)
    {
        pane->scroll_y = top;
    }
    const int left = widget->x - pane->child->x, right = left + (int)widget->w;
    if (right > pane->scroll_x + pane->view_w)
    {
        pane->scroll_x = right - pane->view_w;
    }
    else if (left < pane->scroll_x)
    {
        pane->scroll_x = left;
    }
}

// Page Up / Page Down inside the child table: 1 when the selection moved.
int PageSelection(txt_scrollpane_t *pane, int key)
{
    auto *table = static_cast<txt_table_t *>(pane->child);
    // One row less than the view, so that a page step keeps a row of context.
    const int page = pane->view_h - 1;
    std::vector<unsigned int> heights;
    TXT_TableRowHeights(table, heights);
    const int rows = (int)heights.size();
    if (page <= 0 || table->selected_y < 0 || table->selected_y >= rows)
    {
        return 0;
    }
    const int dir = key == TXT_KEY_PGUP ? -1 : 1;
    int distance = 0;
    int moved = 0;
    for (int row = table->selected_y + dir; row >= 0 && row < rows; row += dir)
    {
        // Adds the height of the row being left, so distance is how far the selection has
        // travelled from its starting row. Rows with nothing selectable still count, and the walk
        // ends at the first selectable row at least a page away. If the table ends sooner, the
        // last selectable row passed stays selected.
        distance += (int)heights[row - dir];
        const int column = TXT_FindSelectableColumn(table, row, table->selected_x);
        if (column >= 0)
        {
            TXT_ChangeSelection(table, column, row);
            moved = 1;
            if (distance >= page)
            {
                break;
            }
        }
    }
    ShowSelectedWidget(pane);
    return moved;
}

// Scrolls the pane itself: 1 when the offset changed.
int ScrollByKey(txt_scrollpane_t *pane, int key)
{
    const int max_x = MaxScrollX(pane), max_y = MaxScrollY(pane);
    // An arrow step is taken only if its result lies within 0 and the maximum. Returning 0 at an
    // end lets TXT_ScrollPaneKeyPress report the key as unused.
    switch (key)
    {
    case TXT_KEY_LEFTARROW:
        if (pane->scroll_x - 1 >= 0 && pane->scroll_x - 1 <= max_x)
        {
            pane->scroll_x--;
            return 1;
        }
        return 0;
    case TXT_KEY_RIGHTARROW:
        if (pane->scroll_x + 1 >= 0 && pane->scroll_x + 1 <= max_x)
        {
            pane->scroll_x++;
            return 1;
        }
        return 0;
    case TXT_KEY_UPARROW:
        if (pane->scroll_y - 1 >= 0 && pane->scroll_y - 1 <= max_y)
        {
            pane->scroll_y--;
            return 1;
        }
        return 0;
    case TXT_KEY_DOWNARROW:
        if (pane->scroll_y + 1 >= 0 && pane->scroll_y + 1 <= max_y)
        {
            pane->scroll_y++;
            return 1;
        }
        return 0;
    case TXT_KEY_PGUP:
        if (pane->scroll_y > 0)
        {
            pane->scroll_y = std::max(0, pane->scroll_y - pane->view_h);
            return 1;
        }
        return 0;
    case TXT_KEY_PGDN:
        if (pane->scroll_y < max_y)
        {
            // A page is cut short at the end: with max_y 5 and view_h 10, Page Down from 0 goes to
            // 5.
            pane->scroll_y = std::min(max_y, pane->scroll_y + pane->view_h);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

} // namespace

txt_scrollpane_t *TXT_NewScrollPane(int w, int h, txt_widget_t *child)
{
    // Zeroed memory starts both offsets at 0 and leaves expand_w and expand_h off.
    auto *pane = static_cast<txt_scrollpane_t *>(std::calloc(1, sizeof(txt_scrollpane_t)));
    TXT_InitWidget(pane, &txt_scrollpane_class);
    pane->view_w = w;
    pane->view_h = h;
    pane->child = child;
    if (child != nullptr)
    {
        // The child's chain of parents runs through the pane to the window.
        child->parent = reinterpret_cast<txt_table_t *>(static_cast<txt_widget_t *>(pane));
    }
    return pane;
}

int TXT_ScrollPaneSelectable(txt_widget_t *widget)
{
    auto *pane = static_cast<txt_scrollpane_t *>(widget);
    // A pane with a bar takes the focus even when nothing in its child can, since its keys are
    // needed to scroll.
    if (NeedsHorizBar(pane) || NeedsVertBar(pane))
    {
        return 1;
    }
    return pane->child != nullptr ? TXT_SelectableWidget(pane->child) : 0;
}

void TXT_ScrollPaneSizeCalc(txt_widget_t *widget)
{
    auto *pane = static_cast<txt_scrollpane_t *>(widget);
    if (pane->child != nullptr)
    {
        // The child must be measured before anything else here: the expand flags copy its size
        // into the view, and the bar tests compare against it.
        TXT_CalcWidgetSize(pane->child);
        if (pane->expand_w)
        {
            pane->view_w = (int)pane->child->w;
        }
        if (pane->expand_h)
        {
            pane->view_h = (int)pane->child->h;
        }
    }
    // Bars lie outside the view and add to the pane's size: a 20x10 view on a child 20x15 makes a
    // pane of 21x10.
    pane->w = (unsigned int)(pane->view_w + (NeedsVertBar(pane) ? 1 : 0));
    pane->h = (unsigned int)(pane->view_h + (NeedsHorizBar(pane) ? 1 : 0));
    if (pane->child != nullptr)
    {
        // Stretches a smaller child to the view. This cannot call up a bar, as the bar tests need
        // a child strictly larger than the view. The inner max stops a negative view size from
        // becoming a huge unsigned one.
        pane->child->w = std::max(pane->child->w, (unsigned int)std::max(pane->view_w, 0));
        pane->child->h = std::max(pane->child->h, (unsigned int)std::max(pane->view_h, 0));
    }
}

void TXT_ScrollPaneLayout(txt_widget_t *widget)
{
    auto *pane = static_cast<txt_scrollpane_t *>(widget);
    if (!NeedsHorizBar(pane))
    {
        pane->scroll_x = 0;
    }
    if (!NeedsVertBar(pane))
    {
        pane->scroll_y = 0;
    }
    pane->scroll_x = std::clamp(pane->scroll_x, 0, MaxScrollX(pane));
    pane->scroll_y = std::clamp(pane->scroll_y, 0, MaxScrollY(pane));
    if (pane->child != nullptr)
    {
        // The position must be set before the child is laid out, because ShowSelectedWidget later
        // subtracts it from the widgets' positions.
        pane->child->x = pane->x - pane->scroll_x;
        pane->child->y = pane->y - pane->scroll_y;
        TXT_LayoutWidget(pane->child);
    }
}

void TXT_ScrollPaneDrawer(txt_widget_t *widget)
{
    auto *pane = static_cast<txt_scrollpane_t *>(widget);
    const int x = pane->x, y = pane->y, vw = pane->view_w, vh = pane->view_h;
    // The bars have colours of their own; the child is drawn in the
    // window's, so that only its focused widget is highlighted.
    int save_fg, save_bg;
    TXT_SaveColors(&save_fg, &save_bg);
    fgcolor = TXT_COLOR_BLACK;
    bgcolor = TXT_COLOR_GREY;
    const txt_cliparea_t *clip = TXT_ClipArea();

    if (NeedsHorizBar(pane) && y + vh >= clip->top && y + vh < clip->bottom)
    {
        const int row = y + vh;
        PutSymbolAt(x, row, 27);
        const int range = (int)pane->child->w - vw;
        // Maps the offset onto the vw - 2 cells between the end symbols. With vw 20 and range 34,
        // offset 0 gives x + 1, 17 gives x + 9 and 34 gives x + 18, the last track cell.
        int thumb = range > 0 ? x + pane->scroll_x * (vw - 3) / range + 1 : x + 1;
        // Keeps the thumb off the end symbol if the offset is past its maximum.
        thumb = std::min(thumb, x + vw - 2);
        for (int i = x + 1; i <= x + vw - 2; i++)
        {
            PutSymbolAt(i, row, i == thumb ? 219 : 177);
        }
        PutSymbolAt(x + vw - 1, row, 26);
    }

    if (NeedsVertBar(pane) && x + vw >= clip->left && x + vw < clip->right)
    {
        const int column = x + vw;
        PutSymbolAt(column, y, 24);
        const int range = (int)pane->child->h - vh;
        int thumb = range > 0 ? y + pane->scroll_y * (vh - 3) / range + 1 : y + 1;
        thumb = std::min(thumb, y + vh - 2);
        for (int i = y + 1; i <= y + vh - 2; i++)
        {
            PutSymbolAt(column, i, i == thumb ? 219 : 177);
        }
        PutSymbolAt(column, y + vh - 1, 25);
    }

    TXT_RestoreColors(save_fg, save_bg);
    if (pane->child != nullptr)
    {
        // Keeps the scrolled child from drawing over the bars and whatever surrounds the pane; the
        // pop below must match it.
        TXT_PushClip(x, y, vw, vh);
        TXT_DrawWidget(pane->child);
        TXT_PopClip();
    }
}

int TXT_ScrollPaneKeyPress(txt_widget_t *widget, int key)
{
    auto *pane = static_cast<txt_scrollpane_t *>(widget);
    int result = 0;
    if (pane->child != nullptr)
    {
        result = TXT_WidgetKeyPress(pane->child, key);
        if (ChildIsTable(pane))
        {
            if (key == TXT_KEY_LEFTARROW || key == TXT_KEY_RIGHTARROW || key == TXT_KEY_UPARROW ||
                key == TXT_KEY_DOWNARROW || key == TXT_KEY_TAB)
            {
                // Runs whatever the child returned, so the view also returns to a selection that
                // had been scrolled out of sight.
                ShowSelectedWidget(pane);
            }
            else if ((key == TXT_KEY_PGUP || key == TXT_KEY_PGDN) && PageSelection(pane, key))
            {
                result = 1;
            }
        }
    }
    if (result)
    {
        return 1;
    }
    return ScrollByKey(pane, key);
}

void TXT_ScrollPaneMousePress(txt_widget_t *widget, int x, int y, int b)
{
    auto *pane = static_cast<txt_scrollpane_t *>(widget);
    const int rx = x - pane->x, ry = y - pane->y;
    const int vw = pane->view_w, vh = pane->view_h;

    if (NeedsVertBar(pane))
    {
        // The wheel belongs to the pane and is not passed to the child; the vertical axis has
        // priority when both bars are present.
        if (b == TXT_MOUSE_SCROLLUP)
        {
            pane->scroll_y -= 3;
            return;
        }
        if (b == TXT_MOUSE_SCROLLDOWN)
        {
            pane->scroll_y += 3;
            return;
        }
    }
    else if (b == TXT_MOUSE_SCROLLUP || b == TXT_MOUSE_SCROLLDOWN)
    {
        if (NeedsHorizBar(pane))
        {
            pane->scroll_x += b == TXT_MOUSE_SCROLLUP ? -3 : 3;
        }
        return;
    }

    if (NeedsHorizBar(pane) && ry == vh)
    {
        if (rx == 0)
        {
            pane->scroll_x--;
        }
        else if (rx == vw - 1)
        {
            pane->scroll_x++;
        }
        else if (vw > 3)
        {
            // The inverse of the thumb formula in the drawer, rounded up so that the thumb does
            // not land short of the click. The test for vw above 3 keeps the divisor positive.
            pane->scroll_x = ((rx - 1) * ((int)pane->child->w - vw) + vw - 4) / (vw - 3);
        }
        return;
    }
    if (NeedsVertBar(pane) && rx == vw)
    {
        if (ry == 0)
        {
            pane->scroll_y--;
        }
        else if (ry == vh - 1)
        {
            pane->scroll_y++;
        }
        else if (vh > 3)
        {
            // With vh 10 and range 10, a click at ry 3 gives (20 + 6) / 7 = 3, and the drawer puts
            // the thumb back at y + 3. Rounding down would give offset 2 and a thumb at y + 2.
            pane->scroll_y = ((ry - 1) * ((int)pane->child->h - vh) + vh - 4) / (vh - 3);
        }
        return;
    }

    if (pane->child != nullptr)
    {
        TXT_WidgetMousePress(pane->child, x, y, b);
    }
}

void TXT_ScrollPaneFocused(txt_widget_t *widget, int focused)
{
    auto *pane = static_cast<txt_scrollpane_t *>(widget);
    if (pane->child != nullptr)
    {
        TXT_FocusWidget(pane->child, focused);
    }
}

void TXT_ScrollPaneDestructor(txt_widget_t *widget)
{
    auto *pane = static_cast<txt_scrollpane_t *>(widget);
    if (pane->child != nullptr)
    {
        // The pane owns its child, so the child must not be freed elsewhere as well.
        TXT_FreeWidget(pane->child);
        pane->child = nullptr;
    }
}
