// The responder chain: order of the responders, the hot keys and the held
// input state.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/d_state.h"
#include "frame/g_responder.h"
#include "frame/g_ticcmd.h"
#include "frame/g_weapon.h"
#include "frame/m_input.h"
#include "frame/frame_standin.h"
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
#include "frame/i_input.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "support/input_keys.h"
#include "support/lump_directory.h"
#include "support/test_env.h"

// Recording stand-ins of the other responders and of the message line.
static std::vector<std::string> calls;
static std::string taker;
static std::vector<std::string> messages;
static int mouse_dx;

bool M_Responder(const event_t *)
{
    calls.push_back("menu");
    return taker == "menu";
}
bool HU_HandleChatInput(const event_t *)
{
    calls.push_back("chat");
    return taker == "chat";
}
bool CheatResponder(const event_t *)
{
    calls.push_back("cheat");
    return taker == "cheat";
}
bool AM_Responder(const event_t *)
{
    calls.push_back("automap");
    return taker == "automap";
}
void varkprintf(struct player_s *, int, const char *format, ...)
{
    char buf[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    messages.push_back(buf);
}
void I_ReadRelativeMouse(int *dx, int *dy)
{
    *dx = mouse_dx;
    *dy = 0;
}

namespace
{
constexpr int KEY_F11 = 138;
constexpr int KEY_F8 = 135;

class Responder : public testing::Test
{
  protected:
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
        messages.clear();
        taker.clear();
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
        mouse_dx = 0;
        G_ClearInput();
    }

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
    const Case cases[] = {
        {"", {"menu", "chat", "cheat", "automap"}, 1},
        {"menu", {"menu"}, 0},
        {"chat", {"menu", "chat"}, 0},
        {"cheat", {"menu", "chat", "cheat"}, 0},
        {"automap", {"menu", "chat", "cheat", "automap"}, 0},
    };
    for (const Case &c : cases)
    {
        SetUp();
        taker = c.taker;
        const bool taken = Send(EVENT_KEY_DOWN, 'w', 'w');
        EXPECT_EQ(calls, c.called) << "taker " << c.taker;
        EXPECT_EQ(taken, c.held == 0) << "taker " << c.taker;
        EXPECT_EQ(gamekeydown['w'], c.held) << "an eaten event leaves the held state alone";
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
    Send(EVENT_MOUSE_BUTTON_DOWN, 9);
    Send(EVENT_GAMEPAD_BUTTON_DOWN, -1);
}

TEST_F(Responder, MouseMotionIsReadOnlyWhileFocused)
{
    mouse_dx = 40;
    window_focused = 0;
    G_ProcessEvents();
    EXPECT_EQ(mousex, 0.0f);
    window_focused = 1;
    G_ProcessEvents();
    EXPECT_EQ(mousex, 40.0f);
}

TEST_F(Responder, GammaKeyStepsAndWraps)
{
    gamma2 = 16;
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, KEY_F11));
    EXPECT_EQ(gamma2, 17);
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, KEY_F11));
    EXPECT_EQ(gamma2, 0);
    EXPECT_EQ(messages, (std::vector<std::string>{"Gamma correction level 4", "Gamma correction level -4"}));
    EXPECT_EQ(reset_palette_pending, 1);
}

TEST_F(Responder, SpeedKeysKeepTheRateInRange)
{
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
    EXPECT_EQ(gamekeydown[']'], 1);
}

TEST_F(Responder, ZoomInIsLeftToTheAutomap)
{
    screenblocks = maxscreenblocks;
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, '=')) << "eaten even at the largest view";
    EXPECT_EQ(screenblocks, maxscreenblocks);

    automapactive = 1;
    EXPECT_FALSE(Send(EVENT_KEY_DOWN, '='));
    EXPECT_EQ(gamekeydown['='], 1) << "the key reaches the held state";
}

TEST_F(Responder, MessagesKeyShowsItsMessageEvenWhenSwitchingOff)
{
    show_messages = 1;
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, KEY_F8));
    EXPECT_EQ(show_messages, 0);
    EXPECT_EQ(messages, std::vector<std::string>{"Messages OFF"});
}

TEST_F(Responder, PauseKeyPausesTheGameOrTheDemo)
{
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, 'p'));
    EXPECT_EQ(sendpause, 1);
    sendpause = 0;

    demoplayback = 1;
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, 'p'));
    EXPECT_EQ(paused, 2);
    EXPECT_EQ(sendpause, 0);
    // Every other key is eaten during playback.
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, 'w', 'w'));
    EXPECT_EQ(gamekeydown['w'], 0);
    demoplayback = 0;
}

TEST_F(Responder, TitleScreenPressOpensTheMenu)
{
    gamestate = GAMESTATE_DEMOSCREEN;
    EXPECT_TRUE(Send(EVENT_KEY_UP, 'w'));
    EXPECT_EQ(menuactive, 0) << "a release does not open it";
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, 'w', 'w'));
    EXPECT_EQ(menuactive, 1);
}

TEST_F(Responder, CastCallTakesPressesButNotReleases)
{
    gamestate = GAMESTATE_FINALE;
    finalestage = 2;
    gamekeydown['w'] = 1;
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, 'x', 'x'));
    EXPECT_EQ(gamekeydown['x'], 0);
    EXPECT_FALSE(Send(EVENT_KEY_UP, 'w'));
    EXPECT_EQ(gamekeydown['w'], 0);
    finalestage = 0;
}

TEST_F(Responder, QuickSaveWithoutSlotOpensTheSaveMenu)
{
    kvtest::BindKey(input_quicksave, 'k');
    usergame = 1;
    quickSaveSlot = -1;
    one_key_saveload = 0;
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, 'k'));
    EXPECT_EQ(quickSaveSlot, -2);
    EXPECT_EQ(currentMenu, &SaveDef);

    // A patched prompt with a stray conversion is not used as a format.
    menuactive = 0;
    quickSaveSlot = 0;
    std::snprintf(savegamestrings[0], sizeof savegamestrings[0], "base");
    EXPECT_TRUE(Send(EVENT_KEY_DOWN, 'k'));
    EXPECT_EQ(messageNeedsInput, 1);
    EXPECT_STREQ(messageString, "quicksave over your game named\n\n'base'?\n\npress y or n.");
}
TEST_F(Responder, PreviousLevelKeyFindsTheLevelLeadingHere)
{
    struct Case
    {
        gamemode_t mode;
        int episode, map;
        std::vector<std::string> lumps;
        bool found;
        int to_episode, to_map;
        const char *message;
    };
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
        d_episode = d_map = 0;

        EXPECT_EQ(Send(EVENT_KEY_DOWN, '['), c.found) << c.lumps[0];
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
    gameaction = GAMEACTION_NONE;
}

} // namespace
