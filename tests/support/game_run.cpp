// A steered run of the game program (see game_run.h).

#include "support/game_run.h"

#include <signal.h>

#include <fstream>
#include <sstream>

namespace kvtest
{

GameRun::~GameRun()
{
    if (runner_.joinable())
    {
        Quit();
    }
    Wait();
}

void GameRun::Start(const std::vector<std::string> &args, const std::vector<std::string> &prefix)
{
    // The shell writes its process number, then becomes `timeout`, which
    // passes a SIGTERM it receives on to the program.  Its limit is the
    // run's deadline, where the test's waits on the run end.
    std::vector<std::string> argv = prefix;
    const std::vector<std::string> run = {"sh", "-c", "echo $$ > \"$0\"; exec \"$@\"", pid_file_, "timeout", "-s",
                                          "TERM", std::to_string(SecondsLeft()), BuildDir() + "/kestro-vark"};
    argv.insert(argv.end(), run.begin(), run.end());
    argv.insert(argv.end(), args.begin(), args.end());
    runner_ = std::thread([this, argv] {
        result = RunProcess(argv, home.env);
        ended_ = true;
    });
}

std::string GameRun::LogPath() const
{
    return home.dir.File("net.log");
}

std::string GameRun::Log() const
{
    return ReadText(LogPath());
}

void GameRun::Quit()
{
    // The number is written as the run starts; it is read only while the
    // run has not been collected, so it still names this run's process.
    std::string pid;
    WaitFor(RunDeadline(), [&] {
        pid = ReadText(pid_file_);
        return !pid.empty() || ended_;
    });
    if (!ended_ && !pid.empty())
    {
        kill(std::stoi(pid), SIGTERM);
    }
}

void GameRun::Wait()
{
    if (runner_.joinable())
    {
        runner_.join();
    }
}

std::vector<std::string> GameRun::PlayerArgs(const std::vector<uint8_t> &wad, std::vector<std::string> args) const
{
    const std::vector<std::string> common = {"-nosound", "-iwad", WriteFile(home.dir.File("vark2.wad"), wad),
                                             "-netlog", LogPath()};
    args.insert(args.end(), common.begin(), common.end());
    return args;
}

std::string ReadText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace kvtest
