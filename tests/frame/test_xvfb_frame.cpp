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
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/map_builder.h"
#include "support/test_env.h"

namespace test_xvfb_frame
{

namespace
{

bool HaveXvfb()
{
    return kvtest::RunProcess({"sh", "-c", "command -v xvfb-run && command -v Xvfb"}).status == 0;
}

uint32_t Big32(const std::vector<uint8_t> &d, size_t at)
{
    return (uint32_t)d[at] << 24 | (uint32_t)d[at + 1] << 16 | (uint32_t)d[at + 2] << 8 | d[at + 3];
}

// A 24- or 32-bit ZPixmap screen dump as 0xRRGGBB pixels.
struct Screen
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

bool ReadScreenDump(const std::vector<uint8_t> &d, Screen &out)
{
    if (d.size() < 100)
        return false;
    const uint32_t header = Big32(d, 0);
    const uint32_t depth = Big32(d, 12);
    const uint32_t width = Big32(d, 16), height = Big32(d, 20);
    const uint32_t byte_order = Big32(d, 28);
    const uint32_t bpp = Big32(d, 44);
    const uint32_t bytes_per_line = Big32(d, 48);
    const uint32_t ncolors = Big32(d, 76);
    if (depth < 24 || bpp != 32 || width == 0 || height == 0 || width > 8192 || height > 8192)
        return false;
    const size_t start = (size_t)header + (size_t)ncolors * 12;
    if (start + (size_t)bytes_per_line * height > d.size() || bytes_per_line < width * 4)
        return false;
    out.width = (int)width;
    out.height = (int)height;
    out.pixels.resize((size_t)width * height);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
        {
            const size_t at = start + (size_t)y * bytes_per_line + (size_t)x * 4;
            const uint32_t v = byte_order == 0
                                   ? (uint32_t)d[at] | (uint32_t)d[at + 1] << 8 | (uint32_t)d[at + 2] << 16
                                   : (uint32_t)d[at + 3] | (uint32_t)d[at + 2] << 8 | (uint32_t)d[at + 1] << 16;
            out.pixels[(size_t)y * width + x] = v & 0xFFFFFF;
        }
    return true;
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
// window manager, and returns the picture of the screen once the level has
// been drawn for a while.
Screen ShowLevel(const std::string &config_text, const std::string &options)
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
    // The screen file is copied once the window first shows something
    // (slow builds take a while to start) and again a few seconds later,
    // when the level has been drawn for a while.  The run ends with the
    // program's status: a sanitizer build's leak check fails it.
    const std::string fb = "\"" + home + "/fb/Xvfb_screen0\"";
    const std::string shot_file = "\"" + home + "/shot.xwd\"";
    const std::string script =
        "cp " + fb + " " + shot_file + "; \"" + program + "\" -iwad \"" + iwad + "\" -config \"" + home +
        "/window.cfg\" -warp 1 -nosound " + options + " & pid=$!; "
        "i=0; while [ $i -lt " + std::to_string(kvtest::REACH_LIMIT_SECONDS) + " ] && cmp -s " + fb + " " +
        shot_file + "; do sleep 1; i=$((i+1)); done; "
        "sleep 5; cp " + fb + " " + shot_file + "; kill $pid; wait $pid";
    const auto run = [&](const std::string &asan_options) {
        return kvtest::RunProcess(
            {"timeout", std::to_string(2 * kvtest::REACH_LIMIT_SECONDS), "xvfb-run", "-a", "-s",
             "-screen 0 640x480x24 -fbdir " + home + "/fb", "sh", "-c", script},
            {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data", "XDG_CONFIG_HOME=" + home + "/config",
             "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=x11", "VARKWADDIR=", "VARKWADPATH=",
             "ASAN_OPTIONS=" + asan_options});
    };
    const char *const asan_options = std::getenv("ASAN_OPTIONS");
    const std::string options_before = asan_options != nullptr ? asan_options : "";
    auto r = run(options_before);
    // The leak check's own tracer now and then crashes while it stops the
    // threads of a program with a window (a fault of the checker, which
    // then says it failed and finds nothing): that run has no verdict, and
    // the program is run once more without the leak check, whose status
    // must then be 0 as any run's.
    if (CheckerFailed(r.out + r.err))
    {
        r = run(options_before + (options_before.empty() ? "" : ":") + "detect_leaks=0");
    }
    EXPECT_EQ(r.status, 0) << r.out << r.err;

    Screen shot;
    EXPECT_TRUE(ReadScreenDump(kvtest::ReadFile(home + "/shot.xwd"), shot)) << r.out << r.err;
    return shot;
}

TEST(XvfbFrame, LevelShowsInTheWindow)
{
    if (!HaveXvfb())
        GTEST_SKIP() << "Xvfb is not installed";

    // A 320x200 window showing the 320x200 frame one to one, in 8 bits with
    // the palette's colours exact.
    const Screen shot = ShowLevel("fullscreen 0\ncorrect_aspect_ratio 0\nwidescreen 0\ncurrent_video_height 200\n"
                                  "window_width 320\nwindow_height 200\nsmooth_scaling 0\nuse_vsync 0\n"
                                  "lighting_mode 0\ngamma2 9\ngamma_off_fix 1\n",
                                  "-window");
    const std::set<uint32_t> palette = FixturePalette();
    std::set<uint32_t> shown;
    size_t in_palette = 0, lit = 0;
    for (uint32_t p : shot.pixels)
    {
        lit += p != 0;
        if (palette.count(p))
        {
            in_palette++;
            shown.insert(p);
        }
    }
    EXPECT_GT(lit, 0u) << "the screen is blank";
    // The window is 320 x 200 of the 640 x 480 screen: all its pixels are
    // palette colours, and the level shows many of them.
    EXPECT_GE(in_palette, (size_t)320 * 200 * 9 / 10);
    EXPECT_GE(shown.size(), 32u);
}

// Full screen (the default) without a window manager: the window covers the
// screen and the frame, scaled to 640 x 400 between black bars, is drawn
// whole into it (rows at the top and bottom alike).
TEST(XvfbFrame, FullScreenWithoutWindowManagerShowsTheWholeFrame)
{
    if (!HaveXvfb())
        GTEST_SKIP() << "Xvfb is not installed";

    const Screen shot = ShowLevel("correct_aspect_ratio 0\nwidescreen 0\ncurrent_video_height 200\n"
                                  "smooth_scaling 0\nuse_vsync 0\nlighting_mode 0\ngamma2 9\ngamma_off_fix 1\n",
                                  "");
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    const std::set<uint32_t> palette = FixturePalette();
    size_t in_palette = 0, top_rows = 0, bottom_rows = 0;
    for (int y = 0; y < shot.height; y++)
        for (int x = 0; x < shot.width; x++)
            if (palette.count(shot.pixels[(size_t)y * shot.width + x]))
            {
                in_palette++;
                top_rows += y >= 40 && y < 60 && x >= 600;
                bottom_rows += y >= 420 && y < 440 && x >= 600;
            }
    EXPECT_GE(in_palette, (size_t)640 * 400 * 9 / 10);
    EXPECT_GE(top_rows, (size_t)40 * 20 * 9 / 10);
    EXPECT_GE(bottom_rows, (size_t)40 * 20 * 9 / 10);
}

} // namespace

} // namespace test_xvfb_frame
