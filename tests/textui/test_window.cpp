// Windows: layout of the frame, table and actions, the message box, focus
// moving with the stack, drawing of the frame, title and shadow, frees held
// while handlers run, and the limit on open windows.

#include <cstring>
#include <string>

#include "text_screen.h"
#include "textui/txt_label.h"
#include "textui/txt_strut.h"
#include "textui/txt_window.h"

namespace txttest
{
namespace
{

using Windows = TextScreen;

// Builds windows with the toolkit, lays them out or draws the desktop, and compares the window
// records and the screen cells with worked positions and colours. Input queued by the Push helpers
// takes effect only when TXT_DispatchEvents runs, so the checks on it come after that call.
// Positions are read after TXT_LayoutWindow or a draw has set them. Handlers are plain functions
// or lambdas without captures, so they report through static or namespace variables, which a test
// resets before use.
TEST_F(Windows, ATitledWindowWithTheDefaultActionsIsLaidOutAroundItsTable)
{
    txt_window_t *window = TXT_NewWindow("Title");
    TXT_AddWidget(window, TXT_NewStrut(20, 4));  // with the separator row: 20 x 5
    TXT_LayoutWindow(window);
    // The width comes from the actions, 11 + 14 columns, plus one frame column on each side, since
    // the strut's 20 columns need less. Centred on column 40 of 80, that gives 40 - 27 / 2 = 27.
    EXPECT_EQ(window->window_x, 27);
    EXPECT_EQ(window->window_y, 7);
    EXPECT_EQ(window->window_w, 27u);
    // Ten rows: the top edge, the title, five table rows of which the first carries the title's
    // underline, a separator, the actions and the bottom edge.
    EXPECT_EQ(window->window_h, 10u);
    // The table starts two columns inside the window and gives up four in width: 27 + 2 = 29 and
    // 27 - 4 = 23.
    EXPECT_EQ(window->x, 29);
    EXPECT_EQ(window->y, 9);
    EXPECT_EQ(window->w, 23u);
    EXPECT_EQ(window->h, 5u);

    txt_window_action_t *left = window->actions[TXT_HORIZ_ACTION_LEFT];
    txt_window_action_t *right = window->actions[TXT_HORIZ_ACTION_RIGHT];
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(window->actions[TXT_HORIZ_ACTION_CENTER], nullptr);
    EXPECT_EQ(left->w, 11u);
    EXPECT_EQ(right->w, 14u);
    EXPECT_EQ(left->x, 28);
    EXPECT_EQ(left->y, 15);
    // The right action starts where the left one ends: 28 + 11 = 39.
    EXPECT_EQ(right->x, 39);

    // Placed by its top left corner, without a title.
    txt_window_t *plain = TXT_NewWindow(nullptr);
    TXT_AddWidget(plain, TXT_NewStrut(20, 4));
    TXT_PlaceWindow(plain, TXT_HORIZ_LEFT, TXT_VERT_BOTTOM, 3, 20);
    TXT_LayoutWindow(plain);
    EXPECT_EQ(plain->window_x, 3);
    // Two rows fewer than with a title: the table's own separator row now serves as the top edge,
    // which is also why the table's y equals window_y below.
    EXPECT_EQ(plain->window_h, 8u);
    // The given row 20 is the window's last row, so the first is 20 - 8 + 1 = 13.
    EXPECT_EQ(plain->window_y, 13);
    EXPECT_EQ(plain->y, 13);
}

TEST_F(Windows, AMessageBoxHasOneCentredCloseAction)
{
    txt_window_t *box = TXT_MessageBox("Note", "Hello %d", 5);
    TXT_LayoutWindow(box);
    EXPECT_EQ(box->actions[TXT_HORIZ_ACTION_LEFT], nullptr);
    EXPECT_EQ(box->actions[TXT_HORIZ_ACTION_RIGHT], nullptr);
    txt_window_action_t *close = box->actions[TXT_HORIZ_ACTION_CENTER];
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(box->window_w, 13u);  // the action is wider than "Hello 5"
    EXPECT_EQ(close->x, box->window_x + 1);
    // The label is the third widget in the box's table. The cast is not checked at run time, so
    // this index must follow any change in what the box adds before its label.
    txt_label_t *label = static_cast<txt_label_t *>(box->widgets[2]);
    EXPECT_STREQ(label->label, "Hello 5");

    // Long messages are cut to 255 characters.
    const std::string long_text(400, 'x');
    txt_window_t *cut = TXT_MessageBox(nullptr, "%s", long_text.c_str());
    EXPECT_EQ(std::strlen(static_cast<txt_label_t *>(cut->widgets[2])->label), 255u);

    // Both boxes are open here; Escape must close only the top one and leave the first active.
    PushKey(SDL_SCANCODE_ESCAPE);
    TXT_DispatchEvents();
    EXPECT_EQ(num_windows, 1);
    EXPECT_EQ(TXT_GetActiveWindow(), box);
}

// A new window holding one probe, selected and focused.
txt_window_t *WindowWithFocusedProbe(const char *title, int width, probe_t **probe)
{
    txt_window_t *window = TXT_NewWindow(title);
    *probe = NewProbe(width, 1);
    TXT_AddWidget(window, *probe);
    TXT_LayoutWindow(window);
    TXT_TableSelectable(window);
    TXT_FocusWidget(window, 0);
    // Index 1 is the probe, because the window's separator row already takes index 0.
    TXT_FocusWidget(window, 1);
    return window;
}

TEST_F(Windows, ClosingTheTopWindowGivesTheFocusBackToTheOneBelow)
{
    probe_t *probe;
    txt_window_t *first = WindowWithFocusedProbe("First", 3, &probe);
    EXPECT_TRUE(probe->focused);

    txt_window_t *second = TXT_NewWindow("Second");
    // Opening a window takes the focus from the one below and from the widget focused inside it;
    // closing has to restore both.
    EXPECT_FALSE(first->focused);
    EXPECT_FALSE(probe->focused);
    EXPECT_TRUE(second->focused);
    TXT_CloseWindow(second);
    EXPECT_EQ(TXT_GetActiveWindow(), first);
    EXPECT_TRUE(first->focused);
    EXPECT_TRUE(probe->focused);
}

TEST_F(Windows, KeysGoToTheListenerTheTableTheActionsThenTheDesktop)
{
    txt_window_t *window = TXT_NewWindow("Keys");
    probe_t *probe = NewProbe(3, 1);
    TXT_AddWidget(window, probe);
    static int heard;
    heard = 0;
    window->key_listener = [](txt_window_t *, int key, void *) {
        heard = key;
        // A result of 1 ends the key's journey, so the probe must not count 'l'; 0 lets the key go
        // on to the table.
        return key == 'l' ? 1 : 0;
    };
    TXT_DrawDesktop();  // repairs the selection: the probe
    EXPECT_TRUE(probe->focused);
    PushKey(SDL_SCANCODE_L);
    TXT_DispatchEvents();
    EXPECT_EQ(heard, 'l');
    EXPECT_EQ(probe->keys, 0);

    PushKey(SDL_SCANCODE_M);
    TXT_DispatchEvents();
    EXPECT_EQ(probe->keys, 1);
    EXPECT_EQ(probe->last_key, 'm');

    // Enter: the probe does not use it, so the Select action does, which
    // hands Enter to the table again.
    PushKey(SDL_SCANCODE_RETURN);
    TXT_DispatchEvents();
    // One press for 'm' and two for Enter, first directly and then through the Select action: 1 +
    // 2 = 3.
    EXPECT_EQ(probe->keys, 3);
    EXPECT_EQ(num_windows, 1);
    PushKey(SDL_SCANCODE_ESCAPE);
    TXT_DispatchEvents();
    EXPECT_EQ(num_windows, 0);
}

TEST_F(Windows, AWindowIsDrawnWithItsFrameTitleShadowAndActions)
{
    txt_window_t *window = TXT_NewWindow("Title");
    TXT_AddWidget(window, TXT_NewStrut(20, 4));
    // Keeps the pointer off the window, so that nothing is drawn in hover colours.
    MovePointerToCell(0, 12);
    TXT_DrawDesktop();
    // Frame at (27, 7), 27 x 10.
    EXPECT_EQ(CharAt(27, 7), 218);
    // The frame spans columns 27 to 53 and rows 7 to 16, so these checks take its corners, its
    // edges and the joints where a separator meets the side.
    EXPECT_EQ(CharAt(28, 7), 196);
    EXPECT_EQ(CharAt(53, 7), 191);
    EXPECT_EQ(CharAt(27, 8), 179);
    EXPECT_EQ(CharAt(27, 9), 195);  // the title's underline
    EXPECT_EQ(CharAt(53, 9), 180);
    EXPECT_EQ(CharAt(27, 16), 192);
    EXPECT_EQ(CharAt(53, 16), 217);
    EXPECT_EQ(AttrAt(27, 7), 0x1B);  // bright cyan on blue: focused
    // The title, centred on a grey bar.
    EXPECT_EQ(RowText(38, 8, 5), "Title");
    EXPECT_EQ(AttrAt(28, 8), 0x71);
    // The separator above the actions, and the actions.
    EXPECT_EQ(CharAt(27, 14), 195);
    EXPECT_EQ(CharAt(30, 14), 196);
    EXPECT_EQ(RowText(28, 15, 11), " ESC=Close ");
    EXPECT_EQ(RowText(39, 15, 14), " ENTER=Select ");
    // The action is drawn in three colours: the key name from column 29, the equals sign at 32 and
    // the label from 33.
    EXPECT_EQ(AttrAt(29, 15), 0x1A);
    EXPECT_EQ(AttrAt(32, 15), 0x1B);
    EXPECT_EQ(AttrAt(33, 15), 0x1F);
    // The shadow keeps the characters below it.
    EXPECT_EQ(CharAt(30, 17), 177);
    EXPECT_EQ(AttrAt(30, 17), 0x08);
    // The shadow lies two columns right and one row down: under the window it starts at column 29,
    // and beside it at row 8. The cells just before, (28, 17) and (55, 7), keep the desktop's
    // colours.
    EXPECT_EQ(AttrAt(29, 17), 0x08);
    EXPECT_EQ(AttrAt(28, 17), 0x17);
    EXPECT_EQ(AttrAt(55, 8), 0x08);
    EXPECT_EQ(AttrAt(55, 7), 0x17);

    // A window below the top one is drawn on black.
    TXT_NewWindow(nullptr);
    TXT_DrawDesktop();
    // The old window's bottom left corner: the foreground stays 0xB while the background goes from
    // blue to black.
    EXPECT_EQ(AttrAt(27, 16), 0x0B);
}

TEST_F(Windows, TheDesktopShowsItsTitleAndTheHelpIndicator)
{
    TXT_SetDesktopTitle("Kestro Vark Setup");
    txt_window_t *window = TXT_NewWindow(nullptr);
    TXT_DrawDesktop();
    EXPECT_EQ(RowText(0, 0, 18), " Kestro Vark Setup");
    EXPECT_EQ(AttrAt(1, 0), 0x70);
    EXPECT_EQ(CharAt(0, 3), 177);
    EXPECT_EQ(AttrAt(0, 3), 0x17);
    EXPECT_EQ(AttrAt(0, 24), 0x70);
    // Without a help_url the nine cells at the right end of the title row stay blank.
    EXPECT_EQ(RowText(71, 0, 9), "         ");

    window->help_url = "file:///nowhere";
    MovePointerToCell(10, 10);
    TXT_DrawDesktop();
    EXPECT_EQ(RowText(71, 0, 9), " F1=Help ");
    EXPECT_EQ(AttrAt(72, 0), 0x7F);
    EXPECT_EQ(AttrAt(74, 0), 0x70);
    MovePointerToCell(75, 0);
    TXT_DrawDesktop();
    // With the pointer on the indicator its background turns black: the key name goes from 0x7F to
    // 0x0F and the equals sign from 0x70 to 0x07.
    EXPECT_EQ(AttrAt(72, 0), 0x0F);
    EXPECT_EQ(AttrAt(74, 0), 0x07);
}

TEST_F(Windows, ClickingAnActionCommitsTheFocusedWidgetFirst)
{
    probe_t *probe;
    txt_window_t *window = WindowWithFocusedProbe("Click", 5, &probe);
    const int changes_before = probe->focus_changes;

    static int changes_seen;
    // Stays -1 if the handler is never called, which no real count can equal.
    changes_seen = -1;
    txt_window_action_t *action = TXT_NewWindowAction('x', "Go");
    TXT_ConnectSignal(action, "pressed", [](txt_widget_t *, void *p) {
        changes_seen = static_cast<probe_t *>(p)->focus_changes;
    }, probe);
    TXT_PutWindowAction(window, TXT_HORIZ_ACTION_CENTER, action);
    // The new action has no position until the window is laid out again, and the click below aims
    // at it.
    TXT_LayoutWindow(window);
    MovePointerToCell(action->x + 1, action->y);
    PushButton(SDL_BUTTON_LEFT);
    TXT_DispatchEvents();
    // The probe loses the focus and gets it back, two changes, before the handler runs. A widget
    // that stores its value on losing focus has thus done so by then.
    EXPECT_EQ(changes_seen, changes_before + 2);

    // A click in the table reaches the widget under it.
    MovePointerToCell(probe->x, probe->y);
    PushButton(SDL_BUTTON_LEFT);
    TXT_DispatchEvents();
    EXPECT_EQ(probe->clicks, 1);
}

// Handlers of one "pressed" emission: the first closes the window holding
// the action; the two after it still read the action's record.
int later_handlers_run;

void CloseItsWindow(txt_widget_t *, void *window)
{
    TXT_CloseWindow(static_cast<txt_window_t *>(window));
}

// Counts a call only if the key and the label still hold what the test gave them, so a record
// released too early shows up as a missing count.
void ReadTheAction(txt_widget_t *widget, void *)
{
    auto *action = static_cast<txt_window_action_t *>(widget);
    if (action->key == 'q' && std::strcmp(action->label, "Quit") == 0)
    {
        later_handlers_run++;
    }
}

TEST_F(Windows, AHandlerThatClosesItsWindowLeavesLaterHandlersAValidRecord)
{
    for (bool through_loop : {false, true})
    {
        later_handlers_run = 0;
        txt_window_t *below = TXT_NewWindow("Below");
        txt_window_t *window = TXT_NewWindow("Closes");
        txt_window_action_t *action = TXT_NewWindowAction('q', "Quit");
        // Connected first so that it runs first; both readers then work on an action whose window
        // is already closed.
        TXT_ConnectSignal(action, "pressed", CloseItsWindow, window);
        TXT_ConnectSignal(action, "pressed", ReadTheAction, nullptr);
        TXT_ConnectSignal(action, "pressed", ReadTheAction, nullptr);
        TXT_PutWindowAction(window, TXT_HORIZ_ACTION_CENTER, action);
        if (through_loop)
        {
            PushKey(SDL_SCANCODE_Q);
            TXT_DispatchEvents();
        }
        else
        {
            // Emits directly, without the event loop around it, so the emission itself has to hold
            // the free back.
            TXT_EmitSignal(action, "pressed");
        }
        EXPECT_EQ(later_handlers_run, 2) << through_loop;
        EXPECT_EQ(num_windows, 1);
        EXPECT_EQ(TXT_GetActiveWindow(), below);
        EXPECT_TRUE(below->focused);
        // Leaves no window open for the second pass, whose count must again end at 1.
        TXT_CloseWindow(below);
    }
}

TEST_F(Windows, AWidgetFreedByItsOwnHandlerIsFreedAfterTheEmission)
{
    static int second_saw_keys;
    second_saw_keys = -1;
    probe_t *probe = NewProbe(1, 1);
    probe->keys = 42;
    // The free is requested while a second handler is still due, so the record has to outlive this
    // call.
    TXT_ConnectSignal(probe, "changed", [](txt_widget_t *w, void *) { TXT_FreeWidget(w); }, nullptr);
    TXT_ConnectSignal(probe, "changed", [](txt_widget_t *w, void *) {
        second_saw_keys = static_cast<probe_t *>(w)->keys;
        // A nested emission on the same record is safe too.
        TXT_EmitSignal(w, "other");
    }, nullptr);
    // The probe belongs to no window, so the free requested by its handler is what releases it; it
    // must not be used after this line.
    TXT_EmitSignal(probe, "changed");
    EXPECT_EQ(second_saw_keys, 42);
}

TEST_F(Windows, TheWindowAfterTheLimitIsAFatalError)
{
    for (int i = 0; i < TXT_MAX_WINDOWS; i++)
    {
        TXT_NewWindow(nullptr);
    }
    EXPECT_EQ(num_windows, TXT_MAX_WINDOWS);
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program and
    // the count here stays at the limit.
    EXPECT_EXIT(TXT_NewWindow(nullptr), testing::ExitedWithCode(255), "no more than 128 windows");
    EXPECT_EQ(num_windows, TXT_MAX_WINDOWS);
}

} // namespace
} // namespace txttest
