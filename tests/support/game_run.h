// A run of the game program that a test steers while it runs: started in a
// private home on its own thread, watched through its network log, asked to
// quit as the window system asks (SIGTERM, which SDL turns into a quit
// request), and collected.  Network-game tests start several of them at
// once and wait for what their logs say.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/game_home.h"
#include "support/test_env.h"
#include "support/wait_for.h"

namespace kvtest
{

struct GameRun
{
    GameHome home;
    ProcessResult result{-1, "", ""};

    GameRun() = default;
    GameRun(const GameRun &) = delete;
    GameRun &operator=(const GameRun &) = delete;
    // Asks the run to quit and waits for it to end: a test that stops
    // early (a failed assertion) does not wait out the run's time limit.
    ~GameRun();

    // Starts the game program with args.  The test asks it to quit; should
    // the test never do so, `timeout` ends it with SIGTERM at the run's
    // deadline, where the test's waits end.  prefix (a command and its options) runs the
    // program under it, for instance in another network namespace.
    void Start(const std::vector<std::string> &args, const std::vector<std::string> &prefix = {});

    // The network log written to LogPath() (empty until there is one).
    std::string LogPath() const;
    std::string Log() const;

    // Asks the running program to quit; a run that has ended is left alone.
    void Quit();
    void Wait();

    // The options of a player's program: args, then the base data file wad
    // written into the home, no sound, and the network log.
    std::vector<std::string> PlayerArgs(const std::vector<uint8_t> &wad, std::vector<std::string> args) const;

  private:
    std::string pid_file_ = home.dir.File("pid");
    std::atomic<bool> ended_{false};
    std::thread runner_;
};

// The whole content of a text file; empty when it cannot be read.
std::string ReadText(const std::string &path);

} // namespace kvtest
