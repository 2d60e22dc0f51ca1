// The exit screen under the dummy video driver: when it is shown, how it
// ends, its blinking on a clock of the test's own, and the game program's
// reading of input for the text screen.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "core/m_cfgfile.h"
#include "core/w_wad.h"
#include "frame/d_endvark.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "textui/txt_main.h"

namespace
{

// Drives the exit screen and the text screen's input through SDL's real event queue, but on a
// clock that moves only when the code under test asks for a delay. FakeDelay advances now_ms and
// delivers the scheduled key, while FakeTicks notes in frames when a picture was drawn. The
// fixture installs both functions and resets this shared state before each test. Load then builds
// the data files that decide which ENVARK is found, and D_EndVark runs against them.
uint64_t now_ms;
int ticks_since_delay;
std::vector<uint64_t> frames; // clock at each drawn frame
uint64_t key_at;              // a key arrives when the clock reaches it

void PushKey(SDL_Scancode scancode, SDL_Keycode sym)
{
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.state = SDL_PRESSED;
    ev.key.keysym.scancode = scancode;
    ev.key.keysym.sym = sym;
    // SDL copies the event, so a local one is enough. A failed assertion here only leaves this
    // helper; the calling test carries on.
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

// A frame reads the clock twice in a row (the picture, then the wait that
// follows it); the waits read it once between delays.
uint64_t FakeTicks(void)
{
    // Exactly 2, so further reads before the next delay don't record the same frame again. A
    // wait's single read stops at 1 and records nothing.
    if (++ticks_since_delay == 2)
    {
        frames.push_back(now_ms);
    }
    return now_ms;
}

void FakeDelay(uint32_t ms)
{
    ticks_since_delay = 0;
    now_ms += ms;
    // Zero means no key is due. The comparison is not for equality because a delay may step past
    // the chosen time, and clearing key_at makes the key arrive just once.
    if (key_at != 0 && now_ms >= key_at)
    {
        key_at = 0;
        PushKey(SDL_SCANCODE_SPACE, SDLK_SPACE);
    }
}

std::vector<uint8_t> Screen(size_t size, uint8_t attribute)
{
    std::vector<uint8_t> data(size);
    // Cells are pairs of character and attribute. Testing i + 1 keeps the second write in bounds:
    // an odd size leaves its last byte zero, and size 0 writes nothing.
    for (size_t i = 0; i + 1 < size; i += 2)
    {
        data[i] = 'A';
        data[i + 1] = attribute;
    }
    return data;
}

class ExitScreen : public ::testing::Test
{
  protected:
    // The dummy driver, whatever the environment names, for the suite.
    static inline std::optional<kvtest::ScopedEnv> driver_;
    static void SetUpTestSuite()
    {
        // Must come before SDL starts video, since SDL picks its driver at that point.
        driver_.emplace("SDL_VIDEODRIVER", "dummy");
        // Stops SDL from adding its own sentinel events to the queue that these tests inspect.
        SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    static void TearDownTestSuite()
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        driver_.reset();
    }

    void SetUp() override
    {
        // Saved before the replacement below, so that TearDown can give later tests the former
        // clock.
        saved_clock = txt_clock;
        txt_clock = {FakeTicks, FakeDelay};
        now_ms = 100000;
        ticks_since_delay = 0;
        key_at = 0;
        frames.clear();
        fast_exit = 0;
        show_envark = 2;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        txt_clock = saved_clock;
        fast_exit = 0;
        show_envark = 0;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // Runs while the temporary directory still exists, as fixture members are destroyed only
        // after TearDown.
        W_ResetDirectory();
    }

    // A base data file and an add-on, each with or without an ENVARK.
    void Load(const std::vector<uint8_t> *in_base, const std::vector<uint8_t> *in_addon)
    {
        // Lets one test call Load repeatedly: each call starts from an empty directory and writes
        // both files again.
        W_ResetDirectory();
        std::vector<kvtest::Lump> base = {{"PLAYPAL", kvtest::MakePlaypal(1)}};
        // The empty MAP01 gives the add-on a lump even when it carries no ENVARK.
        std::vector<kvtest::Lump> addon = {{"MAP01", {}}};
        if (in_base)
        {
            base.push_back({"ENVARK", *in_base});
        }
        if (in_addon)
        {
            addon.push_back({"ENVARK", *in_addon});
        }
        const std::string base_path = kvtest::WriteFile(dir.File("base.wad"), kvtest::BuildWad(base, true));
        const std::string addon_path = kvtest::WriteFile(dir.File("addon.wad"), kvtest::BuildWad(addon));
        // The base file goes in first, then the add-on.
        ASSERT_EQ(W_AddPath(base_path.c_str()), 1);
        ASSERT_EQ(W_AddPath(addon_path.c_str()), 1);
        W_InitMultipleFiles();
    }

    txt_clock_t saved_clock{};
    kvtest::TempDir dir;
};

TEST_F(ExitScreen, ShownOnlyWhenTheSettingAndTheLumpAgree)
{
    const std::vector<uint8_t> full = Screen(4000, 0x1F);
    struct Case
    {
        const char *what;
        int setting;
        bool closed; // the user closed the window
        bool in_base, in_addon;
        bool shown;
    };
    const Case cases[] = {
        {"off", 0, false, false, true, false},
        {"add-ons only, base file's screen", 1, false, true, false, false},
        {"add-ons only, add-on's screen", 1, false, true, true, true},
        {"always, base file's screen", 2, false, true, false, true},
        {"always, no lump at all", 2, false, false, false, false},
        {"window closed", 2, true, false, true, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Load(c.in_base ? &full : nullptr, c.in_addon ? &full : nullptr);
        show_envark = c.setting;
        fast_exit = c.closed;
        // The key is queued beforehand and serves as the probe: a shown screen consumes it and
        // ends without any delay, while a skipped one leaves it. With setting 1 and only the base
        // file's lump, for example, nothing is shown and one key remains.
        PushKey(SDL_SCANCODE_SPACE, SDLK_SPACE);
        D_EndVark();
        // A shown screen takes the key that ends it; otherwise it waits.
        const int left = SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
        EXPECT_EQ(left, c.shown ? 0 : 1);
        // Removes an unconsumed key, which would otherwise be counted in the next case.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

TEST_F(ExitScreen, BlinkingScreenRedrawsEveryQuarterSecond)
{
    // The attribute 0x9E has its top bit, the blink bit, set; 0x1F in the test above does not.
    const std::vector<uint8_t> blinking = Screen(4000, 0x9E);
    Load(nullptr, &blinking);
    key_at = 101000;
    D_EndVark();
    // The first redraw comes after 251 ms and the next two after 250 ms each. The last entry falls
    // only 249 ms later, because the key arrives at 101000.
    const std::vector<uint64_t> expected = {100000, 100251, 100501, 100751, 101000};
    EXPECT_EQ(frames, expected);
}

TEST_F(ExitScreen, ShortLumpIsReadWithinItsSize)
{
    // Ten bytes: five cells; the rest of the screen stays black (and the
    // sanitizer would catch a read past the lump).
    const std::vector<uint8_t> tiny = Screen(10, 0x8F);
    Load(nullptr, &tiny);
    // Late enough for one redraw at 100251, but before a second would be due. 0x8F also has the
    // blink bit, so even five cells keep the screen redrawing.
    key_at = 100300;
    D_EndVark();
    const std::vector<uint64_t> expected = {100000, 100251, 100300};
    EXPECT_EQ(frames, expected);
}

TEST_F(ExitScreen, NoLumpStillExitsCleanlyAndSavesTheSettings)
{
    Load(nullptr, nullptr);
    const std::string config = dir.File("kestro-vark.cfg");
    // The statement runs in a child process, so the settings and exit handlers it changes don't
    // reach later tests. Only the file written to disk carries the result back.
    EXPECT_EXIT(
        {
            free(defaultfile);
            defaultfile = strdup(config.c_str());
            M_LoadDefaults();
            show_envark = 2;
            I_AtExitPrio(M_SaveDefaults, false, "M_SaveDefaults", 2);
            I_AtExitPrio(D_EndVark, false, "D_EndVark", 2);
            I_SafeExit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::vector<uint8_t> saved = kvtest::ReadFile(config);
    const std::string text(saved.begin(), saved.end());
    EXPECT_NE(text.find("show_envark"), std::string::npos);
}

class GameTextInput : public ExitScreen
{
  protected:
    static void Push(const SDL_Event &ev)
    {
        // SDL_PushEvent takes a non-const pointer, hence the copy.
        SDL_Event copy = ev;
        ASSERT_EQ(SDL_PushEvent(&copy), 1);
    }
};

TEST_F(GameTextInput, KeyCodesOfEvents)
{
    auto key = [](SDL_Scancode scancode, SDL_Keycode sym) {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.keysym.scancode = scancode;
        ev.key.keysym.sym = sym;
        return ev;
    };
    auto button = [](int number) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEBUTTONDOWN;
        ev.button.button = static_cast<Uint8>(number);
        return ev;
    };
    auto wheel = [](int y) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEWHEEL;
        ev.wheel.y = y;
        return ev;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    struct Case
    {
        const char *what;
        SDL_Event ev;
        int code;
    };
    // Closing the window reads as 27, the same as escape. SDL numbers the middle button 2 and the
    // right one 3, and their codes come out swapped, as 258 and 257. Wheel down shares 260 with
    // button 5. The printable case pairs the Q position with the symbol 'a' to show that the
    // symbol wins.
    const Case cases[] = {
        {"quit", quit, 27},
        {"right control", key(SDL_SCANCODE_RCTRL, SDLK_RCTRL), 141},
        {"left alt", key(SDL_SCANCODE_LALT, SDLK_LALT), 142},
        {"right shift", key(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT), 140},
        {"left GUI", key(SDL_SCANCODE_LGUI, SDLK_LGUI), 0},
        {"right GUI", key(SDL_SCANCODE_RGUI, SDLK_RGUI), 0},
        {"printable: the layout's key", key(SDL_SCANCODE_Q, 'a'), 'a'},
        {"F1", key(SDL_SCANCODE_F1, SDLK_F1), TXT_KEY_F1},
        {"escape", key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), 27},
        {"button 1", button(1), 256},
        {"button 2", button(2), 258},
        {"button 3", button(3), 257},
        {"button 5", button(5), 260},
        {"wheel up", wheel(1), 259},
        {"wheel down", wheel(-1), 260},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Push(c.ev);
        EXPECT_EQ(D_GetCharVark(), c.code);
        // A second read must find the queue empty, so each event gives one code. This also keeps
        // -1, nothing waiting, apart from the 0 of a GUI key, which was read but has no code.
        EXPECT_EQ(D_GetCharVark(), -1);
    }
}

TEST_F(GameTextInput, DeviceChangesAreLeftForTheGame)
{
    SDL_Event added{};
    added.type = SDL_CONTROLLERDEVICEADDED;
    Push(added);
    EXPECT_EQ(D_GetCharVark(), -1);
    // Peeking leaves the event in place; a count of 1 shows that the read above did not swallow
    // it.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_CONTROLLERDEVICEADDED, SDL_CONTROLLERDEVICEADDED), 1);
}

TEST_F(GameTextInput, UnicodeCharactersBecomeCodePageCells)
{
    ASSERT_EQ(TXT_Init(), 1);
    const struct
    {
        unsigned int c;
        // In code page 437, 0xE9 is cell 130 and 0x263A is cell 1. 0x4E2D has no cell there and
        // comes out as 168, the inverted question mark.
        uint8_t cell;
    } cases[] = {{0xE9, 130}, {0x4E2D, 168}, {'A', 'A'}, {0x263A, 1}};
    for (const auto &c : cases)
    {
        // Returns the cursor to the corner so that each character lands in the cell whose first
        // byte is checked below.
        TXT_GotoXY(0, 0);
        PutUnicodeChar(c.c);
        // Not an ASSERT, so a mismatch still lets the remaining cases and TXT_Shutdown run.
        EXPECT_EQ(screendata[0], c.cell) << c.c;
    }
    TXT_Shutdown();
}

} // namespace
