// Network games of the game program played to their end over real UDP on
// 127.0.0.1: two clients of a dedicated server carried by a conveyor over
// the exit line of a code-built level, agreeing at the intermission, and
// one of them quitting while the other plays on; and the orderly quit of a
// listen server, whose clients all hear of it.  Each program runs in its own
// home on SDL's dummy drivers, and is asked to quit as the window system
// asks it (SIGTERM, which SDL turns into a quit request).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/exit_level_net.h"
#include "support/game_home.h"
#include "support/test_env.h"
#include "support/udp_peer.h"

namespace
{

using Clock = std::chrono::steady_clock;

std::string Program()
{
    return kvtest::BuildDir() + "/kestro-vark";
}

std::string Slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// One game program running in its own home and thread.  A shell writes its
// process number to a file and hands over to `timeout`, which ends a run
// that hangs and passes a SIGTERM it receives on to the program.
struct Game
{
    kvtest::GameHome home;
    std::string pid_file = home.dir.File("pid");
    kvtest::ProcessResult result{-1, "", ""};
    std::atomic<bool> ended{false};
    std::thread runner;

    void Start(const std::vector<std::string> &args, int limit_seconds)
    {
        std::vector<std::string> argv = {"sh", "-c", "echo $$ > \"$0\"; exec \"$@\"", pid_file,
                                         "timeout", "-s", "TERM", std::to_string(limit_seconds), Program()};
        argv.insert(argv.end(), args.begin(), args.end());
        runner = std::thread([this, argv] {
            result = kvtest::RunProcess(argv, home.env);
            ended = true;
        });
    }

    std::string Log() const
    {
        return Slurp(home.dir.File("net.log"));
    }

    // Asks the program to quit; the shell's number is that of `timeout`.
    // A run that has already ended is left alone.
    void Quit()
    {
        const std::string pid = Slurp(pid_file);
        ASSERT_FALSE(pid.empty());
        if (!ended)
        {
            kill(std::stoi(pid), SIGTERM);
        }
    }

    void Wait()
    {
        if (runner.joinable())
        {
            runner.join();
        }
    }

    ~Game()
    {
        Wait();
    }
};

// Waits (polling) until done() holds or seconds pass; gives done()'s value.
template <typename F> bool WaitFor(int seconds, F done)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!done())
    {
        if (Clock::now() > end)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The options of a player's program: args, then the base data file wad
// written into its home, no sound, and its network log.
std::vector<std::string> PlayerArgs(const Game &game, const std::vector<uint8_t> &wad, std::vector<std::string> args)
{
    const std::vector<std::string> common = {"-nosound", "-iwad",
                                             kvtest::WriteFile(game.home.dir.File("vark2.wad"), wad), "-netlog",
                                             game.home.dir.File("net.log")};
    args.insert(args.end(), common.begin(), common.end());
    return args;
}

// The lines of a network log from the first one matching `from`, with their
// time stamps cut off.
std::vector<std::string> LinesFrom(const std::string &log, const std::string &from)
{
    const std::regex pattern(from);
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    bool found = false;
    while (std::getline(in, line))
    {
        found = found || std::regex_search(line, pattern);
        if (found)
        {
            const size_t colon = line.find(": ");
            lines.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
        }
    }
    return lines;
}

bool AnyHas(const std::vector<std::string> &lines, const std::string &part)
{
    for (const std::string &line : lines)
    {
        if (Has(line, part))
        {
            return true;
        }
    }
    return false;
}

std::string ConfigFile(const Game &game)
{
    return game.home.dir.File("data/kestro-vark/kestro-vark.cfg");
}

// The dedicated server and two clients play the level to its exit; both
// clients end it at the same tic with the same consistency values and play
// state.  Then one client quits: the server and the other client see it
// leave and carry on.
TEST(NetGameExit, DedicatedServerGameEndsInStepAndPlaysOnAfterALeave)
{
    Game server, first, second;
    const std::string port = std::to_string(kvtest::FreeUdpPort());
    const std::vector<uint8_t> wad = kvtest::BuildNetExitLevelWad(2);
    server.Start({"-dedicated", "-port", port, "-netlog", server.home.dir.File("net.log")}, 40);
    for (Game *g : {&first, &second})
    {
        g->Start(PlayerArgs(*g, wad, {"-connect", "127.0.0.1:" + port, "-nodes", "2"}), 40);
    }
    const char *const ended = "game: level 1 ended";
    ASSERT_TRUE(WaitFor(30, [&] { return Has(first.Log(), ended) && Has(second.Log(), ended); }))
        << first.Log().substr(0, 2000);
    for (const Game *g : {&first, &second})
    {
        EXPECT_TRUE(Has(g->Log(), "client: beginning game state"));
    }
    const std::string first_end = LinesFrom(first.Log(), ended).front();
    EXPECT_EQ(first_end, LinesFrom(second.Log(), ended).front());
    // Both players are in the game and the digest is written out.
    EXPECT_TRUE(std::regex_search(first_end, std::regex("consistency [0-9]+ [0-9]+ - -, state digest [0-9a-f]{40}$")))
        << first_end;

    first.Quit();
    first.Wait();
    EXPECT_EQ(first.result.status, 0) << first.result.out << first.result.err;
    const std::vector<std::string> quit_lines = LinesFrom(first.Log(), "client: beginning disconnect");
    EXPECT_TRUE(AnyHas(quit_lines, "client: disconnect complete"));
    EXPECT_FALSE(AnyHas(quit_lines, "no acknowledgement"));
    EXPECT_TRUE(std::filesystem::exists(ConfigFile(first)));

    // The player number of the one who left, from " player N of 2".
    std::smatch number;
    ASSERT_TRUE(std::regex_search(first.result.out, number, std::regex(" player ([12]) of 2")));
    const std::string left = "game: Player " + number[1].str() + " left the game";
    // The server frees the slot once its linger after the disconnect ends.
    const char *const freed = "server: client at [^ ]* disconnected";
    EXPECT_TRUE(WaitFor(20, [&] {
        return AnyHas(LinesFrom(second.Log(), left), "client: got game data") &&
               AnyHas(LinesFrom(server.Log(), freed), "server: send tics");
    })) << left;
    EXPECT_FALSE(std::regex_search(server.Log(), std::regex("client at [^ ]* timed out")));

    second.Quit();
    second.Wait();
    EXPECT_EQ(second.result.status, 0) << second.result.out << second.result.err;
    EXPECT_TRUE(Has(second.Log(), "client: disconnect complete"));
    server.Quit();
}

// A listen server of three players asked to quit closes its server in order:
// it disconnects every client, each of which hears of it (and not by a time
// out), and leaves with status 0 after writing its configuration file.
TEST(NetGameExit, ListenServerQuitsInOrderAndEveryClientHearsOfIt)
{
    Game host, first, second;
    const std::string port = std::to_string(kvtest::FreeUdpPort());
    const std::vector<uint8_t> wad = kvtest::BuildNetExitLevelWad(3);
    host.Start(PlayerArgs(host, wad, {"-server", "-nodes", "3", "-port", port}), 40);
    first.Start(PlayerArgs(first, wad, {"-connect", "127.0.0.1:" + port}), 40);
    second.Start(PlayerArgs(second, wad, {"-connect", "127.0.0.1:" + port}), 40);
    const char *const began = "client: beginning game state";
    ASSERT_TRUE(WaitFor(30, [&] {
        return Has(host.Log(), began) && Has(first.Log(), began) && Has(second.Log(), began);
    }));
    EXPECT_FALSE(std::filesystem::exists(ConfigFile(host)));

    host.Quit();
    host.Wait();
    EXPECT_EQ(host.result.status, 0) << host.result.out << host.result.err;
    EXPECT_TRUE(Has(host.result.out + host.result.err, "SV: Shutting down server...")) << host.result.out;
    EXPECT_FALSE(Has(host.result.out + host.result.err, "Timed out waiting")) << host.result.out;
    EXPECT_TRUE(std::filesystem::exists(ConfigFile(host)));

    for (Game *g : {&first, &second})
    {
        // The server's DISCONNECT (type 8) reached the client.
        EXPECT_TRUE(WaitFor(10, [&] { return Has(g->Log(), "client: packet from server, type 8"); }));
        g->Quit();
        g->Wait();
        EXPECT_TRUE(Has(g->result.out + g->result.err, "Disconnected from server.")) << g->result.out;
        EXPECT_FALSE(Has(g->result.out + g->result.err, "Lost connection")) << g->result.out;
    }
}

} // namespace
