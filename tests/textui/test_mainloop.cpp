// The main loop: the periodic callback at its interval, the end of the loop
// with the last window, and help pages opened through the desktop's web
// opener (a fake xdg-open first on PATH that logs its arguments).

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "support/test_env.h"
#include "text_screen.h"
#include "textui/txt_window.h"

namespace txttest
{
namespace
{

using MainLoop = TextScreen;

// Shared by the test and its callback through the data pointer.
struct periodic_state_t
{
    std::vector<uint64_t> times;
    txt_window_t *window;
};

TEST_F(MainLoop, ThePeriodicCallbackRunsAtItsIntervalUntilTheLastWindowCloses)
{
    periodic_state_t state;
    state.window = TXT_NewWindow("Waiting");
    // The lambda captures nothing, so that it can serve as a plain function pointer; what it needs
    // comes in through data.
    TXT_SchedulePeriodic(
        [](void *data) {
            auto *s = static_cast<periodic_state_t *>(data);
            s->times.push_back(now_ms);
            // Closing the only window on the third call is what ends the loop; nothing else in
            // this test would.
            if (s->times.size() == 3)
            {
                TXT_CloseWindow(s->window);
            }
        },
        &state, 100);
    // Taken before the loop runs. The calls are compared with it exactly, so neither a late call
    // nor a drifting interval would pass.
    const uint64_t start = now_ms;
    TXT_RunMainLoop();
    ASSERT_EQ(state.times.size(), 3u);
    EXPECT_EQ(state.times[0], start + 100);
    EXPECT_EQ(state.times[1], start + 200);
    EXPECT_EQ(state.times[2], start + 300);
    EXPECT_EQ(main_loop_running, 0);
    // The screen shows the desktop the loop drew.
    EXPECT_EQ(CharAt(0, 5), 177);
}

TEST_F(MainLoop, EscapeClosesTheWindowAndEndsTheLoop)
{
    TXT_NewWindow("Bottom");
    TXT_NewWindow("Top");
    // Both presses are queued before the loop starts. Each closes one window, and the loop returns
    // once none is left.
    PushKey(SDL_SCANCODE_ESCAPE);
    PushKey(SDL_SCANCODE_ESCAPE);
    TXT_RunMainLoop();
    EXPECT_EQ(num_windows, 0);
}

// A fake xdg-open: logs its argument count and arguments, one line a run;
// "--version" exits with version_status, anything else with open_status.
struct FakeOpener
{
    // Must stay above log, whose initializer uses it: members are initialized in the order they
    // are declared.
    kvtest::TempDir dir;
    std::string log = dir.File("log");
    // Held by pointer because its value is only put together in the constructor body. Declared
    // last, it is destroyed first, before the directory.
    std::unique_ptr<kvtest::ScopedEnv> path;

    FakeOpener(int version_status, int open_status)
    {
        const std::string script = dir.File("xdg-open");
        // The count and the brackets show how the arguments arrived: a single --version logs as "1
        // [--version]", while an address split at a space would log a higher count. The stream is
        // a temporary, so the file is closed before the script can be run.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$#\" >> '" << log << "'\n"
                              << "for a in \"$@\"; do printf ' [%s]' \"$a\" >> '" << log << "'; done\n"
                              << "echo >> '" << log << "'\n"
                              << "echo 'noise on the output'\n"
                              << "[ \"$1\" = --version ] && exit " << version_status << "\nexit " << open_status
                              << "\n";
        chmod(script.c_str(), 0755);
        // The fake's directory goes first so that it is found before an installed xdg-open. An
        // unset PATH comes back as null, which must not be appended to a string.
        const char *old = getenv("PATH");
        path = std::make_unique<kvtest::ScopedEnv>("PATH", (dir.path + ":" + (old ? old : "")).c_str());
    }

    std::vector<std::string> Runs() const
    {
        // Reads the log afresh on each call. Before the first run there is no log, the stream
        // fails to open and the result is empty.
        std::vector<std::string> lines;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
        {
            lines.push_back(line);
        }
        return lines;
    }
};

// An address that a shell would take apart.
const char *const help_address = "file:///tmp/kv help \"$(touch kv-pwned)\";x.html";

TEST_F(MainLoop, F1OpensTheHelpPageWithTheAddressAsTheOneArgument)
{
    FakeOpener opener(0, 0);
    txt_window_t *window = TXT_NewWindow("Help");
    window->help_url = help_address;
    // F1 opens the page; the Escape behind it closes the window so that the loop returns.
    PushKey(SDL_SCANCODE_F1);
    PushKey(SDL_SCANCODE_ESCAPE);
    TXT_RunMainLoop();
    const std::vector<std::string> runs = opener.Runs();
    // Each opening takes two runs: a --version probe, then the address.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], "1 [--version]");
    EXPECT_EQ(runs[1], std::string("1 [") + help_address + "]");
}

TEST_F(MainLoop, ClickingTheHelpIndicatorOpensThePageAndF1WithoutOneDoesNothing)
{
    FakeOpener opener(0, 0);
    txt_window_t *window = TXT_NewWindow("Help");
    PushKey(SDL_SCANCODE_F1);
    TXT_DispatchEvents();
    // Without a help address not even the probe is run.
    EXPECT_TRUE(opener.Runs().empty());

    window->help_url = "file:///tmp/page.html";
    // Column 70 lies just left of the indicator and 71 is its first column, so the two clicks pin
    // down its left edge.
    MovePointerToCell(70, 0);
    PushButton(SDL_BUTTON_LEFT);
    TXT_DispatchEvents();
    EXPECT_TRUE(opener.Runs().empty());
    MovePointerToCell(71, 0);
    PushButton(SDL_BUTTON_LEFT);
    TXT_DispatchEvents();
    ASSERT_EQ(opener.Runs().size(), 2u);
    EXPECT_EQ(opener.Runs()[1], "1 [file:///tmp/page.html]");
}

TEST_F(MainLoop, FailuresOfTheOpenerAreReportedOnStandardError)
{
    {
        // The probe fails, so the address is never tried and the log holds one run.
        FakeOpener missing(1, 0);
        testing::internal::CaptureStderr();
        TXT_OpenURL("file:///tmp/a.html");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "xdg-utils is not installed. Can't open this URL:\nfile:///tmp/a.html\n");
        EXPECT_EQ(missing.Runs().size(), 1u);
    }
    {
        // The probe succeeds and the opening exits with 3. The message shows the raw wait status,
        // which keeps the exit code in its high byte: 3 * 256 = 768.
        FakeOpener failing(0, 3);
        testing::internal::CaptureStderr();
        TXT_OpenURL("file:///tmp/a.html");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "TXT_OpenURL: error executing 'xdg-open \"file:///tmp/a.html\"'; return code 768\n");
    }
}

} // namespace
} // namespace txttest
