// Network games of the game program played to their end over real UDP on
// 127.0.0.1: two clients of a dedicated server carried by a conveyor over
// the exit line of a code-built level, agreeing at the intermission, and one
// of them quitting while the other plays on; the same with both players
// moving and firing (real key presses under virtual X servers); and clients
// that find the dedicated server by asking the local network, in a network
// of their own.
// Each program runs in its own home on SDL's dummy drivers, and is asked to
// quit as the window system asks it (SIGTERM, which SDL turns into a quit
// request).
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/exit_level_net.h"
#include "support/game_run.h"
#include "support/udp_peer.h"
#include "support/wi_world.h"

namespace
{

using kvtest::GameRun;
using kvtest::RunDeadline;
using kvtest::SecondsLeft;
using kvtest::WaitFor;

bool Has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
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

// The dedicated server and two clients play the level to its exit; both
// clients end it at the same tic with the same consistency values and play
// state.  Then one client quits: the server and the other client see it
// leave and carry on.
TEST(NetGameExit, DedicatedServerGameEndsInStepAndPlaysOnAfterALeave)
{
    GameRun server, first, second;
    const std::string port = std::to_string(kvtest::FreeUdpPort());
    const std::vector<uint8_t> wad = kvtest::BuildNetExitLevelWad(2);
    server.Start({"-dedicated", "-port", port, "-netlog", server.LogPath()});
    for (GameRun *g : {&first, &second})
    {
        g->Start(g->PlayerArgs(wad, {"-connect", "127.0.0.1:" + port, "-nodes", "2"}));
    }
    const char *const ended = "game: level 1 ended";
    ASSERT_TRUE(
        WaitFor(RunDeadline(), [&] { return Has(first.Log(), ended) && Has(second.Log(), ended); }))
        << first.Log().substr(0, 2000);
    for (const GameRun *g : {&first, &second})
    {
        EXPECT_TRUE(Has(g->Log(), "client: beginning game state"));
    }
    const std::string first_end = LinesFrom(first.Log(), ended).front();
    EXPECT_EQ(first_end, LinesFrom(second.Log(), ended).front());
    // Both players are in the game and the digest is written out.
    const std::regex both_in("consistency [0-9]+ [0-9]+ - -, state digest [0-9a-f]{40}$");
    EXPECT_TRUE(std::regex_search(first_end, both_in)) << first_end;

    first.Quit();
    first.Wait();
    EXPECT_EQ(first.result.status, 0) << first.result.out << first.result.err;
    const std::vector<std::string> quit_lines = LinesFrom(first.Log(), "client: beginning disconnect");
    EXPECT_TRUE(AnyHas(quit_lines, "client: disconnect complete"));
    EXPECT_FALSE(AnyHas(quit_lines, "no acknowledgement"));
    EXPECT_TRUE(std::filesystem::exists(first.home.dir.File("data/kestro-vark/kestro-vark.cfg")));

    // The player number of the one who left, from " player N of 2".
    std::smatch number;
    ASSERT_TRUE(std::regex_search(first.result.out, number, std::regex(" player ([12]) of 2")));
    const std::string left = "game: Player " + number[1].str() + " left the game";
    // The server frees the slot once its linger after the disconnect ends.
    const char *const freed = "server: client at [^ ]* disconnected";
    EXPECT_TRUE(WaitFor(RunDeadline(), [&] {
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

bool HaveKeyTools()
{
    return kvtest::RunProcess({"sh", "-c", "command -v xvfb-run && command -v Xvfb && command -v xdotool"}).status ==
           0;
}

// The command that runs a program under a virtual X server of its own and,
// once the game's window is up (its title ends in the version), holds the
// keys down in it (xdotool); it ends with the program's status.
std::vector<std::string> HoldingKeys(const std::string &keys)
{
    const std::string script =
        "\"$@\" & p=$!; "
        "w=$(timeout " + std::to_string(SecondsLeft()) +
        " xdotool search --sync --onlyvisible --name ' - Kestro Vark' | head -n 1); "
        "if [ -n \"$w\" ]; then xdotool windowfocus --sync \"$w\" keydown --window \"$w\" " + keys + "; fi; "
        "wait $p";
    return {"xvfb-run", "-a", "-s", "-screen 0 640x480x24", "sh", "-c", script, "keys"};
}

// The level of the exit tests with the second player turned to face the
// first (south) and a floor that carries them at a twelfth of the speed
// (its carrying line is 32 units long instead of 384), so that the level
// lasts some seconds; and the pictures of what firing shows: the pistol,
// its flash, puffs and blood.
std::vector<uint8_t> FacingPlayersWad()
{
    kvtest::MapData map = kvtest::ExitLevelMap("MAP01", 2);
    map.things[1].angle = 270;
    for (size_t i = 0; i < map.lines.size(); i++)
    {
        if (map.lines[i].special == 252)
        {
            const int room = map.sides[map.lines[i].front].sector;
            const kvtest::MapVertex end = map.vertices[map.lines[i].v2];
            const kvtest::MapVertex start = map.vertices[map.lines[i].v1];
            map.lines[i].v2 = static_cast<uint16_t>(map.Vertex(start.x + 32, start.y));
            map.AddWall(start.x + 32, start.y, end.x, end.y, room);
            break;
        }
    }
    std::vector<kvtest::Lump> lumps = kvtest::BaseDataLumps({map});
    for (const kvtest::Lump &lump : kvtest::MakeTextureLumps({"SKY1", "WALL"}))
    {
        *kvtest::FindLump(lumps, lump.name) = lump;
    }
    const std::vector<kvtest::Lump> pictures = kvtest::IntermissionLumps();
    lumps.insert(lumps.end(), pictures.begin(), pictures.end());
    const std::vector<kvtest::Lump> players = kvtest::PlayerSpriteLumps();
    lumps.insert(lumps.end(), players.begin(), players.end() - 1);
    for (const std::string frames : {"PISGA0", "PISGB0", "PISGC0", "PISGD0", "PISGE0", "PISFA0", "PUFFA0", "PUFFB0",
                                     "PUFFC0", "PUFFD0", "BLUDA0", "BLUDB0", "BLUDC0"})
    {
        lumps.push_back({frames, kvtest::MakePatch(4, 4, std::vector<int>(16, 176), 2, 4)});
    }
    lumps.push_back({"S_END", {}});
    return kvtest::BuildWad(lumps, true);
}

// Two players who strafe and fire while the floor carries them side by side
// to the exit, the second facing the first and hitting him: each node draws
// the status bar face of its own player, the one in pain, the other looking
// around (drawing random numbers), yet both end the level with the same
// consistency values and the same digest of the shared play state.
TEST(NetGameExit, PlayersMovingAndFiringEndTheLevelWithTheSameDigest)
{
    if (!HaveKeyTools())
    {
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    }
    GameRun server, first, second;
    const std::string port = std::to_string(kvtest::FreeUdpPort());
    const std::vector<uint8_t> wad = FacingPlayersWad();
    server.Start({"-dedicated", "-port", port, "-netlog", server.LogPath()});
    // Fire, and: strafe right (south, away from the other), walk forward
    // (south, after him).
    const struct
    {
        GameRun *run;
        const char *keys;
    } players[] = {{&first, "Control_R d"}, {&second, "Control_R w"}};
    for (const auto &player : players)
    {
        for (std::string &entry : player.run->home.env)
        {
            entry = entry == "SDL_VIDEODRIVER=dummy" ? "SDL_VIDEODRIVER=x11" : entry;
        }
        player.run->Start(player.run->PlayerArgs(wad, {"-connect", "127.0.0.1:" + port, "-nodes", "2", "-window"}),
                          HoldingKeys(player.keys));
        // One virtual X server at a time picks its display number.
        ASSERT_TRUE(WaitFor(RunDeadline(), [&] { return !player.run->Log().empty(); }));
    }
    const char *const ended = "game: level 1 ended";
    const bool both =
        WaitFor(RunDeadline(), [&] { return Has(first.Log(), ended) && Has(second.Log(), ended); });
    for (GameRun *g : {&first, &second})
    {
        g->Quit();
        g->Wait();
    }
    server.Quit();
    ASSERT_TRUE(both) << first.result.out << first.result.err << second.result.err;
    const std::string first_end = LinesFrom(first.Log(), ended).front();
    EXPECT_EQ(first_end, LinesFrom(second.Log(), ended).front());
    EXPECT_TRUE(std::regex_search(first_end, std::regex("consistency [0-9]+ [0-9]+ - -, state digest [0-9a-f]{40}$")))
        << first_end;
}

// A network namespace of its own with its loopback up and a route for
// broadcasts over it, held open by a sleeping process, so that a query of
// the local network reaches only the programs of this test.  Not ready (the
// test is skipped) where user namespaces are not allowed.
struct PrivateNetwork
{
    kvtest::TempDir dir;
    std::string pid_file = dir.File("pid");
    std::string ready_file = dir.File("ready");
    std::thread holder;
    std::atomic<bool> ended{false};
    bool ready = false;

    PrivateNetwork()
    {
        const std::string script = "echo $$ > '" + pid_file + "'; PATH=$PATH:/usr/sbin:/sbin; "
                                   "ip link set lo up && "
                                   "ip route add broadcast 255.255.255.255 dev lo table local src 127.0.0.1 && "
                                   "echo > '" + ready_file + "' && exec sleep " +
                                   std::to_string(SecondsLeft());
        holder = std::thread([this, script] {
            kvtest::RunProcess({"unshare", "-rn", "sh", "-c", script});
            ended = true;
        });
        // A holder that could not set the network up has ended.
        ready = WaitFor(RunDeadline(), [&] { return std::filesystem::exists(ready_file) || ended; }) &&
                !ended && !kvtest::ReadText(pid_file).empty();
    }

    // The command that runs a program inside.
    std::vector<std::string> Enter() const
    {
        return {"nsenter", "-t", Pid(), "-U", "-n", "--preserve-credentials"};
    }

    std::string Pid() const
    {
        std::string pid = kvtest::ReadText(pid_file);
        return pid.substr(0, pid.find('\n'));
    }

    ~PrivateNetwork()
    {
        if (ready)
        {
            kill(std::stoi(Pid()), SIGTERM);
        }
        holder.join();
    }
};

// Two clients with -autojoin find the dedicated server on the local network
// (the first server that answers the broadcast query), connect to it and
// start the game together.
TEST(NetGameExit, ClientsFindTheDedicatedServerOnTheLocalNetwork)
{
    PrivateNetwork network;
    if (!network.ready)
    {
        GTEST_SKIP() << "no network namespace of our own here";
    }
    GameRun server, first, second;
    const std::vector<uint8_t> wad = kvtest::BuildNetExitLevelWad(2);
    server.Start({"-dedicated", "-netlog", server.LogPath()}, network.Enter());
    // The log is opened right before the server starts listening.
    ASSERT_TRUE(WaitFor(RunDeadline(), [&] { return std::filesystem::exists(server.LogPath()); }));
    for (GameRun *g : {&first, &second})
    {
        g->Start(g->PlayerArgs(wad, {"-autojoin", "-nodes", "2"}), network.Enter());
    }
    const char *const began = "client: beginning game state";
    EXPECT_TRUE(
        WaitFor(RunDeadline(), [&] { return Has(first.Log(), began) && Has(second.Log(), began); }));
    for (GameRun *g : {&first, &second})
    {
        g->Quit();
        g->Wait();
        EXPECT_EQ(g->result.status, 0) << g->result.out << g->result.err;
        EXPECT_TRUE(Has(g->result.out, "D_InitNetGame: Connected to 127.0.0.1")) << g->result.out << g->result.err;
        EXPECT_FALSE(Has(g->result.out + g->result.err, "No server found")) << g->result.err;
    }
    server.Quit();
}

} // namespace
