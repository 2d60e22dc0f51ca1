// The video settings of the configuration file as the video start-up takes
// them: whatever number a line gives, the video starts (or stops with the
// message of a maximum height too low for aspect-ratio correction), each
// value not taken as written is told in one line naming the file and the
// key, and the file written at exit reads back to the values used.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "core/m_cfgfile.h"
#include "core/m_config.h"
#include "core/w_wad.h"
#include "frame/d_event.h"
#include "frame/i_input.h"
#include "frame/i_video.h"
#include "frame/m_settings.h"
#include "state/v_screen.h"
#include "support/text_count.h"
#include "support/lump_directory.h"
#include "support/saved_settings.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

namespace
{

// The entries of the video table, in the registry's order.
std::vector<const default_t *> VideoEntries()
{
    std::vector<const default_t *> entries;
    bool inside = false;
    for (const default_t *d = defaults; d->name; ++d)
    {
        inside = inside || !strcmp(d->name, "current_video_height");
        if (inside && d->kind != CFG_MENU)
        {
            entries.push_back(d);
        }
        if (!strcmp(d->name, "color_contrast"))
        {
            break;
        }
    }
    return entries;
}

int64_t Low(const default_t *d)
{
    return d->min_value == CFG_UNBOUNDED ? INT_MIN : d->min_value;
}

int64_t High(const default_t *d)
{
    return d->max_value == CFG_UNBOUNDED ? INT_MAX : d->max_value;
}

std::string Value(const default_t *d)
{
    return d->kind == CFG_STRING ? std::string(*d->variable.s) : std::to_string(*d->variable.i);
}

// The number of lines that name the key of d in the configuration file.
int LinesNaming(const std::string &said, const default_t *d)
{
    return kvtest::CountOf(said, std::string(defaultfile) + ": " + d->name + " ");
}

class VideoSettings : public testing::Test
{
  protected:
    void SetUp() override
    {
        if (!defaults)
        {
            M_InitConfig();
        }
        settings_.emplace();
        file_was_ = defaultfile;
        defaultfile = strdup(dir_.File("video.cfg").c_str());
        ASSERT_NO_FATAL_FAILURE(kvtest::LoadWad(dir_.File("base.wad"),
                                                {
                                                    {"PLAYPAL", kvtest::MakePlaypal(14)},
                                                    {"STDISK", kvtest::MakePatch(16, 16, std::vector<int>(256, 3))},
                                                    {"SKYTRAN", std::vector<uint8_t>(65536, 0)},
                                                },
                                                true));
    }

    void TearDown() override
    {
        free(defaultfile);
        defaultfile = file_was_;
        settings_.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        W_ResetDirectory();
    }

    // Reads the file text as a start does and starts the video; returns
    // what the reading and the start printed.
    std::string Start(const std::string &text)
    {
        kvtest::WriteFile(defaultfile, std::vector<uint8_t>(text.begin(), text.end()));
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        M_LoadDefaults();
        I_InitGraphics();
        return testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    }

    kvtest::TempDir dir_;
    std::optional<kvtest::SavedSettings> settings_;
    char *file_was_ = nullptr;
};

// Every video entry in one start per value: at the ends of its limits,
// past them, and -1, 100 and 40000; and starts in a window with the window
// and maximum sizes the faults were found with.  A number entry not taken
// as written (an on/off switch is on for any number but 0) has one line;
// the window is one the window system makes; the file written at exit
// reads back to the values in effect then.
TEST_F(VideoSettings, EveryEntryAtItsEndsAndPastThemStartsTheVideo)
{
    const std::vector<const default_t *> entries = VideoEntries();
    ASSERT_GT(entries.size(), 25u);
    const auto every = [&](auto value_of) {
        std::string text;
        for (const default_t *d : entries)
        {
            text += std::string(d->name) + " " +
                    (d->kind == CFG_STRING ? std::string("\"nonesuch\"") : std::to_string(value_of(d))) + "\n";
        }
        return text;
    };
    const std::string cases[] = {
        every([](const default_t *d) { return Low(d); }),
        every([](const default_t *d) { return High(d); }),
        every([](const default_t *d) { return Low(d) - 1; }),
        every([](const default_t *d) { return High(d) + 1; }),
        every([](const default_t *) { return -1; }),
        every([](const default_t *) { return 100; }),
        every([](const default_t *) { return 40000; }),
        "fullscreen 0\nwindow_width 40000\nwindow_height 100\nmax_video_width 640\nmax_video_height 100\n",
        "fullscreen 0\ncorrect_aspect_ratio 1\nwindow_width -1\nwindow_height 40000\nvideo_display -1\n"
        "max_video_width 4294967297\nmax_video_height 600\nfpslimit 20\n",
        "fullscreen 0\ncorrect_aspect_ratio 0\nmax_video_width 1280\nmax_video_height 200\n"
        "current_video_height 40000\nfpslimit 60\n",
    };
    for (const std::string &text : cases)
    {
        SCOPED_TRACE(text.substr(0, 200));
        const std::string said = Start(text);
        int w = 0, h = 0;
        SDL_GetWindowSize(screen, &w, &h);
        EXPECT_GT(w, 0);
        EXPECT_LE(w, 16384);
        EXPECT_LE(h, 16384);
        for (const default_t *d : entries)
        {
            const std::string lines = "\n" + text;
            const std::string key = std::string("\n") + d->name + " ";
            const size_t at = lines.find(key);
            if (at == std::string::npos || d->kind == CFG_STRING)
            {
                continue;
            }
            const size_t from = at + key.size();
            const std::string written = lines.substr(from, lines.find('\n', from) - from);
            const bool on_off = d->min_value == 0 && d->max_value == 1;
            // A start in full screen makes no window at the window sizes,
            // and one with capped frames uses no frame limit: those stay as
            // written, told nothing.
            const bool unused = (fullscreen && (d->variable.i == &default_window_width ||
                                                d->variable.i == &default_window_height)) ||
                                (!uncapped && d->variable.i == &fpslimit);
            const bool taken = unused || on_off || std::to_string(*d->variable.i) == written;
            EXPECT_EQ(LinesNaming(said, d), taken ? 0 : 1)
                << d->name << " " << written << " is " << *d->variable.i << "\n" << said;
        }
        if (text.find("nonesuch") != std::string::npos)
        {
            const default_t *driver = M_LookupDefault("sdl_renderdriver");
            EXPECT_STRNE(*driver->variable.s, "nonesuch");
            EXPECT_EQ(LinesNaming(said, driver), 1) << said;
        }

        I_ShutdownGraphics();
        std::vector<std::string> used;
        for (const default_t *d : entries)
        {
            used.push_back(Value(d));
        }
        M_SaveDefaults();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        M_LoadDefaults();
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        for (size_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ(Value(entries[i]), used[i]) << entries[i]->name;
        }
    }
}

// A size the start takes is named with what is used, used, and written
// back so, the same from the first start on: a window size below the
// smallest window the video keeps (the frame's base width, and 240 rows
// with aspect-ratio correction, else 200) is that size, and the window is
// as big as the line says.  A start in full screen makes no window at the
// window sizes until it switches to a window, and one with capped frames
// uses no frame limit: those stay as written.  Each start takes the
// window's events as the game does.
TEST_F(VideoSettings, ASizeTakenIsNamedUsedAndWrittenAlike)
{
    const struct
    {
        const char *lines;
        const char *key;
        const char *said;    // after "<file>: " at the first start; null for none
        const char *written; // the key's value in the file after each start
        bool to_window;      // the first start switches from full screen to a window
    } cases[] = {
        {"correct_aspect_ratio 1\nwindow_height 0\n", "window_height",
         "window_height 0 is held to 240 (240 to 16384)", "240", false},
        {"correct_aspect_ratio 1\nwindow_height 200\n", "window_height",
         "window_height 200 is held to 240 (240 to 16384)", "240", false},
        {"correct_aspect_ratio 1\nwindow_height 239\n", "window_height",
         "window_height 239 is held to 240 (240 to 16384)", "240", false},
        {"correct_aspect_ratio 0\nwindow_height 0\n", "window_height",
         "window_height 0 is held to 200 (200 to 16384)", "200", false},
        {"correct_aspect_ratio 0\nwindow_height 200\n", "window_height", nullptr, "200", false},
        {"correct_aspect_ratio 1\nwidescreen 3\nwindow_width 320\n", "window_width",
         "window_width 320 is held to 426 (426 to 16384)", "426", false},
        {"correct_aspect_ratio 0\nwidescreen 5\nwindow_width 0\n", "window_width",
         "window_width 0 is held to 711 (711 to 16384)", "711", false},
        {"fullscreen 1\nwindow_height 0\n", "window_height", nullptr, "0", false},
        {"fullscreen 1\ncorrect_aspect_ratio 1\nwindow_height 0\n", "window_height",
         "window_height 0 is held to 240 (240 to 16384)", "240", true},
        {"uncapped 0\nfpslimit 20\n", "fpslimit", nullptr, "20", false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::string(c.lines) + (c.to_window ? "then a window" : ""));
        const default_t *d = M_LookupDefault(c.key);
        std::string file = std::string("fullscreen 0\n") + c.lines;
        std::string first;
        for (int start = 1; start <= 3; start++)
        {
            SCOPED_TRACE(start);
            video.width = actualheight = 0; // no frame before, as in a new process
            std::string said = Start(file);
            if (c.to_window && start == 1)
            {
                testing::internal::CaptureStdout();
                testing::internal::CaptureStderr();
                fullscreen = 0;
                toggle_fullscreen = 1;
                I_FinishUpdate();
                said += testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
            }
            I_GetEvent();
            D_ClearEvents();
            const char *expected = start == 1 ? c.said : nullptr;
            EXPECT_EQ(LinesNaming(said, d), expected ? 1 : 0) << said;
            if (expected)
            {
                EXPECT_NE(said.find(std::string(defaultfile) + ": " + expected), std::string::npos) << said;
            }
            const bool wide = d->variable.i == &default_window_width;
            if (!fullscreen && (wide || d->variable.i == &default_window_height))
            {
                int w = 0, h = 0;
                SDL_GetWindowSize(screen, &w, &h);
                EXPECT_EQ(std::to_string(wide ? w : h), c.written);
            }
            I_ShutdownGraphics();
            M_SaveDefaults();
            const std::vector<uint8_t> saved = kvtest::ReadFile(defaultfile);
            file.assign(saved.begin(), saved.end());
            EXPECT_EQ(kvtest::WrittenValue(file, c.key), c.written);
            first = start == 1 ? file : first;
        }
        EXPECT_TRUE(file == first) << "the file written at the third start differs from the first";
    }
}

// A maximum height of 200 to 239 with aspect-ratio correction stops the
// start with the message that says what to do; below 200 it is no maximum.
TEST_F(VideoSettings, MaximumHeightTooLowForAspectRatioCorrection)
{
    const std::string low = "correct_aspect_ratio 1\nmax_video_width 640\nmax_video_height 239\n";
    kvtest::WriteFile(defaultfile, std::vector<uint8_t>(low.begin(), low.end()));
    EXPECT_EXIT(
        {
            M_LoadDefaults();
            I_InitGraphics();
        },
        testing::ExitedWithCode(255),
                "The vertical resolution is too low, turn off the aspect ratio correction.");
    const std::string said = Start("correct_aspect_ratio 1\nmax_video_width 640\nmax_video_height 199\n");
    EXPECT_EQ(max_video_height, 0);
    EXPECT_NE(said.find(std::string(defaultfile) + ": max_video_height 199 is not within 200 to 16384; 0 is used"),
              std::string::npos)
        << said;
    I_ShutdownGraphics();
}

} // namespace
