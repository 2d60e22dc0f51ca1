// The tic runner driven by an injected clock: tics run at 35 per second
// scaled by the game speed, never more than the build-ahead limit at once,
// an uncapped loop with nothing due returns at once, and a play tic cut by
// its work budget, or one that took longer than a tic lasts at the game's
// speed, is the last of its call (the main loop draws a frame after each
// call), in single play, a network game and a demo's playback; every tic
// still runs once, in order.  A quit signalled in the middle of a tic ends
// it at its next step, and the program as any quit does.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "actors/p_mobj.h"
#include "actors/p_ticcost.h"
#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/m_cfgfile.h"
#include "frame/d_loop.h"
#include "frame/g_game.h"
#include "frame_doubles.h"
#include "state/d_state.h"
#include "frame/i_input.h"
#include "frame/i_video.h"
#include "net/net_client.h"
#include "saves/g_demo.h"
#include "screens/st_settings.h"
#include "window_events.h"
#include "support/game_flags.h"
#include "support/kept_ints.h"
#include "support/test_env.h"
#include "support/tic_harness.h"
#include "world/p_maputl.h"

namespace
{

// A performance counter of 35000 counts per second: 1000 counts per tic.
uint64_t fake_counter = 1;
uint64_t FakeCounter(void)
{
    return fake_counter;
}
uint64_t FakeFrequency(void)
{
    return 35000;
}

void AdvanceTics(int tics)
{
    fake_counter += static_cast<uint64_t>(tics) * 1000;
}

class TicRunner : public ::testing::Test
{
  protected:
    kvtest::SavedGameFlags saved_flags_;
    // The loop's and the network client's settings the set-up and the
    // tests change.
    kvtest::KeptInts kept_{&ticdup, &singletics, &uncapped, &screenvisible, &new_sync, &net_client_connected,
                           &drone, &nosfxparm, &gametic, &maketic, &realtic_clock_rate};
    void SetUp() override
    {
        saved_counter_ = I_PerformanceCounter;
        saved_frequency_ = I_PerformanceFrequency;
        I_PerformanceCounter = FakeCounter;
        I_PerformanceFrequency = FakeFrequency;
        fake_counter = 1;
        time_scale = 100;
        // The game clock's base is a reading of the counter it ran on
        // before (the real one, if an earlier test read the time): a base
        // from another counter puts the steps below at a random phase, so
        // a step could run two tics or none and the runner would wait for
        // a clock that never moves.
        basecounter = 0;
        basecounter_scaled = 0;
        I_InitTimer();
        // Start the game clock half a tic past a tic boundary, so that
        // whole-tic steps never land on a rounding edge.
        I_GetTime();
        fake_counter += 500;

        gametic = 0;
        maketic = 0;
        // No level: the tics counted here run no play simulation (an
        // earlier test may have left a level's state behind).
        gamestate = GAMESTATE_DEMOSCREEN;
        ticdup = 1;
        singletics = 0;
        uncapped = 0;
        screenvisible = 1;
        new_sync = 1;
        net_client_connected = 0;
        drone = 0;
        nosfxparm = 1;
        strictmode = 0;
        casual_play = 1;
        realtic_clock_rate = 100;
        oldentertics = I_GetTime();
        lasttime = D_AdjustedTime();
        skiptics = 0;
        D_ClearEvents();
    }

    // The clock back on the counter it ran on before, restarted, so that
    // what runs next sees time pass.
    void TearDown() override
    {
        I_PerformanceCounter = saved_counter_;
        I_PerformanceFrequency = saved_frequency_;
        time_scale = 100;
        realtic_clock_rate = 100;
        strictmode = 0;
        basecounter = 0;
        basecounter_scaled = 0;
        I_InitTimer();
    }

    uint64_t (*saved_counter_)(void) = nullptr;
    uint64_t (*saved_frequency_)(void) = nullptr;
};

TEST_F(TicRunner, RunsEachElapsedTicOnce)
{
    for (int i = 0; i < 10; ++i)
    {
        AdvanceTics(1);
        TryRunTics();
        EXPECT_EQ(gametic, i + 1);
        EXPECT_LE(maketic - gametic, 2);
    }
}

TEST_F(TicRunner, StallRunsNoMoreThanTheBuildAheadLimit)
{
    AdvanceTics(10);
    TryRunTics();
    // Sets 0, 1 and 2 are built (at most 2 ahead of the game), the rest of
    // the stall is dropped.
    EXPECT_EQ(maketic, 3);
    EXPECT_EQ(gametic, 3);

    AdvanceTics(1);
    TryRunTics();
    EXPECT_EQ(gametic, 4);
}

TEST_F(TicRunner, UncappedWithNothingDueReturnsAtOnce)
{
    uncapped = 1;
    TryRunTics();
    EXPECT_EQ(gametic, 0);
    EXPECT_EQ(maketic, 0);

    AdvanceTics(1);
    TryRunTics();
    EXPECT_EQ(gametic, 1);
}

TEST_F(TicRunner, GameSpeedScalesTheClock)
{
    struct
    {
        int rate;
        int seconds;
        int tics;
    } cases[] = {{100, 1, 35}, {200, 1, 70}, {50, 2, 35}, {10, 10, 35}, {1000, 1, 350}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.rate);
        realtic_clock_rate = c.rate;
        G_SetTimeScale();
        const int start = I_GetTime();
        fake_counter += static_cast<uint64_t>(c.seconds) * 35000;
        EXPECT_EQ(I_GetTime() - start, c.tics);
    }
}

TEST_F(TicRunner, StrictModeIgnoresTheGameSpeed)
{
    strictmode = 1;
    realtic_clock_rate = 300;
    G_SetTimeScale();
    EXPECT_EQ(time_scale, 100);
}

TEST_F(TicRunner, SetRepeatedOverTicdupDeliversSpecialsOnce)
{
    ticdup = 2;
    oldentertics = I_GetTime() / ticdup;
    lasttime = D_AdjustedTime() / ticdup;
    AdvanceTics(2);
    // Build the set by hand so that it carries a chat character and a
    // special button.
    maketic = 1;
    ticdata[0].cmds[0] = {};
    ticdata[0].cmds[0].chatchar = 'x';
    ticdata[0].cmds[0].buttons = BUTTON_SPECIAL | SPECIAL_PAUSE;
    ticdata[0].ingame[0] = 1;
    lasttime = D_AdjustedTime() / ticdup; // nothing more to build
    TryRunTics();
    EXPECT_EQ(gametic, 2);
    EXPECT_EQ(ticdata[0].cmds[0].chatchar, 0);
    EXPECT_EQ(ticdata[0].cmds[0].buttons, 0);
}

// A play tic as the level's thinker saw it: the call of the tic runner it
// ran in, its level time and the commands of players 0 and 1.
struct RunTic
{
    int call;
    int tic;
    int cmd[2];
};
std::vector<RunTic> ran;
int runner_call;

// Three tics in a row run over their budget, and three later ones take
// longer than a tic lasts (in a network game of two tics a set, each run
// holds a first and a second tic of a set); the others spend little,
// quickly.
enum TicKind
{
    QUICK,
    CUT,
    SLOW,
};
TicKind KindOf(int tic)
{
    if (tic >= 2 && tic <= 4)
    {
        return CUT;
    }
    return tic >= 8 && tic <= 10 ? SLOW : QUICK;
}

// Milliseconds of the clock that the first tic of a level takes, when not 0.
uint32_t first_tic_ms;

// The level's one thinker: notes the tic; in a cut tic it runs away,
// spending the whole budget, and asks for more, as a runaway patch's action
// would; a slow tic takes a tic and a half of the clock.
void NotingThinker(thinker_t *)
{
    ran.push_back({runner_call, leveltime, {players[0].cmd.forwardmove, players[1].cmd.forwardmove}});
    switch (KindOf(leveltime))
    {
        case CUT:
            kvtest::SpendTicOnARunaway();
            EXPECT_FALSE(P_TicBudgetLeft());
            break;
        case SLOW:
            AdvanceTics(1);
            fake_counter += 500;
            break;
        case QUICK:
            break;
    }
    if (leveltime == 0)
    {
        fake_counter += uint64_t{first_tic_ms} * 35; // 35 counts a millisecond
    }
}

// The command of player p in set s of a network game, or at tic s of a demo.
int CommandOf(int s, int p)
{
    return 1 + (2 * s + p) % 49;
}

int demo_reads;
void ReadDemoTiccmd(ticcmd_t *cmd)
{
    *cmd = {};
    cmd->forwardmove = static_cast<int8_t>(CommandOf(demo_reads++, 0));
}

// A level of one thinker in play, its players' state and the tics' notes
// put back after.
class CutTics : public TicRunner
{
  protected:
    kvtest::KeptInts kept_level_{&leveltime, &oldleveltime, &recvtic,  &offsetms,
                                 &playback_tic, &rewind_auto, &autosave, &advancedemo};
    void SetUp() override
    {
        TicRunner::SetUp();
        std::memcpy(saved_players_, players, sizeof players);
        std::memcpy(saved_ingame_, playeringame, sizeof playeringame);
        std::memcpy(saved_local_ingame_, local_playeringame, sizeof local_playeringame);
        kvtest::doubles::read_demo_ticcmd = ReadDemoTiccmd;
    }
    void TearDown() override
    {
        P_InitThinkers();
        P_ResetTicBudgetLevel();
        kvtest::doubles::Reset();
        std::memcpy(players, saved_players_, sizeof players);
        std::memcpy(playeringame, saved_ingame_, sizeof playeringame);
        std::memcpy(local_playeringame, saved_local_ingame_, sizeof local_playeringame);
        TicRunner::TearDown();
    }

    // A single player's level in play from its first tic, nothing run yet.
    void StartLevel()
    {
        gametic = maketic = 0;
        ticdup = 1;
        net_client_connected = 0;
        oldentertics = I_GetTime();
        lasttime = D_AdjustedTime();
        P_InitThinkers();
        thinker_ = {};
        thinker_.function = NotingThinker;
        P_AddThinker(&thinker_);
        std::memset(players, 0, sizeof players);
        std::memset(playeringame, 0, sizeof playeringame);
        playeringame[0] = 1;
        gamestate = GAMESTATE_LEVEL;
        gameaction = GAMEACTION_NONE;
        leveltime = 0;
        offsetms = 0;
        rewind_auto = autosave = 0;
        advancedemo = 0; // a title page an earlier test ran may have asked for the next
        paused = menuactive = netgame = demoplayback = demorecording = 0;
        G_ResetTickerState();
        ran.clear();
        demo_reads = 0;
        first_tic_ms = 0;
    }

    // Calls the tic runner, the clock three tics on before each call (the
    // time a slow tic takes), until `tics` tics ran.
    void RunCalls(int tics)
    {
        for (runner_call = 0; static_cast<int>(ran.size()) < tics && runner_call < 4 * tics; ++runner_call)
        {
            AdvanceTics(3);
            TryRunTics();
        }
    }

    thinker_t thinker_{};
    player_t saved_players_[MAXPLAYERS];
    int saved_ingame_[MAXPLAYERS];
    int saved_local_ingame_[8];
};

TEST_F(CutTics, ACutTicIsTheLastOfItsCallAndEveryTicRunsOnceInOrder)
{
    constexpr int kTics = 14;
    struct Case
    {
        const char *what;
        bool net;       // a player of a network game of two, two tics a set
        bool playback;  // the commands come from a demo
        int (*command)(int tic, int player);
    };
    const Case cases[] = {
        {"single play", false, false, [](int, int) { return 0; }},
        {"network game", true, false, [](int tic, int p) { return CommandOf(tic / 2, p); }},
        {"demo playback", false, true, [](int tic, int p) { return p == 0 ? CommandOf(tic, 0) : 0; }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        StartLevel();
        if (c.net)
        {
            net_client_connected = 1;
            ticdup = 2;
            playeringame[1] = 1;
            local_playeringame[0] = local_playeringame[1] = 1;
            for (int set = 0; set < kTics / ticdup; ++set)
            {
                for (int p = 0; p < 2; ++p)
                {
                    ticdata[set].cmds[p] = {};
                    ticdata[set].cmds[p].forwardmove = static_cast<int8_t>(CommandOf(set, p));
                    ticdata[set].ingame[p] = 1;
                }
            }
            // Every set came from the server; this player's own commands
            // are built far ahead, so that the runner builds and sends none.
            recvtic = kTics / ticdup;
            maketic = recvtic + BACKUPTICS / 2;
            oldentertics = I_GetTime() / ticdup;
            lasttime = D_AdjustedTime() / ticdup;
        }
        demoplayback = c.playback;

        RunCalls(kTics);
        ASSERT_GE(ran.size(), static_cast<size_t>(kTics));
        std::vector<int> tics_of_call(static_cast<size_t>(runner_call));
        for (size_t i = 0; i < ran.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(ran[i].tic, static_cast<int>(i)) << "each tic once, in order";
            EXPECT_EQ(ran[i].cmd[0], c.command(ran[i].tic, 0));
            EXPECT_EQ(ran[i].cmd[1], c.command(ran[i].tic, 1));
            if (KindOf(ran[i].tic) != QUICK && i + 1 < ran.size())
            {
                EXPECT_LT(ran[i].call, ran[i + 1].call) << "a frame comes after a cut or slow tic";
            }
            ++tics_of_call[static_cast<size_t>(ran[i].call)];
        }
        EXPECT_GE(*std::max_element(tics_of_call.begin(), tics_of_call.end()), 3)
            << "tics that were not cut run several to a call";
    }
}

// A tic is slow when it took longer than a tic lasts at the game's speed
// (1/35 s at 100 %, twice that at 50 %, half at 200 %): then it is the last
// of its call, else the tics due after it run in the same call.
TEST_F(CutTics, ATicLongerThanATicLastsAtTheGameSpeedIsTheLastOfItsCall)
{
    struct Case
    {
        int speed;
        uint32_t ms; // what the first tic takes
        bool last;
    };
    const Case cases[] = {{100, 28, false}, {100, 29, true}, {50, 57, false},
                          {50, 58, true},   {200, 14, false}, {200, 15, true}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.speed << " %, " << c.ms << " ms");
        realtic_clock_rate = c.speed;
        G_SetTimeScale();
        StartLevel();
        first_tic_ms = c.ms;
        runner_call = 0;
        // Three tics of the game's clock are due.
        fake_counter += uint64_t{3000} * 100 / static_cast<uint64_t>(c.speed);
        TryRunTics();
        ASSERT_FALSE(ran.empty());
        EXPECT_EQ(ran.size(), c.last ? 1u : 3u);
    }
}

// A quit signalled in the middle of a long tic, as SIGTERM reaches the game
// program (its own handler raises the flag), by the third of five thinkers:
// the tic ends at its next step (the thinker after, or the weighed step
// the third goes on to), so the tic never finishes, and the program ends
// as on any quit: status 0, the configuration written.
int thinkers_run;
int steps_back; // the third thinker's step after the signal returned
void (*after_signal)(void);

void SignallingThinker(thinker_t *)
{
    if (++thinkers_run == 3)
    {
        raise(SIGTERM); // delivered to this thread before raise returns
        after_signal();
        ++steps_back;
    }
}

void ReportTheTic(void)
{
    std::fprintf(stderr, "%d thinkers ran, %d steps came back, level time %d, game tic %d\n", thinkers_run,
                 steps_back, leveltime, gametic);
}

// The level's thinkers for a quit test: each runs think when the tic walks
// it.
void ThinkersOf(std::span<thinker_t> thinkers, void (*think)(thinker_t *))
{
    P_InitThinkers();
    for (thinker_t &th : thinkers)
    {
        th = {};
        th.function = think;
        P_AddThinker(&th);
    }
}

// A forked child's configuration: read from config, written there at exit.
void UseConfigFile(const std::string &config)
{
    free(defaultfile);
    defaultfile = strdup(config.c_str());
    M_LoadDefaults();
}

TEST_F(CutTics, AQuitSignalledInATicEndsItAtItsNextStepAndTheProgram)
{
    const struct
    {
        const char *what;
        void (*step)(void); // what the third thinker does after the signal
        int back;           // whether that returns
    } cases[] = {
        {"the next thinker", [] {}, 1},
        {"a weighed step", [] { P_TicCost(1); }, 0},
        {"a budget question", [] { (void)P_TicBudgetLeft(); }, 0},
    };
    kvtest::TempDir dir;
    const std::string config = dir.File("kestro-vark.cfg");
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::remove(config.c_str());
        StartLevel();
        thinker_t thinkers[5] = {};
        ThinkersOf(thinkers, SignallingThinker);
        after_signal = c.step;
        EXPECT_EXIT(
            {
                I_ResetSystemState();
                UseConfigFile(config);
                I_AtExitPrio(M_SaveDefaults, false, "M_SaveDefaults", 2);
                I_AtExitPrio(ReportTheTic, true, "ReportTheTic", 0);
                kvtest::DefaultSignals();
                I_CatchQuitSignals();
                I_ArmQuitAnswer(I_Quit);
                thinkers_run = steps_back = 0;
                AdvanceTics(1);
                try
                {
                    TryRunTics();
                }
                catch (const quit_unwind_t &)
                {
                    I_RunQuitAnswer(); // as the main loop answers it
                }
                std::exit(3); // the tic ran whole
            },
            testing::ExitedWithCode(0),
            "3 thinkers ran, " + std::to_string(c.back) + " steps came back, level time 0, game tic 0\n");
        EXPECT_FALSE(kvtest::ReadFile(config).empty()) << "the configuration is written";
    }
}

// A step that changes a saved setting for its duration and puts it back
// as it ends, however it ends (a test double of any step that does), and
// meets a quit inside: signalled, or the window's close once a look at
// the window system is due.  The quit unwinds the tic through the step,
// which puts the setting back, and only then the exit writes the
// configuration: it holds the player's value.  The unwinding also leaves
// no movement check under way, the events the look pumped stay queued,
// and the recording keeps the commands of the whole tics before, not the
// command of the tic that never finished.  The quit comes in the second
// of two tics, at its second thinker.
void (*cause_quit)(void);
mobj_t moving_thing;

byte recorded[64];
void ReadRecordedTiccmd(ticcmd_t *cmd)
{
    *cmd = {};
    demo_p += 4; // as the reader steps over what was just recorded
}

void ChangingThinker(thinker_t *)
{
    if (++thinkers_run != 6)
    {
        return;
    }
    struct passing_t
    {
        int was = hud_crosshair;
        passing_t() { hud_crosshair = 0; }
        ~passing_t() { hud_crosshair = was; }
    } passing;
    tmthing = &moving_thing; // a movement check under way
    cause_quit();
    P_TicCost(1);
    ++steps_back;
    tmthing = nullptr;
}

void Signal(void)
{
    raise(SIGTERM);
}

// The close waits in the queue behind a key; a step before the look is
// due comes back, the one after unwinds.
void CloseTheWindow(void)
{
    kvtest::PushKeyThenClose();
    P_TicCost(1);
    ++steps_back;
    I_MarkQuitPollDue();
}

void ReportTheUnwoundTic(void)
{
    std::fprintf(stderr,
                 "%d thinkers ran, %d steps came back, game tic %d, crosshair %d, tmthing %s, key %s, "
                 "recorded %d bytes\n",
                 thinkers_run, steps_back, gametic, hud_crosshair, tmthing ? "set" : "clear",
                 SDL_HasEvent(SDL_KEYDOWN) ? "queued" : "gone", static_cast<int>(demo_p - demobuffer));
}

TEST_F(CutTics, AQuitInsideAStepUnwindsThroughItBeforeTheConfigurationIsWritten)
{
    const struct
    {
        const char *what;
        void (*cause)(void);
        const char *report;
    } cases[] = {
        {"SIGTERM", Signal,
         "6 thinkers ran, 0 steps came back, game tic 1, crosshair 4, tmthing clear, key gone, recorded 4 bytes\n"},
        {"the window's close", CloseTheWindow,
         "6 thinkers ran, 1 steps came back, game tic 1, crosshair 4, tmthing clear, key queued, recorded 4 bytes\n"},
    };
    kvtest::TempDir dir;
    const std::string config = dir.File("kestro-vark.cfg");
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::remove(config.c_str());
        StartLevel();
        thinker_t thinkers[4] = {};
        ThinkersOf(thinkers, ChangingThinker);
        cause_quit = c.cause;
        EXPECT_EXIT(
            {
                I_ResetSystemState();
                if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
                {
                    std::exit(2);
                }
                SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
                UseConfigFile(config);
                hud_crosshair = 4; // the player's
                rewind_auto = autosave = 0; // as the level started: no save in the first tic
                I_AtExitPrio(M_SaveDefaults, false, "M_SaveDefaults", 2);
                I_AtExitPrio(ReportTheUnwoundTic, true, "ReportTheUnwoundTic", 0);
                kvtest::DefaultSignals();
                I_CatchQuitSignals();
                i_quit_poll_ms = 3600 * 1000; // the test makes the look due
                I_SetQuitPoll(I_WindowCloseWaiting);
                I_ArmQuitAnswer(I_Quit);
                thinkers_run = steps_back = 0;
                demorecording = 1;
                demobuffer = demo_p = recorded;
                maxdemosize = sizeof recorded;
                kvtest::doubles::read_demo_ticcmd = ReadRecordedTiccmd;
                AdvanceTics(2);
                try
                {
                    TryRunTics();
                }
                catch (const quit_unwind_t &)
                {
                    I_RunQuitAnswer(); // as the main loop answers it
                }
                std::exit(3); // the tic ran whole
            },
            testing::ExitedWithCode(0), c.report);
        const std::vector<uint8_t> saved = kvtest::ReadFile(config);
        const std::string text(saved.begin(), saved.end());
        const size_t at = text.find("\nhud_crosshair ");
        ASSERT_NE(at, std::string::npos) << "the configuration is written";
        const size_t end = text.find('\n', at + 1);
        const std::string line = text.substr(at + 1, end - at - 1);
        EXPECT_EQ(line.substr(line.find_last_not_of("0123456789") + 1), "4") << line;
    }
}

TEST(GameSpeedOption, LeadingNumberIsTheSpeed)
{
    static char arg0[] = "kestro-vark", arg1[] = "-speed";
    struct Case
    {
        const char *value;
        int scale;
    };
    const Case cases[] = {{"50", 50}, {"50x", 50}, {"200%", 200}, {" 10", 10}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.value);
        std::string value = c.value;
        char *args[] = {arg0, arg1, value.data()};
        myargc = 3;
        myargv = args;
        strictmode = 0;
        net_client_connected = 0;
        realtic_clock_rate = 100;
        G_SetTimeScale();
        EXPECT_EQ(time_scale, c.scale);
    }
    myargc = 0;
    myargv = nullptr;
    G_SetTimeScale();
}

void RunWithSpeed(const char *text)
{
    static char arg0[] = "kestro-vark", arg1[] = "-speed";
    std::string value = text;
    char *args[] = {arg0, arg1, value.data()};
    myargc = 3;
    myargv = args;
    strictmode = 0;
    net_client_connected = 0;
    G_SetTimeScale();
}

TEST(GameSpeedOption, OutOfRangeOrUnreadableSpeedIsFatal)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    struct Case
    {
        const char *value;
        const char *message;
    };
    const Case cases[] = {
        {"5", "Invalid parameter '5' for -speed, valid values are 10-1000."},
        {"5x", "Invalid parameter '5x' for -speed, valid values are 10-1000."},
        {"1001", "Invalid parameter '1001' for -speed, valid values are 10-1000."},
        {"fast", "Invalid parameter 'fast' for -speed, valid values are 10-1000."},
        // Named as written, past 63 and 64 bits too.
        {"9223372036854775808",
         "Invalid parameter '9223372036854775808' for -speed, valid values are 10-1000."},
        {"18446744073709551617",
         "Invalid parameter '18446744073709551617' for -speed, valid values are 10-1000."},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EXIT(RunWithSpeed(c.value), testing::ExitedWithCode(255), c.message);
    }
}

} // namespace
