// The text screen in a real window: a virtual X server (Xvfb, started here
// on a display number it picks itself) keeps its screen in a file; the
// screenshot of a small message window drawn by the toolkit must show, pixel
// for pixel, every cell of the buffer drawn through the font in the
// palette's colours.  Skipped when Xvfb is missing or does not start.

#include <gtest/gtest.h>

#include <string>

#include "support/test_env.h"
#include "support/xvfb_screen.h"
#include "textui/txt_desktop.h"
#include "textui/txt_main.h"
#include "textui/txt_window.h"

namespace
{

TEST(XvfbScreen, AMessageWindowShowsItsCellsThroughTheFont)
{
    kvtest::RealTextScreen screen;
    if (!screen.skip.empty())
    {
        GTEST_SKIP() << screen.skip;
    }
    ASSERT_TRUE(screen.opened) << SDL_GetError();

    TXT_SetDesktopTitle("Screen test");
    txt_window_t *box = TXT_MessageBox("Message", "Hello, world!\n\xC3\x89t\xC3\xA9 \xE2\x94\x80 ok");
    TXT_DrawDesktop();

    // Present until the window shows on the server's screen, then compare
    // the whole picture.
    std::string first;
    const int wrong = screen.PresentUntilShown(ega_colors, first);
    EXPECT_EQ(wrong, 0) << first;
    // The window's cells are what the toolkit drew: the frame and the text.
    TXT_LayoutWindow(box);
    EXPECT_EQ(screendata[(box->window_y * TXT_SCREEN_W + box->window_x) * 2], 218);

    TXT_CloseWindow(box);
    TXT_SetDesktopTitle(nullptr);
}

} // namespace
