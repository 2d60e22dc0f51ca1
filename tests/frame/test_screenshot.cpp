// Screenshots: names, the PNG written, failures, and a clean shot while
// frames are not drawn.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "core/d_mode.h"
#include "core/w_wad.h"
#include "frame/d_display.h"
#include "frame/d_files.h"
#include "state/d_state.h"
#include "frame/i_video.h"
#include "frame/m_screenshot.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "actors/p_deh.h"
#include "actors/p_player.h"
#include "audio/s_sound.h"
#include "menus/m_menu.h"
#include "net/net_client.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "world/p_setup.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/d_titleloop.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame/g_ticcmd.h"
#include "frame/i_input.h"
#include "frame/i_palette.h"
#include "frame_doubles.h"
#include "support/game_flags.h"
#include "support/kept_ints.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

namespace test_screenshot
{

// Test doubles: the messages and sounds the procedure gives.
namespace
{
std::vector<std::string> messages;
std::vector<int> sounds;
} // namespace

namespace
{

namespace fs = std::filesystem;

struct Png
{
    uint32_t width = 0, height = 0;
    uint8_t colour_type = 0, bit_depth = 0;
    std::vector<uint8_t> rgb;
};

Png DecodePng(const std::string &path)
{
    const std::vector<uint8_t> data = kvtest::ReadFile(path);
    Png png;
    spng_ctx *ctx = spng_ctx_new(0);
    EXPECT_EQ(spng_set_png_buffer(ctx, data.data(), data.size()), 0);
    struct spng_ihdr ihdr;
    EXPECT_EQ(spng_get_ihdr(ctx, &ihdr), 0);
    png.width = ihdr.width;
    png.height = ihdr.height;
    png.colour_type = ihdr.color_type;
    png.bit_depth = ihdr.bit_depth;
    size_t size = 0;
    EXPECT_EQ(spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &size), 0);
    png.rgb.resize(size);
    EXPECT_EQ(spng_decode_image(ctx, png.rgb.data(), size, SPNG_FMT_RGB8, 0), 0);
    spng_ctx_free(ctx);
    return png;
}

class Screenshots : public ::testing::Test
{
  protected:
    // The video settings the suite opens its window with, put back after
    // it, and the screenshot folder.
    static inline int *const video_settings[] = {
        &fullscreen,     &correct_aspect_ratio, &widescreen,           &default_widescreen,
        &window_width,   &default_window_width, &window_height,        &default_window_height,
        &smooth_scaling, &current_video_height, &default_current_video_height,
        &stretch_to_fit, &use_vsync,            &gamma_off_fix,
    };
    static inline int saved_settings[std::size(video_settings)];
    static inline char *saved_shotdir;

    static void SetUpTestSuite()
    {
        for (size_t i = 0; i < std::size(video_settings); i++)
        {
            saved_settings[i] = *video_settings[i];
        }
        saved_shotdir = screenshotdir ? strdup(screenshotdir) : nullptr;
        data = new kvtest::TempDir;
        ASSERT_NO_FATAL_FAILURE(
            kvtest::LoadWad(data->File("base.wad"),
                            {{"PLAYPAL", kvtest::MakePlaypal(14)},
                             {"STDISK", kvtest::MakePatch(16, 16, std::vector<int>(256, 3))},
                             {"SKYTRAN", std::vector<uint8_t>(65536, 0)}},
                            true));
        fullscreen = 0;
        correct_aspect_ratio = 0;
        default_widescreen = widescreen = 3;
        default_current_video_height = current_video_height = 240;
        default_window_width = window_width = 426;
        default_window_height = window_height = 240;
        smooth_scaling = 0;
        stretch_to_fit = 1;
        use_vsync = 0;
        gamma_off_fix = 1;
        I_InitGraphics();
    }

    // No window, no video subsystem and no data left for the suites that
    // follow: a window without the keyboard focus, for one, keeps gamepad
    // motion from reaching the gamepad tests.
    static void TearDownTestSuite()
    {
        I_ShutdownGraphics();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        W_ResetDirectory();
        delete data;
        data = nullptr;
        for (size_t i = 0; i < std::size(video_settings); i++)
        {
            *video_settings[i] = saved_settings[i];
        }
        free(screenshotdir);
        screenshotdir = saved_shotdir;
        saved_shotdir = nullptr;
    }

    void TearDown() override { kvtest::doubles::Reset(); }

    void SetUp() override
    {
        messages.clear();
        sounds.clear();
        kvtest::doubles::message = [](const std::string &text) { messages.push_back(text); };
        kvtest::doubles::start_sound = [](void *origin, int sound) {
            EXPECT_EQ(origin, nullptr);
            sounds.push_back(sound);
        };
        free(screenshotdir);
        screenshotdir = strdup(shots.path.c_str());
        gamemode = GAMEMODE_REGISTERED;
        // The title, not a level an earlier test may have left behind.
        gamestate = GAMESTATE_DEMOSCREEN;
        clean_screenshot = 0;
        gameaction = GAMEACTION_SCREENSHOT;
        G_ResetScreenShotNumber();
        // A known frame: index (3x + y) & 255.
        for (int y = 0; y < video.height; y++)
        {
            for (int x = 0; x < video.width; x++)
            {
                I_VideoBuffer[y * video.pitch + x] = byte(3 * x + y);
            }
        }
        I_SetPalette(0);
    }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(shots.path))
        {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static kvtest::TempDir *data;
    kvtest::TempDir shots;
    kvtest::SavedGameFlags saved_flags_;
};

kvtest::TempDir *Screenshots::data = nullptr;

// Runs first: the name counter starts at 0 once per run.
TEST_F(Screenshots, NextFreeNameAndTheFramePixels)
{
    for (int i = 0; i < 5; i++)
    {
        kvtest::WriteFile(shots.File("kest000" + std::to_string(i) + ".png"), {1});
    }
    G_DoScreenShot();
    EXPECT_EQ(gameaction, GAMEACTION_NONE);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(sounds, std::vector<int>{sfx_tink});
    ASSERT_TRUE(fs::exists(shots.File("kest0005.png")));

    const Png png = DecodePng(shots.File("kest0005.png"));
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    EXPECT_EQ(png.width, uint32_t(ow));
    EXPECT_EQ(png.height, uint32_t(oh));
    EXPECT_EQ(png.colour_type, SPNG_COLOR_TYPE_TRUECOLOR);
    EXPECT_EQ(png.bit_depth, 8);
    ASSERT_EQ(png.width, uint32_t(video.width));
    ASSERT_EQ(png.height, uint32_t(video.height));
    for (int y = 0; y < video.height; y += 7)
    {
        for (int x = 0; x < video.width; x += 5)
        {
            const int i = (3 * x + y) & 255;
            const uint8_t *p = &png.rgb[(size_t(y) * png.width + x) * 3];
            ASSERT_EQ(p[0], i) << x << "," << y;
            ASSERT_EQ(p[1], 255 - i) << x << "," << y;
            ASSERT_EQ(p[2], (i * 7) & 255) << x << "," << y;
        }
    }

    // The counter goes on from there without trying earlier names.
    fs::remove(shots.File("kest0001.png"));
    gamemode = GAMEMODE_COMMERCIAL;
    G_DoScreenShot();
    EXPECT_TRUE(fs::exists(shots.File("kest0006.png")));
    EXPECT_FALSE(fs::exists(shots.File("kest0001.png")));
    EXPECT_EQ(sounds.back(), sfx_radio);
}

TEST_F(Screenshots, TakenNamesAreNeverWrittenThrough)
{
    // Links to a file outside and dangling links hold their names (past
    // wherever the name counter stands): nothing is written through them
    // and the next free name is used.
    const std::string outside = data->File("outside.txt");
    kvtest::WriteFile(outside, {'x'});
    for (int i = 0; i < 20; i++)
    {
        char name[32];
        snprintf(name, sizeof name, "kest%04d.png", i);
        const std::string path = shots.File(name);
        ASSERT_EQ(symlink(i % 2 ? outside.c_str() : "/nonexistent/target", path.c_str()), 0);
    }
    G_DoScreenShot();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(shots.File("kest0020.png"))));
    EXPECT_EQ(kvtest::ReadFile(outside), std::vector<uint8_t>{'x'});
    EXPECT_FALSE(fs::exists("/nonexistent/target"));
}

TEST_F(Screenshots, FolderUnderTheNextNameFailsOnce)
{
    // Learn where the counter stands, then put a folder under the next name:
    // it is not skipped, the screenshot fails, and the one after goes on
    // with the following name.
    G_DoScreenShot();
    ASSERT_EQ(Files().size(), 1u);
    const int n = std::stoi(Files()[0].substr(4, 4));
    auto name = [](int i) {
        char text[32];
        snprintf(text, sizeof text, "kest%04d.png", i);
        return std::string(text);
    };
    fs::create_directory(shots.File(name(n + 1)));

    gameaction = GAMEACTION_SCREENSHOT;
    G_DoScreenShot();
    EXPECT_EQ(messages, std::vector<std::string>{"Could not take screenshot"});
    EXPECT_EQ(sounds.back(), sfx_oof);
    EXPECT_EQ(gameaction, GAMEACTION_NONE);
    EXPECT_TRUE(fs::is_directory(shots.File(name(n + 1))));
    EXPECT_TRUE(fs::is_empty(shots.File(name(n + 1))));

    gameaction = GAMEACTION_SCREENSHOT;
    G_DoScreenShot();
    EXPECT_TRUE(fs::is_regular_file(shots.File(name(n + 2))));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(Screenshots, LetterboxedPictureIsReadWhole)
{
    // A window whose size is no whole multiple of the frame: the picture
    // fills the viewport, and the file holds all of it, up to its right
    // and bottom edges.
    struct
    {
        int w, h;
    } windows[] = {{1001, 601}, {777, 333}, {640, 480}};
    int ow0 = 0, oh0 = 0;
    SDL_GetWindowSize(screen, &ow0, &oh0);
    for (const auto &c : windows)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        SDL_SetWindowSize(screen, c.w, c.h);
        SDL_PumpEvents();
        SDL_RenderSetLogicalSize(renderer, video.width, video.height);
        std::memset(I_VideoBuffer, 200, size_t(video.pitch) * video.height); // colour (200, 55, 120)
        const std::vector<std::string> before = Files();
        gameaction = GAMEACTION_SCREENSHOT;
        G_DoScreenShot();
        std::string added;
        for (const std::string &n : Files())
        {
            if (std::find(before.begin(), before.end(), n) == before.end())
            {
                added = n;
            }
        }
        ASSERT_FALSE(added.empty());
        const Png png = DecodePng(shots.File(added));
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        EXPECT_TRUE(png.width == uint32_t(ow) || png.height == uint32_t(oh)) << png.width << "x" << png.height;
        const uint8_t *last = &png.rgb[((size_t(png.height) - 1) * png.width + png.width - 1) * 3];
        EXPECT_EQ(last[0], 200);
        EXPECT_EQ(last[1], 55);
    }
    SDL_SetWindowSize(screen, ow0, oh0);
    SDL_PumpEvents();
    SDL_RenderSetLogicalSize(renderer, 0, 0);
}

TEST_F(Screenshots, MissingFolderFailsWithAMessage)
{
    struct
    {
        const char *label;
        bool file_instead;
    } cases[] = {{"missing folder", false}, {"a file where the folder should be", true}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.label);
        messages.clear();
        sounds.clear();
        const std::string path = shots.File(c.file_instead ? "plain" : "absent");
        if (c.file_instead)
        {
            kvtest::WriteFile(path, {1});
        }
        free(screenshotdir);
        screenshotdir = strdup(path.c_str());
        gameaction = GAMEACTION_SCREENSHOT;
        G_DoScreenShot();
        EXPECT_EQ(messages, std::vector<std::string>{"Could not take screenshot"});
        EXPECT_EQ(sounds, std::vector<int>{sfx_oof});
        EXPECT_EQ(gameaction, GAMEACTION_NONE);
    }
}

// The writer's console lines end once: no empty line after them.
TEST_F(Screenshots, WriterLinesEndOnce)
{
    struct Case
    {
        const char *label;
        bool with_renderer;
        std::string line;
    };
    const std::string path = shots.File("one.png");
    const Case cases[] = {
        {"written", true, "I_WritePNGfile: " + path},
        {"no picture to read", false, "I_WritePNGfile: SDL_RenderReadPixels failed: no renderer"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        SDL_Renderer *const saved = renderer;
        if (!c.with_renderer)
        {
            renderer = nullptr;
        }
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int written = I_WritePNGfile(path.c_str());
        const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        renderer = saved;
        EXPECT_EQ(written, c.with_renderer ? 1 : 0);
        const size_t at = printed.find(c.line + "\n");
        ASSERT_NE(at, std::string::npos) << printed;
        EXPECT_NE(printed.compare(at + c.line.size(), 2, "\n\n"), 0) << printed;
    }
}

TEST_F(Screenshots, UnwritableFolderLeavesNothing)
{
    if (geteuid() == 0)
    {
        // root writes anywhere; use a folder that cannot hold files.
        free(screenshotdir);
        screenshotdir = strdup("/proc");
    }
    else
    {
        chmod(shots.path.c_str(), 0500);
    }
    G_DoScreenShot();
    chmod(shots.path.c_str(), 0700);
    EXPECT_EQ(messages, std::vector<std::string>{"Could not take screenshot"});
    if (geteuid() != 0)
    {
        EXPECT_TRUE(Files().empty());
    }
}

// While frames are not drawn (-nodraw, a demo skipping ahead) a clean
// screenshot of a level draws no view, as no frame does (the renderer may
// never have been made ready): the shot is the picture shown.
TEST_F(Screenshots, CleanShotWithoutFramesIsThePictureShown)
{
    kvtest::KeptInts kept({&nodrawers});
    nodrawers = 1;
    gamestate = GAMESTATE_LEVEL;
    clean_screenshot = 1;
    G_DoScreenShot();
    EXPECT_EQ(clean_screenshot, 0);
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(Files(), std::vector<std::string>{"kest0000.png"});
    const Png png = DecodePng(shots.File("kest0000.png"));
    ASSERT_EQ(png.width, uint32_t(video.width));
    for (int y = 0; y < video.height; y += 7)
    {
        for (int x = 0; x < video.width; x += 5)
        {
            ASSERT_EQ(png.rgb[(size_t(y) * png.width + x) * 3], (3 * x + y) & 255) << x << "," << y;
        }
    }
}

TEST_F(Screenshots, PaletteRuleByKind)
{
    // Tint palette 2 is in use; the rule decides whether the picture keeps
    // it.  Read the red channel of index 0: palette n adds 16n.
    struct
    {
        int setting;
        bool clean;
        int red;
    } cases[] = {{0, false, 0}, {1, false, 32}, {1, true, 0}, {2, true, 32}, {2, false, 0}, {3, true, 32}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.setting << (c.clean ? " clean" : " normal"));
        screenshot_palette = c.setting;
        clean_screenshot = c.clean;
        I_SetPalette(2);
        std::memset(I_VideoBuffer, 0, size_t(video.pitch) * video.height);
        const std::vector<std::string> before = Files();
        G_DoScreenShot();
        EXPECT_EQ(clean_screenshot, 0);
        const std::vector<std::string> after = Files();
        ASSERT_EQ(after.size(), before.size() + 1);
        std::string added;
        for (const std::string &n : after)
        {
            if (std::find(before.begin(), before.end(), n) == before.end())
            {
                added = n;
            }
        }
        const Png png = DecodePng(shots.File(added));
        EXPECT_EQ(png.rgb[0], c.red);
    }
    screenshot_palette = 1;
}

} // namespace

} // namespace test_screenshot
