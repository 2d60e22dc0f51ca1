// The virtual X server and the comparison of its screen with the text
// screen's cells (see xvfb_screen.h).

#include "support/xvfb_screen.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_env.h"
#include "support/wait_for.h"
#include "textui/txt_main.h"

namespace kvtest
{

// Forks and runs Xvfb with the pipe's write end as its -displayfd, then reads the display number
// back from the other end. pid stays set even when this returns false after the fork, so the
// destructor still stops and reaps the child.
bool VirtualScreen::Start(const std::string &fbdir)
{
    int fds[2];
    if (pipe(fds) != 0)
    {
        return false;
    }
    pid = fork();
    if (pid < 0)
    {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0)
    {
        close(fds[0]);
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        // Xvfb takes the descriptor by number. It survives the exec because pipe() does not mark
        // it close-on-exec.
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-fbdir", fbdir.c_str(),
               "-nolisten", "tcp", (char *)nullptr);
        // Reached only when the exec fails. _exit leaves the test's exit handlers and copied
        // output buffers alone, and the closing pipe gives the parent its end of file.
        _exit(127);
    }
    // With this copy left open, a dead server would never show as end of file and the loop would
    // wait out the deadline.
    close(fds[1]);
    // The server writes its display number once it takes connections; a
    // loaded machine may take long to start it.
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(RunDeadline() - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            break;
        }
        // The cap keeps the millisecond count within an int; a timeout just goes round to check
        // the deadline again.
        const int ready = poll(&p, 1, (int)std::min<long long>(left.count(), 60000));
        if (ready == 0 || (ready < 0 && errno == EINTR))
        {
            continue;
        }
        if (ready < 0)
        {
            break;
        }
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
        {
            break;
        }
        number += c;
    }
    close(fds[0]);
    if (number.empty())
    {
        return false;
    }
    display = ":" + number;
    return true;
}

VirtualScreen::~VirtualScreen()
{
    if (pid > 0)
    {
        // The guard on pid matters: kill with -1 or 0 would signal many processes instead of one.
        // Waiting afterwards leaves no zombie.
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

bool HaveXvfb()
{
    // "command" is a shell builtin, hence the sh.
    return RunProcess({"sh", "-c", "command -v Xvfb"}).status == 0;
}

namespace
{

// Reads four bytes, highest first, without a bounds check. ScreenPixel's 100-byte minimum covers
// its furthest word, at offset 76.
uint32_t DumpWord(const std::vector<uint8_t> &d, size_t at)
{
    return (uint32_t)d[at] << 24 | (uint32_t)d[at + 1] << 16 | (uint32_t)d[at + 2] << 8 | d[at + 3];
}

// Pixel (x, y) of the screen file (XWD, 32 bits a pixel) as 0xRRGGBB, or
// 0xFFFFFFFF outside the picture.
uint32_t ScreenPixel(const std::vector<uint8_t> &d, int x, int y)
{
    if (d.size() < 100)
    {
        return 0xFFFFFFFF;
    }
    const uint32_t header = DumpWord(d, 0), width = DumpWord(d, 16), height = DumpWord(d, 20);
    const uint32_t byte_order = DumpWord(d, 28), bpp = DumpWord(d, 44), line = DumpWord(d, 48), ncolors = DumpWord(d, 76);
    // Pixels follow the header and a colour map of 12 bytes an entry. With header 100, 256 colours
    // and 3200-byte lines, pixel (2, 1) is at 100 + 3072 + 3200 + 8 = 6380. A negative x or y
    // wraps here but is refused before anything is read.
    const size_t at = (size_t)header + (size_t)ncolors * 12 + (size_t)y * line + (size_t)x * 4;
    if (bpp != 32 || x < 0 || y < 0 || (uint32_t)x >= width || (uint32_t)y >= height || at + 4 > d.size())
    {
        return 0xFFFFFFFF;
    }
    return byte_order == 0 ? (uint32_t)d[at] | (uint32_t)d[at + 1] << 8 | (uint32_t)d[at + 2] << 16
                           : (uint32_t)d[at + 3] | (uint32_t)d[at + 2] << 8 | (uint32_t)d[at + 1] << 16;
}

// The colour pixel (px, py) of the 640x450 picture should have: its cell
// drawn through the font in the palette's colours.
uint32_t ExpectedPixel(int px, int py, const SDL_Color palette[16])
{
    // A cell is two bytes, character then attribute. Pixel (20, 40) falls in column 2 of row 2, on
    // glyph row 4 and bit 4, bit 0 being the leftmost pixel.
    const uint8_t *cell = &screendata[((py / 18) * TXT_SCREEN_W + px / 8) * 2];
    const bool lit = (normal_font_data[cell[0] * 18 + py % 18] >> (px % 8)) & 1;
    // Attribute 0x1F gives colour 15 for lit pixels and 1 for the rest.
    const int colour = lit ? cell[1] & 0x0F : (cell[1] >> 4) & 0x07;  // no blinking cells here
    const SDL_Color &c = palette[colour];
    return (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b;
}

} // namespace

int CountScreenDifferences(const std::vector<uint8_t> &shot, int wx, int wy, const SDL_Color palette[16],
                           std::string &first)
{
    int wrong = 0;
    for (int py = 0; py < 450; py++)
    {
        for (int px = 0; px < 640; px++)
        {
            // A pixel outside the picture reads as 0xFFFFFFFF, which no 24-bit colour equals, so
            // an empty file counts all 288000 pixels as wrong.
            const uint32_t want = ExpectedPixel(px, py, palette), got = ScreenPixel(shot, wx + px, wy + py);
            if (want != got && wrong++ == 0)
            {
                char buf[96];
                std::snprintf(buf, sizeof(buf), "first at (%d, %d): %06X, want %06X", px, py, got, want);
                first = buf;
            }
        }
    }
    return wrong;
}

int PresentUntilShown(const std::string &screen_file, const SDL_Color palette[16], std::string &first)
{
    // Stays -1 if no try is made.
    int wrong = -1;
    WaitFor(
        RunDeadline(), [&] {
            // Each try presents again and asks for the position again, since the window may be
            // mapped or moved between tries.
            TXT_UpdateScreenArea();
            SDL_PumpEvents();
            int wx = 0, wy = 0;
            SDL_GetWindowPosition(TXT_SDLWindow, &wx, &wy);
            wrong = CountScreenDifferences(ReadFile(screen_file), wx, wy, palette, first);
            return wrong == 0;
        },
        50);
    return wrong;
}

RealTextScreen::RealTextScreen()
{
    if (!HaveXvfb())
    {
        skip = "Xvfb is not installed";
        return;
    }
    if (!server_.Start(fbdir_.path))
    {
        skip = "Xvfb did not start";
        return;
    }
    // SDL reads both variables when video starts, so they must be set before TXT_Init.
    display_ = std::make_unique<ScopedEnv>("DISPLAY", server_.display.c_str());
    driver_ = std::make_unique<ScopedEnv>("SDL_VIDEODRIVER", "x11");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    saved_clock_ = txt_clock;
    txt_clock.ticks = []() -> uint64_t { return 1000; };
    opened = TXT_Init() == 1;
}

// A skipped screen changed no hint or clock, so there is nothing to undo. Otherwise the text
// screen shuts down in the body, while the server still runs; the members go afterwards in reverse
// order, the server before its directory.
RealTextScreen::~RealTextScreen()
{
    if (!skip.empty())
    {
        return;
    }
    if (opened)
    {
        TXT_Shutdown();
    }
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, nullptr);
    txt_clock = saved_clock_;
}

int RealTextScreen::PresentUntilShown(const SDL_Color palette[16], std::string &first)
{
    return kvtest::PresentUntilShown(fbdir_.File("Xvfb_screen0"), palette, first);
}

} // namespace kvtest
