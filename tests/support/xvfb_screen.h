// A virtual X server for tests that look at the text screen in a real
// window: Xvfb, started on a display number it picks itself, keeps its
// screen in a file, and the picture in that file is compared pixel for
// pixel with the cells of the text screen drawn through the font.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "support/test_env.h"
#include "textui/txt_main.h"

namespace kvtest
{

// An Xvfb child of the test, stopped at the end of the scope.
struct VirtualScreen
{
    pid_t pid = -1;
    std::string display;

    // Starts the server with its screen file in fbdir; false when Xvfb is
    // missing or does not start.
    bool Start(const std::string &fbdir);
    ~VirtualScreen();
};

// Whether Xvfb is installed.
bool HaveXvfb();

// The number of pixels of the 640x450 picture of the text screen that
// differ from the screen file shot (XWD) with the window at (wx, wy);
// colours are the 16 of palette.  first describes the first difference.
int CountScreenDifferences(const std::vector<uint8_t> &shot, int wx, int wy, const SDL_Color palette[16],
                           std::string &first);

// The text screen opened in a real window on a virtual X server of its own
// for the scope, with a clock that stands still.  skip holds the reason
// when Xvfb is missing or does not start; opened tells whether the screen
// opened.  The windows drawn are the test's to close.
struct RealTextScreen
{
    RealTextScreen();
    ~RealTextScreen();
    RealTextScreen(const RealTextScreen &) = delete;
    RealTextScreen &operator=(const RealTextScreen &) = delete;

    std::string skip;
    bool opened = false;

    // Presents until the server's screen shows the cells: the number of
    // pixels that still differ at the last try.
    int PresentUntilShown(const SDL_Color palette[16], std::string &first);

  private:
    TempDir fbdir_;
    VirtualScreen server_;
    std::unique_ptr<ScopedEnv> display_, driver_;
    txt_clock_t saved_clock_{};
};

// Presents the text screen until the server's screen file shows it (mapping
// a window takes a moment): the number of differing pixels at the last try.
int PresentUntilShown(const std::string &screen_file, const SDL_Color palette[16], std::string &first);

} // namespace kvtest
