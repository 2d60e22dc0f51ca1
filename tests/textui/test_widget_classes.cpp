// The interactive widget classes: what the input boxes show and accept, the
// check box's inverted mark, where a drop-down list's choice window opens
// and what picking in it does, the scroll pane's size, bars, scrolling and
// paging, and the file selector with and without its outside dialog.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/test_env.h"
#include "text_screen.h"
#include "textui/txt_button.h"
#include "textui/txt_dropdown.h"
#include "textui/txt_fileselect.h"
#include "textui/txt_inputbox.h"
#include "textui/txt_scrollpane.h"
#include "textui/txt_table.h"
#include "textui/txt_window.h"

namespace txttest
{
namespace
{

using WidgetClasses = TextScreen;

// Sizes the widget, puts it at (x, y) and draws it.
void DrawWidgetAt(txt_widget_t *widget, int x, int y)
{
    TXT_CalcWidgetSize(widget);
    widget->x = x;
    widget->y = y;
    TXT_LayoutWidget(widget);
    TXT_DrawWidget(widget);
}

void Type(txt_widget_t *widget, const char *keys)
{
    for (const char *p = keys; *p != '\0'; p++)
    {
        TXT_WidgetKeyPress(widget, *p);
    }
}

int changes = 0;
void CountChange(txt_widget_t *, void *)
{
    changes++;
}

TEST_F(WidgetClasses, ATextBoxTooNarrowForItsValueShowsTheEndAfterAMark)
{
    const std::string value = "0123456789abcdefghijklmnopqrstuvwxyzABCD";  // 40
    char *text = strdup(value.c_str());
    txt_inputbox_t *box = TXT_NewInputBox(&text, 30);
    DrawWidgetAt(box, 5, 3);
    EXPECT_EQ(box->w, 31u);
    EXPECT_EQ(CharAt(5, 3), 174);
    EXPECT_EQ(RowText(6, 3, 29), value.substr(11));
    EXPECT_EQ(CharAt(35, 3), ' ');

    // A short value is shown as it is and the rest of the box is blank.
    TXT_FreeWidget(box);
    free(text);
    text = strdup("short");
    box = TXT_NewInputBox(&text, 30);
    DrawWidgetAt(box, 5, 4);
    EXPECT_EQ(RowText(5, 4, 31), "short" + std::string(26, ' '));
    TXT_FreeWidget(box);
    free(text);
}

TEST_F(WidgetClasses, ATextBoxEditsCommitsAndDiscards)
{
    char *text = strdup("old");
    txt_inputbox_t *box = TXT_NewInputBox(&text, 5);
    changes = 0;
    TXT_ConnectSignal(box, "changed", CountChange, nullptr);

    // Not editing: Backspace clears the value but leaves the key to others.
    EXPECT_EQ(TXT_WidgetKeyPress(box, TXT_KEY_BACKSPACE), 0);
    EXPECT_STREQ(text, "");

    ASSERT_EQ(TXT_WidgetKeyPress(box, TXT_KEY_ENTER), 1);
    EXPECT_EQ(input_mode, TXT_INPUT_TEXT);
    Type(box, "abc");
    TXT_WidgetKeyPress(box, 0xE9 + TXT_UNICODE_OFFSET);   // é, a code page glyph
    TXT_WidgetKeyPress(box, 0x4E2D + TXT_UNICODE_OFFSET); // no glyph: refused
    Type(box, "xyz");                                      // only x fits
    EXPECT_STREQ(box->buffer, "abc\xC3\xA9x");
    TXT_WidgetKeyPress(box, TXT_KEY_BACKSPACE);
    TXT_WidgetKeyPress(box, TXT_KEY_BACKSPACE);            // the whole é
    EXPECT_STREQ(box->buffer, "abc");
    // Every key is the box's while it edits.
    EXPECT_EQ(TXT_WidgetKeyPress(box, TXT_KEY_TAB), 1);
    EXPECT_EQ(TXT_WidgetKeyPress(box, TXT_KEY_ENTER), 1);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(box->editing, 0);
    EXPECT_EQ(input_mode, TXT_INPUT_NORMAL);

    // Escape keeps the old value; losing the focus commits.
    TXT_WidgetKeyPress(box, TXT_KEY_ENTER);
    Type(box, "q");
    TXT_WidgetKeyPress(box, TXT_KEY_ESCAPE);
    EXPECT_STREQ(text, "abc");
    TXT_FocusWidget(box, 1);
    TXT_WidgetKeyPress(box, TXT_KEY_ENTER);
    TXT_WidgetKeyPress(box, TXT_KEY_BACKSPACE);
    TXT_FocusWidget(box, 0);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(changes, 2);

    TXT_FreeWidget(box);
    free(text);
}

TEST_F(WidgetClasses, AnIntegerBoxTakesDigitsAndRefusesLetters)
{
    int value = 42;
    txt_inputbox_t *box = TXT_NewIntInputBox(&value, 5);
    DrawWidgetAt(box, 0, 2);
    EXPECT_EQ(RowText(0, 2, 6), "42    ");

    TXT_WidgetKeyPress(box, TXT_KEY_ENTER);
    EXPECT_STREQ(box->buffer, "");  // editing starts from nothing
    Type(box, "a-1b2c");
    EXPECT_STREQ(box->buffer, "-12");
    TXT_WidgetKeyPress(box, TXT_KEY_ENTER);
    EXPECT_EQ(value, -12);

    // Backspace outside editing leaves an integer alone; no digits give 0.
    EXPECT_EQ(TXT_WidgetKeyPress(box, TXT_KEY_BACKSPACE), 0);
    EXPECT_EQ(value, -12);
    TXT_WidgetKeyPress(box, TXT_KEY_ENTER);
    Type(box, "xy-");
    TXT_WidgetKeyPress(box, TXT_KEY_ENTER);
    EXPECT_EQ(value, 0);
    TXT_FreeWidget(box);
}

TEST_F(WidgetClasses, AnInvertedCheckBoxShowsItsMarkWhileTheVariableIsZero)
{
    int variable = 0;
    txt_checkbox_t *box = TXT_NewCheckBox("Monsters", &variable, 1);
    DrawWidgetAt(box, 0, 1);
    EXPECT_EQ(RowText(0, 1, 13), "(\x07) Monsters ");
    EXPECT_EQ(box->w, 13u);

    EXPECT_EQ(TXT_WidgetKeyPress(box, ' '), 1);
    EXPECT_EQ(variable, 1);
    DrawWidgetAt(box, 0, 1);
    EXPECT_EQ(RowText(0, 1, 4), "( ) ");

    // A plain box: the mark follows the variable; any non-zero counts as 1.
    int other = 7;
    txt_checkbox_t *plain = TXT_NewCheckBox("Fast", &other, 0);
    DrawWidgetAt(plain, 0, 2);
    EXPECT_EQ(CharAt(1, 2), 7);
    TXT_WidgetKeyPress(plain, TXT_KEY_ENTER);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(TXT_WidgetKeyPress(plain, 'x'), 0);
    TXT_FreeWidget(box);
    TXT_FreeWidget(plain);
}

TEST_F(WidgetClasses, TheChoiceWindowSitsOverTheListAndStaysOnTheScreen)
{
    static const char *values[15] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o"};
    struct
    {
        int row, index, count, anchor_y;
    } cases[] = {
        {3, 10, 12, 1},   // -8 becomes 1
        {12, 0, 15, 7},   // 11 + 15 > 22: 22 - 15
        {12, 2, 5, 9},    // fits: the current value's button on the list's row
        {12, 99, 5, 9},   // out of range: opened at the middle value (2)
    };
    for (const auto &c : cases)
    {
        int variable = c.index;
        txt_dropdown_list_t *list = TXT_NewDropdownList(&variable, values, c.count);
        list->x = 20;
        list->y = c.row;
        txt_window_t *window = OpenSelectorWindow(list);
        EXPECT_EQ(window->anchor_y, c.anchor_y) << "row " << c.row << " index " << c.index;
        EXPECT_EQ(window->anchor_x, 18);
        TXT_CloseWindow(window);
        TXT_FreeWidget(list);
    }
}

TEST_F(WidgetClasses, PickingInTheChoiceWindowSetsTheListAndClosesIt)
{
    static const char *values[] = {"Co-operative", "Deathmatch", "Deathmatch 2.0"};
    int variable = 5;
    txt_dropdown_list_t *list = TXT_NewDropdownList(&variable, values, 3);
    changes = 0;
    TXT_ConnectSignal(list, "changed", CountChange, nullptr);
    DrawWidgetAt(list, 10, 5);
    EXPECT_EQ(RowText(10, 5, 14), "???           ");

    variable = 0;
    ASSERT_EQ(TXT_WidgetKeyPress(list, TXT_KEY_ENTER), 1);
    ASSERT_EQ(num_windows, 1);
    txt_window_t *window = all_windows[0];
    TXT_WidgetKeyPress(window, TXT_KEY_DOWNARROW);
    TXT_WidgetKeyPress(window, TXT_KEY_DOWNARROW);
    TXT_WidgetKeyPress(window, TXT_KEY_ENTER);
    EXPECT_EQ(variable, 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(num_windows, 0);

    // Escape closes it without a choice; so does a click outside it.
    window = OpenSelectorWindow(list);
    EXPECT_EQ(window->key_listener(window, TXT_KEY_ESCAPE, nullptr), 1);
    EXPECT_EQ(num_windows, 0);
    window = OpenSelectorWindow(list);
    TXT_LayoutWindow(window);
    EXPECT_EQ(window->mouse_listener(window, window->x, window->y, TXT_MOUSE_LEFT, nullptr), 0);
    EXPECT_EQ(window->mouse_listener(window, 0, 24, TXT_MOUSE_LEFT, nullptr), 1);
    EXPECT_EQ(num_windows, 0);
    EXPECT_EQ(variable, 2);
    TXT_FreeWidget(list);
}

// A one-column table 100 wide of 30 selectable rows, one cell high each.
txt_table_t *TallTable(probe_t *rows[30])
{
    txt_table_t *table = TXT_NewTable(1);
    TXT_SetColumnWidths(table, {100});
    for (int i = 0; i < 30; i++)
    {
        rows[i] = NewProbe(1, 1);
        TXT_AddWidget(table, rows[i]);
    }
    return table;
}

TEST_F(WidgetClasses, AScrollPaneShowsBarsAndScrolls)
{
    probe_t *child = NewProbe(100, 30);
    txt_scrollpane_t *pane = TXT_NewScrollPane(70, 10, child);
    DrawWidgetAt(pane, 2, 3);
    EXPECT_EQ(pane->w, 71u);
    EXPECT_EQ(pane->h, 11u);
    EXPECT_EQ(TXT_SelectableWidget(pane), 1);

    // Horizontal bar on the row below the view, vertical in the column right
    // of it, thumbs at the start; the child drawn inside the view only.
    EXPECT_EQ(CharAt(2, 13), 27);
    EXPECT_EQ(CharAt(3, 13), 219);
    EXPECT_EQ(CharAt(4, 13), 177);
    EXPECT_EQ(CharAt(71, 13), 26);
    EXPECT_EQ(CharAt(72, 3), 24);
    EXPECT_EQ(CharAt(72, 4), 219);
    EXPECT_EQ(CharAt(72, 5), 177);
    EXPECT_EQ(CharAt(72, 12), 25);
    EXPECT_EQ(AttrAt(72, 3), TXT_COLOR_GREY * 16 + TXT_COLOR_BLACK);
    EXPECT_EQ(CharAt(2, 3), 'P');

    // Keys the child does not use scroll the pane, within its range.
    EXPECT_EQ(TXT_WidgetKeyPress(pane, TXT_KEY_RIGHTARROW), 1);
    EXPECT_EQ(pane->scroll_x, 1);
    EXPECT_EQ(child->keys, 1);
    EXPECT_EQ(TXT_WidgetKeyPress(pane, TXT_KEY_LEFTARROW), 1);
    EXPECT_EQ(TXT_WidgetKeyPress(pane, TXT_KEY_LEFTARROW), 0);
    EXPECT_EQ(pane->scroll_x, 0);
    EXPECT_EQ(TXT_WidgetKeyPress(pane, TXT_KEY_PGDN), 1);
    EXPECT_EQ(pane->scroll_y, 10);
    EXPECT_EQ(TXT_WidgetKeyPress(pane, TXT_KEY_PGDN), 1);
    EXPECT_EQ(TXT_WidgetKeyPress(pane, TXT_KEY_PGDN), 0);
    EXPECT_EQ(pane->scroll_y, 20);
    EXPECT_EQ(TXT_WidgetKeyPress(pane, TXT_KEY_PGUP), 1);
    EXPECT_EQ(pane->scroll_y, 10);

    // Clicks on the vertical bar: the up arrow, then the track.
    TXT_WidgetMousePress(pane, 72, 3, TXT_MOUSE_LEFT);
    EXPECT_EQ(pane->scroll_y, 9);
    TXT_WidgetMousePress(pane, 72, 11, TXT_MOUSE_LEFT);  // ry 8: (7 * 20 + 6) / 7
    EXPECT_EQ(pane->scroll_y, 20);
    TXT_WidgetMousePress(pane, 10, 5, TXT_MOUSE_SCROLLDOWN);
    TXT_LayoutWidget(pane);
    EXPECT_EQ(pane->scroll_y, 20);  // the layout clamps to 30 - 10
    EXPECT_EQ(child->y, 3 - 20);
    TXT_DrawWidget(pane);
    EXPECT_EQ(CharAt(72, 11), 219);  // 20 * 7 / 20 + 1 rows down
    // A click inside the view goes to the child.
    TXT_WidgetMousePress(pane, 10, 5, TXT_MOUSE_LEFT);
    EXPECT_EQ(child->clicks, 1);
    TXT_FreeWidget(pane);
}

// The bars are black on grey; the rows inside are drawn in the colours
// around the pane, so that only the focused one is highlighted.
TEST_F(WidgetClasses, AScrollPaneKeepsItsBarColoursToItself)
{
    probe_t *rows[30];
    txt_table_t *table = TallTable(rows);
    txt_scrollpane_t *pane = TXT_NewScrollPane(70, 10, table);
    TXT_FocusWidget(pane, 1);
    fgcolor = TXT_COLOR_BRIGHT_WHITE;
    bgcolor = TXT_COLOR_BLUE;
    DrawWidgetAt(pane, 2, 3);
    const int bar = TXT_COLOR_GREY * 16 + TXT_COLOR_BLACK;
    const int window = TXT_COLOR_BLUE * 16 + TXT_COLOR_BRIGHT_WHITE;
    int focused = 0, shown = 0;
    for (const probe_t *row : rows)
    {
        if (row->y < 3 || row->y >= 13)
        {
            continue;
        }
        shown++;
        focused += row->focused;
        EXPECT_EQ(AttrAt(2, row->y), row->focused ? TXT_COLOR_GREY * 16 + TXT_COLOR_BRIGHT_WHITE : window) << row->y;
    }
    EXPECT_EQ(focused, 1);
    EXPECT_GE(shown, 9);
    for (int y = 3; y < 13; y++)
    {
        EXPECT_EQ(AttrAt(72, y), bar) << y;  // the vertical bar
    }
    EXPECT_EQ(AttrAt(2, 13), bar);  // the horizontal bar
    EXPECT_EQ(fgcolor, TXT_COLOR_BRIGHT_WHITE);
    EXPECT_EQ(bgcolor, TXT_COLOR_BLUE);
    TXT_FreeWidget(pane);
}

TEST_F(WidgetClasses, PageDownInAScrollPaneMovesTheSelectionAPageAndShowsIt)
{
    probe_t *rows[30];
    txt_table_t *table = TallTable(rows);
    txt_scrollpane_t *pane = TXT_NewScrollPane(70, 10, table);
    DrawWidgetAt(pane, 0, 1);
    ASSERT_EQ(TXT_SelectableWidget(table), 1);
    EXPECT_EQ(table->selected_y, 1);

    EXPECT_EQ(TXT_WidgetKeyPress(pane, TXT_KEY_PGDN), 1);
    EXPECT_EQ(table->selected_y, 10);
    EXPECT_EQ(pane->scroll_y, 0);  // row 10 is the view's last row
    TXT_LayoutWidget(pane);
    EXPECT_EQ(TXT_WidgetKeyPress(pane, TXT_KEY_PGDN), 1);
    EXPECT_EQ(table->selected_y, 19);
    EXPECT_EQ(pane->scroll_y, 9);
    TXT_LayoutWidget(pane);

    // Arrow keys move the table's selection and keep it in view.
    TXT_WidgetKeyPress(pane, TXT_KEY_DOWNARROW);
    EXPECT_EQ(table->selected_y, 20);
    EXPECT_EQ(pane->scroll_y, 10);
    TXT_LayoutWidget(pane);
    EXPECT_EQ(TXT_WidgetKeyPress(pane, TXT_KEY_PGUP), 1);
    EXPECT_EQ(table->selected_y, 11);
    TXT_FreeWidget(pane);
}

// A stand-in for the file dialog that records its arguments and answers
// with what the test put in its answer file.
struct FakeDialog
{
    kvtest::TempDir dir;
    std::string program = dir.File("dialog");
    const char *saved = txt_file_dialog;

    FakeDialog(const std::string &answer, int status)
    {
        const std::string script = "#!/bin/sh\n"
                                   "[ \"$1\" = --help ] && exit 0\n"
                                   "printf '%s\\n' \"$@\" > '" + dir.File("args") + "'\n"
                                   "printf '" + answer + "'\n"
                                   "exit " + std::to_string(status) + "\n";
        kvtest::WriteFile(program, std::vector<uint8_t>(script.begin(), script.end()));
        chmod(program.c_str(), 0755);
        txt_file_dialog = program.c_str();
    }
    ~FakeDialog()
    {
        txt_file_dialog = saved;
    }
    std::string Args() const
    {
        const std::vector<uint8_t> data = kvtest::ReadFile(dir.File("args"));
        return std::string(data.begin(), data.end());
    }
};

TEST_F(WidgetClasses, WithoutTheFileDialogAFileSelectorEditsThePathAsText)
{
    const char *saved = txt_file_dialog;
    txt_file_dialog = "/nonexistent/file-dialog";
    char *path = nullptr;
    txt_fileselect_t *select = TXT_NewFileSelect(&path, 60, "Select a WAD file", nullptr);
    DrawWidgetAt(select, 0, 4);
    EXPECT_EQ(CharAt(0, 4), 240);
    EXPECT_EQ(select->w, 60u);

    EXPECT_EQ(TXT_WidgetKeyPress(select, TXT_KEY_ENTER), 1);
    EXPECT_EQ(select->inputbox->editing, 1);
    Type(select, "a.wad");
    changes = 0;
    TXT_ConnectSignal(select, "changed", CountChange, nullptr);
    TXT_WidgetKeyPress(select, TXT_KEY_ENTER);
    EXPECT_STREQ(path, "a.wad");
    EXPECT_EQ(changes, 1);
    TXT_FreeWidget(select);
    free(path);
    txt_file_dialog = saved;
}

TEST_F(WidgetClasses, TheFileDialogGetsFiltersAndGivesThePath)
{
    static const char *extensions[] = {"wad", "lmp", "deh", nullptr};
    FakeDialog dialog("/data/my game.wad\\n", 0);
    char *path = strdup("old.wad");
    txt_fileselect_t *select = TXT_NewFileSelect(&path, 60, "Select a WAD file", extensions);
    EXPECT_EQ(TXT_WidgetKeyPress(select, TXT_KEY_ENTER), 1);
    EXPECT_STREQ(path, "/data/my game.wad");
    EXPECT_EQ(dialog.Args(), "--file-selection\n--title=Select a WAD file\n"
                             "--file-filter=.wad | *.[wW][aA][dD]\n--file-filter=.lmp | *.[lL][mM][pP]\n"
                             "--file-filter=.deh | *.[dD][eE][hH]\n--file-filter=*.* | *.*\n");

    // With Alt held the path is edited instead.
    SDL_SetModState(KMOD_LALT);
    EXPECT_EQ(TXT_WidgetKeyPress(select, TXT_KEY_ENTER), 1);
    EXPECT_EQ(select->inputbox->editing, 1);
    TXT_WidgetKeyPress(select, TXT_KEY_ESCAPE);
    SDL_SetModState(KMOD_NONE);
    TXT_FreeWidget(select);
    free(path);

    char *folder = nullptr;
    char *chosen = TXT_SelectFile(nullptr, TXT_DIRECTORY);
    EXPECT_STREQ(chosen, "/data/my game.wad");
    EXPECT_EQ(dialog.Args(), "--file-selection\n--directory\n");
    free(chosen);
    free(folder);
}

TEST_F(WidgetClasses, ACancelledFileDialogClearsTheSelection)
{
    FakeDialog dialog("/ignored.wad\\n", 1);
    char *path = strdup("old.wad");
    txt_fileselect_t *select = TXT_NewFileSelect(&path, 60, nullptr, nullptr);
    TXT_WidgetMousePress(select, 0, 0, TXT_MOUSE_LEFT);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(dialog.Args(), "--file-selection\n");
    TXT_FreeWidget(select);
    free(path);
}

// The file dialog runs while the text screen keeps showing; a quit request
// closes a dialog that is still open, as a cancel would, and stays queued
// for the main loop.  The dialog is opened as the main loop reads Enter
// (with SDL's own poll sentinel), which leaves the key's release queued;
// the request comes as SDL makes it from SIGTERM, at a pump of the window
// system's events.
TEST_F(WidgetClasses, AQuitRequestClosesAnOpenFileDialog)
{
    FakeDialog dialog("", 0);
    // It has its answer out at once but stays open until it is ended (or,
    // when nothing ends it, as long as the run may last).
    const std::string script = "#!/bin/sh\n"
                               "[ \"$1\" = --help ] && exit 0\n"
                               "printf '/late.wad\\n'\n"
                               "exec sleep " + std::to_string(kvtest::SecondsLeft()) + "\n";
    kvtest::WriteFile(dialog.program, std::vector<uint8_t>(script.begin(), script.end()));
    SDL_ResetHint(SDL_HINT_POLL_SENTINEL);
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP})
    {
        SDL_Event key{};
        key.type = type;
        key.key.keysym.scancode = SDL_SCANCODE_RETURN;
        key.key.keysym.sym = SDLK_RETURN;
        SDL_PushEvent(&key);
    }
    EXPECT_EQ(TXT_GetChar(), TXT_KEY_ENTER);
    kill(getpid(), SIGTERM); // SDL turns it into a quit request at a pump
    char *chosen = TXT_SelectFile(nullptr, nullptr);
    EXPECT_EQ(chosen, nullptr);
    free(chosen);
    EXPECT_EQ(SDL_HasEvent(SDL_QUIT), SDL_TRUE);
    EXPECT_EQ(SDL_HasEvent(SDL_KEYUP), SDL_TRUE);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
}

} // namespace
} // namespace txttest
