// A new user's first game: kestro-vark started on a built base data file
// under a virtual X server (Xvfb), driven with real key presses (xdotool):
// Escape opens the main menu, Enter chooses "New Game", Enter the preset
// skill; the first map then fills the window with the level's colours
// where the title showed few.  Skipped when Xvfb or xdotool is missing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/map_builder.h"
#include "support/screen_watch.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

namespace
{

bool HaveTools()
{
    return kvtest::RunProcess({"sh", "-c", "command -v xvfb-run && command -v Xvfb && command -v xdotool"}).status ==
           0;
}

// The distinct colours of a picture of the screen.
std::set<uint32_t> Colours(const kvtest::Screen &screen)
{
    return std::set<uint32_t>(screen.pixels.begin(), screen.pixels.end());
}

TEST(XvfbMenus, NewGameFromTheTitleWithRealKeys)
{
    if (!HaveTools())
    {
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    }
    kvtest::TempDir dir;
    const std::string home = dir.path;
    std::filesystem::create_directories(home + "/data/kestro-vark");
    std::filesystem::create_directories(home + "/config/kestro-vark");
    std::filesystem::create_directories(home + "/fb");
    std::filesystem::copy_file(kvtest::Pk3Path(), home + "/data/kestro-vark/kestro-vark.pk3");
    kvtest::MapData map = kvtest::SquareRoomMap();
    const std::string iwad = kvtest::WriteFile(home + "/wads/vark2.wad", kvtest::BuildBaseDataWad({map}));
    // The pictures a base data file brings: the skull the menus require,
    // and title pages, which hold the title loop on a page for a while.
    std::vector<kvtest::Lump> pictures;
    for (const char *name : {"M_SKULL1", "M_SKULL2"})
    {
        pictures.push_back({name, kvtest::MakePatch(8, 8, std::vector<int>(64, 200))});
    }
    for (const char *name : {"TITLEPIC", "CREDIT", "HELP2"})
    {
        pictures.push_back({name, kvtest::MakePatch(320, 200, std::vector<int>(320 * 200, 90))});
    }
    const std::string menus = kvtest::WriteFile(home + "/wads/menus.wad", kvtest::BuildWad(pictures));
    {
        std::ofstream config(home + "/window.cfg");
        config << "fullscreen 0\ncorrect_aspect_ratio 0\nwidescreen 0\ncurrent_video_height 200\n"
                  "window_width 320\nwindow_height 200\nuse_vsync 0\ndefault_skill 3\n";
    }
    const std::string program = kvtest::BuildDir() + "/kestro-vark";
    // The title pages are one colour: the title shows once most of the
    // window is one colour other than the black and white of the screen
    // around it; the level, once the screen holds many colours.  The script
    // waits for each before it goes on.
    const auto title_shows = [](const kvtest::Screen &s) {
        std::map<uint32_t, size_t> count;
        for (uint32_t p : s.pixels)
            if (p != 0 && p != 0xFFFFFF)
                ++count[p];
        for (const auto &[colour, n] : count)
            if (n >= (size_t)320 * 200 * 9 / 10)
                return true;
        return false;
    };
    const auto level_shows = [](const kvtest::Screen &s) { return Colours(s).size() >= 32; };
    const std::string title = home + "/title-shown", level = home + "/level-shown";
    kvtest::ScreenWatch watch(home + "/fb/Xvfb_screen0", {{title_shows, title}, {level_shows, level}});
    // Wait for the title, then press the keys into the game's window and
    // wait for the level.
    const std::string script =
        kvtest::ScreenWaitFor() + "\"" + program + "\" -iwad \"" + iwad + "\" -file \"" + menus +
        "\" -config \"" + home + "/window.cfg\" -nosound -window & pid=$!; "
        "wait_for \"" + title + "\"; "
        "w=$(xdotool search --sync --onlyvisible --pid $pid | head -n 1); "
        "for k in Escape Return Return; do xdotool windowfocus --sync $w key --window $w $k; done; "
        "wait_for \"" + level + "\"; kill $pid; wait $pid; exit 0";
    const auto r = kvtest::RunProcess(
        {"timeout", std::to_string(kvtest::SecondsLeft()), "xvfb-run", "-a", "-s",
         "-screen 0 640x480x24 -fbdir " + home + "/fb", "sh", "-c", script},
        {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data", "XDG_CONFIG_HOME=" + home + "/config",
         "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=x11", "VARKWADDIR=", "VARKWADPATH="});
    watch.Finish();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(title_shows(watch.shots[0])) << "the title did not show\n" << r.out << r.err;
    const std::set<uint32_t> before = Colours(watch.shots[0]);
    const std::set<uint32_t> after = Colours(watch.shots[1]);
    EXPECT_GE(after.size(), 32u) << r.out << r.err;
    EXPECT_LT(before.size(), after.size()) << r.out << r.err;
}

} // namespace
