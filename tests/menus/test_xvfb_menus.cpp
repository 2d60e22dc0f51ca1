// A new user's first game: kestro-vark started on a built base data file
// under a virtual X server (Xvfb), driven with real key presses (xdotool):
// Escape opens the main menu, Enter chooses "New Game", Enter the preset
// skill; the first map then fills the window with the level's colours
// where the title showed few.  Skipped when Xvfb or xdotool is missing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/map_builder.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

namespace
{

bool HaveTools()
{
    return kvtest::RunProcess({"sh", "-c", "command -v xvfb-run && command -v Xvfb && command -v xdotool"}).status ==
           0;
}

uint32_t Big32(const std::vector<uint8_t> &d, size_t at)
{
    return (uint32_t)d[at] << 24 | (uint32_t)d[at + 1] << 16 | (uint32_t)d[at + 2] << 8 | d[at + 3];
}

// The distinct colours of a 32-bit XWD screen dump (empty when unreadable).
std::set<uint32_t> Colours(const std::vector<uint8_t> &d)
{
    std::set<uint32_t> colours;
    if (d.size() < 100 || Big32(d, 44) != 32)
    {
        return colours;
    }
    const uint32_t width = Big32(d, 16), height = Big32(d, 20), line = Big32(d, 48);
    const size_t start = (size_t)Big32(d, 0) + (size_t)Big32(d, 76) * 12;
    if (width > 4096 || height > 4096 || start + (size_t)line * height > d.size())
    {
        return colours;
    }
    for (uint32_t y = 0; y < height; y++)
    {
        for (uint32_t x = 0; x < width; x++)
        {
            const size_t at = start + (size_t)y * line + (size_t)x * 4;
            colours.insert((uint32_t)d[at] | (uint32_t)d[at + 1] << 8 | (uint32_t)d[at + 2] << 16);
        }
    }
    return colours;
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
    const std::string fb = "\"" + home + "/fb/Xvfb_screen0\"";
    const std::string title = "\"" + home + "/title.xwd\"";
    const std::string level = "\"" + home + "/level.xwd\"";
    // Wait for the window, shoot the title, then press the keys into the
    // game's window and shoot again once the level has been drawn.
    const std::string script =
        "cp " + fb + " " + title + "; \"" + program + "\" -iwad \"" + iwad + "\" -file \"" + menus +
        "\" -config \"" + home + "/window.cfg\" -nosound -window & pid=$!; "
        "i=0; while [ $i -lt " + std::to_string(kvtest::REACH_LIMIT_SECONDS) + " ] && cmp -s " + fb + " " + title +
        "; do sleep 1; i=$((i+1)); done; "
        "sleep 3; cp " + fb + " " + title + "; "
        "w=$(xdotool search --sync --onlyvisible --pid $pid | head -n 1); "
        "for k in Escape Return Return; do xdotool windowfocus --sync $w key --window $w $k; sleep 1; done; "
        "sleep 4; cp " + fb + " " + level + "; kill $pid; wait $pid; exit 0";
    const auto r = kvtest::RunProcess(
        {"timeout", std::to_string(2 * kvtest::REACH_LIMIT_SECONDS), "xvfb-run", "-a", "-s",
         "-screen 0 640x480x24 -fbdir " + home + "/fb", "sh", "-c", script},
        {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data", "XDG_CONFIG_HOME=" + home + "/config",
         "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=x11", "VARKWADDIR=", "VARKWADPATH="});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::set<uint32_t> before = Colours(kvtest::ReadFile(home + "/title.xwd"));
    const std::set<uint32_t> after = Colours(kvtest::ReadFile(home + "/level.xwd"));
    EXPECT_GE(after.size(), 32u) << r.out << r.err;
    EXPECT_LT(before.size(), after.size()) << r.out << r.err;
}

} // namespace
