// The game ticker: the action mailbox, reborn handling, held tics, special
// buttons, demo records, consistency, slow motion and auto-saves.
#include <gtest/gtest.h>

#include "audio/s_music.h"

#include <cstring>
#include <vector>

#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/z_zone.h"
#include "core/m_scope.h"
#include "frame/d_files.h"
#include "frame/d_loop.h"
#include "state/d_state.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame_doubles.h"
#include "actors/p_mobj.h"
#include "saves/g_save.h"
#include "state/g_hooks.h"
#include "support/kept_ints.h"
#include "support/game_flags.h"
#include "support/test_env.h"
#include "world/p_setup.h"
#include "audio/s_music.h"

#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/kept_value.h"
#include "state/g_optbind.h"
#include "world/p_maputl.h"
#include "world/p_sight.h"

extern int autosave, autosave_interval;

namespace test_ticker
{

namespace
{
int loads, completions, saves;
std::vector<char> read_back;
} // namespace


namespace
{
// What the level set-up saw of critical play: the switch, the sight test
// installed and whether the blockmap fix would apply.
struct SetupSeen
{
    int critical;
    bool tvq_sight;
    bool blockmap_fix;
};
std::vector<SetupSeen> setups;

// Recording versions of services the ticker calls.
void SetupLevel(int, int)
{
    P_InitThinkers();
    setups.push_back({critical, P_CheckSight == P_CheckSight_TVQ, P_BlockThingsFixApplies(true)});
    ++loads;
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        if (playeringame[i])
        {
            players[i].playerstate = PLAYER_LIVE;
        }
    }
}

// The clean-up after every save, counted (a save restarts the periodic
// countdown).
void (*frame_save_finished)(void);
void SaveFinished(void)
{
    ++saves;
    frame_save_finished();
}

// Saves carry no picture here: no view is rendered.
void NoThumbnail(byte *thumbnail)
{
    std::memset(thumbnail, 0, SNAPSHOT_SIZE);
}

// Reads one record back as the demo reader does (short turning records).
void ReadDemoTiccmd(ticcmd_t *cmd)
{
    cmd->forwardmove = static_cast<int8_t>(*demo_p++);
    cmd->sidemove = static_cast<int8_t>(*demo_p++);
    cmd->angleturn = static_cast<int16_t>(static_cast<unsigned>(*demo_p++) << 8);
    cmd->buttons = *demo_p++;
}
} // namespace

namespace
{

class Ticker : public testing::Test
{
  protected:
    kvtest::SavedGameFlags saved_flags_;
    kvtest::KeptInts kept_{&gameepisode, &gamemap};
    void SetUp() override
    {
        // The play tic walks the thinker lists: start them empty.
        P_InitThinkers();
        std::memset(cmds, 0, sizeof(cmds));
        netcmds = cmds;
        std::memset(players, 0, sizeof(players));
        std::memset(playeringame, 0, sizeof(playeringame));
        playeringame[0] = 1;
        gamestate = GAMESTATE_LEVEL;
        gameaction = GAMEACTION_NONE;
        gameepisode = gamemap = 1; // a level whose end goes to the intermission
        gametic = 0;
        paused = menuactive = netgame = demoplayback = demorecording = 0;
        S_StopMusic(); // an earlier test may have left a song playing
        loads = completions = saves = 0;
        setups.clear();
        G_ResetTickerState();
        setup_level_hook = SetupLevel;
        kvtest::doubles::begin_intermission = [] { ++completions; };
        saved_hooks_ = frame_hooks;
        frame_save_finished = frame_hooks.save_finished;
        frame_hooks.save_finished = SaveFinished;
        saved_thumbnail_ = save_thumbnail;
        save_thumbnail = NoThumbnail;
        saved_folder_ = basesavegame;
        basesavegame = const_cast<char *>(save_dir_.path.c_str());
        kvtest::doubles::read_demo_ticcmd = ReadDemoTiccmd;
    }
    void TearDown() override
    {
        netcmds = nullptr;
        setup_level_hook = P_SetupLevel;
        kvtest::doubles::Reset();
        frame_hooks = saved_hooks_;
        save_thumbnail = saved_thumbnail_;
        basesavegame = saved_folder_;
    }
    kvtest::TempDir save_dir_;
    frame_hooks_t saved_hooks_{};
    void (*saved_thumbnail_)(byte *) = nullptr;
    char *saved_folder_ = nullptr;
    ticcmd_t cmds[NET_MAXPLAYERS];
};

TEST_F(Ticker, RequestsRunAtTheNextTic)
{
    gameaction = GAMEACTION_LOAD_LEVEL;
    gameaction = GAMEACTION_COMPLETED;   // the later request wins
    EXPECT_EQ(loads, 0);
    G_Ticker();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(gamestate, GAMESTATE_INTERMISSION);
    EXPECT_EQ(gameaction, GAMEACTION_NONE);
}

TEST_F(Ticker, RebornReloadsTheLevelUnlessRestartPending)
{
    // The palette the automap's colours are set from at the first new game.
    kvtest::TempDir dir;
    kvtest::LoadWad(dir.File("data.wad"), {{"PLAYPAL", kvtest::MakePlaypal(1)}});
    players[0].playerstate = PLAYER_REBORN;
    G_Ticker();
    EXPECT_EQ(loads, 1);

    players[0].playerstate = PLAYER_REBORN;
    gameaction = GAMEACTION_RELOAD_LEVEL;
    gameskill = SKILL_3;
    G_Ticker();
    EXPECT_EQ(loads, 2);   // one restart, not a load as well
    EXPECT_EQ(gameaction, GAMEACTION_NONE);
}

TEST_F(Ticker, MenuHoldsTheTicOutsideNetGames)
{
    struct Case
    {
        int menu, net, pause;
        bool held;
    } cases[] = {{1, 0, 0, true}, {1, 1, 0, false}, {0, 0, 2, true}, {0, 0, 1, false}};
    for (const Case &c : cases)
    {
        menuactive = c.menu;
        netgame = c.net;
        paused = c.pause;
        true_basetic = 0;
        cmds[0].forwardmove = 9;
        players[0].cmd.forwardmove = 0;
        G_Ticker();
        EXPECT_EQ(players[0].cmd.forwardmove, c.held ? 0 : 9);
        EXPECT_EQ(true_basetic, c.held ? 1 : 0);
    }
}

TEST_F(Ticker, SpecialButtons)
{
    cmds[0].buttons = BUTTON_SPECIAL | SPECIAL_SAVE | (5 << BUTTON_SAVE_SHIFT);
    savedescription[0] = '\0';
    G_Ticker();
    EXPECT_EQ(gameaction, GAMEACTION_SAVE_GAME);
    EXPECT_EQ(savegameslot, 5);
    EXPECT_STREQ(savedescription, "NET GAME");
    cmds[0].buttons = 0;
    G_Ticker();
    EXPECT_EQ(saves, 1);

    cmds[0].buttons = BUTTON_SPECIAL | SPECIAL_PAUSE;
    mus_paused = 0;
    G_Ticker();
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(mus_paused, 0);   // no song is playing, so none is marked paused
    G_Ticker();
    EXPECT_EQ(paused, 0);

    cmds[0].buttons = BUTTON_SPECIAL | SPECIAL_RESTART;
    G_Ticker();
    EXPECT_EQ(gameaction, GAMEACTION_RELOAD_LEVEL);
}

TEST_F(Ticker, RecordedCommandIsWhatTheDemoHolds)
{
    demorecording = 1;
    longtics = 0;
    maxdemosize = 20;
    demobuffer = static_cast<byte *>(Z_Malloc(maxdemosize, TAG_STATIC, nullptr));
    demo_p = demobuffer;
    cmds[0].forwardmove = 25;
    cmds[0].sidemove = -3;
    cmds[0].angleturn = 1000;
    cmds[0].buttons = BUTTON_ATTACK;
    for (int tic = 0; tic < 10; ++tic)
    {
        G_Ticker();
        EXPECT_EQ(players[0].cmd.angleturn, 1024);   // (1000 + 128) >> 8, times 256
        EXPECT_EQ(players[0].cmd.forwardmove, 25);
        EXPECT_EQ(players[0].cmd.sidemove, -3);
    }
    EXPECT_EQ(demo_p - demobuffer, 40);
    EXPECT_GE(maxdemosize, 40u + 16u);
    EXPECT_EQ(demobuffer[36], 25);
    Z_Free(demobuffer);
    demobuffer = demo_p = nullptr;
    maxdemosize = 0;
    demorecording = 0;
}

// A demo started by the ticker sets its level up for playback whatever the
// user's own sight-test and blockmap settings are: the play action is still
// pending while the level starts.
TEST_F(Ticker, DemoLevelStartsInCriticalPlay)
{
    std::vector<uint8_t> demo = {221, 0x1d, 'T', 'V', 'Q', 0xe6, 0x00, 2, 1, 1, 0, 0};
    std::vector<uint8_t> options(21, 0);
    options[20] = 25;
    demo.insert(demo.end(), options.begin(), options.end());
    demo.insert(demo.end(), 25, 0);
    demo.insert(demo.end(), {1, 0, 0, 0});
    demo.insert(demo.end(), 28, 0);
    demo.insert(demo.end(), {0, 0, 0, 0, 0, 0x80});
    kvtest::TempDir dir;
    // The marker of the demo's map: a demo starts only on a map of the data.
    kvtest::LoadWad(dir.File("demo.wad"), {{"PLAYPAL", kvtest::MakePlaypal(1)}, {"DEMO1", demo}, {"E1M1", {}}});
    const kvtest::Kept kept_fix{blockmapfix};
    const kvtest::Kept kept_sight{checksight12};
    const m_scope_end_t demo_let_go{[] {
        if (demobuffer)
        {
            Z_Free(demobuffer);
        }
        demobuffer = demo_p = nullptr;
        demoplayback = 0;
        critical = 0;
    }};
    gamemode = GAMEMODE_REGISTERED; // the demo's map is an episode map
    blockmapfix = 1;
    checksight12 = 1;
    singledemo = 0;
    gamestate = GAMESTATE_DEMOSCREEN;
    static char name[] = "demo1";
    G_DeferedPlayDemo(name);
    G_Ticker();
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].critical, 1);
    EXPECT_TRUE(setups[0].tvq_sight) << "the sight test the demo was recorded with";
    EXPECT_FALSE(setups[0].blockmap_fix);
    EXPECT_EQ(demoplayback, 1);
    EXPECT_EQ(gameaction, GAMEACTION_NONE);
}

TEST_F(Ticker, ConsistencyFailureIsFatalAfterTic128)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    netgame = 1;
    mobj_t body = {};
    body.x = 0x1234;
    players[0].mo = &body;
    gametic = 100;
    cmds[0].consistancy = 77;   // not tested yet
    G_Ticker();
    EXPECT_EQ(consistancy[0][100], 0x34);
    gametic = 228;               // same slot, tested now
    EXPECT_EXIT(G_Ticker(), testing::ExitedWithCode(255), "consistency failure \\(77 should be 52\\)");
    cmds[0].consistancy = 0x34;
    G_Ticker();
    players[0].mo = nullptr;
    netgame = 0;
}

TEST_F(Ticker, SlowMotionEases)
{
    const int down[] = {83250, 70688, 61266, 54200, 48900, 44925, 41944, 39444, 36944, 34444, 33000, 33000};
    slow_motion_factor = 100000;
    slow_motion = 1;
    for (int expected : down)
    {
        G_Ticker();
        EXPECT_EQ(slow_motion_factor, expected);
    }
    slow_motion = 0;
    G_Ticker();
    EXPECT_EQ(slow_motion_factor, 49750);
    G_Ticker();
    EXPECT_EQ(slow_motion_factor, 62312);
    for (int i = 0; i < 20; ++i)
    {
        G_Ticker();
    }
    EXPECT_EQ(slow_motion_factor, 100000);
}

TEST_F(Ticker, WorldDoneQueuesLevelStartAutosave)
{
    autosave = 1;
    autosave_interval = 0;
    casual_play = 1;
    wminfo.next_episode = 0;
    wminfo.next = 4;
    gamestate = GAMESTATE_INTERMISSION;
    gameaction = GAMEACTION_WORLD_DONE;
    G_Ticker();
    EXPECT_EQ(gamestate, GAMESTATE_LEVEL);
    EXPECT_EQ(gamemap, 5);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(gameaction, GAMEACTION_SAVE_AUTOSAVE);
    G_Ticker();
    EXPECT_EQ(saves, 1);   // written at the start of the second tic
    autosave = 0;
}

TEST_F(Ticker, PeriodicAutosaveCountsPlayedTics)
{
    autosave = 1;
    autosave_interval = 1;   // 35 tics
    casual_play = 1;
    autosave_countdown = 3;
    for (int i = 0; i < 6; ++i)
    {
        ++leveltime;         // the level ran during this tic
        G_Ticker();
    }
    EXPECT_EQ(saves, 1);
    autosave = 0;
    autosave_interval = 0;
}

} // namespace

} // namespace test_ticker
