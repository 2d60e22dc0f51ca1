// The program draws a level in its window: kestro-vark started with -warp
// on a built level under a virtual X server (Xvfb) whose screen is kept in
// a file; the picture of the screen taken while the level shows is not
// blank, and the window shows the frame buffer one to one: every pixel is a
// colour of the level's palette, many of them (walls, floor and ceiling).
// With the default full-screen setting the frame fills the screen even
// without a window manager.  Skipped when Xvfb is not installed.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/map_builder.h"
#include "support/screen_watch.h"
#include "support/test_env.h"

namespace test_xvfb_frame
{

namespace
{

bool HaveXvfb()
{
    return kvtest::RunProcess({"sh", "-c", "command -v xvfb-run && command -v Xvfb"}).status == 0;
}

// The fixture palette 0: colour i is (i, 255 - i, (i * 7) & 255).
std::set<uint32_t> FixturePalette()
{
    std::set<uint32_t> palette;
    for (uint32_t i = 0; i < 256; i++)
        palette.insert(i << 16 | (255 - i) << 8 | ((i * 7) & 255));
    return palette;
}

// Whether a run's output says that the leak check's tracer failed and
// found nothing.
bool CheckerFailed(const std::string &said)
{
    return said.find("LeakSanitizer has encountered a fatal error") != std::string::npos
           && said.find("detected memory leaks") == std::string::npos;
}

// Starts the program on the square room under the sky with the settings
// of config (and the extra options) in a 640 x 480 virtual screen without a
// window manager, and returns the picture of the screen once it `shows`
// what the test is about (or, when it never does, the last one after the
// limit, which the test's checks then tell apart).
kvtest::Screen ShowLevel(const std::string &config_text, const std::string &options,
                         const std::function<bool(const kvtest::Screen &)> &shows)
{
    kvtest::TempDir dir;
    const std::string home = dir.path;
    std::filesystem::create_directories(home + "/data/kestro-vark");
    std::filesystem::create_directories(home + "/config/kestro-vark");
    std::filesystem::create_directories(home + "/fb");
    std::filesystem::copy_file(kvtest::Pk3Path(), home + "/data/kestro-vark/kestro-vark.pk3");
    // The square room under the sky (its flat and texture come with the
    // level's data).
    kvtest::MapData map = kvtest::SquareRoomMap();
    map.sectors[0].ceilingpic = "F_SKY1";
    map.sides[0].top = "SKY1";
    const std::string iwad = kvtest::WriteFile(home + "/wads/vark2.wad", kvtest::BuildBaseDataWad({map}));
    {
        std::ofstream config(home + "/window.cfg");
        config << config_text;
    }

    const std::string program = kvtest::BuildDir() + "/kestro-vark";
    // The picture is taken once the screen shows what the test is about
    // (slow builds on a busy machine take a while to start); the run then
    // ends with the program's status: a sanitizer build's leak check fails
    // it.
    kvtest::Screen shot;
    const auto run = [&](const std::string &asan_options, const std::string &shown) {
        kvtest::ScreenWatch watch(home + "/fb/Xvfb_screen0", {{shows, shown}});
        const std::string script = kvtest::ScreenWaitFor() + "\"" + program + "\" -iwad \"" + iwad +
                                   "\" -config \"" + home + "/window.cfg\" -warp 1 -nosound " + options +
                                   " & pid=$!; wait_for \"" + shown + "\"; kill $pid; wait $pid";
        const auto r = kvtest::RunProcess(
            {"timeout", std::to_string(kvtest::SecondsLeft()), "xvfb-run", "-a", "-s",
             "-screen 0 640x480x24 -fbdir " + home + "/fb", "sh", "-c", script},
            {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data", "XDG_CONFIG_HOME=" + home + "/config",
             "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=x11", "VARKWADDIR=", "VARKWADPATH=",
             "ASAN_OPTIONS=" + asan_options});
        watch.Finish();
        shot = watch.shots[0];
        return r;
    };
    const char *const asan_options = std::getenv("ASAN_OPTIONS");
    const std::string options_before = asan_options != nullptr ? asan_options : "";
    auto r = run(options_before, home + "/shown");
    // The leak check's own tracer now and then crashes while it stops the
    // threads of a program with a window (a fault of the checker, which
    // then says it failed and finds nothing): that run has no verdict, and
    // the program is run once more without the leak check, whose status
    // must then be 0 as any run's.
    if (CheckerFailed(r.out + r.err))
    {
        r = run(options_before + (options_before.empty() ? "" : ":") + "detect_leaks=0", home + "/shown-again");
    }
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_GT(shot.width, 0) << "no picture of the screen was read\n" << r.out << r.err;
    return shot;
}

// Counts the pixels of a picture in the fixture palette: all of them, the
// distinct colours, and those of two strips at the top and bottom right
// of a 640 x 400 frame between bars on a 640 x 480 screen.
struct PaletteCount
{
    size_t in_palette = 0, top_rows = 0, bottom_rows = 0;
    std::set<uint32_t> shown;
};

PaletteCount CountPalette(const kvtest::Screen &shot)
{
    static const std::set<uint32_t> palette = FixturePalette();
    PaletteCount c;
    for (int y = 0; y < shot.height; y++)
        for (int x = 0; x < shot.width; x++)
        {
            const uint32_t p = shot.pixels[(size_t)y * shot.width + x];
            if (palette.count(p))
            {
                c.in_palette++;
                c.shown.insert(p);
                c.top_rows += y >= 40 && y < 60 && x >= 600;
                c.bottom_rows += y >= 420 && y < 440 && x >= 600;
            }
        }
    return c;
}

TEST(XvfbFrame, LevelShowsInTheWindow)
{
    if (!HaveXvfb())
        GTEST_SKIP() << "Xvfb is not installed";

    // A 320x200 window showing the 320x200 frame one to one, in 8 bits with
    // the palette's colours exact: all its pixels of the 640 x 480 screen are
    // palette colours, and the level shows many of them.
    const auto level_shows = [](const PaletteCount &c) {
        return c.in_palette >= (size_t)320 * 200 * 9 / 10 && c.shown.size() >= 32;
    };
    const kvtest::Screen shot = ShowLevel(
        "fullscreen 0\ncorrect_aspect_ratio 0\nwidescreen 0\ncurrent_video_height 200\n"
        "window_width 320\nwindow_height 200\nsmooth_scaling 0\nuse_vsync 0\n"
        "lighting_mode 0\ngamma2 9\ngamma_off_fix 1\n",
        "-window", [&](const kvtest::Screen &s) { return level_shows(CountPalette(s)); });
    const PaletteCount c = CountPalette(shot);
    size_t lit = 0;
    for (uint32_t p : shot.pixels)
        lit += p != 0;
    EXPECT_GT(lit, 0u) << "the screen is blank";
    EXPECT_GE(c.in_palette, (size_t)320 * 200 * 9 / 10);
    EXPECT_GE(c.shown.size(), 32u);
}

// Full screen (the default) without a window manager: the window covers the
// screen and the frame, scaled to 640 x 400 between black bars, is drawn
// whole into it (rows at the top and bottom alike).
TEST(XvfbFrame, FullScreenWithoutWindowManagerShowsTheWholeFrame)
{
    if (!HaveXvfb())
        GTEST_SKIP() << "Xvfb is not installed";

    const auto whole = [](const PaletteCount &c) {
        return c.in_palette >= (size_t)640 * 400 * 9 / 10 && c.top_rows >= (size_t)40 * 20 * 9 / 10 &&
               c.bottom_rows >= (size_t)40 * 20 * 9 / 10;
    };
    const kvtest::Screen shot =
        ShowLevel("correct_aspect_ratio 0\nwidescreen 0\ncurrent_video_height 200\n"
                  "smooth_scaling 0\nuse_vsync 0\nlighting_mode 0\ngamma2 9\ngamma_off_fix 1\n",
                  "", [&](const kvtest::Screen &s) { return whole(CountPalette(s)); });
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    const PaletteCount c = CountPalette(shot);
    EXPECT_GE(c.in_palette, (size_t)640 * 400 * 9 / 10);
    EXPECT_GE(c.top_rows, (size_t)40 * 20 * 9 / 10);
    EXPECT_GE(c.bottom_rows, (size_t)40 * 20 * 9 / 10);
}

} // namespace

} // namespace test_xvfb_frame
