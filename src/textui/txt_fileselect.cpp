// The file selector and the run of the outside file dialog.  The dialog is
// started with an argument vector (never through a shell) and read through
// a pipe while the launcher keeps its screen painted; a quit request ends
// it as a cancel would.

#include "textui/txt_fileselect.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/m_misc.h"
#include "textui/txt_desktop.h"
#include "textui/txt_main.h"

const txt_widget_class_t txt_fileselect_class = {
    TXT_AlwaysSelectable,     TXT_FileSelectSizeCalc,   TXT_FileSelectDrawer, TXT_FileSelectKeyPress,
    TXT_FileSelectDestructor, TXT_FileSelectMousePress, nullptr,              TXT_FileSelectFocused,
};

const char *TXT_DIRECTORY[] = {"__directory__", nullptr};

const char *txt_file_dialog = "/usr/bin/zenity";

namespace
{

// The path of the inner box: wide enough for long paths.
constexpr int INNER_WIDTH = 1024;

void InputBoxChanged(txt_widget_t *, void *user_data)
{
    TXT_EmitSignal(static_cast<txt_widget_t *>(user_data), "changed");
}

// "wad" -> "[wW][aA][dD]".
std::string CaseInsensitivePattern(const char *extension)
{
    std::string pattern;
    for (const char *p = extension; *p != '\0'; p++)
    {
        const char c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        {
            const char lower = (char)(c | 0x20), upper = (char)(c & ~0x20);
            pattern += '[';
            pattern += lower;
            pattern += upper;
            pattern += ']';
        }
        else
        {
            pattern += c;
        }
    }
    return pattern;
}

bool ShowDialog(txt_fileselect_t *fileselect)
{
    return !fileselect->inputbox->editing && (SDL_GetModState() & KMOD_ALT) == 0 && TXT_CanSelectFiles();
}

void RunDialog(txt_fileselect_t *fileselect)
{
    char *path = TXT_SelectFile(fileselect->prompt, fileselect->extensions);
    char **variable = static_cast<char **>(fileselect->inputbox->value);
    std::free(*variable);
    *variable = path != nullptr ? path : M_StringDuplicate("");
}

// Ends the dialog and reaps it: asked to end first, then made to, so that
// a dialog that does not answer the request holds up no quit.
void EndDialog(pid_t pid, int *status)
{
    kill(pid, SIGTERM);
    for (int waited = 0; waited < 50; waited++)
    {
        const pid_t got = waitpid(pid, status, WNOHANG);
        if (got == pid || (got < 0 && errno != EINTR))
        {
            return;
        }
        SDL_Delay(10);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, status, 0) < 0 && errno == EINTR)
    {
    }
}

} // namespace

int TXT_CanSelectFiles(void)
{
    const char *const probe[] = {txt_file_dialog, "--help", nullptr};
    return TXT_RunQuietly(probe) == 0;
}

char *TXT_SelectFile(const char *prompt, const char **extensions)
{
    if (!TXT_CanSelectFiles())
    {
        return nullptr;
    }

    std::vector<std::string> args = {txt_file_dialog, "--file-selection"};
    if (prompt != nullptr)
    {
        args.push_back(std::string("--title=") + prompt);
    }
    if (extensions == TXT_DIRECTORY)
    {
        args.push_back("--directory");
    }
    else if (extensions != nullptr)
    {
        for (int i = 0; extensions[i] != nullptr; i++)
        {
            args.push_back(std::string("--file-filter=.") + extensions[i] + " | *." +
                           CaseInsensitivePattern(extensions[i]));
        }
        args.push_back("--file-filter=*.* | *.*");
    }
    std::vector<char *> argv;
    for (std::string &arg : args)
    {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0)
    {
        return nullptr;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
    {
        close(fds[0]);
        close(fds[1]);
        return nullptr;
    }
    if (pid == 0)
    {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        execv(argv[0], argv.data());
        _exit(-1);
    }

    close(fds[1]);
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    std::string output;
    bool exited = false, failed = false;
    int status = 0;
    for (;;)
    {
        if (!exited && waitpid(pid, &status, WNOHANG) == pid)
        {
            exited = true;
        }
        char buf[64];
        const ssize_t n = read(fds[0], buf, sizeof(buf));
        if (n > 0)
        {
            output.append(buf, (size_t)n);
        }
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        {
            failed = true;
            break;
        }
        if (exited)
        {
            const bool success = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (!success || output.find('\n') != std::string::npos || n <= 0)
            {
                break;
            }
            continue;
        }
        // A turn of the wait, on the toolkit's clock: a test counts the
        // turns a quit request takes to be answered.
        txt_clock.delay(100);
        // The launcher's own input stays queued while the dialog is open,
        // and a wait for an event returns on what is queued (the release
        // of the key that opened the dialog) without reading the window
        // system.  Its events are pumped in at every turn: only there does
        // a window close or SIGTERM become a quit request.
        SDL_PumpEvents();
        if (SDL_HasEvent(SDL_QUIT))
        {
            // A quit request closes the dialog as a cancel would; the
            // request stays queued for the main loop.
            EndDialog(pid, &status);
            exited = true;
            break;
        }
        TXT_UpdateScreenArea();
    }
    close(fds[0]);
    if (!exited)
    {
        waitpid(pid, &status, WNOHANG);
    }

    if (failed || !exited || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.empty())
    {
        return nullptr;
    }
    if (output.back() == '\n')
    {
        output.pop_back();
    }
    return M_StringDuplicate(output.c_str());
}

txt_fileselect_t *TXT_NewFileSelect(char **variable, int size, const char *prompt, const char **extensions)
{
    auto *fileselect = static_cast<txt_fileselect_t *>(std::calloc(1, sizeof(txt_fileselect_t)));
    TXT_InitWidget(fileselect, &txt_fileselect_class);
    fileselect->inputbox = TXT_NewInputBox(variable, INNER_WIDTH);
    // The inner box is drawn and sent input by the selector: its chain of
    // parents goes through the selector to the window.
    fileselect->inputbox->parent = reinterpret_cast<txt_table_t *>(static_cast<txt_widget_t *>(fileselect));
    fileselect->size = size;
    fileselect->prompt = prompt;
    fileselect->extensions = extensions;
    TXT_ConnectSignal(fileselect->inputbox, "changed", InputBoxChanged, fileselect);
    return fileselect;
}

void TXT_FileSelectSizeCalc(txt_widget_t *widget)
{
    auto *fileselect = static_cast<txt_fileselect_t *>(widget);
    TXT_CalcWidgetSize(fileselect->inputbox);
    fileselect->w = (unsigned int)fileselect->size;
    fileselect->h = fileselect->inputbox->h;
}

void TXT_FileSelectDrawer(txt_widget_t *widget)
{
    auto *fileselect = static_cast<txt_fileselect_t *>(widget);
    txt_inputbox_t *inner = fileselect->inputbox;
    inner->x = fileselect->x + 2;
    inner->y = fileselect->y;
    inner->w = fileselect->w >= 2 ? fileselect->w - 2 : 0;
    inner->h = fileselect->h;

    TXT_GotoXY(fileselect->x, fileselect->y);
    TXT_DrawCodePageString("\xF0 ");
    bgcolor = TXT_COLOR_BLACK;
    const int saved_fg = fgcolor;
    TXT_GotoXY(inner->x, inner->y);
    TXT_InputBoxDrawer(inner);
    fgcolor = saved_fg;
    bgcolor = TXT_COLOR_BLACK;
}

int TXT_FileSelectKeyPress(txt_widget_t *widget, int key)
{
    auto *fileselect = static_cast<txt_fileselect_t *>(widget);
    if (key == TXT_KEY_ENTER && ShowDialog(fileselect))
    {
        RunDialog(fileselect);
        return 1;
    }
    return TXT_WidgetKeyPress(fileselect->inputbox, key);
}

void TXT_FileSelectMousePress(txt_widget_t *widget, int x, int y, int b)
{
    auto *fileselect = static_cast<txt_fileselect_t *>(widget);
    if (b == TXT_MOUSE_LEFT && ShowDialog(fileselect))
    {
        RunDialog(fileselect);
        return;
    }
    TXT_WidgetMousePress(fileselect->inputbox, x, y, b);
}

void TXT_FileSelectFocused(txt_widget_t *widget, int focused)
{
    TXT_FocusWidget(static_cast<txt_fileselect_t *>(widget)->inputbox, focused);
}

void TXT_FileSelectDestructor(txt_widget_t *widget)
{
    auto *fileselect = static_cast<txt_fileselect_t *>(widget);
    TXT_FreeWidget(fileselect->inputbox);
    fileselect->inputbox = nullptr;
}
