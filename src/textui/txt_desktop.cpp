// The desktop, window drawing, the main loop and its dispatch, and the help
// page opener.  The opener runs xdg-open directly with the address as its
// one argument (never through a shell), so nothing in an address can change
// what runs.

#include "textui/txt_desktop.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/m_misc.h"
#include "textui/txt_main.h"

// Runs the text interface as a loop that dispatches queued input, redraws everything into
// screendata, shows it and waits. Input goes to the active window: its listener first, then its
// table, then its actions, with leftovers passed to DesktopInputEvent for the help page. Windows
// are painted in all_windows order over a fresh background, so later ones cover earlier ones.
// Drawing steps share the cursor, fgcolor and bgcolor, so each sets what it needs before printing.
char *desktop_title = nullptr;
int main_loop_running = 0;

namespace
{

txt_periodic_callback_t periodic_callback = nullptr;
void *periodic_callback_data = nullptr;
int periodic_callback_period = 0;

// Shared by the drawing and the click test. With the key shown as "F1" the indicator fills 1 + 2 +
// 6 = 9 cells, columns 71 to 79.
constexpr int HELP_COLUMN = 71;

// Runs argv with its output and errors sent to /dev/null; the wait status
// as waitpid gives it, or -1 when no child could be made.
int RunQuietly(const char *const argv[])
{
    // Empties the stdio buffers so that the child does not inherit a copy of pending output.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
    {
        return -1;
    }
    if (pid == 0)
    {
        const int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0)
        {
            dup2(null_fd, STDOUT_FILENO);
            dup2(null_fd, STDERR_FILENO);
        }
        execvp(argv[0], const_cast<char *const *>(argv));
        // Reached only when execvp fails. _exit skips the exit handlers copied from the parent,
        // and 127 gives a nonzero status, so a missing program counts as a failure.
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait; trying again on EINTR keeps the child from being left
    // unreaped.
    while (waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR)
        {
            return -1;
        }
    }
    return status;
}

// Writes the cells directly, a character byte at i * 2 and its attribute at i * 2 + 1, then prints
// the title over the top row.
void DrawDesktopBackground(void)
{
    for (int i = 0; i < TXT_SCREEN_W * TXT_SCREEN_H; i++)
    {
        const int row = i / TXT_SCREEN_W;
        const bool bar = row == 0 || row == TXT_SCREEN_H - 1;
        screendata[i * 2] = bar ? ' ' : 177;
        screendata[i * 2 + 1] = bar ? 0x70 : 0x17;
    }

    TXT_GotoXY(0, 0);
    fgcolor = TXT_COLOR_BLACK;
    bgcolor = TXT_COLOR_GREY;
    TXT_PutChar(' ');
    if (desktop_title != nullptr)
    {
        for (const char *p = desktop_title; *p != '\0'; p++)
        {
            // The cast keeps bytes above 127 from turning negative where char is signed.
            TXT_PutChar((uint8_t)*p);
        }
    }
    TXT_PutChar('\n');
}

void DrawHelpIndicator(void)
{
    int x, y;
    TXT_MouseCell(&x, &y);
    // The same area that DesktopInputEvent accepts for a click, so the highlight matches what can
    // be clicked.
    const bool hover = y == 0 && x >= HELP_COLUMN;
    char key[10];
    TXT_GetKeyDescription(TXT_KEY_F1, key, sizeof(key));

    TXT_GotoXY(HELP_COLUMN, 0);
    bgcolor = hover ? TXT_COLOR_BLACK : TXT_COLOR_GREY;
    fgcolor = TXT_COLOR_BRIGHT_WHITE;
    TXT_DrawString(" ");
    TXT_DrawString(key);
    fgcolor = hover ? TXT_COLOR_GREY : TXT_COLOR_BLACK;
    TXT_DrawString("=Help ");
}

// Changes the attribute byte alone, so the character underneath stays readable in the shadow. The
// screen bounds are tested because this writes straight into screendata, and a window at the edge
// casts its shadow past it.
void DrawShadowCell(int x, int y)
{
    if (TXT_InsideClip(x, y) && x >= 0 && x < TXT_SCREEN_W && y >= 0 && y < TXT_SCREEN_H)
    {
        screendata[(y * TXT_SCREEN_W + x) * 2 + 1] = TXT_COLOR_DARK_GREY;
    }
}

void PutFrameCell(int x, int y, int c)
{
    if (TXT_InsideClip(x, y))
    {
        TXT_GotoXY(x, y);
        PutSymbol(c);
    }
}

// The first handler to return nonzero ends the search, so a key listener can override any widget
// in the window.
void DispatchKey(txt_window_t *window, int key)
{
    if (window->key_listener != nullptr && window->key_listener(window, key, window->key_listener_data))
    {
        return;
    }
    if (TXT_TableKeyPress(window, key))
    {
        return;
    }
    for (txt_window_action_t *action : window->actions)
    {
        if (action != nullptr && TXT_WidgetKeyPress(action, key))
        {
            return;
        }
    }
    DesktopInputEvent(key);
}

void DispatchMouse(txt_window_t *window, int b)
{
    // Brings positions up to date first, as the hit tests below rely on them.
    TXT_LayoutWindow(window);
    int x, y;
    TXT_MouseCell(&x, &y);

    if (window->mouse_listener != nullptr &&
        window->mouse_listener(window, x, y, b, window->mouse_listener_data))
    {
        return;
    }
    // The far edges are exclusive: x 10 with w 5 covers columns 10 to 14. A click in here counts
    // as used even if no widget reacts.
    if (x >= window->x && x < window->x + (int)window->w && y >= window->y && y < window->y + (int)window->h)
    {
        TXT_TableMousePress(window, x, y, b);
        return;
    }
    for (txt_window_action_t *action : window->actions)
    {
        if (action != nullptr && x >= action->x && x < action->x + (int)action->w && y >= action->y &&
            y < action->y + (int)action->h)
        {
            // Losing the focus makes an edited input box commit first.
            if (window->focused)
            {
                TXT_FocusWidget(window, 0);
                TXT_FocusWidget(window, 1);
            }
            TXT_WidgetMousePress(action, x, y, b);
            return;
        }
    }
    DesktopInputEvent(b);
}

void DispatchCode(int code)
{
    txt_window_t *window = TXT_GetActiveWindow();
    if (window == nullptr)
    {
        return;
    }
    // Whatever the handlers close or free stays allocated until this input
    // has been dealt with.
    TXT_HoldFrees();
    if (TXT_IsMouseCode(code))
    {
        DispatchMouse(window, code);
    }
    else
    {
        DispatchKey(window, code);
    }
    // Pairs with TXT_HoldFrees above; a return added between the two would leave frees held.
    TXT_ReleaseFrees();
}

} // namespace

void TXT_SetDesktopTitle(const char *title)
{
    std::free(desktop_title);
    desktop_title = title != nullptr ? M_StringDuplicate(title) : nullptr;
}

void TXT_SchedulePeriodic(txt_periodic_callback_t callback, void *user_data, int period)
{
    periodic_callback = callback;
    periodic_callback_data = user_data;
    periodic_callback_period = period;
}

void TXT_OpenURL(const char *address)
{
    // The probe tells a missing opener apart from one that fails on the address, so each gets its
    // own message.
    const char *const probe[] = {"xdg-open", "--version", nullptr};
    if (RunQuietly(probe) != 0)
    {
        std::fprintf(stderr, "xdg-utils is not installed. Can't open this URL:\n%s\n", address);
        return;
    }
    const char *const open_page[] = {"xdg-open", address, nullptr};
    // Waits for xdg-open to exit, so the main loop stands still until then.
    const int status = RunQuietly(open_page);
    if (status != 0)
    {
        // Built for the message only. The status printed is the raw wait status, so an exit code
        // of 2 shows as 512.
        const std::string command = std::string("xdg-open \"") + address + "\"";
        std::fprintf(stderr, "TXT_OpenURL: error executing '%s'; return code %d\n", command.c_str(), status);
    }
}

void DesktopInputEvent(int code)
{
    bool help = code == TXT_KEY_F1;
    if (code == TXT_MOUSE_LEFT)
    {
        int x, y;
        TXT_MouseCell(&x, &y);
        help = y == 0 && x >= HELP_COLUMN;
    }
    txt_window_t *window = TXT_GetActiveWindow();
    if (help && window != nullptr && window->help_url != nullptr)
    {
        TXT_OpenURL(window->help_url);
    }
}

void TXT_DrawWindow(txt_window_t *window)
{
    TXT_LayoutWindow(window);
    const int window_bg = window->focused ? TXT_COLOR_BLUE : TXT_COLOR_BLACK;
    fgcolor = TXT_COLOR_BRIGHT_CYAN;
    bgcolor = window_bg;

    const int x0 = window->window_x, y0 = window->window_y;
    const int fw = (int)window->window_w, fh = (int)window->window_h;
    // Picks the three characters of each frame row. A titled window 6 rows high gets top edge,
    // title row, divider, two side rows and bottom edge.
    for (int y = y0; y < y0 + fh; y++)
    {
        int left, middle, right;
        if (y == y0)
        {
            left = 218, middle = 196, right = 191;
        }
        else if (window->title != nullptr && y == y0 + 2)
        {
            left = 195, middle = 196, right = 180;
        }
        else if (y == y0 + fh - 1)
        {
            left = 192, middle = 196, right = 217;
        }
        else
        {
            left = 179, middle = ' ', right = 179;
        }
        for (int x = x0; x < x0 + fw; x++)
        {
            PutFrameCell(x, y, x == x0 ? left : x == x0 + fw - 1 ? right : middle);
        }
    }

    if (window->title != nullptr)
    {
        bgcolor = TXT_COLOR_GREY;
        fgcolor = TXT_COLOR_BLUE;
        TXT_GotoXY(x0 + 1, y0 + 1);
        for (int i = 0; i < fw - 2; i++)
        {
            TXT_DrawString(" ");
        }
        // Centres the title: a frame 20 wide and a title of 7 give (20 - 7) / 2 = 6, so it starts
        // at x0 + 6.
        TXT_GotoXY(x0 + (fw - (int)TXT_UTF8_Strlen(window->title)) / 2, y0 + 1);
        TXT_DrawString(window->title);
    }

    // The shadow lies two columns right and one row down. A 20 x 6 frame at (10, 5) shades columns
    // 12 to 31 of row 11, and columns 30 and 31 of rows 6 to 11.
    for (int x = x0 + 2; x <= x0 + fw + 1; x++)
    {
        DrawShadowCell(x, y0 + fh);
    }
    for (int y = y0 + 1; y <= y0 + fh; y++)
    {
        DrawShadowCell(x0 + fw, y);
        DrawShadowCell(x0 + fw + 1, y);
    }

    fgcolor = TXT_COLOR_BRIGHT_WHITE;
    bgcolor = window_bg;
    TXT_GotoXY(window->x, window->y);
    TXT_TableDrawer(window);

    // Actions are drawn only if the layout left room between the table and the bottom edge;
    // otherwise the separator would overwrite the frame.
    if (window->y + (int)window->h < y0 + fh - 1)
    {
        TXT_DrawSeparator(x0, window->y + (int)window->h, fw);
        for (txt_window_action_t *action : window->actions)
        {
            if (action != nullptr)
            {
                TXT_DrawWidget(action);
            }
        }
    }
}

void TXT_DrawDesktop(void)
{
    // Without a cell buffer there is nothing to draw into.
    if (screendata == nullptr)
    {
        return;
    }
    TXT_ClipArea();
    DrawDesktopBackground();
    txt_window_t *top = TXT_GetActiveWindow();
    if (top != nullptr && top->help_url != nullptr)
    {
        DrawHelpIndicator();
    }
    for (int i = 0; i < num_windows; i++)
    {
        TXT_DrawWindow(all_windows[i]);
    }
}

void TXT_DispatchEvents(void)
{
    int code;
    while ((code = TXT_GetChar()) > 0)
    {
        DispatchCode(code);
    }
}

void TXT_RunMainLoop(void)
{
    main_loop_running = 1;
    while (main_loop_running)
    {
        TXT_DispatchEvents();
        // Tested after dispatch, since that input may have closed the last window, and before
        // drawing an empty desktop.
        if (num_windows == 0)
        {
            main_loop_running = 0;
            return;
        }
        TXT_DrawDesktop();
        TXT_UpdateScreenArea();
        if (periodic_callback != nullptr)
        {
            // A period of 0 means no waiting.
            if (periodic_callback_period > 0)
            {
                TXT_Sleep(periodic_callback_period);
            }
            // Runs after the wait, so the first call comes one period into the loop or sooner if
            // the sleep ends early. What it changes appears in the next pass.
            periodic_callback(periodic_callback_data);
        }
        else
        {
            TXT_Sleep(0);
        }
    }
}

// Gives other files, such as the file selector's probe, access to the file-local function.
int TXT_RunQuietly(const char *const argv[])
{
    return RunQuietly(argv);
}
