// Network games of the game program itself over real UDP on 127.0.0.1: a
// dedicated server with two clients that launch by themselves once both are
// present, and a listen server with two clients that closes in order; and a
// query to a dedicated server before anyone joined.  Each program runs in
// its own home with a code-built base data file, on SDL's dummy drivers,
// and is asked to quit once its logs show what the test waits for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/exit_level_net.h"
#include "support/game_run.h"
#include "support/udp_peer.h"

namespace test_netgame_program
{

namespace
{

bool Has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(NetGameProgram, DedicatedServerWithTwoClientsStartsTheGame)
{
    kvtest::GameRun server, first, second;
    const std::string port = std::to_string(kvtest::FreeUdpPort());
    server.Start({"-dedicated", "-port", port, "-netlog", server.LogPath()});
    // The query before anyone joined.
    kvtest::UdpPeer browser;
    std::vector<byte> answer;
    kvtest::WaitFor(
        kvtest::RunDeadline(), [&] {
            if (browser.TryRecv(&answer, nullptr) && !answer.empty())
            {
                return true;
            }
            browser.SendTo(static_cast<uint16_t>(std::stoi(port)), {0, 13});
            return false;
        });
    ASSERT_FALSE(answer.empty());
    const std::string text(answer.begin(), answer.end());
    EXPECT_TRUE(Has(text, "Unnamed server"));
    ASSERT_GE(answer.size(), 25u);
    // After the type and "Kestro Vark 6.1.0": state, players, maximum, mode.
    EXPECT_EQ(answer[20], 0);  // waiting for the launch
    EXPECT_EQ(answer[21], 0);
    EXPECT_EQ(answer[22], 8);
    EXPECT_EQ(answer[23], 4);  // game mode not yet known

    // Two players join; the level has a start for each.
    const std::vector<uint8_t> wad = kvtest::BuildNetExitLevelWad(2);
    for (kvtest::GameRun *g : {&first, &second})
    {
        g->Start(g->PlayerArgs(wad, {"-connect", "127.0.0.1:" + port, "-nodes", "2"}));
    }
    const char *const began = "client: beginning game state";
    EXPECT_TRUE(kvtest::WaitFor(kvtest::RunDeadline(),
                                [&] { return Has(first.Log(), began) && Has(second.Log(), began); }))
        << first.Log().substr(0, 2000);
    for (kvtest::GameRun *g : {&first, &second})
    {
        g->Quit();
        g->Wait();
    }
    server.Quit();
    EXPECT_TRUE(Has(first.result.out, "D_InitNetGame: Connected to 127.0.0.1")) << first.result.out
                                                                                  << first.result.err;
    EXPECT_TRUE(Has(first.result.out, " player ")) << first.result.out;
    EXPECT_TRUE(Has(second.result.out, " player ")) << second.result.out;
}

// A listen server of three players launches once its two guests are
// present.  Asked to quit, it closes its server in order: it disconnects
// every guest, each of which hears of it (and not by a time-out), and leaves
// with status 0 after writing its configuration file.
TEST(NetGameProgram, ListenServerLaunchesWithItsClientsAndClosesInOrder)
{
    kvtest::GameRun host, first, second;
    const std::string port = std::to_string(kvtest::FreeUdpPort());
    // A level with a start for each of the three players.
    const std::vector<uint8_t> wad = kvtest::BuildNetExitLevelWad(3);
    host.Start(host.PlayerArgs(wad, {"-server", "-nodes", "3", "-port", port}));
    first.Start(first.PlayerArgs(wad, {"-connect", "127.0.0.1:" + port}));
    second.Start(second.PlayerArgs(wad, {"-connect", "127.0.0.1:" + port}));
    const char *const began = "client: beginning game state";
    ASSERT_TRUE(kvtest::WaitFor(kvtest::RunDeadline(), [&] {
        return Has(host.Log(), began) && Has(first.Log(), began) && Has(second.Log(), began);
    }));
    const std::string config = host.home.dir.File("data/kestro-vark/kestro-vark.cfg");
    EXPECT_FALSE(std::filesystem::exists(config));

    host.Quit();
    host.Wait();
    const std::string host_text = host.result.out + host.result.err;
    EXPECT_EQ(host.result.status, 0) << host_text;
    EXPECT_TRUE(Has(host.result.out, " player 1 of 3 (3 nodes)")) << host_text;
    EXPECT_TRUE(Has(host_text, "SV: Shutting down server...")) << host_text;
    EXPECT_FALSE(Has(host_text, "Timed out waiting")) << host_text;
    EXPECT_TRUE(std::filesystem::exists(config));

    std::string numbers;
    for (kvtest::GameRun *g : {&first, &second})
    {
        // The server's DISCONNECT (type 8) reached the guest.
        EXPECT_TRUE(kvtest::WaitFor(kvtest::RunDeadline(),
                                    [&] { return Has(g->Log(), "client: packet from server, type 8"); }));
        g->Quit();
        g->Wait();
        const std::string text = g->result.out + g->result.err;
        EXPECT_TRUE(Has(text, "Disconnected from server.")) << text;
        EXPECT_FALSE(Has(text, "Lost connection")) << text;
        const size_t at = g->result.out.find(" of 3 (3 nodes)");
        ASSERT_NE(at, std::string::npos) << text;
        numbers += g->result.out[at - 1];
    }
    // The guests are players 2 and 3, in either order.
    EXPECT_TRUE(numbers == "23" || numbers == "32") << numbers;
}

} // namespace

} // namespace test_netgame_program
