// The event pump: SDL events pushed under the dummy video driver become game
// events in the 64-entry queue; SIGTERM and SIGINT, caught by the game before
// SDL starts, raise the quit flag instead of becoming SDL's quit event; the
// window's close read by the pump unwinds to the main loop.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "window_events.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "frame/i_gamepad.h"
#include "frame/i_gyro.h"
#include "frame/i_input.h"
#include "frame/i_video.h"
#include "support/test_env.h"
#include "support/kept_value.h"

namespace
{

class EventPump : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override
    {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        D_ClearEvents();
        delay_event = {};
        window_focused = 1;
        screenvisible = 1;
        vanilla_keyboard_mapping = 0;
        fullscreen = 0;
        toggle_fullscreen = 0;
    }

    // Pumps once and returns what was queued.
    static std::vector<event_t> Pump()
    {
        I_GetEvent();
        std::vector<event_t> out;
        while (event_t *ev = D_PopEvent())
        {
            out.push_back(*ev);
        }
        return out;
    }

    static void PushKey(Uint32 type, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = 0)
    {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
};

struct KeyCase
{
    SDL_Scancode scancode;
    SDL_Keycode sym;
    int vanilla;
    int data1;
    int data2;
};

TEST_F(EventPump, KeysBecomeKeyCodes)
{
    const KeyCase cases[] = {
        {SDL_SCANCODE_A, SDLK_a, 0, 'a', 'a'},
        {SDL_SCANCODE_F1, SDLK_F1, 0, 128, 0},
        {SDL_SCANCODE_F1, SDLK_F1, 1, 128, 128},
        {SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, 255, 0},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0, 140, 0},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0, 141, 0},
        {SDL_SCANCODE_LALT, SDLK_LALT, 0, 142, 0},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, 13, 0},
        {SDL_SCANCODE_KP_EQUALS, SDLK_KP_EQUALS, 0, 61, 0},
        {SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, 0, 168, '<'},
    };
    for (const KeyCase &c : cases)
    {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        vanilla_keyboard_mapping = c.vanilla;
        PushKey(SDL_KEYDOWN, c.scancode, c.sym);
        PushKey(SDL_KEYUP, c.scancode, c.sym);
        const auto evs = Pump();
        ASSERT_EQ(evs.size(), 2u);
        EXPECT_EQ(evs[0].type, EVENT_KEY_DOWN);
        EXPECT_EQ(evs[0].data1, c.data1);
        EXPECT_EQ(evs[0].data2, c.data2);
        EXPECT_EQ(evs[1].type, EVENT_KEY_UP);
        EXPECT_EQ(evs[1].data1, c.data1);
        EXPECT_EQ(evs[1].data2, 0);
    }
}

TEST_F(EventPump, KeysWithoutCodePostNothing)
{
    for (SDL_Scancode sc : {SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI, SDL_SCANCODE_NONUSHASH,
                            SDL_SCANCODE_APPLICATION, SDL_SCANCODE_F13})
    {
        PushKey(SDL_KEYDOWN, sc, 0);
        PushKey(SDL_KEYUP, sc, 0);
    }
    EXPECT_TRUE(Pump().empty());
}

TEST_F(EventPump, AltEnterTogglesFullscreenAndPostsOnlyTheRelease)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    PushKey(SDL_KEYUP, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    const auto evs = Pump();
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].type, EVENT_KEY_UP);
    EXPECT_EQ(evs[0].data1, 13);
    EXPECT_EQ(toggle_fullscreen, 1);
    EXPECT_EQ(fullscreen, 1);
}

TEST_F(EventPump, TextInputOnlySingleAsciiBytes)
{
    for (const char *text : {"a", "ab", "\xc3\xa9", "!"})
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        SDL_PushEvent(&e);
    }
    const auto evs = Pump();
    ASSERT_EQ(evs.size(), 2u);
    EXPECT_EQ(evs[0].type, EVENT_TEXT);
    EXPECT_EQ(evs[0].data1, 'a');
    EXPECT_EQ(evs[1].data1, '!');
}

TEST_F(EventPump, MouseButtonsAreRenumberedAndIgnoredWithoutFocus)
{
    const int expected[][2] = {{SDL_BUTTON_LEFT, 0}, {SDL_BUTTON_MIDDLE, 2}, {SDL_BUTTON_RIGHT, 1},
                               {SDL_BUTTON_X1, 3},   {SDL_BUTTON_X2, 4}};
    for (const auto &row : expected)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = static_cast<Uint8>(row[0]);
        e.button.clicks = 2;
        SDL_PushEvent(&e);
        e.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&e);
        const auto evs = Pump();
        ASSERT_EQ(evs.size(), 2u);
        EXPECT_EQ(evs[0].type, EVENT_MOUSE_BUTTON_DOWN);
        EXPECT_EQ(evs[0].data1, row[1]);
        EXPECT_EQ(evs[0].data2, 2);
        EXPECT_EQ(evs[1].type, EVENT_MOUSE_BUTTON_UP);
        EXPECT_EQ(evs[1].data2, 0);
    }

    window_focused = 0;
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    e.wheel.preciseY = 1.0f;
    SDL_PushEvent(&e);
    EXPECT_TRUE(Pump().empty());
}

TEST_F(EventPump, WheelPressesNowAndReleasesAtTheNextPump)
{
    struct
    {
        float x, y;
        Uint32 direction;
        int button;
    } cases[] = {
        {0, 1, SDL_MOUSEWHEEL_NORMAL, 5},  {0, -1, SDL_MOUSEWHEEL_NORMAL, 6},
        {-1, 0, SDL_MOUSEWHEEL_NORMAL, 7}, {1, 0, SDL_MOUSEWHEEL_NORMAL, 8},
        // The amounts count as reported, whatever the direction setting.
        {1, 1, SDL_MOUSEWHEEL_NORMAL, 5},  {0, 1, SDL_MOUSEWHEEL_FLIPPED, 5},
    };
    for (const auto &c : cases)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.preciseX = c.x;
        e.wheel.preciseY = c.y;
        e.wheel.x = static_cast<Sint32>(c.x);
        e.wheel.y = static_cast<Sint32>(c.y);
        e.wheel.direction = c.direction;
        SDL_PushEvent(&e);

        auto evs = Pump();
        ASSERT_EQ(evs.size(), 1u);
        EXPECT_EQ(evs[0].type, EVENT_MOUSE_BUTTON_DOWN);
        EXPECT_EQ(evs[0].data1, c.button);
        EXPECT_EQ(evs[0].data2, 0);

        evs = Pump();
        ASSERT_EQ(evs.size(), 1u);
        EXPECT_EQ(evs[0].type, EVENT_MOUSE_BUTTON_UP);
        EXPECT_EQ(evs[0].data1, c.button);

        EXPECT_TRUE(Pump().empty());
    }
}

TEST_F(EventPump, WindowEventsTrackVisibilityFocusSizeAndDisplay)
{
    SDL_Window *window = SDL_CreateWindow("events", 0, 0, 320, 200, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    const Uint32 id = SDL_GetWindowID(window);
    auto push = [](Uint32 window_id, Uint8 event, int d1 = 0, int d2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window_id;
        e.window.event = event;
        e.window.data1 = d1;
        e.window.data2 = d2;
        SDL_PushEvent(&e);
    };

    // Events of other windows, or while there is no game window, are dropped.
    screen = nullptr;
    push(id, SDL_WINDOWEVENT_MINIMIZED);
    push(id, SDL_WINDOWEVENT_MOVED);
    Pump();
    EXPECT_EQ(screenvisible, 1);
    screen = window;
    push(id + 1, SDL_WINDOWEVENT_MINIMIZED);
    Pump();
    EXPECT_EQ(screenvisible, 1);

    push(id, SDL_WINDOWEVENT_MINIMIZED);
    push(id, SDL_WINDOWEVENT_FOCUS_LOST);
    push(id, SDL_WINDOWEVENT_RESIZED, 800, 500);
    EXPECT_TRUE(Pump().empty());
    EXPECT_EQ(screenvisible, 0);
    EXPECT_EQ(window_focused, 0);
    EXPECT_EQ(window_width, 800);
    EXPECT_EQ(window_height, 500);

    push(id, SDL_WINDOWEVENT_RESTORED);
    push(id, SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    EXPECT_EQ(screenvisible, 1);
    EXPECT_EQ(window_focused, 1);

    // A move keeps the display identifier (index + 1) and the index in step.
    video_display_id = 7;
    video_display = 3;
    push(id, SDL_WINDOWEVENT_MOVED);
    Pump();
    EXPECT_EQ(video_display_id, SDL_GetWindowDisplayIndex(window) + 1);
    EXPECT_EQ(video_display, SDL_GetWindowDisplayIndex(window));

    screen = nullptr;
    SDL_DestroyWindow(window);
}

TEST_F(EventPump, GyroReportsCarryTheTimeSinceThePreviousOne)
{
    const kvtest::Kept kept_uncapped{uncapped};
    uncapped = 0;
    static int device;
    gamepad = reinterpret_cast<SDL_GameController *>(&device); // only tested for null
    const struct
    {
        Uint64 timestamp_us;
        float seconds;
    } reports[] = {
        {1000000, 0.05f}, // the first report
        {1010000, 0.01f},
        {1005000, 0.05f}, // backwards
        {1300000, 0.05f}, // limited
        {1320000, 0.02f},
    };
    for (const auto &r : reports)
    {
        SDL_Event e{};
        e.type = SDL_CONTROLLERSENSORUPDATE;
        e.csensor.sensor = SDL_SENSOR_GYRO;
        e.csensor.data[0] = 1.5f;
        e.csensor.data[1] = -2.0f;
        e.csensor.data[2] = 0.25f;
        e.csensor.timestamp_us = r.timestamp_us;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        const auto evs = Pump();
        ASSERT_EQ(evs.size(), 1u);
        EXPECT_EQ(evs[0].type, EVENT_GYRO);
        EXPECT_EQ(D_EventWordToFloat(evs[0].data1), 1.5f);
        EXPECT_EQ(D_EventWordToFloat(evs[0].data2), -2.0f);
        EXPECT_EQ(D_EventWordToFloat(evs[0].data3), 0.25f);
        EXPECT_NEAR(D_EventWordToFloat(evs[0].data4), r.seconds, 1e-6f) << r.timestamp_us;
    }

    // Without an open gamepad, sensor reports are dropped.
    gamepad = nullptr;
    SDL_Event e{};
    e.type = SDL_CONTROLLERSENSORUPDATE;
    e.csensor.sensor = SDL_SENSOR_GYRO;
    e.csensor.timestamp_us = 2000000;
    SDL_PushEvent(&e);
    EXPECT_TRUE(Pump().empty());
}

TEST(EventQueue, FullQueueKeepsTheOldestInOrder)
{
    D_ClearEvents();
    for (int i = 0; i < MAXEVENTS; ++i)
    {
        event_t ev = {EVENT_KEY_DOWN, i + 1, 0, 0, 0};
        D_PostEvent(&ev);
    }
    int expected = 1;
    while (event_t *ev = D_PopEvent())
    {
        EXPECT_EQ(ev->data1, expected);
        ++expected;
    }
    EXPECT_EQ(expected - 1, MAXEVENTS - 1);

    // The ring goes on working after the overflow, across its wrap.
    for (int round = 0; round < 3 * MAXEVENTS; ++round)
    {
        event_t ev = {EVENT_KEY_UP, round, 0, 0, 0};
        D_PostEvent(&ev);
        event_t *got = D_PopEvent();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->data1, round);
    }
    EXPECT_EQ(D_PopEvent(), nullptr);
}

// The window's close read by the pump (inside a frame, as the events are
// read between the view's parts) unwinds to the main loop where an answer
// is armed; a save the player asked for holds it to the hold's end, and
// the pump reads on meanwhile.  Where none is armed (a piece of the game
// run alone) it ends the program on the spot, as it always did.
void SayTheAnswer(void)
{
    std::fprintf(stderr, "the answer ran\n");
    std::exit(0);
}

// Pushes a key, the close, and a key after it; pumps as the frame does and
// says what it saw.
void PumpTheClose(void)
{
    kvtest::PushKeyThenClose();
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    SDL_PushEvent(&key);
    try
    {
        I_GetEvent();
        std::fprintf(stderr, "read on, flag %d; ", I_QuitSignalled() ? 1 : 0);
    }
    catch (const quit_unwind_t &)
    {
        std::fprintf(stderr, "unwound; ");
    }
}

TEST_F(EventPump, TheWindowsCloseUnwindsToTheMainLoop)
{
    EXPECT_EXIT(
        {
            I_ResetSystemState();
            I_ArmQuitAnswer(SayTheAnswer);
            PumpTheClose();
            I_RunQuitAnswer();
        },
        testing::ExitedWithCode(0), "^unwound; the answer ran\n");
    EXPECT_EXIT(
        {
            I_ResetSystemState();
            I_ArmQuitAnswer(SayTheAnswer);
            {
                quit_hold_t hold;
                PumpTheClose();
            }
            try
            {
                I_QuitStep(); // the next step after the hold's end
            }
            catch (const quit_unwind_t &)
            {
                std::fprintf(stderr, "unwound; ");
                I_RunQuitAnswer();
            }
            std::exit(3);
        },
        testing::ExitedWithCode(0), "^read on, flag 1; unwound; the answer ran\n");
    EXPECT_EXIT(
        {
            I_ResetSystemState();
            I_AtExitPrio([] { std::fprintf(stderr, "the exit ran\n"); }, true, "exit", 0);
            PumpTheClose();
            std::exit(3);
        },
        testing::ExitedWithCode(0), "^the exit ran\n");
}

// Caught before SDL starts, as the game program does, a quit signal raises
// the flag that every step of a tic and a frame looks at: SDL, started
// after, leaves the signal alone and queues no quit event, which only the
// event pump would have seen.  A quit is still asked, as the wipes, loads
// and the quit sound ask.
TEST(QuitSignals, CaughtBeforeSdlStartsRaiseTheFlagAndQueueNoEvent)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, SDL not started
    for (const int sig : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(sig);
        EXPECT_EXIT(
            {
                SDL_Quit();
                I_ResetSystemState();
                kvtest::DefaultSignals();
                I_CatchQuitSignals();
                if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
                {
                    std::exit(2);
                }
                const bool before = I_QuitRequested();
                raise(sig);
                SDL_PumpEvents();
                std::fprintf(stderr, "asked before %d, flag %d, quit event %d, asked %d\n", before, I_QuitSignalled(),
                             SDL_HasEvent(SDL_QUIT) == SDL_TRUE, I_QuitRequested());
                std::exit(0);
            },
            testing::ExitedWithCode(0), "asked before 0, flag 1, quit event 0, asked 1\n");
    }
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace
