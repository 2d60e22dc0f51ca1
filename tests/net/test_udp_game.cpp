// A network game between two processes over real UDP on 127.0.0.1: this
// test program starts a copy of itself as the host (a server with its own
// player over the loopback ends, and the UDP module for the other), and
// joins it as the second player.  Both play a thousand tics and check the
// other's commands; the joining side's sends fail now and then with each
// error a network may give, and the game goes on.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "net/net_client.h"
#include "net/net_io.h"
#include "net/net_packet.h"
#include "net/net_server.h"
#include "state/g_hooks.h"
#include "support/command_line.h"
#include "support/net_game.h"
#include "support/netlib_socket.h"
#include "support/test_env.h"
#include "support/udp_peer.h"

extern char **environ;

namespace
{

constexpr int kTics = 1000;
const char *const kPortVariable = "KV_TEST_NET_HOST_PORT";

// Whether the run's deadline has not passed: each side plays, and waits
// for the other, as long as the run may last.
bool TimeLeft()
{
    return std::chrono::steady_clock::now() < kvtest::RunDeadline();
}

// Every tic of player `other` that reaches the tic buffer, in order.
std::vector<std::pair<int, ticcmd_t>> other_tics;
int other_player;

void Record(int tic, int player, const ticcmd_t *cmd, int ingame)
{
    if (player == other_player && ingame)
    {
        other_tics.emplace_back(tic, *cmd);
    }
}

void ExpectOtherPlayersTics(int player)
{
    ASSERT_GE(other_tics.size(), static_cast<size_t>(kTics));
    for (int t = 0; t < kTics; t++)
    {
        ASSERT_EQ(other_tics[t].first, t);
        const ticcmd_t want = kvtest::NetGameCommand(player, t);
        ASSERT_EQ(other_tics[t].second.forwardmove, want.forwardmove) << t;
        ASSERT_EQ(other_tics[t].second.angleturn, want.angleturn) << t;
        ASSERT_EQ(other_tics[t].second.consistancy, want.consistancy) << t;
    }
}

// One poll of the client, building the next command when due.
void PlayStep(int *maketic)
{
    if (net_client_connected)
    {
        NET_CL_Run();
    }
    if (net_client_connected && client_state == NET_CLIENT_IN_GAME && *maketic < kTics && *maketic < recvtic + 8)
    {
        const ticcmd_t cmd = kvtest::NetGameCommand(NET_CL_Settings()->consoleplayer, *maketic);
        NET_CL_SubmitTiccmd(&cmd, *maketic);
        ++*maketic;
    }
}

// Reliable packets of the game start, as the controller sends them.
void SendReliable(net_addr_t *server, uint8_t seq, int type, const net_gamesettings_t *settings)
{
    net_packet_t *packet = NET_NewPacket(100);
    NET_WriteInt16(packet, static_cast<unsigned int>(type) | NET_RELIABLE_PACKET);
    NET_WriteInt8(packet, seq);
    if (settings != nullptr)
    {
        NET_WriteSettings(packet, settings);
    }
    server->module->SendPacket(server, packet);
    NET_FreePacket(packet);
}

net_connect_data_t ConnectData(void)
{
    net_connect_data_t data = {};
    data.gamemode = 2;
    data.gamemission = 1;
    data.max_players = 4;
    return data;
}

int failing_sends;
ssize_t SometimesFailingSend(int fd, const void *buf, size_t len, int flags, const struct sockaddr *to,
                             socklen_t to_len)
{
    static const int errors[] = {ENETUNREACH, EHOSTUNREACH, ENOBUFS, EPERM};
    static int calls;
    if (++calls % 9 == 0)
    {
        errno = errors[failing_sends++ % 4];
        return -1;
    }
    return sendto(fd, buf, len, flags, to, to_len);
}

// The host: run only as the program's copy started by the test below.
TEST(NetUdpGame, HostProcess)
{
    const char *port = std::getenv(kPortVariable);
    if (port == nullptr)
    {
        GTEST_SKIP() << "started by NetUdpGame.TwoProcessesPlayAThousandTics";
    }
    kvtest::CommandLine line({"-port", port});
    const frame_hooks_t saved = frame_hooks;
    frame_hooks.store_net_tic = Record;
    other_player = 1;

    NET_SV_Init();
    NET_SV_AddModule(&net_loop_server_module);
    NET_SV_AddModule(&netlib_module);
    net_context_t *loop = NET_NewContext();
    NET_AddModule(loop, &net_loop_client_module);
    net_addr_t *server = NET_ResolveAddress(loop, nullptr);
    ASSERT_NE(server, nullptr);
    const net_connect_data_t data = ConnectData();
    ASSERT_TRUE(NET_CL_Connect(server, &data));

    int maketic = 0;
    bool launched = false;
    const net_client_t *guest = nullptr;
    while (TimeLeft())
    {
        PlayStep(&maketic);
        NET_SV_Run();
        if (!launched && NET_SV_Client(1)->active)
        {
            net_gamesettings_t settings = kvtest::NetGameSettings(2);
            SendReliable(server, 0, NET_PACKET_LAUNCH, nullptr);
            SendReliable(server, 1, NET_PACKET_GAMESTART, &settings);
            launched = true;
            guest = NET_SV_Client(1);
        }
        // Done when both have every tic: the guest's acknowledgement says so.
        if (guest != nullptr && other_tics.size() >= static_cast<size_t>(kTics) && guest->acknowledged >= kTics)
        {
            break;
        }
        SDL_Delay(1);
    }
    ExpectOtherPlayersTics(1);
    frame_hooks = saved;
    server_initialized = false;
}

TEST(NetUdpGame, TwoProcessesPlayAThousandTics)
{
    const uint16_t port = kvtest::FreeUdpPort();
    const std::string variable = std::string(kPortVariable) + "=" + std::to_string(port);
    std::vector<char *> env;
    for (char **e = environ; *e != nullptr; e++)
    {
        env.push_back(*e);
    }
    env.push_back(const_cast<char *>(variable.c_str()));
    env.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=NetUdpGame.HostProcess";
    char *argv[] = {self.data(), filter.data(), nullptr};
    pid_t host;
    ASSERT_EQ(posix_spawn(&host, "/proc/self/exe", nullptr, nullptr, argv, env.data()), 0);

    // The host needs a moment to open its socket: the connect is tried
    // again until the host answers or the run's deadline passes.  The address
    // is held here, as a connect that gives up lets go of its own hold.  It
    // is had before the client's state is swapped in, so that a failure
    // here leaves the program's own.
    kvtest::NetlibSocketPort();  // the program's one UDP socket
    net_addr_t *server = netlib_module.ResolveAddress(("127.0.0.1:" + std::to_string(port)).c_str());
    ASSERT_NE(server, nullptr);
    NET_ReferenceAddress(server);

    const frame_hooks_t saved = frame_hooks;
    frame_hooks.store_net_tic = Record;
    other_player = 0;
    other_tics.clear();
    net_client_save_t *save = NET_CL_NewSave();
    NET_CL_Swap(save);
    const net_connect_data_t data = ConnectData();
    bool connected = false;
    while (!connected && TimeLeft())
    {
        connected = NET_CL_Connect(server, &data);
    }

    // Every client answers the launch with its game start.
    int maketic = 0;
    bool started = false;
    while (connected && TimeLeft() && client_state != NET_CLIENT_IN_GAME)
    {
        PlayStep(&maketic);
        if (client_state == NET_CLIENT_WAITING_START && !started)
        {
            const net_gamesettings_t settings = kvtest::NetGameSettings(2);
            SendReliable(server, 0, NET_PACKET_GAMESTART, &settings);
            started = true;
        }
        SDL_Delay(1);
    }
    ssize_t (*real_send)(int, const void *, size_t, int, const struct sockaddr *, socklen_t) = netlib_sendto;
    netlib_sendto = SometimesFailingSend;
    const int failures_before = netlib_send_failures;
    while (connected && TimeLeft() && other_tics.size() < static_cast<size_t>(kTics))
    {
        PlayStep(&maketic);
        SDL_Delay(1);
    }
    // Keep answering until the host has seen our acknowledgement: it ends
    // once it has.
    int status = -1;
    pid_t ended = 0;
    while (connected && ended == 0 && TimeLeft())
    {
        PlayStep(&maketic);
        SDL_Delay(1);
        ended = waitpid(host, &status, WNOHANG);
    }
    netlib_sendto = real_send;
    const int failures = netlib_send_failures - failures_before;
    const net_gamesettings_t settings = *NET_CL_Settings();
    NET_CL_Swap(save);
    NET_ReleaseAddress(server);
    frame_hooks = saved;

    if (ended == 0)
    {
        ended = waitpid(host, &status, 0);
    }
    ASSERT_EQ(ended, host);
    ASSERT_TRUE(connected);
    EXPECT_EQ(settings.consoleplayer, 1);
    ExpectOtherPlayersTics(0);
    EXPECT_GT(failures, 20);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
