// The toolkit tests' fixture (see text_screen.h).

#include "text_screen.h"

#include <cstdlib>
#include <cstring>

namespace txttest
{

// The toolkit's clock in these tests. It moves only when FakeDelay or a test changes it, so timing
// does not depend on the machine.
uint64_t now_ms = 0;

namespace
{

uint64_t FakeTicks(void)
{
    return now_ms;
}

// Returns at once but advances the clock, so code that waits for a time to pass still gets there.
void FakeDelay(uint32_t ms)
{
    now_ms += ms;
}

} // namespace

void TextScreen::SetUp()
{
    // Events queued between two reads are read at once, as if they had all
    // been waiting when the first read began.
    SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
    now_ms = 100000;
    txt_clock = {FakeTicks, FakeDelay};
    ASSERT_EQ(TXT_Init(), 1) << SDL_GetError();
    // Drops what opening the window queued, so a test reads only the events it pushes.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // Cursor, colours, input mode and modifiers are global and would otherwise carry over from the
    // test before.
    TXT_GotoXY(0, 0);
    fgcolor = TXT_COLOR_GREY;
    bgcolor = TXT_COLOR_BLACK;
    TXT_SwitchInputMode(TXT_INPUT_NORMAL);
    SDL_SetModState(KMOD_NONE);
}

void TextScreen::TearDown()
{
    while (num_windows > 0)
    {
        // Closing shortens the list, so the count is read afresh each time and the last window
        // goes first.
        TXT_CloseWindow(all_windows[num_windows - 1]);
    }
    // The callback and title are cleared while the screen is still open; a callback left behind
    // could fire in a later test.
    TXT_SchedulePeriodic(nullptr, nullptr, 0);
    TXT_SetDesktopTitle(nullptr);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    TXT_Shutdown();
}

// Pushes only the press, with no release and no modifiers in the event.
void PushKey(SDL_Scancode scancode)
{
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.state = SDL_PRESSED;
    ev.key.keysym.scancode = scancode;
    ev.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
}

void PushText(const char *utf8)
{
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    // The zeroed event keeps its last byte as terminator; longer text is cut.
    std::strncpy(ev.text.text, utf8, sizeof(ev.text.text) - 1);
    ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
}

// The event carries no position: call MovePointerToCell first.
void PushButton(int button)
{
    SDL_Event ev{};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = (Uint8)button;
    ev.button.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
}

void PushWheel(int x, int y)
{
    SDL_Event ev{};
    ev.type = SDL_MOUSEWHEEL;
    ev.wheel.x = x;
    ev.wheel.y = y;
    ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
}

void PushQuit()
{
    SDL_Event ev{};
    ev.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
}

void MovePointerToCell(int x, int y)
{
    // Aims at the middle of the 8 x 18 cell: cell (2, 3) gives pixel (20, 63).
    SDL_WarpMouseInWindow(TXT_SDLWindow, x * 8 + 4, y * 18 + 9);
    // Only the position matters: the motion events are dropped.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
}

namespace
{

int ProbeSelectable(txt_widget_t *)
{
    return 1;
}

void ProbeSizeCalc(txt_widget_t *widget)
{
    auto *probe = static_cast<probe_t *>(widget);
    probe->w = (unsigned int)probe->width;
    probe->h = (unsigned int)probe->height;
}

void ProbeDrawer(txt_widget_t *widget)
{
    TXT_SetWidgetBG(widget);
    TXT_DrawString("P");
}

// The key is recorded even when the probe is set to report it as unused.
int ProbeKeyPress(txt_widget_t *widget, int key)
{
    auto *probe = static_cast<probe_t *>(widget);
    probe->keys++;
    probe->last_key = key;
    return probe->used;
}

void ProbeMousePress(txt_widget_t *widget, int, int, int)
{
    static_cast<probe_t *>(widget)->clicks++;
}

void ProbeFocused(txt_widget_t *widget, int)
{
    static_cast<probe_t *>(widget)->focus_changes++;
}

// Filled by position, so the order must follow txt_widget_class_t; two handlers are left out.
const txt_widget_class_t probe_class = {
    ProbeSelectable, ProbeSizeCalc, ProbeDrawer, ProbeKeyPress, nullptr, ProbeMousePress, nullptr, ProbeFocused,
};

} // namespace

probe_t *NewProbe(int width, int height)
{
    // calloc starts the counters at zero but runs no constructor, so probe_t must stay a plain
    // struct.
    auto *probe = static_cast<probe_t *>(std::calloc(1, sizeof(probe_t)));
    TXT_InitWidget(probe, &probe_class);
    probe->width = width;
    probe->height = height;
    return probe;
}

int CharAt(int x, int y)
{
    // The character is the first byte of a cell, the attribute the second. Coordinates are not
    // checked.
    return screendata[(y * TXT_SCREEN_W + x) * 2];
}

int AttrAt(int x, int y)
{
    return screendata[(y * TXT_SCREEN_W + x) * 2 + 1];
}

std::string RowText(int x, int y, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
    {
        // Runs on into the next row if x + n passes the right edge.
        s += (char)CharAt(x + i, y);
    }
    return s;
}

// Draws in the current colours and leaves the cursor moved.
void DrawAt(int x, int y, const char *text)
{
    TXT_GotoXY(x, y);
    TXT_DrawString(text);
}

} // namespace txttest
