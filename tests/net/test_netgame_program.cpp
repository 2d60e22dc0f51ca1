// Network games of the game program itself over real UDP on 127.0.0.1: a
// dedicated server with two clients that launch by themselves once both are
// present, and a listen server with one client; and a query to a dedicated
// server before anyone joined.  Each program runs in its own home with a
// code-built base data file, on SDL's dummy drivers.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/game_home.h"
#include "support/map_builder.h"
#include "support/test_env.h"
#include "support/udp_peer.h"

namespace
{

std::string Program()
{
    return kvtest::BuildDir() + "/kestro-vark";
}

struct Home : kvtest::GameHome
{
    std::string iwad = kvtest::WriteFile(dir.path + "/vark2.wad", kvtest::BuildBaseDataWad({kvtest::SquareRoomMap()}));

    std::string Log(const std::string &name) const
    {
        const std::vector<uint8_t> bytes = kvtest::ReadFile(dir.File(name));
        return std::string(bytes.begin(), bytes.end());
    }
};

// The game program for `seconds`, then stopped with SIGTERM.  The times are
// long enough for programs under the sanitizers on a busy machine to start,
// meet in the lobby and begin the game.
kvtest::ProcessResult RunFor(const Home &home, int seconds, const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {"timeout", "-s", "TERM", std::to_string(seconds), Program()};
    argv.insert(argv.end(), args.begin(), args.end());
    return kvtest::RunProcess(argv, home.env);
}

bool Has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(NetGameProgram, DedicatedServerWithTwoClientsStartsTheGame)
{
    Home home;
    const std::string port = std::to_string(kvtest::FreeUdpPort());
    kvtest::ProcessResult server_result, first, second;
    std::thread server([&] {
        server_result = RunFor(home, 50, {"-dedicated", "-port", port, "-netlog", home.dir.File("server.log")});
    });
    // The query before anyone joined.
    kvtest::UdpPeer browser;
    std::vector<byte> answer;
    for (int i = 0; i < 100 && answer.empty(); i++)
    {
        browser.SendTo(static_cast<uint16_t>(std::stoi(port)), {0, 13});
        browser.Recv(&answer, nullptr, 100);
    }
    ASSERT_FALSE(answer.empty());
    const std::string text(answer.begin(), answer.end());
    EXPECT_TRUE(Has(text, "Unnamed server"));
    ASSERT_GE(answer.size(), 25u);
    // After the type and "Kestro Vark 6.1.0": state, players, maximum, mode.
    EXPECT_EQ(answer[20], 0);  // waiting for the launch
    EXPECT_EQ(answer[21], 0);
    EXPECT_EQ(answer[22], 8);
    EXPECT_EQ(answer[23], 4);  // game mode not yet known

    auto client = [&](kvtest::ProcessResult *result, const char *log) {
        *result = RunFor(home, 40,
                         {"-connect", "127.0.0.1:" + port, "-nodes", "2", "-nosound", "-iwad", home.iwad, "-netlog",
                          home.dir.File(log)});
    };
    std::thread a(client, &first, "first.log");
    std::thread b(client, &second, "second.log");
    a.join();
    b.join();
    server.join();
    for (const char *log : {"first.log", "second.log"})
    {
        SCOPED_TRACE(log);
        const std::string lines = home.Log(log);
        EXPECT_TRUE(Has(lines, "client: beginning game state")) << lines.substr(0, 2000);
    }
    EXPECT_TRUE(Has(first.out, "D_InitNetGame: Connected to 127.0.0.1")) << first.out << first.err;
    EXPECT_TRUE(Has(first.out, " player ")) << first.out;
    EXPECT_TRUE(Has(second.out, " player ")) << second.out;
}

TEST(NetGameProgram, ListenServerLaunchesWithItsClientAndClosesInOrder)
{
    Home host_home;
    Home guest_home;
    const std::string port = std::to_string(kvtest::FreeUdpPort());
    kvtest::ProcessResult host, guest;
    std::thread serving([&] {
        host = RunFor(host_home, 40,
                      {"-server", "-nodes", "2", "-port", port, "-nosound", "-iwad", host_home.iwad, "-netlog",
                       host_home.dir.File("host.log")});
    });
    std::thread joining([&] {
        guest = RunFor(guest_home, 44,
                       {"-connect", "127.0.0.1:" + port, "-nosound", "-iwad", guest_home.iwad, "-netlog",
                        guest_home.dir.File("guest.log")});
    });
    serving.join();
    joining.join();
    EXPECT_TRUE(Has(host.out, " player 1 of 2 (2 nodes)")) << host.out << host.err;
    EXPECT_TRUE(Has(guest.out, " player 2 of 2 (2 nodes)")) << guest.out << guest.err;
    EXPECT_TRUE(Has(host_home.Log("host.log"), "client: beginning game state"));
    EXPECT_TRUE(Has(guest_home.Log("guest.log"), "client: beginning game state"));
    // Stopped, the host closes its server in order and the guest hears of it.
    EXPECT_TRUE(Has(host.out + host.err, "SV: Shutting down server...")) << host.out << host.err;
    EXPECT_TRUE(Has(guest.out + guest.err, "Disconnected from server.")) << guest.out << guest.err;
}

} // namespace
