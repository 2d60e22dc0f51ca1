// The whole game program with music from damaged data: a damaged or empty
// song as the looping music of a level never keeps the program from ending
// when the window system asks it to quit (SIGTERM), and an add-on whose
// instrument bank cannot be used changes no byte of the configuration the
// program writes at exit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "support/exit_level.h"
#include "support/game_home.h"
#include "support/music_builder.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

extern char **environ;

namespace
{

using Clock = std::chrono::steady_clock;

struct StoppedRun
{
    int status = -1;            // exit status, or 128 + signal
    std::string err;            // standard error
    bool marker_seen = false;   // SIGTERM was sent after the marker
    double stop_seconds = -1.0; // from SIGTERM to the end of the program
};

// Runs the game program with args in home until `marker` appears in its
// standard error (at most start_limit seconds), then sends SIGTERM and
// waits at most stop_limit seconds for it to end; SIGKILL after that.
StoppedRun RunAndStop(const kvtest::GameHome &home, const std::vector<std::string> &args, const std::string &marker,
                      int start_limit, int stop_limit)
{
    StoppedRun run;
    std::vector<std::string> argv = {kvtest::BuildDir() + "/kestro-vark"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> cargs;
    for (std::string &a : argv)
    {
        cargs.push_back(a.data());
    }
    cargs.push_back(nullptr);
    // The home's entries, then the rest of this process's environment.
    std::vector<std::string> ordered(home.env.begin(), home.env.end());
    for (char **e = environ; *e; ++e)
    {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('=') + 1);
        bool overridden = false;
        for (const std::string &mine : home.env)
        {
            overridden |= mine.compare(0, key.size(), key) == 0;
        }
        if (!overridden)
        {
            ordered.push_back(entry);
        }
    }
    std::vector<char *> cenv;
    for (std::string &e : ordered)
    {
        cenv.push_back(e.data());
    }
    cenv.push_back(nullptr);

    int err_pipe[2];
    if (pipe2(err_pipe, O_CLOEXEC) != 0)
    {
        ADD_FAILURE() << "pipe";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, home.dir.path.c_str());
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, cargs[0], &actions, nullptr, cargs.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    close(err_pipe[1]);
    if (spawned != 0)
    {
        close(err_pipe[0]);
        ADD_FAILURE() << "cannot start " << cargs[0];
        return run;
    }

    Clock::time_point deadline = Clock::now() + std::chrono::seconds(start_limit);
    Clock::time_point stopped_at{};
    bool stopping = false, killed = false;
    for (;;)
    {
        if (!stopping && run.err.find(marker) != std::string::npos)
        {
            run.marker_seen = true;
            kill(pid, SIGTERM);
            stopping = true;
            stopped_at = Clock::now();
            deadline = stopped_at + std::chrono::seconds(stop_limit);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 && !killed)
        {
            kill(pid, SIGKILL);
            killed = true;
        }
        pollfd fd = {err_pipe[0], POLLIN, 0};
        const int ready = poll(&fd, 1, killed ? -1 : static_cast<int>(left > 0 ? left : 0));
        if (ready <= 0)
        {
            continue;
        }
        char buffer[4096];
        const ssize_t n = read(err_pipe[0], buffer, sizeof buffer);
        if (n <= 0)
        {
            break;
        }
        // Enough to see what matters; a flood of lines is a fault of its own.
        if (run.err.size() < (size_t{4} << 20))
        {
            run.err.append(buffer, static_cast<size_t>(n));
        }
    }
    close(err_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (stopping)
    {
        run.stop_seconds = std::chrono::duration<double>(Clock::now() - stopped_at).count();
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (killed)
    {
        ADD_FAILURE() << "killed: " << (stopping ? "it did not end after SIGTERM" : "the marker never came");
    }
    return run;
}

// The options of a run that plays the level's music at once (the level
// ends by itself some seconds later).
std::vector<std::string> LevelArgs(const std::string &iwad, const std::vector<std::string> &more = {})
{
    std::vector<std::string> args = {"-nogui", "-verbose", "-iwad", iwad, "-warp", "1", "8", "-skill", "3"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

const char *const kLevelMusic = "S_ChangeMusic: D_E1M8";

// The lines of one text that the other lacks, each way.
std::string ChangedLines(const std::vector<uint8_t> &before, const std::vector<uint8_t> &after)
{
    auto lines = [](const std::vector<uint8_t> &bytes) {
        std::vector<std::string> out;
        std::string line;
        for (uint8_t b : bytes)
        {
            if (b == '\n')
            {
                out.push_back(line);
                line.clear();
            }
            else
            {
                line += static_cast<char>(b);
            }
        }
        out.push_back(line);
        return out;
    };
    const std::vector<std::string> a = lines(before), b = lines(after);
    std::string report;
    for (const std::string &line : a)
    {
        if (std::find(b.begin(), b.end(), line) == b.end())
        {
            report += "- " + line + "\n";
        }
    }
    for (const std::string &line : b)
    {
        if (std::find(a.begin(), a.end(), line) == a.end())
        {
            report += "+ " + line + "\n";
        }
    }
    return report;
}

} // namespace

TEST(MusicProgram, EndsOnSigtermWithADamagedSongPlaying)
{
    struct Case
    {
        const char *what;
        std::vector<uint8_t> song;
        const char *why; // the refusal, or null for a song that is taken
    };
    std::vector<Case> cases;
    for (const kvtest::DamagedSong &song : kvtest::DamagedSongs())
    {
        const std::string what = song.what;
        if (what == "MIDI header chunk alone" || what == "track length beyond the data" || what == "65535 tracks")
        {
            cases.push_back({song.what, song.data, song.why});
        }
    }
    cases.push_back({"song of no length", kvtest::MakeEmptyMidiSong(), nullptr});
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        kvtest::GameHome home;
        const std::string iwad = kvtest::WriteFile(home.dir.File("vark1.wad"),
                                                   kvtest::BuildExitLevelWad("E1M8", 1, {{"D_E1M8", c.song}}));
        const StoppedRun run = RunAndStop(home, LevelArgs(iwad), kLevelMusic, 60, 5);
        ASSERT_TRUE(run.marker_seen) << run.err;
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_LT(run.stop_seconds, 5.0);
        EXPECT_NE(run.err.find("Exit Sequence"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("did not stop"), std::string::npos) << run.err;
        // No flood of repeated lines.
        EXPECT_LT(run.err.size(), size_t{200000}) << run.err.substr(run.err.size() - 2000);
        if (c.why)
        {
            EXPECT_NE(run.err.find(std::string("S_ChangeMusic: music lump D_E1M8 (vark1.wad) plays nothing: ") + c.why),
                      std::string::npos)
                << run.err;
        }
        for (const char *report : {"AddressSanitizer", "LeakSanitizer", "runtime error"})
        {
            EXPECT_EQ(run.err.find(report), std::string::npos) << report << "\n" << run.err;
        }
    }
}

// The user chose the OPL player with the base data's instrument bank; an
// add-on with a bank too short to use makes this run fall back to another
// player, but the configuration written at exit is the one a run without
// the add-on writes.
TEST(MusicProgram, DamagedInstrumentBankLeavesTheConfigurationAlone)
{
    kvtest::GameHome home;
    const std::string iwad = kvtest::WriteFile(
        home.dir.File("vark1.wad"),
        kvtest::BuildExitLevelWad("E1M8", 1, {{"D_E1M8", kvtest::MakeMusScore(2)}, {"GENMIDI", kvtest::MakeOplBank()}}));
    const std::string addon =
        kvtest::WriteFile(home.dir.File("addon.wad"), kvtest::BuildWad({{"GENMIDI", kvtest::MakeOplBank(200)}}, false));
    const std::string config = home.dir.File("data/kestro-vark/kestro-vark.cfg");

    // A first run writes the configuration; the user then picks the OPL
    // player with the base data's bank.
    StoppedRun run = RunAndStop(home, LevelArgs(iwad), kLevelMusic, 60, 10);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<uint8_t> bytes = kvtest::ReadFile(config);
    std::string text(bytes.begin(), bytes.end());
    const size_t key = text.find("midi_player_string");
    ASSERT_NE(key, std::string::npos) << text;
    const size_t end = text.find('\n', key);
    text.replace(key, end - key, "midi_player_string \"OPL3 Emulation: GENMIDI\"");
    kvtest::WriteFile(config, std::vector<uint8_t>(text.begin(), text.end()));

    run = RunAndStop(home, LevelArgs(iwad), kLevelMusic, 60, 10);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.err.find("MUS (OPL)"), std::string::npos) << run.err;
    const std::vector<uint8_t> chosen = kvtest::ReadFile(config);

    run = RunAndStop(home, LevelArgs(iwad, {"-file", addon}), kLevelMusic, 60, 10);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("The GENMIDI instrument bank is too short"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("MUS (FluidSynth)"), std::string::npos) << run.err;
    const std::vector<uint8_t> after = kvtest::ReadFile(config);
    EXPECT_TRUE(after == chosen) << ChangedLines(chosen, after);
}
