// Screen geometry, target frame rates and dynamic resolution.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "state/d_state.h"
#include "frame/i_video.h"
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
#include "frame/d_display.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/d_titleloop.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame/g_ticcmd.h"
#include "frame/i_input.h"
#include "frame/i_palette.h"
#include "support/command_line.h"
#include "support/game_flags.h"
#include "support/lump_directory.h"
#include "support/wad_builder.h"
#include "support/test_env.h"
#include "support/screen_size_kept.h"
#include "support/video_window.h"

// The texture lock calls are watched: every lock must be released once,
// and a texture is never locked twice.
namespace
{
// Tests the video code through its global settings: a test sets them, calls a reset or update
// function and compares the globals it leaves behind. Three SDL functions are replaced by wrappers
// that pass calls on to the library, so the tests can count texture lock errors and force one call
// to fail. The geometry, timing and dynamic resolution tests work on numbers alone, while the last
// two start the graphics and must shut them down again. Many settings are plain globals, so tests
// put back the ones that would disturb later tests.
std::set<SDL_Texture *> locked_textures;
int lock_faults = 0;
} // namespace

// Defining the function under SDL's own name with C linkage makes the program's calls land here
// when SDL is a shared library. The set holds the textures locked at this moment, and the result
// of the real call is handed back unchanged.
extern "C" int SDL_LockTexture(SDL_Texture *texture, const SDL_Rect *rect, void **pixels, int *pitch)
{
    using lock_fn = int (*)(SDL_Texture *, const SDL_Rect *, void **, int *);
    // RTLD_NEXT finds the next definition after this one; a plain lookup could return this wrapper
    // and recurse without end. The static keeps the address after the first call.
    static const auto real = reinterpret_cast<lock_fn>(dlsym(RTLD_NEXT, "SDL_LockTexture"));
    // An insert that adds nothing means the texture was already locked.
    if (!locked_textures.insert(texture).second)
    {
        lock_faults++;
    }
    return real(texture, rect, pixels, pitch);
}

extern "C" void SDL_UnlockTexture(SDL_Texture *texture)
{
    using unlock_fn = void (*)(SDL_Texture *);
    static const auto real = reinterpret_cast<unlock_fn>(dlsym(RTLD_NEXT, "SDL_UnlockTexture"));
    // Nothing erased means an unlock without a matching lock.
    if (locked_textures.erase(texture) == 0)
    {
        lock_faults++;
    }
    real(texture);
}

// Setting the logical size can be made to fail.
namespace
{
// Raised only around the single call that has to fail, so graphics start-up still sets its logical
// size normally.
bool refuse_logical_size = false;
} // namespace

extern "C" int SDL_RenderSetLogicalSize(SDL_Renderer *r, int w, int h)
{
    using set_fn = int (*)(SDL_Renderer *, int, int);
    static const auto real = reinterpret_cast<set_fn>(dlsym(RTLD_NEXT, "SDL_RenderSetLogicalSize"));
    if (refuse_logical_size)
    {
        // SDL_SetError stores the text and returns -1, so the caller sees an ordinary SDL failure
        // whose message is "refused".
        return SDL_SetError("refused");
    }
    return real(r, w, h);
}

namespace
{

// One row of settings followed by the geometry expected from them. For 16:9 corrected at 600 rows,
// the actual height is 600 * 240 / 200 = 720 and the width 720 * 16 / 9 = 1280. The virtual width
// is 240 * 16 / 9, cut to 426, and wide_delta is (426 - 320) / 2 = 53.
struct GeometryCase
{
    const char *label;
    // The choices used are 0 Off, 1 Auto, 2 16:10, 3 16:9, 4 21:9 and 5 32:9.
    int widescreen;
    int correct;
    int max_w, max_h; // display size (for Auto)
    int height;
    int base_width, width, actualheight, wide_delta;
};

// Fills in the inputs only; ResetResolution has to follow before the derived values can be read.
void SetGeometrySettings(const GeometryCase &c)
{
    I_InitDiskFlash = nullptr; // no icon without a lump directory
    widescreen = c.widescreen;
    correct_aspect_ratio = c.correct;
    // Aspect correction stretches the 200 virtual rows to 240, and the virtual width is worked out
    // from this height.
    unscaled_actualheight = c.correct ? 240 : 200;
    max_width = c.max_w;
    max_height = c.max_h;
    // With drawing into the texture the pitch may exceed the width, and the test below expects
    // them to be equal.
    draw_to_texture = 0;
}

// Every virtual unit maps to a run of screen pixels that starts right after
// the previous one; together they cover 0 .. count - 1 exactly.
void ExpectContiguous(const int *first, const int *last, int units, int count, const char *what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(first[0], 0);
    for (int i = 0; i < units; i++)
    {
        ASSERT_GE(first[i], 0) << i;
        ASSERT_LE(first[i], count) << i;
        // A last pixel one before the first is an empty run. It is allowed because 711 virtual
        // columns on 710 pixels leave one column without a pixel.
        ASSERT_GE(last[i], first[i] - 1) << i;
        if (i + 1 < units)
        {
            ASSERT_EQ(first[i + 1], last[i] + 1) << i;
        }
    }
    EXPECT_EQ(last[units - 1], count - 1);
    // Both tables carry one extra entry after the last unit, holding the pixel count, so they need
    // units + 1 elements.
    EXPECT_EQ(first[units], count);
    EXPECT_EQ(last[units], count);
}

TEST(VideoGeometry, RatiosSizesAndLookupTables)
{
    const GeometryCase cases[] = {
        {"16:9 corrected 600", 3, 1, 1920, 1080, 600, 426, 1280, 720, 53},
        {"Off corrected", 0, 1, 1920, 1080, 600, 320, 960, 720, 0},
        {"Off uncorrected is 16:10", 0, 0, 1920, 1080, 200, 320, 320, 200, 0},
        {"Auto very wide clamps to 36:10", 1, 1, 4000, 1000, 240, 864, 1036, 288, 272},
        {"Auto narrower than 4:3", 1, 1, 1000, 1000, 480, 320, 768, 576, 0},
        {"Auto 16:10 display", 1, 0, 1680, 1050, 800, 320, 1280, 800, 0},
        {"16:10 corrected 1200", 2, 1, 1920, 1080, 1200, 384, 2304, 1440, 32},
        {"21:9 corrected 1080", 4, 1, 1920, 1080, 1080, 560, 3024, 1296, 120},
        {"32:9 uncorrected 200 (frame narrower than virtual)", 5, 0, 1920, 1080, 200, 711, 710, 200, 195},
        {"unknown choice is 16:9", 9, 0, 1920, 1080, 400, 355, 710, 400, 17},
        {"odd width is made even", 3, 1, 1920, 1080, 201, 426, 428, 241, 53},
    };
    const kvtest::ScreenSizeKept kept_size;
    for (const GeometryCase &c : cases)
    {
        SCOPED_TRACE(c.label);
        SetGeometrySettings(c);
        ResetResolution(c.height);
        EXPECT_EQ(video.base_width, c.base_width);
        EXPECT_EQ(video.width, c.width);
        // Odd widths are lowered by one: 200 * 32 / 9 gives 711, stored as 710.
        EXPECT_EQ(video.width % 2, 0);
        EXPECT_EQ(video.height, c.height);
        EXPECT_EQ(actualheight, c.actualheight);
        EXPECT_EQ(video.wide_delta, c.wide_delta);
        EXPECT_EQ(video.pitch, video.width);
        EXPECT_EQ(linesize, video.pitch);
        // Scales and steps are 16.16 fixed point, 65536 standing for one.
        EXPECT_EQ(video.x_scale, int((int64_t(video.width) << 16) / video.base_width));
        EXPECT_EQ(video.y_scale, int((int64_t(video.height) << 16) / 200));
        EXPECT_EQ(video.x_step, int((int64_t(video.base_width) << 16) / video.width + 1));
        // The added 1 makes up for the division rounding down. At 600 rows the step is 21845 + 1,
        // so three steps reach 65538 and enter virtual row 1, where three steps of 21845 would
        // stop at 65535, still in row 0.
        EXPECT_EQ(video.y_step, int((int64_t(200) << 16) / video.height + 1));
        ExpectContiguous(x1lookup, x2lookup, video.base_width, video.width, "columns");
        ExpectContiguous(y1lookup, y2lookup, 200, video.height, "rows");
        // A new resolution marks the next frame as not to be measured by dynamic resolution.
        EXPECT_EQ(drs_skip_frame, 1);
        EXPECT_EQ(clearneeded, 60);
    }
}

// Without a scale option the configured height is used, kept between 200 and the display's limit.
// With one, the height is 200 times the option whatever was configured, still under that limit: 3
// asks for 600 and gets 500.
TEST(VideoGeometry, ChosenVideoHeight)
{
    struct
    {
        int scale, configured, max_adjusted, expected;
    } cases[] = {
        {0, 150, 900, 200},  // raised to the classic height
        {0, 600, 900, 600},
        {0, 2000, 900, 900}, // lowered to what the display holds
        {2, 600, 900, 400},  // -2
        {3, 600, 500, 500},  // -3 on a small display
    };
    for (const auto &c : cases)
    {
        scalefactor = c.scale;
        current_video_height = c.configured;
        max_height_adjusted = c.max_adjusted;
        EXPECT_EQ(I_ChooseVideoHeight(), c.expected) << c.scale << " " << c.configured;
    }
    scalefactor = 0;
}

// Capped play targets 35 frames a second times the game speed, so 200 percent gives 70. Uncapped
// play targets fpslimit, or the display rate if there is no limit, or 60 if that is unknown. The
// limiter runs only in uncapped play with a limit, when vsync is off or the limit lies below the
// display rate.
TEST(VideoTiming, TargetRateAndLimiter)
{
    struct
    {
        const char *label;
        std::vector<std::string> args;
        int default_uncapped, fpslimit, vsync;
        float refresh;
        int realtic;
        // The setting itself is rewritten, a limit of 30 becoming 0, so it is compared as well.
        int uncapped_after, fpslimit_after;
        float target;
        int limiter;
    } cases[] = {
        {"fpslimit below 35 is off", {}, 1, 30, 1, 60.0f, 100, 1, 0, 60.0f, 0},
        {"vsync holds 144 on a 60 Hz display", {}, 1, 144, 1, 60.0f, 100, 1, 144, 144.0f, 0},
        {"no vsync: limit to 144", {}, 1, 144, 0, 60.0f, 100, 1, 144, 144.0f, 1},
        {"vsync below the display rate still limits", {}, 1, 50, 1, 60.0f, 100, 1, 50, 50.0f, 1},
        {"unknown refresh rate gives 60", {}, 1, 0, 1, 0.0f, 100, 1, 0, 60.0f, 0},
        {"uncapped follows the display", {}, 1, 0, 1, 75.0f, 100, 1, 0, 75.0f, 0},
        {"capped follows the game speed", {}, 0, 144, 0, 60.0f, 200, 0, 144, 70.0f, 0},
        {"capped at normal speed", {}, 0, 0, 0, 60.0f, 100, 0, 0, 35.0f, 0},
        {"-nouncapped", {"-nouncapped"}, 1, 0, 0, 60.0f, 100, 0, 0, 35.0f, 0},
        {"-UNCAPPED wins over -nouncapped", {"-nouncapped", "-UNCAPPED"}, 0, 0, 0, 60.0f, 100, 1, 0, 60.0f, 0},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.label);
        kvtest::CommandLine command_line(c.args);

        default_uncapped = c.default_uncapped;
        fpslimit = c.fpslimit;
        use_vsync = c.vsync;
        display_refresh_rate = c.refresh;
        realtic_clock_rate = c.realtic;
        I_ResetTargetRefresh();
        EXPECT_EQ(uncapped, c.uncapped_after);
        EXPECT_EQ(fpslimit, c.fpslimit_after);
        EXPECT_FLOAT_EQ(targetrefresh, c.target);
        EXPECT_EQ(use_limiter, c.limiter);
        // The averaging window is half a second of frames, at most 60: a target of 35 gives 17
        // samples, 60 gives 30, and 144 would give 72 but is held at 60.
        EXPECT_EQ(drs.sample_count, std::min(int(c.target * 0.5f), 60));
        EXPECT_EQ(drs.cooldown_length, drs.sample_count);

        // The vsync toggle applies the same rule.
        use_limiter = -1;
        I_ToggleVsync();
        EXPECT_EQ(use_limiter, c.limiter);
    }
}

// The word after -skipsec is its value and not an option, in either letter case. In the last case
// -1 is found first, turns out to be such a value, and the answer is 0 without trying -2.
TEST(VideoGeometry, ScaleOption)
{
    struct
    {
        std::vector<std::string> args;
        int expected;
    } cases[] = {
        {{}, 0},
        {{"-2"}, 2},
        {{"-3", "-1"}, 1},              // -1 is looked for first
        {{"-skipsec", "-2"}, 0},        // the value of -skipsec
        {{"-SKIPSEC", "-3"}, 0},
        {{"-skipsec", "5", "-2"}, 2},
        {{"-skipsec", "-1", "-2"}, 0},  // only the first scale option counts
    };
    for (const auto &c : cases)
    {
        kvtest::CommandLine command_line(c.args);
        EXPECT_EQ(ScaleOption(), c.expected) << ::testing::PrintToString(c.args);
    }
}

// Starts each test at the full 1000 rows with a 60 Hz target, then feeds made-up frame times to
// UpdateDynamicResolution, so the results do not depend on the speed of the machine.
class DynamicResolution : public ::testing::Test
{
  protected:
    kvtest::SavedGameFlags saved_flags_;
    kvtest::ScreenSizeKept kept_size_;
    void SetUp() override
    {
        I_InitDiskFlash = nullptr;
        widescreen = 3;
        correct_aspect_ratio = 1;
        unscaled_actualheight = 240;
        dynamic_resolution = 1;
        menuactive = 0;
        current_video_height = 1000;
        needs_upscale = 0;
        vx_max_dist = 2048 * FRACUNIT;
        ResetResolution(1000);
        // The target comes before I_ResetDRS because the 30-sample window counted on below follows
        // from it.
        targetrefresh = 60.0f;
        I_ResetDRS();
    }

    // One frame that took `seconds` to draw.
    void Frame(double seconds)
    {
        // The frame time is kept in microseconds.
        frametime_withoutpresent = uint64_t(seconds * 1000000.0);
        // Set again for each frame because the update can clear it to 0, as it does for a skipped
        // frame.
        frametime_start = 1;
        UpdateDynamicResolution();
    }

    // The time one frame may take, in seconds: a 60th less a margin of 1.25 ms, about 15.4 ms.
    double Budget() const { return 1.0 / 60.0 - 0.00125; }
};

TEST_F(DynamicResolution, StepsDownUnderLoadAndBackUp)
{
    std::vector<int> heights = {video.height};
    // The limit of 2000 frames ends the loop even if the height never comes down.
    for (int i = 0; i < 2000 && video.height > 400; i++)
    {
        Frame(Budget() * 3);
        if (video.height != heights.back())
        {
            heights.push_back(video.height);
        }
    }
    // The list starts with the full height, so more than two entries means at least two separate
    // reductions, not one jump to the floor.
    ASSERT_GT(heights.size(), 2u);
    for (size_t i = 1; i < heights.size(); i++)
    {
        EXPECT_LT(heights[i], heights[i - 1]);
        EXPECT_EQ(heights[i] % 100, 0);
        EXPECT_GE(heights[i], 400);
    }
    EXPECT_EQ(video.height, 400);
    EXPECT_EQ(needs_upscale, 1);
    EXPECT_GE(vx_max_dist, 512 * FRACUNIT);
    EXPECT_LT(vx_max_dist, 2048 * FRACUNIT);

    // Light frames bring it back, never past the configured height.
    for (int i = 0; i < 2000; i++)
    {
        Frame(Budget() * 0.1);
        // Checked after each frame, so overshooting and then settling at 1000 would still fail.
        ASSERT_LE(video.height, 1000);
        ASSERT_GE(video.height, 400);
    }
    EXPECT_EQ(video.height, 1000);
    EXPECT_EQ(needs_upscale, 0);
    EXPECT_EQ(vx_max_dist, 2048 * FRACUNIT);
}

TEST_F(DynamicResolution, FirstStepWaitsForTheAverageAndSkipsAFrameAfterAChange)
{
    // The frame after a resolution change is not measured.
    Frame(Budget() * 2);
    // The set-up's ResetResolution raised this flag, and a single frame uses it up.
    EXPECT_EQ(drs_skip_frame, 0);
    EXPECT_EQ(frametime_start, 0u);

    // Twice the budget: the average over 30 samples passes 1.08 at the
    // 17th slow frame; the load is then below 1.2, one step of 100 rows.
    int frames = 0;
    while (video.height == 1000 && frames < 100)
    {
        Frame(Budget() * 2);
        frames++;
    }
    // Unfilled samples count as zero in the average. After 16 frames at twice the budget it is 32
    // / 30 = 1.07, still under 1.08; the 17th makes it 34 / 30 = 1.13.
    EXPECT_EQ(frames, 17);
    EXPECT_EQ(video.height, 900);
    // The change also starts a full cooldown, as long as the sample window.
    EXPECT_EQ(drs.cooldown, drs.cooldown_length);
    EXPECT_EQ(vx_max_dist, 1536 * FRACUNIT);
}

// A configured height of 400 is already the floor, so there is nothing to lower. The height stays
// at 1000 in that case because only the setting is changed, without a new ResetResolution.
TEST_F(DynamicResolution, InactiveWhenOffLowOrInMenus)
{
    struct
    {
        int dynamic, configured, menu;
    } cases[] = {{0, 1000, 0}, {1, 400, 0}, {1, 1000, 1}};
    for (const auto &c : cases)
    {
        // Run again by hand so each case starts with fresh samples and the full height.
        SetUp();
        dynamic_resolution = c.dynamic;
        current_video_height = c.configured;
        menuactive = c.menu;
        // Far more slow frames than the 17 that bring a reduction at twice the budget.
        for (int i = 0; i < 200; i++)
        {
            Frame(Budget() * 3);
        }
        EXPECT_EQ(video.height, 1000) << c.dynamic << " " << c.configured << " " << c.menu;
    }
    menuactive = 0;
}

// Drawing straight into the texture in true colour: the frame drawn into
// the locked texture reaches the window, the lock is released by every
// present, and a video reset while the texture is locked neither frees the
// texture's memory nor leaves it locked.
TEST(VideoDirectDrawing, FramesReachTheWindowAndTheLockIsReleased)
{
    kvtest::TempDir dir;
    // A fatal failure inside LoadWad would only leave that function; the wrapper makes it end this
    // test too.
    ASSERT_NO_FATAL_FAILURE(kvtest::LoadWad(dir.File("base.wad"),
                                            {
                                                {"PLAYPAL", kvtest::MakePlaypal(14)},
                                                {"STDISK", kvtest::MakePatch(16, 16, std::vector<int>(256, 3))},
                                                {"SKYTRAN", std::vector<uint8_t>(65536, 0)},
                                            },
                                            true));
    kvtest::UseFrameSizedWindow();
    lighting_mode = 3; // true colour
    // Set before I_InitGraphics, which then leaves the frame buffer pointer null until a texture
    // is locked.
    draw_to_texture = 1;
    disk_icon = 0;
    I_InitGraphics();
    ASSERT_EQ(truecolor_rendering, 1);
    ASSERT_EQ(I_VideoBuffer32, nullptr); // no heap frame buffer

    // Two different colours show that the second frame replaced the first in the window.
    const uint32_t colours[] = {0x00ff8000u, 0x000040ffu};
    for (uint32_t colour : colours)
    {
        LockFrameTexture();
        ASSERT_EQ(in_update, 1);
        ASSERT_NE(I_VideoBuffer32, nullptr);
        EXPECT_EQ(dest_screen32, I_VideoBuffer32);
        EXPECT_GE(video.pitch, video.width);
        EXPECT_EQ(linesize, video.pitch);
        for (int y = 0; y < video.height; y++)
        {
            // Rows start pitch pixels apart, which may be more than the width, so the frame is
            // filled row by row and not as one block.
            std::fill_n(I_VideoBuffer32 + size_t(y) * size_t(video.pitch), video.width, colour);
        }
        I_FinishUpdate();
        // The pointer is valid only between the lock and the present, so each frame has to lock
        // again before drawing.
        EXPECT_EQ(I_VideoBuffer32, nullptr);
        EXPECT_TRUE(locked_textures.empty());

        uint8_t rgb[3] = {};
        SDL_Rect r = {100, 50, 1, 1};
        ASSERT_EQ(SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_RGB24, rgb, 3), 0) << SDL_GetError();
        // The red, green and blue bytes are joined into the buffer's layout: 255, 128, 0 gives
        // 0x00ff8000.
        EXPECT_EQ(uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2], colour);
    }

    // A video reset in the middle of drawing.
    LockFrameTexture();
    ApplyVideoReset();
    EXPECT_EQ(in_update, 0);
    EXPECT_EQ(I_VideoBuffer32, nullptr);
    EXPECT_TRUE(locked_textures.empty());
    // A new lock after the reset shows that drawing can go on, with the texture not still held
    // from before.
    LockFrameTexture();
    EXPECT_NE(I_VideoBuffer32, nullptr);
    I_FinishUpdate();
    EXPECT_TRUE(locked_textures.empty());
    // The count is not reset between tests, so a lock error from an earlier one would show here
    // too.
    EXPECT_EQ(lock_faults, 0);

    I_ShutdownGraphics();
    draw_to_texture = 0;
    lighting_mode = 0;
}

// Each console line of the video output ends once: the console closes the
// line, so no message leaves an empty line after it.
TEST(VideoMessages, EachLineEndsOnce)
{
    kvtest::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(kvtest::LoadWad(dir.File("base.wad"),
                                            {
                                                {"PLAYPAL", kvtest::MakePlaypal(14)},
                                                {"STDISK", kvtest::MakePatch(16, 16, std::vector<int>(256, 3))},
                                                {"SKYTRAN", std::vector<uint8_t>(65536, 0)},
                                            },
                                            true));
    kvtest::UseFrameSizedWindow();
    const print_level_t saved_verbosity = verbosity;
    // The most talkative level, so that messages of low priority are printed as well.
    verbosity = PRINT_DEBUG;
    max_video_width = max_video_height = 300; // narrower than 4:3

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    I_InitGraphics();
    refuse_logical_size = true;
    ResetLogicalSize();
    refuse_logical_size = false;
    // Both streams are joined, so it does not matter which of them a message was written to.
    const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();

    I_ShutdownGraphics();
    verbosity = saved_verbosity;
    max_video_width = max_video_height = 0;

    // Only these fragments have to match; the rest of the line, up to its newline, may vary.
    const char *const lines[] = {
        "Aspect ratio not supported, set other resolution",
        "SDL ",
        "ResetResolution: 320x200 (Off)",
        "Failed to set logical size: refused",
    };
    for (const char *line : lines)
    {
        SCOPED_TRACE(line);
        const size_t at = printed.find(line);
        ASSERT_NE(at, std::string::npos) << printed;
        const size_t end = printed.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        // Two newlines in a row would be an empty line after the message. If the message ends the
        // text, only one character is left to compare and the check passes.
        EXPECT_NE(printed.compare(end, 2, "\n\n"), 0) << printed.substr(at, end + 2 - at);
    }
}

} // namespace
