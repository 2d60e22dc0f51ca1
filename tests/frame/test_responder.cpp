// The responder chain: order of the responders, the hot keys and the held
// input state.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/w_wad.h"
#include "state/d_state.h"
#include "frame/g_responder.h"
#include "frame/g_ticcmd.h"
#include "frame/g_weapon.h"
#include "frame/m_input.h"
#include "frame/d_event.h"
#include "actors/p_deh.h"
#include "actors/p_player.h"
#include "audio/s_sound.h"
#include "menus/m_menu.h"
#include "net/net_client.h"
#include "render/r_main.h"
#include "render/r_settings.h"
#include "render/r_view.h"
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
#include "frame/i_input.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "frame_doubles.h"
#include "support/game_flags.h"
#include "support/kept_ints.h"
#include "support/input_keys.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "state/g_input.h"
#include "screens/f_finale.h"

// Feeds input events to the game's responder and checks who takes them and what they leave behind:
// held keys, tic commands, messages and settings. OtherResponder stands in for the other
// responders, logging its turns in calls and claiming an event when its name equals taker, while a
// replaced SDL_GetRelativeMouseState supplies mouse motion. Cases either hand an event straight to
// G_Responder through Send() or arrange the input and let G_ProcessEvents() pick it up. All of
// this works on shared globals, so the table-driven cases that need a fresh state call SetUp()
// again for each row.
extern int freelook, vertical_aiming, default_vertical_aiming;

// Recording stand-ins of the other responders and of the message line.
static std::vector<std::string> calls;
static std::string taker;
static std::vector<std::string> messages;
// Motion armed for the next relative mouse read. Both at 0 means nothing is armed and the real
// reading is used.
static int mouse_dx, mouse_dy;

static std::vector<event_t> menu_events;

// Every other responder records its turn and takes the event when the test
// named it the taker; the menu keeps the events it saw.
static bool OtherResponder(const char *who, const event_t *ev)
{
    // Logged before the decision, so the responder that takes the event also appears in calls.
    calls.push_back(who);
    if (std::string(who) == "menu")
    {
        menu_events.push_back(*ev);
    }
    return taker == who;
}
// The platform's relative mouse reading, as the game program sees it: a
// motion armed by the test, else the real reading.
extern "C" Uint32 SDL_GetRelativeMouseState(int *x, int *y)
{
    using read_fn = Uint32 (*)(int *, int *);
    // RTLD_NEXT finds the definition that follows this one in the search order, which is SDL's
    // own; a plain call by name would come back here. The static keeps the result of the first
    // lookup.
    static const auto real = reinterpret_cast<read_fn>(dlsym(RTLD_NEXT, "SDL_GetRelativeMouseState"));
    if (mouse_dx == 0 && mouse_dy == 0)
    {
        return real(x, y);
    }
    // SDL allows either pointer to be null, so the replacement has to accept that too.
    if (x)
    {
        *x = mouse_dx;
    }
    if (y)
    {
        *y = mouse_dy;
    }
    // A relative reading is used up by being read. Clearing it here means one armed motion is
    // delivered once, and one that nobody reads stays armed.
    mouse_dx = mouse_dy = 0;
    // The return value is the button mask: no button is held.
    return 0;
}

namespace
{
constexpr int KEY_F11 = 138;
constexpr int KEY_F8 = 135;

class Responder : public testing::Test
{
  protected:
    // These members are built once per test, before the first SetUp(), so the extra SetUp() calls
    // inside a test do not build them again over values the test has changed.
    kvtest::SavedInputs saved_inputs_;
    kvtest::SavedGameFlags saved_flags_;
    // The settings and switches the cases set, as the tests after them
    // would have found them.
    kvtest::KeptInts kept_{&automapactive, &screenblocks, &chat_on, &window_focused, &uncapped,
                           &weapon_slots_activation, &net_client_connected, &show_messages, &lowres_turn,
                           &mouse_sensitivity, &mouse_acceleration, &raw_input, &freelook};
    // Written to be called repeatedly: it assigns fixed values and empties the logs. A row must
    // therefore call it first and set its own values, bindings and taker afterwards.
    void SetUp() override
    {
        kvtest::ClearAllInputs();
        kvtest::BindKey(input_forward, 'w');
        kvtest::BindKey(input_gamma, KEY_F11);
        kvtest::BindKey(input_messages, KEY_F8);
        kvtest::BindKey(input_speed_up, ']');
        kvtest::BindKey(input_zoomin, '=');
        kvtest::BindKey(input_pause, 'p');
        std::memset(gamekeydown, 0, sizeof gamekeydown);
        calls.clear();
        menu_events.clear();
        messages.clear();
        taker.clear();
        kvtest::doubles::responder = OtherResponder;
        kvtest::doubles::message = [](const std::string &text) { messages.push_back(text); };
        gamestate = GAMESTATE_LEVEL;
        gameaction = GAMEACTION_NONE;
        menuactive = chat_on = 0;
        strictmode = demorecording = demoplayback = netgame = 0;
        net_client_connected = 0;
        automapactive = 0;
        paused = 0;
        weapon_slots_activation = 0;
        window_focused = 1;
        uncapped = 0;
        mouse_dx = mouse_dy = 0;
        G_ClearInput();
    }
    void TearDown() override
    {
        kvtest::doubles::Reset();
        // Strict recording and the clock's rate are left as a game starts
        // them.
        strictmode = demorecording = demoplayback = 0;
        realtic_clock_rate = 100;
        G_SetTimeScale();
    }

    // Skips the event queue, so the effects are in place when it returns. The result tells whether
    // the event was taken.
    bool Send(event_type_t type, int data1, int data2 = 0)
    {
        event_t ev{type, data1, data2, 0, 0};
        return G_Responder(&ev);
    }
};

TEST_F(Responder, EventsPassTheChainInOrderAndStopAtTheTaker)
{
    struct Case
    {
        const char *taker;
        std::vector<std::string> called;
        int held;
    };
    // An event that nobody takes reaches the game keys and marks 'w' as held; in the other rows
    // the chain ends at the taker and the key stays up.
    const Case cases[] = {
        {"", {"menu", "chat", "automap"}, 1},
        {"menu", {"menu"}, 0},
        {"chat", {"menu", "chat"}, 0},
        {"automap", {"menu", "chat", "automap"}, 0},
    };
    for (const Case &c : cases)
    {
        SetUp();
        taker = c.taker;
        const bool taken = Send(EVENT_KEY_DOWN, 'w', 'w');
        EXPECT_EQ(calls, c.called) << "taker " << c.taker;
        // Marking a movement key as held does not count as taking the event, so the row with held
        // 1 expects false.
        EXPECT_EQ(taken, c.held == 0) << "taker " << c.taker;
        EXPECT_EQ(gamekeydown[int{'w'}], c.held) << "an eaten event leaves the held state alone";
    }

    // Outside a level only the menu sees the event before the game keys.
    SetUp();
    gamestate = GAMESTATE_INTERMISSION;
    Send(EVENT_KEY_DOWN, 'w', 'w');
    EXPECT_EQ(calls, std::vector<std::string>{"menu"});

    // Strict recording keeps the cheats out.
    SetUp();
    strictmode = demorecording = 1;
    Send(EVENT_KEY_DOWN, 'w', 'w');
    EXPECT_EQ(calls, (std::vector<std::string>{"menu", "chat", "automap"}));
}

TEST_F(Responder, HeldStateFollowsPressAndRelease)
{
    Send(EVENT_KEY_DOWN, 'w', 'w');
    ticcmd_t cmd;
    // The command is built from the held state, not from the event: it moves forward while 'w' is
    // down and stops once the release has cleared it.
    G_BuildTiccmd(&cmd);
    EXPECT_GT(cmd.forwardmove, 0);
    Send(EVENT_KEY_UP, 'w');
    G_BuildTiccmd(&cmd);
    EXPECT_EQ(cmd.forwardmove, 0);

    Send(EVENT_MOUSE_BUTTON_DOWN, 8);
    EXPECT_EQ(mousebuttons[8], 1);
    Send(EVENT_MOUSE_BUTTON_UP, 8);
    EXPECT_EQ(mousebuttons[8], 0);
    Send(EVENT_GAMEPAD_BUTTON_DOWN, 36);
    EXPECT_EQ(joybuttons[36], 1);
    // Codes beyond the tables change nothing.
    Send(EVENT_KEY_DOWN, 256);
    // Tries both ends of the range: 9 is one past the highest mouse button used above, and -1 lies
    // below the first gamepad button.
    Send(EVENT_MOUSE_BUTTON_DOWN, 9);
    Send(EVENT_GAMEPAD_BUTTON_DOWN, -1);
}

TEST_F(Responder, MouseMotionIsReadOnlyWhileFocused)
{
    // Armed once for both calls. The unfocused call must not read the mouse at all; if it did, the
    // motion would be used up and the second call could not find 40.
    mouse_dx = 40;
    window_focused = 0;
    G_ProcessEvents();
    EXPECT_EQ(mousex, 0.0f);
    window_focused = 1;
    G_ProcessEvents();
    EXPECT_EQ(mousex, 40.0f);
}

// Mouse motion reaches the turn of the tic at its size on every route: read
// per tic and queued, read per tic and handled at once (uncapped raw input),
// and posted by the per-frame reading.  3 units at sensitivity 15 turn 48.
TEST_F(Responder, MouseMotionTurnsByItsSizeOnEveryRoute)
{
    struct Case
    {
        const char *label;
        int uncapped, raw_input;
        bool per_frame;
        float dx;
        int angleturn;
    };
    // Each unit turns 16 at this sensitivity, and motion to the right is negative: 3 gives -48, -3
    // gives 48 and 0.5 gives -8.
    const Case cases[] = {
        {"per tic, capped", 0, 1, false, 3, -48},
        {"per tic, capped, leftwards", 0, 1, false, -3, 48},
        {"per tic, uncapped raw input", 1, 1, false, 3, -48},
        {"per tic, uncapped, raw input off", 1, 0, false, 3, -48},
        {"per frame, uncapped raw input", 1, 1, true, 3, -48},
        {"per frame, a fraction", 1, 1, true, 0.5f, -8},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        SetUp();
        uncapped = c.uncapped;
        raw_input = c.raw_input;
        mouse_sensitivity = 15;
        mouse_acceleration = 0;
        lowres_turn = 0;
        // Both updates follow the settings above, so that they run with the values of this row and
        // not those of the row before.
        G_UpdateMouseVariables();
        G_UpdateAngleFunctions();
        consoleplayer = 0;
        // A blank player with a ready weapon and no change pending, so that nothing from an
        // earlier test enters the command.
        players[0] = player_t{};
        players[0].readyweapon = WP_PISTOL;
        players[0].pendingweapon = WP_NOCHANGE;
        if (c.per_frame)
        {
            // As the frame composition posts it: floats in data1 and data2.
            const event_t ev{EVENT_MOUSE_MOTION, D_FloatToEventWord(c.dx), D_FloatToEventWord(0.0f), 0, 0};
            // Event data are integer words, so the float is packed into one. This route can
            // therefore carry the half unit of the last row.
            D_PostEvent(&ev);
            G_ProcessEvents();
        }
        else
        {
            // The SDL reading is in whole units; a fraction would be cut to 0 here, which is why
            // the rows of this route use whole numbers.
            mouse_dx = static_cast<int>(c.dx);
            G_ProcessEvents();
        }
        ticcmd_t cmd;
        G_BuildTiccmd(&cmd);
        EXPECT_EQ(cmd.angleturn, c.angleturn);
    }
    uncapped = 0;
    raw_input = 1;
    // Run again after the switches have been put back, so that the next test does not start with
    // the angle handling of the last row.
    G_UpdateAngleFunctions();
}

// While a menu is open the pointer is posted in virtual-screen units,
// measured inside the frame's presentation rectangle and clamped to it;
// an unchanged position is not posted again, so neighbouring rows differ.
TEST_F(Responder, MenuPointerIsPlacedInThePresentedFrame)
{
    struct Case
    {
        const char *label;
        int window_w, window_h;
        bool letterbox;
        int mouse_x, mouse_y;
        float x, y;
    };
    // The 640x400 window halves both coordinates. In the 800x200 window the 320-wide frame has
    // bars of 240 on each side, so 400 becomes 160, and 100 lies left of the frame and clamps to
    // 0. In the 320x400 window the bars are 100 high, so 350 becomes 250 and clamps to 200.
    const Case cases[] = {
        {"frame-sized window", 320, 200, true, 160, 50, 160.0f, 50.0f},
        {"stretched over a larger window", 640, 400, false, 480, 300, 240.0f, 150.0f},
        {"left of a pillarboxed frame", 800, 200, true, 100, 100, 0.0f, 100.0f},
        {"inside a pillarboxed frame", 800, 200, true, 400, 100, 160.0f, 100.0f},
        {"below a letterboxed frame", 320, 400, true, 160, 350, 160.0f, 200.0f},
    };
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Saved whole because the base width is changed for the pointer conversion; it is put back
    // after the last row.
    const video_t saved_video = video;
    video.base_width = 320;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        SetUp();
        screen = SDL_CreateWindow("pointer", 0, 0, c.window_w, c.window_h, 0);
        ASSERT_NE(screen, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(screen, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        if (c.letterbox)
        {
            // A logical size makes SDL keep the 320x200 shape and add bars. Without it the frame
            // fills the window, as in the stretched row.
            SDL_RenderSetLogicalSize(renderer, 320, 200);
        }
        SDL_WarpMouseInWindow(screen, c.mouse_x, c.mouse_y);
        // Has to be set before the events are processed, since the pointer position is posted for
        // an open menu.
        menuactive = 1;
        G_ProcessEvents();
        menuactive = 0;

        const event_t *pointer = nullptr;
        // Keeps the last position seen. The pointer refers into menu_events, so no event may be
        // sent before the checks below are done.
        for (const event_t &ev : menu_events)
        {
            if (ev.type == EVENT_MOUSE_POSITION)
            {
                pointer = &ev;
            }
        }
        ASSERT_NE(pointer, nullptr);
        // A position carries x and y in data2 and data3, whereas the motion event of the test
        // above uses data1 and data2.
        EXPECT_FLOAT_EQ(D_EventWordToFloat(pointer->data2), c.x);
        EXPECT_FLOAT_EQ(D_EventWordToFloat(pointer->data3), c.y);

        // The renderer goes before the window it draws to, and both globals are cleared so that
        // they do not keep pointing at destroyed objects.
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(screen);
        renderer = nullptr;
        screen = nullptr;
    }
    video = saved_video;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(Responder, GammaKeyStepsAndWraps)
{
    const int saved_gamma = gamma2;
    // One step below the last value: the first press reaches 17, shown as level 4, and the second
    // wraps to 0, shown as level -4.
    gamma2 = 16;
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, KEY_F11));
    EXPECT_EQ(gamma2, 17);
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, KEY_F11));
    EXPECT_EQ(gamma2, 0);
    EXPECT_EQ(messages, (std::vector<std::string>{"Gamma correction level 4", "Gamma correction level -4"}));
    EXPECT_EQ(reset_palette_pending, 1);
    gamma2 = saved_gamma;
}

// The free-look key applies the aiming setting and the look limit at once;
// turning it off asks every player in the game to centre the view.
TEST_F(Responder, FreeLookKeyAppliesAimingAndLookLimit)
{
    const int saved_limit = default_max_pitch_angle, saved_ingame = playeringame[0];
    kvtest::BindKey(input_freelook, 'l');
    freelook = 0;
    default_vertical_aiming = 2;
    default_max_pitch_angle = 45;
    playeringame[0] = 1;
    players[0].centering = 0;

    // Press and release are both sent to show that the switch reacts to the press alone; a release
    // that also switched would leave freelook at 0.
    Send(EVENT_KEY_DOWN, 'l');
    Send(EVENT_KEY_UP, 'l');
    EXPECT_EQ(freelook, 1);
    EXPECT_EQ(vertical_aiming, 2);
    // The limit is the setting times 11930464, the whole part of 2^32 / 360, so 45 gives
    // 536870880.
    EXPECT_EQ(max_pitch_angle, 45u * 11930464u);

    Send(EVENT_KEY_DOWN, 'l');
    Send(EVENT_KEY_UP, 'l');
    EXPECT_EQ(freelook, 0);
    EXPECT_EQ(vertical_aiming, 0);
    EXPECT_EQ(players[0].centering, 1);

    strictmode = 1;   // no direct aiming in strict mode
    Send(EVENT_KEY_DOWN, 'l');
    EXPECT_EQ(freelook, 1);
    EXPECT_EQ(vertical_aiming, 0);

    // Of the values changed here, kept_ covers freelook; the others have to be put back by hand.
    freelook = default_vertical_aiming = vertical_aiming = 0;
    default_max_pitch_angle = saved_limit;
    max_pitch_angle = 32u * 11930464u;
    playeringame[0] = saved_ingame;
    players[0].centering = 0;
}

TEST_F(Responder, SpeedKeysKeepTheRateInRange)
{
    // Starts at the top of the range: the press is still taken and reported, but the rate stays at
    // 1000.
    realtic_clock_rate = 1000;
    Send(EVENT_KEY_DOWN, ']');
    EXPECT_EQ(realtic_clock_rate, 1000);
    EXPECT_EQ(messages, std::vector<std::string>{"Game Speed: 1000"});

    // Not for a network client or in strict mode: the key falls through.
    messages.clear();
    strictmode = 1;
    realtic_clock_rate = 100;
    EXPECT_FALSE(Send(EVENT_KEY_DOWN, ']'));
    EXPECT_EQ(realtic_clock_rate, 100);
    EXPECT_TRUE(messages.empty());
    // Since the speed change is refused, the key goes on to the held state like an ordinary game
    // key.
    EXPECT_EQ(gamekeydown[int{']'}], 1);
}

TEST_F(Responder, ZoomInIsLeftToTheAutomap)
{
    screenblocks = maxscreenblocks;
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, '=')) << "eaten even at the largest view";
    EXPECT_EQ(screenblocks, maxscreenblocks);

    // With the automap open the same key must not be taken as a view size change, so it passes on.
    automapactive = 1;
    EXPECT_FALSE(Send(EVENT_KEY_DOWN, '='));
    EXPECT_EQ(gamekeydown[int{'='}], 1) << "the key reaches the held state";
}

TEST_F(Responder, MessagesKeyShowsItsMessageEvenWhenSwitchingOff)
{
    show_messages = 1;
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, KEY_F8));
    EXPECT_EQ(show_messages, 0);
    // The text arrives although show_messages is already 0, so this message does not depend on the
    // new setting.
    EXPECT_EQ(messages, std::vector<std::string>{"Messages OFF"});
}

TEST_F(Responder, PauseKeyPausesTheGameOrTheDemo)
{
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, 'p'));
    EXPECT_EQ(sendpause, 1);
    // Cleared by hand so that the check after the demo press can tell whether a new request was
    // made.
    sendpause = 0;

    demoplayback = 1;
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, 'p'));
    // During playback the press sets paused directly and sends no pause request, unlike the press
    // in a game above.
    EXPECT_EQ(paused, 2);
    EXPECT_EQ(sendpause, 0);
    // Every other key is eaten during playback.
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, 'w', 'w'));
    EXPECT_EQ(gamekeydown[int{'w'}], 0);
    demoplayback = 0;
}

TEST_F(Responder, TitleScreenPressOpensTheMenu)
{
    gamestate = GAMESTATE_DEMOSCREEN;
    // The release is taken as well, even though it leaves the menu closed.
    EXPECT_TRUE(Send(EVENT_KEY_UP, 'w'));
    EXPECT_EQ(menuactive, 0) << "a release does not open it";
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, 'w', 'w'));
    EXPECT_EQ(menuactive, 1);
}

TEST_F(Responder, CastCallTakesPressesButNotReleases)
{
    gamestate = GAMESTATE_FINALE;
    finalestage = 2;
    // Stands for a key held since before the cast call. Its release has to get through, or the key
    // would stay marked as held; the new press of 'x' is taken and leaves no mark.
    gamekeydown[int{'w'}] = 1;
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, 'x', 'x'));
    EXPECT_EQ(gamekeydown[int{'x'}], 0);
    EXPECT_FALSE(Send(EVENT_KEY_UP, 'w'));
    EXPECT_EQ(gamekeydown[int{'w'}], 0);
    finalestage = 0;
}

TEST_F(Responder, QuickSaveWithoutSlotOpensTheSaveMenu)
{
    kvtest::BindKey(input_quicksave, 'k');
    usergame = 1;
    quickSaveSlot = -1;
    one_key_saveload = 0;
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, 'k'));
    // -1 means that no slot has been chosen, and -2 that the save menu is open to choose one.
    EXPECT_EQ(quickSaveSlot, -2);
    EXPECT_EQ(currentMenu, &SaveDef);

    // A patched prompt with a stray conversion is not used as a format.
    menuactive = 0;
    // With a slot chosen, the same key asks for confirmation and puts that slot's name into the
    // prompt. The menu was closed just above so that the key is not pressed into the open save
    // menu.
    quickSaveSlot = 0;
    std::snprintf(savegamestrings[0], sizeof savegamestrings[0], "base");
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, 'k'));
    EXPECT_EQ(messageNeedsInput, 1);
    EXPECT_STREQ(messageString, "quicksave over your game named\n\n'base'?\n\npress y or n.");
}
// The game's mode and level as the next test found them, and no levels
// loaded.
struct ResponderKeptLevel
{
    // The initialisers copy the globals when the object is built, so it must be declared before a
    // test changes them.
    gamemode_t mode = gamemode;
    int episode = gameepisode, map = gamemap, grel = hasgrellevels;
    skill_t skill = gameskill;
    ~ResponderKeptLevel()
    {
        gamemode = mode;
        gameepisode = episode;
        gamemap = map;
        // Cleared and not restored, so that it cannot point into the levels dropped by the reset
        // below.
        gamemapinfo = nullptr;
        hasgrellevels = grel;
        gameskill = skill;
        W_ResetDirectory();
    }
};

TEST_F(Responder, PreviousLevelKeyFindsTheLevelLeadingHere)
{
    const ResponderKeptLevel kept;
    struct Case
    {
        gamemode_t mode;
        int episode, map;
        std::vector<std::string> lumps;
        bool found;
        int to_episode, to_map;
        const char *message;
    };
    // In the second row E4M8 is present but does not lead to E1M1, so the search fails. In the
    // third, MAP15 is chosen over MAP30, which has the nearer number but does not lead to MAP31.
    const Case cases[] = {
        // E2M0 would also lead to E2M1 but has no lump.
        {GAMEMODE_REGISTERED, 2, 1, {"E1M8", "E2M1"}, true, 1, 8, nullptr},
        {GAMEMODE_REGISTERED, 1, 1, {"E1M1", "E4M8"}, false, 0, 0, "Previous level not found for E1M1"},
        {GAMEMODE_COMMERCIAL, 1, 31, {"MAP15", "MAP30", "MAP31"}, true, 1, 15, nullptr},
    };
    kvtest::TempDir dir;
    for (const Case &c : cases)
    {
        SetUp();
        kvtest::BindKey(input_menu_prevlevel, '[');
        std::vector<kvtest::Lump> lumps;
        for (const std::string &name : c.lumps)
        {
            // One byte of content is enough: the level is looked up by name and is not loaded in
            // this test.
            lumps.push_back({name, kvtest::Bytes("x")});
        }
        kvtest::LoadWad(dir.File("levels.wad"), lumps);
        gamemode = c.mode;
        hasgrellevels = 1;
        gameepisode = c.episode;
        gamemap = c.map;
        gamemapinfo = nullptr;
        gameskill = SKILL_4;
        deathmatch = 0;
        // Zeroed so that a search that finds nothing can be seen to leave the target untouched.
        d_episode = d_map = 0;

        EXPECT_EQ(Send(EVENT_KEY_DOWN, '['), c.found) << c.lumps[0];
        // The key just requests a new game. Nothing here carries the request out, which is why the
        // current episode and map are still unchanged below.
        EXPECT_EQ(gameaction, c.found ? GAMEACTION_NEW_GAME : GAMEACTION_NONE) << c.lumps[0];
        EXPECT_EQ(d_episode, c.to_episode) << c.lumps[0];
        EXPECT_EQ(d_map, c.to_map) << c.lumps[0];
        if (c.found)
        {
            EXPECT_EQ(d_skill, SKILL_4);
        }
        EXPECT_EQ(messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(gameepisode, c.episode) << "the current level is kept";
        EXPECT_EQ(gamemap, c.map) << "the current level is kept";
    }
    // The request is dropped, because ResponderKeptLevel does not restore gameaction.
    gameaction = GAMEACTION_NONE;
}

} // namespace
