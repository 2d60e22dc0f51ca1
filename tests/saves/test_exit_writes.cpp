// The program's exit writes first: two quit signals close together, during
// play, while a player's save is being written or while an autosave is,
// end the program with status 0, the configuration written with the
// player's values, a player's save whole and an autosave given up (the
// slot keeps its earlier save), with no temporary file left; the menu's
// quit gives an autosave under way up as a signal does.  Each case runs
// the program's own exit steps (D_AtExitSteps) in a child started afresh
// (the save writer's thread is the process's own), which reports what
// the exit left once it has written, from an exit function after the
// writes.  The second signal is known to come before the writes: the
// writer's write that raises both holds the save until they came, and a
// shutdown step of the exit waits for it.  A child catches the signal it
// sends whatever the test program inherited (a background job starts with
// SIGINT ignored), and one that never ends (an exit waiting for a save
// it never gives up) says so as the run's time runs out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/i_system.h"
#include "core/m_cfgfile.h"
#include "core/m_filesave.h"
#include "frame/d_main.h"
#include "frame/i_input.h"
#include "saves/g_demo.h"
#include "saves/g_load.h"
#include "saves/g_save.h"
#include "screens/st_settings.h"
#include "support/json_tree.h"
#include "support/save_game.h"
#include "support/players_exit.h"
#include "support/test_env.h"

namespace test_exit_writes
{

namespace
{

enum class When
{
    PLAY,        // the signals come during play
    PLAYER_SAVE, // while a save the player asked for is written
    AUTOSAVE,    // while an autosave is written
    MENU_QUIT,   // no signal: the menu's quit while an autosave is written
};

// The case a child runs, and what its exit reports on.
int quit_signal;
int apart_ms;
std::atomic<int> writes_seen;
std::atomic<bool> second_sent;
std::atomic<bool> exit_begun;
const kvtest::SaveGame *game;
std::vector<uint8_t> earlier;
std::string config;

// Both signals, apart_ms apart, on this thread (each is handled before
// raise returns).
void SendTwoSignals()
{
    raise(quit_signal);
    usleep(static_cast<useconds_t>(apart_ms) * 1000);
    raise(quit_signal);
    second_sent = true;
    second_sent.notify_all();
}

// The writer's first write of the save under way: both signals come while
// it is written, or (the menu's quit) it waits until the exit has begun.
ssize_t WriteAtTheQuit(int fd, const void *data, size_t length)
{
    if (writes_seen.fetch_add(1) == 0)
    {
        if (quit_signal != 0)
        {
            SendTwoSignals();
        }
        else
        {
            exit_begun.wait(false);
        }
    }
    return write(fd, data, length);
}

// A step of the exit before its writes: a subsystem's shutdown that takes
// until the second signal has come.
void ShutDownAfterTheSecondSignal()
{
    if (quit_signal != 0)
    {
        second_sent.wait(false);
    }
}

// The exit's first step, run before it waits for the saves: the writer's
// held write may go on.
void ExitBegins()
{
    exit_begun = true;
    exit_begun.notify_all();
}

// What the exit left, told from its last step: the configuration's
// crosshair, the slot's save and the temporary files.  The folder goes
// with the report (the child never returns to remove it).
void Report()
{
    const std::string crosshair = kvtest::ConfigNumber(config, "hud_crosshair");
    std::string slot = "none";
    const std::vector<uint8_t> file = kvtest::ReadFile(game->path);
    if (file == earlier)
    {
        slot = "earlier";
    }
    else if (!file.empty())
    {
        // The load's reading answers a quit raised: the flag goes down.
        __atomic_store_n(&i_quit_signalled, 0, __ATOMIC_RELAXED);
        size_t length = 0;
        byte *text = G_UnwrapSave(file.data(), file.size(), &length);
        slot = text ? kvtest::ParseJson(std::string(reinterpret_cast<char *>(text), length))["savedescription"].text
                    : "broken";
        free(text);
    }
    int temporary = 0;
    for (const auto &entry : std::filesystem::directory_iterator(game->dir.path))
    {
        temporary += entry.path().filename().string().find(".tmp") != std::string::npos;
    }
    fprintf(stderr, "crosshair %s, slot %s, %d temporary files\n", crosshair.c_str(), slot.c_str(), temporary);
    std::error_code ignored;
    std::filesystem::remove_all(game->dir.path, ignored);
}

// A child still running as the run's time runs out: its exit never ended.
void NeverEnded(int)
{
    static const char said[] = "the child never ended\n";
    const ssize_t ignored = write(STDERR_FILENO, said, sizeof said - 1);
    (void)ignored;
    _exit(3);
}

// Ends the child with NeverEnded shortly before the run's limit, which no
// passing case comes near however busy the machine.
void EndAtTheRunsEnd()
{
    struct sigaction action = {};
    action.sa_handler = NeverEnded;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm(static_cast<unsigned>(kvtest::SecondsLeft()));
}

// The child: the game with an earlier save in its slot, the program's
// exit steps, its quit signals' handler and its quit armed; then the
// case, answered as the main loop answers a quit.  The signal it sends
// reaches the handler even when the test program was started with it
// ignored.
[[noreturn]] void RunCase(When when, int sig, int apart)
{
    EndAtTheRunsEnd();
    quit_signal = sig;
    apart_ms = apart;
    if (sig != 0)
    {
        signal(sig, SIG_DFL);
    }
    kvtest::StartWithThePlayersExit(config);
    I_AtExitPrio(ExitBegins, true, "ExitBegins", 0);
    I_AtExitPrio(ShutDownAfterTheSecondSignal, true, "ShutDownAfterTheSecondSignal", 1);
    I_AtExitPrio(Report, true, "Report", 3);
    I_CatchQuitSignals();
    I_ArmQuitAnswer(I_Quit);
    m_save_write = WriteAtTheQuit;
    snprintf(savedescription, sizeof(savedescription), "%s", "next");
    std::string path = game->path;
    try
    {
        switch (when)
        {
            case When::PLAY: std::thread(SendTwoSignals).detach(); break;
            case When::PLAYER_SAVE: DoSaveGame(path.data(), true); break;
            case When::AUTOSAVE: DoSaveGame(path.data(), false); break;
            case When::MENU_QUIT:
                DoSaveGame(path.data(), false);
                I_ExitFromMainLoop();
        }
        // The main loop's steps go on until one answers the quit.
        for (;;)
        {
            I_QuitStep();
        }
    }
    catch (const quit_unwind_t &)
    {
        I_RunQuitAnswer();
    }
    std::exit(4);
}

// The child of a fatal error while the main loop hands a save's text (as
// it waits for the writer, which is held until the exit begins, to take
// pieces): the exit's wait for the saves gives the unfinished save up.
// The error is raised once, at the hand-over's wait; the exit's own wait
// goes through the same hook and must wait as the program's does.
[[noreturn]] void RunFatalWhileHanding(bool asked)
{
    EndAtTheRunsEnd();
    quit_signal = 0;
    I_ResetSystemState();
    D_AtExitSteps();
    I_AtExitPrio(ExitBegins, true, "ExitBegins", 0);
    I_AtExitPrio(Report, true, "Report", 3);
    m_save_write = WriteAtTheQuit;
    save_queue_bytes = 1;
    save_queue_shared = 0;
    save_wait_begins = [] {
        save_wait_begins = nullptr;
        I_Error("Out of memory while the save was handed");
    };
    snprintf(savedescription, sizeof(savedescription), "%s", "next");
    std::string path = game->path;
    DoSaveGame(path.data(), asked);
    std::exit(4);
}

// Each case's child starts afresh (threadsafe death tests: the writer's
// thread, which the earlier save starts, must be the child's own), from a
// game whose slot holds an earlier save.
class ExitWrites : public testing::Test
{
  protected:
    void SetUp() override
    {
        style_ = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        game = &fixture_;
        config = fixture_.dir.File("kestro-vark.cfg");
    }
    void TearDown() override
    {
        savedescription[0] = '\0';
        game = nullptr;
        earlier.clear();
        GTEST_FLAG_SET(death_test_style, style_);
    }
    // The earlier save of the slot, of the game with things spawned first.
    void SaveEarlier(int things)
    {
        for (int i = 0; i < things; ++i)
        {
            fixture_.level->Spawn(16 + (i * 11) % 224, 16 + (i * 7) % 96, 1);
        }
        snprintf(savedescription, sizeof(savedescription), "%s", "earlier");
        fixture_.Save();
        earlier = fixture_.file;
        ASSERT_FALSE(earlier.empty());
    }

  private:
    std::string style_;
    kvtest::SaveGame fixture_;
};

TEST_F(ExitWrites, AFatalErrorWhileASaveIsHandedEndsWithTheSlotsEarlierSave)
{
    // A text of a few pieces, the first of which fills the queue.
    ASSERT_NO_FATAL_FAILURE(SaveEarlier(3000));
    for (const bool asked : {false, true})
    {
        SCOPED_TRACE(asked ? "a player's save" : "an autosave");
        EXPECT_EXIT(RunFatalWhileHanding(asked), testing::ExitedWithCode(255),
                    "slot earlier, 0 temporary files\n");
    }
}

TEST_F(ExitWrites, QuitSignalsCloseTogetherAndTheMenusQuitEndWithTheWritesDone)
{
    const struct
    {
        const char *what;
        When when;
        int sig;
        int apart_ms;
        const char *slot;
    } cases[] = {
        {"play, SIGTERM at once", When::PLAY, SIGTERM, 0, "earlier"},
        {"play, SIGTERM 13 ms", When::PLAY, SIGTERM, 13, "earlier"},
        {"play, SIGINT 50 ms", When::PLAY, SIGINT, 50, "earlier"},
        {"player's save, SIGTERM at once", When::PLAYER_SAVE, SIGTERM, 0, "next"},
        {"player's save, SIGTERM 5 ms", When::PLAYER_SAVE, SIGTERM, 5, "next"},
        {"player's save, SIGINT 13 ms", When::PLAYER_SAVE, SIGINT, 13, "next"},
        {"player's save, SIGTERM 50 ms", When::PLAYER_SAVE, SIGTERM, 50, "next"},
        {"autosave, SIGTERM at once", When::AUTOSAVE, SIGTERM, 0, "earlier"},
        {"autosave, SIGINT 5 ms", When::AUTOSAVE, SIGINT, 5, "earlier"},
        {"autosave, SIGTERM 50 ms", When::AUTOSAVE, SIGTERM, 50, "earlier"},
        {"the menu's quit during an autosave", When::MENU_QUIT, 0, 0, "earlier"},
    };
    ASSERT_NO_FATAL_FAILURE(SaveEarlier(0));
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(RunCase(c.when, c.sig, c.apart_ms), testing::ExitedWithCode(0),
                    std::string("crosshair 3, slot ") + c.slot + ", 0 temporary files\n");
    }
}

} // namespace

} // namespace test_exit_writes
