// Tables: spans and overflow markers, row heights and column widths, layout
// and alignment, separators, selection by keys and mouse, changing the
// column count, horizontal boxes.

#include <vector>

#include "text_screen.h"
#include "textui/txt_label.h"
#include "textui/txt_separator.h"
#include "textui/txt_strut.h"
#include "textui/txt_table.h"
#include "textui/txt_window.h"

namespace txttest
{
namespace
{

using Tables = TextScreen;

void LayOut(txt_table_t *table, int x, int y)
{
    // The order matters: the size is worked out first, then the place is set, and the layout
    // spreads the cells from there.
    TXT_CalcTableSize(table);
    table->x = x;
    table->y = y;
    TXT_TableLayout(table);
}

TEST_F(Tables, ACellSpanningColumnsWidensTheFirstColumnItSpans)
{
    // The columns need 4 and 3, together 7, but the second row needs 10. The missing 3 go to the
    // first column, making it 7, so b starts at 5 + 7 = 12.
    txt_table_t *table = TXT_NewTable(2);
    txt_label_t *a = TXT_NewLabel("AAAA");
    txt_label_t *b = TXT_NewLabel("BBB");
    txt_label_t *c = TXT_NewLabel("CCCCCCCCCC");
    TXT_AddWidgets(table, {a, b, c, txt_table_overflow_right});
    LayOut(table, 5, 2);
    EXPECT_EQ(table->w, 10u);
    // Two rows high although the table holds three: a new table begins with a row of struts, which
    // takes no height here. The first row added is therefore row 1, and c is in row 2.
    EXPECT_EQ(table->h, 2u);
    EXPECT_EQ(a->x, 5);
    EXPECT_EQ(a->w, 7u);
    EXPECT_EQ(b->x, 12);
    EXPECT_EQ(b->w, 3u);
    EXPECT_EQ(c->x, 5);
    EXPECT_EQ(c->y, 3);
    EXPECT_EQ(c->w, 10u);
    int w, h;
    TXT_CellOverflowedSize(table, 0, 2, &w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    TXT_FreeWidget(table);
}

TEST_F(Tables, OverflowDownMarkersMakeACellSpanRows)
{
    // The tall cell needs 5 and its two rows have 1 each. The missing 3 go to the first, giving
    // heights 4 and 1, so right2 lies at y 4.
    txt_table_t *table = TXT_NewTable(2);
    txt_widget_t *tall = TXT_NewStrut(2, 5);
    txt_widget_t *right1 = TXT_NewStrut(3, 1);
    txt_widget_t *right2 = TXT_NewStrut(3, 1);
    TXT_AddWidgets(table, {tall, right1, txt_table_overflow_down, right2});
    int w, h;
    TXT_CellOverflowedSize(table, 0, 1, &w, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 2);
    LayOut(table, 0, 0);
    // The first row the tall cell spans takes what the two rows lack.
    EXPECT_EQ(table->h, 5u);
    EXPECT_EQ(right2->y, 4);
    EXPECT_EQ(tall->h, 5u);
    // Markers, null cells and missing cells span nothing.
    TXT_CellOverflowedSize(table, 0, 2, &w, &h);
    EXPECT_EQ(w + h, 0);
    TXT_CellOverflowedSize(table, 1, 7, &w, &h);
    EXPECT_EQ(w + h, 0);
    TXT_FreeWidget(table);
}

TEST_F(Tables, TheLastCellOfAnIncompleteRowSpansTheRestOfIt)
{
    // Two struts of the table's own and three added make five cells, so the last row lacks its
    // second one.
    txt_table_t *table = TXT_NewTable(2);
    TXT_AddWidgets(table, {TXT_NewStrut(1, 1), TXT_NewStrut(1, 1), TXT_NewStrut(1, 1)});
    int w, h;
    TXT_CellOverflowedSize(table, 0, 2, &w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    // An empty cell is stored as null; the end-of-row marker pads the row.
    TXT_AddWidget(table, txt_table_empty);
    EXPECT_EQ(table->num_widgets, 6);
    EXPECT_EQ(table->widgets[5], nullptr);
    // The seventh cell starts a new row, and the end-of-row marker fills the eighth with an
    // overflow marker.
    TXT_AddWidget(table, TXT_NewStrut(1, 1));
    TXT_AddWidget(table, txt_table_eol);
    EXPECT_EQ(table->num_widgets, 8);
    EXPECT_EQ(table->widgets[7], txt_table_overflow_right);
    TXT_FreeWidget(table);
}

TEST_F(Tables, AlignedLabelsInAStretchedOneColumnTable)
{
    txt_table_t *table = TXT_NewTable(1);
    txt_label_t *centred = TXT_NewLabel("0123456789");
    centred->align = TXT_HORIZ_CENTER;
    txt_label_t *right = TXT_NewLabel("0123456789");
    right->align = TXT_HORIZ_RIGHT;
    txt_label_t *left = TXT_NewLabel("0123456789");
    TXT_AddWidgets(table, {centred, right, left});
    TXT_CalcTableSize(table);
    table->x = 4;
    table->y = 0;
    // Stretched past the labels' 10 columns, leaving 20 spare: the centred one starts at 4 + 10,
    // the right one at 4 + 20, and the left one takes the full 30.
    table->w = 30;
    TXT_TableLayout(table);
    EXPECT_EQ(centred->x, 14);
    EXPECT_EQ(centred->w, 10u);
    EXPECT_EQ(right->x, 24);
    EXPECT_EQ(left->x, 4);
    EXPECT_EQ(left->w, 30u);

    // A left label fills its width with spaces in its colours.
    left->bgcolor = TXT_COLOR_RED;
    TXT_DrawWidget(left);
    EXPECT_EQ(RowText(4, 2, 12), "0123456789  ");
    // Column 33 is the label's last, 4 + 30 - 1, so the fill reaches the edge.
    EXPECT_EQ(AttrAt(33, 2) >> 4, TXT_COLOR_RED);
    TXT_FreeWidget(table);
}

TEST_F(Tables, LabelsSplitIntoLinesAndMeasureCharacters)
{
    // The newline at the end opens a third, empty line. Width counts characters, not bytes: the
    // second line has 6 bytes but 4 characters.
    txt_label_t *label = TXT_NewLabel("one\n\xC3\xA9t\xC3\xA9!\n");
    EXPECT_EQ(label->height, 3u);
    EXPECT_EQ(label->width, 4u);
    EXPECT_STREQ(label->lines[1], "\xC3\xA9t\xC3\xA9!");
    EXPECT_STREQ(label->lines[2], "");
    // An empty text still counts as one line, of width 0.
    TXT_SetLabel(label, "");
    EXPECT_EQ(label->height, 1u);
    EXPECT_EQ(label->width, 0u);
    TXT_FreeWidget(label);
}

TEST_F(Tables, ASeparatorTakesARowOfItsOwnOrReplacesTheOneBeforeIt)
{
    txt_window_t *window = TXT_NewWindow("Title");
    ASSERT_EQ(window->num_widgets, 2);  // strut, built-in separator
    txt_widget_t *labelled = TXT_NewSeparator("Part");
    // Directly after the built-in separator, so it takes that one's place and the count stays at
    // 2.
    TXT_AddWidget(window, labelled);
    EXPECT_EQ(window->num_widgets, 2);
    EXPECT_EQ(window->widgets[1], labelled);

    txt_table_t *table = TXT_NewTable(3);
    TXT_AddWidget(table, TXT_NewStrut(1, 1));
    txt_widget_t *separator = TXT_NewSeparator(nullptr);
    // The row is padded first: struts at 0-2, the added strut at 3, markers at 4 and 5. The
    // separator then starts a row at 6 and spans it with markers at 7 and 8.
    TXT_AddWidget(table, separator);
    EXPECT_EQ(table->num_widgets, 9);
    EXPECT_EQ(table->widgets[6], separator);
    EXPECT_EQ(table->widgets[5], txt_table_overflow_right);
    EXPECT_EQ(table->widgets[8], txt_table_overflow_right);
    TXT_FreeWidget(table);
}

// A table of probes, row by row (an empty cell where a row has none).
txt_table_t *ProbeGrid(int columns, std::initializer_list<std::initializer_list<bool>> rows,
                       std::vector<probe_t *> &probes)
{
    // The table's own strut row comes first, so the grid's first row is row 1 in selected_y. Only
    // real probes are appended to the list, so its indexes skip the empty cells.
    txt_table_t *table = TXT_NewTable(columns);
    for (const auto &row : rows)
    {
        for (bool has : row)
        {
            if (has)
            {
                probes.push_back(NewProbe(2, 1));
                TXT_AddWidget(table, probes.back());
            }
            else
            {
                TXT_AddWidget(table, txt_table_empty);
            }
        }
    }
    return table;
}

TEST_F(Tables, TabMovesInReadingOrderAndGivesUpAtTheEnds)
{
    std::vector<probe_t *> p;
    // The probes stand at columns 0 and 2 of row 1 and column 1 of row 2.
    txt_table_t *table = ProbeGrid(3, {{true, false, true}, {false, true, false}}, p);
    // Asking whether the table is selectable also moves the selection off the strut row, to the
    // first probe.
    ASSERT_TRUE(TXT_TableSelectable(table));
    EXPECT_EQ(table->selected_x, 0);
    EXPECT_EQ(table->selected_y, 1);
    EXPECT_EQ(TXT_TableKeyPress(table, TXT_KEY_TAB), 1);
    EXPECT_EQ(table->selected_x, 2);
    EXPECT_EQ(TXT_TableKeyPress(table, TXT_KEY_TAB), 1);
    EXPECT_EQ(table->selected_x, 1);
    EXPECT_EQ(table->selected_y, 2);
    // A result of 0 means the key was not used, and the selection stays where it is.
    EXPECT_EQ(TXT_TableKeyPress(table, TXT_KEY_TAB), 0);  // the last one

    // Shift is read from SDL's modifier state rather than from the key code, so it has to be reset
    // below or later tests would tab backwards.
    SDL_SetModState(KMOD_LSHIFT);
    EXPECT_EQ(TXT_TableKeyPress(table, TXT_KEY_TAB), 1);
    EXPECT_EQ(TXT_TableKeyPress(table, TXT_KEY_TAB), 1);
    EXPECT_EQ(table->selected_x, 0);
    EXPECT_EQ(TXT_TableKeyPress(table, TXT_KEY_TAB), 0);  // the first one
    SDL_SetModState(KMOD_NONE);
    // Every key went to the selected probe first.
    EXPECT_EQ(p[0]->keys + p[1]->keys + p[2]->keys, 6);
    TXT_FreeWidget(table);
}

TEST_F(Tables, ArrowsFindTheNearestSelectableCellPreferringTheRight)
{
    std::vector<probe_t *> p;
    // Probes at columns 1 and 3 of row 1 and column 2 of row 2.
    txt_table_t *table = ProbeGrid(4, {{false, true, false, true}, {false, false, true, false}}, p);
    ASSERT_TRUE(TXT_SelectWidget(table, p[2]));
    EXPECT_EQ(table->selected_x, 2);
    EXPECT_EQ(table->selected_y, 2);
    // Column 2 is empty in the row above, and columns 1 and 3 are equally near; the right one
    // wins.
    EXPECT_EQ(TXT_TableKeyPress(table, TXT_KEY_UPARROW), 1);
    EXPECT_EQ(table->selected_x, 3);
    EXPECT_EQ(table->selected_y, 1);
    // Passes over the empty column 2.
    EXPECT_EQ(TXT_TableKeyPress(table, TXT_KEY_LEFTARROW), 1);
    EXPECT_EQ(table->selected_x, 1);
    EXPECT_EQ(TXT_TableKeyPress(table, TXT_KEY_LEFTARROW), 0);
    EXPECT_EQ(TXT_TableKeyPress(table, TXT_KEY_UPARROW), 0);  // the strut row has nothing
    EXPECT_EQ(TXT_TableKeyPress(table, TXT_KEY_DOWNARROW), 1);
    EXPECT_EQ(table->selected_x, 2);

    // Invisible widgets are passed over by the arrows.
    p[0]->visible = 0;
    ASSERT_TRUE(TXT_SelectWidget(table, p[1]));
    EXPECT_EQ(TXT_TableKeyPress(table, TXT_KEY_LEFTARROW), 0);
    TXT_FreeWidget(table);
}

TEST_F(Tables, ATableWithoutSelectableWidgetsTakesNoKeys)
{
    txt_table_t *table = TXT_NewTable(2);
    // Labels and struts cannot be selected, so the table cannot be either, and it returns every
    // key tried here as unused.
    TXT_AddWidgets(table, {TXT_NewLabel("a"), TXT_NewStrut(3, 1)});
    EXPECT_EQ(TXT_TableSelectable(table), 0);
    for (int key : {(int)TXT_KEY_TAB, (int)TXT_KEY_UPARROW, (int)TXT_KEY_DOWNARROW, (int)TXT_KEY_LEFTARROW,
                    (int)TXT_KEY_RIGHTARROW, (int)'x'})
    {
        EXPECT_EQ(TXT_TableKeyPress(table, key), 0) << key;
    }
    TXT_FreeWidget(table);
}

TEST_F(Tables, FocusFollowsTheSelectionWhileTheTableIsFocused)
{
    std::vector<probe_t *> p;
    txt_table_t *table = ProbeGrid(3, {{true, true, false}}, p);
    // Settles the selection on p[0] first, so that the focus given next has a widget to go to.
    TXT_TableSelectable(table);
    TXT_FocusWidget(table, 1);
    EXPECT_TRUE(p[0]->focused);
    // The table holds the focus, so moving the selection takes it from the old probe and gives it
    // to the new one.
    TXT_TableKeyPress(table, TXT_KEY_RIGHTARROW);
    EXPECT_FALSE(p[0]->focused);
    EXPECT_TRUE(p[1]->focused);
    TXT_FocusWidget(table, 0);
    EXPECT_FALSE(p[1]->focused);
    TXT_FreeWidget(table);
}

TEST_F(Tables, AClickSelectsTheWidgetUnderItAndReachesIt)
{
    std::vector<probe_t *> p;
    txt_table_t *table = ProbeGrid(3, {{true, true, true}}, p);
    // Clicks are matched against laid-out positions, so the layout has to come first.
    LayOut(table, 10, 5);
    // A probe is two columns wide; this hits the second one. The strut row has no height, so the
    // probes lie on the table's own y.
    TXT_TableMousePress(table, p[2]->x + 1, 5, TXT_MOUSE_LEFT);
    EXPECT_EQ(table->selected_x, 2);
    EXPECT_EQ(p[2]->clicks, 1);
    TXT_TableMousePress(table, 0, 0, TXT_MOUSE_LEFT);  // over nothing
    EXPECT_EQ(p[0]->clicks + p[1]->clicks + p[2]->clicks, 1);
    TXT_FreeWidget(table);
}

TEST_F(Tables, ChangingTheColumnCountKeepsRowsAndDropsCutColumns)
{
    txt_table_t *table = TXT_NewTable(2);
    // Five cells in three rows: [s s] [a b] [c].
    TXT_AddWidgets(table, {TXT_NewLabel("a"), TXT_NewLabel("b"), TXT_NewLabel("c")});
    // The strut row gains a strut and the full row an overflow marker, while the incomplete last
    // row stays as short as it was: 3 + 3 + 1 = 7.
    TXT_SetTableColumns(table, 3);
    ASSERT_EQ(table->num_widgets, 7);  // [s s s] [a b >] [c]
    EXPECT_EQ(table->widgets[2]->widget_class, &txt_strut_class);
    EXPECT_EQ(table->widgets[5], txt_table_overflow_right);
    EXPECT_STREQ(static_cast<txt_label_t *>(table->widgets[6])->label, "c");

    // Each row keeps only its first cell, so b and the padding go.
    TXT_SetTableColumns(table, 1);
    ASSERT_EQ(table->num_widgets, 3);  // [s] [a] [c]
    EXPECT_STREQ(static_cast<txt_label_t *>(table->widgets[2])->label, "c");

    // The given width holds although the labels need only one column.
    TXT_SetColumnWidths(table, {12});
    TXT_CalcTableSize(table);
    EXPECT_EQ(table->w, 12u);
    TXT_FreeWidget(table);
}

TEST_F(Tables, AHorizontalBoxIsARowOfItsWidgets)
{
    // The closing null is not counted: three labels give three columns, and with the strut row
    // that makes six cells. The width is 2 + 3 + 1.
    txt_table_t *box = TXT_NewHorizBox({TXT_NewLabel("ab"), TXT_NewLabel("cde"), TXT_NewLabel("f"), nullptr});
    EXPECT_EQ(box->columns, 3);
    EXPECT_EQ(box->num_widgets, 6);
    TXT_CalcTableSize(box);
    EXPECT_EQ(box->w, 6u);
    EXPECT_EQ(box->h, 1u);
    TXT_FreeWidget(box);
}

TEST_F(Tables, SelectingAWidgetInsideANestedTableSelectsThePath)
{
    std::vector<probe_t *> p;
    txt_table_t *inner = ProbeGrid(3, {{true, true, false}}, p);
    txt_table_t *outer = TXT_NewTable(1);
    probe_t *first = NewProbe(1, 1);
    TXT_AddWidgets(outer, {first, inner});
    // Both levels are set: the outer table selects the row that holds the inner one, and the inner
    // table the probe's column.
    EXPECT_TRUE(TXT_SelectWidget(outer, p[1]));
    EXPECT_EQ(outer->selected_y, 2);
    EXPECT_EQ(inner->selected_x, 1);
    // Neither table contains this marker, so the search fails.
    EXPECT_FALSE(TXT_SelectWidget(outer, txt_table_overflow_down));
    TXT_FreeWidget(outer);
}

} // namespace
} // namespace txttest
