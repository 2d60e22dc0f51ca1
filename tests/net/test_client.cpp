// The client against a server played by the test: every packet the client
// sees is written here byte by byte, and every packet it sends is read
// back, so that the connect timing, the lobby and start checks, the receive
// window's gaps and resends and the clock adjustment can be pinned down.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/i_timer.h"
#include "core/m_scope.h"
#include "net/net_client.h"
#include "net/net_packet.h"
#include "core/m_misc.h"
#include "net/net_io.h"
#include "net/net_settings.h"
#include "support/fake_master.h"
#include "support/lossy_hub.h"
#include "support/manual_clock.h"
#include "support/master_setting.h"
#include "support/net_game.h"
#include "support/netlib_socket.h"
#include "support/udp_peer.h"

namespace
{

std::vector<byte> Packet(std::initializer_list<int> values)
{
    std::vector<byte> out;
    for (int v : values)
    {
        out.push_back(static_cast<byte>(v));
    }
    return out;
}

std::vector<byte> Text(std::vector<byte> out, const char *text)
{
    out.insert(out.end(), text, text + std::strlen(text) + 1);
    return out;
}

std::vector<byte> SynAnswer(const char *protocol = "VELMORINE_VARK_0")
{
    return Text(Text(Packet({0x80, 0x00, 0}), "Kestro Vark 6.1.0"), protocol);
}

std::vector<byte> Settings(int reliable_seq, int consoleplayer, int extratics = 1)
{
    net_gamesettings_t settings = kvtest::NetGameSettings(extratics);
    settings.num_players = 2;
    settings.consoleplayer = consoleplayer;
    net_packet_t *p = NET_NewPacket(100);
    NET_WriteInt16(p, NET_PACKET_GAMESTART | NET_RELIABLE_PACKET);
    NET_WriteInt8(p, static_cast<unsigned int>(reliable_seq));
    NET_WriteSettings(p, &settings);
    std::vector<byte> out(p->data, p->data + p->len);
    NET_FreePacket(p);
    return out;
}

// Lobby data for a client that is player 0 of two (or a drone).
std::vector<byte> Lobby(int consoleplayer, const char *first_name = "Ann")
{
    std::vector<byte> v = Packet({0, NET_PACKET_WAITING_DATA, 2, 0, 0, 4, 1, consoleplayer & 0xff});
    v = Text(Text(Text(Text(v, first_name), "local client"), "Bob"), "127.0.0.2");
    v.resize(v.size() + 41, 0);
    return v;
}

// One GAMEDATA from the server: tics start.. of player 1 with forwardmove
// 10 + tic, each with the given latency.
std::vector<byte> GameData(int start, int count, int latency = 0)
{
    std::vector<byte> v = Packet({0, NET_PACKET_GAMEDATA, start & 0xff, count});
    for (int i = 0; i < count; i++)
    {
        v.insert(v.end(), {static_cast<byte>(latency >> 8), static_cast<byte>(latency), 0x02, 0x01,
                           static_cast<byte>(10 + start + i)});
    }
    return v;
}

struct RawServer : testing::Test
{
    kvtest::ManualClock clock;
    net_client_save_t *save = nullptr;
    void (*saved_delay)(int) = nullptr;
    frame_hooks_t saved_hooks;
    static RawServer *self;
    int syns = 0;
    int answer_syn = 1;  // the SYN that is answered (0: none)
    std::vector<byte> answer = SynAnswer();
    std::vector<std::vector<byte>> behind_answer;  // sent right after it
    std::vector<std::pair<int, ticcmd_t>> stored;  // tic and player 1's command

    void SetUp() override
    {
        self = this;
        kvtest::HubReset({});
        saved_delay = net_client_delay;
        saved_hooks = frame_hooks;
        net_client_delay = [](int) { self->Step(); };
        frame_hooks.store_net_tic = [](int tic, int player, const ticcmd_t *cmd, int ingame) {
            if (player == 1 && ingame)
            {
                self->stored.emplace_back(tic, *cmd);
            }
        };
        save = NET_CL_NewSave();
        NET_CL_Swap(save);
    }
    void TearDown() override
    {
        NET_CL_Swap(save);
        net_client_delay = saved_delay;
        frame_hooks = saved_hooks;
    }

    void Step()
    {
        clock.Advance(1);
        for (const auto &p : kvtest::HubTakeToServer())
        {
            if (p.size() >= 2 && p[0] == 0 && p[1] == NET_PACKET_SYN && ++syns == answer_syn)
            {
                kvtest::HubSendToClient(0, answer);
                for (const auto &packet : behind_answer)
                {
                    kvtest::HubSendToClient(0, packet);
                }
            }
        }
    }

    bool Connect(bool as_drone = false)
    {
        net_connect_data_t data = {};
        data.gamemode = 2;
        data.gamemission = 1;
        data.drone = as_drone ? 1 : 0;
        data.max_players = 4;
        return NET_CL_Connect(kvtest::HubServerAddr(0), &data);
    }

    void Send(const std::vector<byte> &packet)
    {
        kvtest::HubSendToClient(0, packet);
        NET_CL_Run();
    }

    // Connected, launched and started as player 0 with extratics 1.
    void StartGame()
    {
        ASSERT_TRUE(Connect());
        Send(Packet({0x80, NET_PACKET_LAUNCH, 1, 2}));
        Send(Settings(2, 0));
        ASSERT_EQ(client_state, NET_CLIENT_IN_GAME);
        localplayer = 0;
        recvtic = 0;
        offsetms = 0;
        kvtest::HubTakeToServer();
    }

    // The packets of a type the client sent since the last look.
    static std::vector<std::vector<byte>> Sent(int type)
    {
        std::vector<std::vector<byte>> out;
        for (auto &p : kvtest::HubTakeToServer())
        {
            if (p.size() >= 2 && p[1] == type && p[0] == 0)
            {
                out.push_back(p);
            }
        }
        return out;
    }
};
RawServer *RawServer::self;

TEST_F(RawServer, ConnectAnswersAndGivesUp)
{
    answer_syn = 3;
    ASSERT_TRUE(Connect());
    EXPECT_EQ(syns, 3);
    EXPECT_TRUE(net_client_connected);
    EXPECT_EQ(net_client_reject_reason, nullptr);
    EXPECT_EQ(client_state, NET_CLIENT_WAITING_LAUNCH);

    // A rejection once connected is ignored.
    Send(Text(Packet({0, NET_PACKET_REJECTED}), "go away"));
    EXPECT_TRUE(net_client_connected);
}

// A server that launches as soon as the client is in, and a client slow to
// come round, which reads the launch (and the game start) in the poll that
// connects it: the connect keeps where they took the client.
TEST_F(RawServer, LaunchReadWithTheAnswerIsKept)
{
    const struct
    {
        std::vector<std::vector<byte>> behind;
        net_client_state_t state;
    } cases[] = {
        {{Lobby(0), Packet({0x80, NET_PACKET_LAUNCH, 1, 2})}, NET_CLIENT_WAITING_START},
        {{Packet({0x80, NET_PACKET_LAUNCH, 1, 2}), Settings(2, 0)}, NET_CLIENT_IN_GAME},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.state);
        NET_CL_Swap(NET_CL_NewSave());  // a client never connected
        kvtest::HubReset({});
        syns = 0;
        behind_answer = c.behind;
        ASSERT_TRUE(Connect());
        EXPECT_EQ(client_state, c.state);
        EXPECT_FALSE(net_waiting_for_launch);
        if (c.state == NET_CLIENT_WAITING_START)
        {
            Send(Settings(2, 0));
            EXPECT_EQ(client_state, NET_CLIENT_IN_GAME);
        }
        EXPECT_EQ(net_client_drops.count[NET_PACKET_GAMESTART], 0u);
    }
}

TEST_F(RawServer, AnswerWithAnotherProtocolIsNoAnswer)
{
    answer = SynAnswer("SOMETHING_ELSE");
    const uint32_t start = I_GetTimeMS();
    EXPECT_FALSE(Connect());
    EXPECT_GT(I_GetTimeMS() - start, 5000u);
    EXPECT_STREQ(net_client_reject_reason, "No response from server");
}

TEST_F(RawServer, RejectionCarriesTheServersText)
{
    answer = Text(Packet({0, NET_PACKET_REJECTED}), "Server is\x1b full!");
    EXPECT_FALSE(Connect());
    EXPECT_STREQ(net_client_reject_reason, "Server is full!");
    EXPECT_FALSE(net_client_connected);
}

TEST_F(RawServer, LobbyDataIsCheckedAsAWhole)
{
    ASSERT_TRUE(Connect());
    Send(Lobby(0));
    ASSERT_TRUE(net_client_received_wait_data);
    EXPECT_STREQ(net_client_wait_data.player_names[0], "Ann");
    EXPECT_STREQ(net_client_wait_data.player_addrs[1], "127.0.0.2");

    Send(Lobby(0, "A name of exactly thirty chars"));
    Send(Lobby(-1, "Neo"));
    Send(Lobby(2, "Neo"));
    EXPECT_STREQ(net_client_wait_data.player_names[0], "Ann");
    EXPECT_EQ(net_client_drops.count[NET_PACKET_WAITING_DATA], 3u);
}

TEST_F(RawServer, GameStartOnlyAfterLaunch)
{
    ASSERT_TRUE(Connect());
    Send(Settings(1, 0, 7));
    EXPECT_EQ(client_state, NET_CLIENT_WAITING_LAUNCH);
    EXPECT_NE(NET_CL_Settings()->extratics, 7);  // read aside, not taken

    Send(Packet({0x80, NET_PACKET_LAUNCH, 2, 2}));
    EXPECT_EQ(client_state, NET_CLIENT_WAITING_START);
    EXPECT_EQ(net_client_wait_data.num_players, 2);
    Send(Packet({0x80, NET_PACKET_LAUNCH, 3, 3}));
    EXPECT_EQ(net_client_wait_data.num_players, 2);
    EXPECT_EQ(net_client_drops.count[NET_PACKET_LAUNCH], 1u);

    // A player told it is a drone refuses to start.
    Send(Settings(4, -1));
    EXPECT_EQ(client_state, NET_CLIENT_WAITING_START);
    Send(Settings(5, 0, 7));
    EXPECT_EQ(client_state, NET_CLIENT_IN_GAME);
    EXPECT_EQ(NET_CL_Settings()->extratics, 7);
}

TEST(TicNumbers, EightBitsWidenAgainstTheWindow)
{
    const struct
    {
        uint32_t base;
        unsigned int low;
        uint32_t want;
    } cases[] = {
        {0x1F0, 0x05, 0x205}, {0x205, 0xF0, 0x1F0}, {0x180, 0x90, 0x190},
        {0x110, 0xF0, 0x0F0}, {0x1F8, 0x05, 0x205}, {0x000, 0xF0, 0xFFFFFFF0u},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(NET_ExpandTicNum(c.base, c.low), c.want) << std::hex << c.base << " " << c.low;
    }
}

TEST_F(RawServer, SubmittedTicsRepeatExtratics)
{
    StartGame();
    ticcmd_t cmd = {};
    for (int t = 0; t <= 10; t++)
    {
        cmd.forwardmove = static_cast<int8_t>(t);
        NET_CL_SubmitTiccmd(&cmd, t);
        const auto sent = Sent(NET_PACKET_GAMEDATA);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0][3], t == 0 ? 0 : t - 1) << t;   // first tic
        EXPECT_EQ(sent[0][4], t == 0 ? 1 : 2) << t;       // count
    }
}

TEST_F(RawServer, GapsAreAskedForOnceThenAgainAfter300ms)
{
    StartGame();
    Send(GameData(0, 2));
    EXPECT_EQ(recvtic, 2);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].second.forwardmove, 11);
    Sent(NET_PACKET_GAMEDATA_RESEND);

    Send(GameData(5, 1));
    auto asked = Sent(NET_PACKET_GAMEDATA_RESEND);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], Packet({0, NET_PACKET_GAMEDATA_RESEND, 0, 0, 0, 2, 3}));
    Send(GameData(6, 1));
    EXPECT_TRUE(Sent(NET_PACKET_GAMEDATA_RESEND).empty());

    clock.Advance(301);
    NET_CL_Run();
    asked = Sent(NET_PACKET_GAMEDATA_RESEND);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], Packet({0, NET_PACKET_GAMEDATA_RESEND, 0, 0, 0, 2, 3}));

    Send(GameData(2, 3));
    EXPECT_EQ(recvtic, 7);
    ASSERT_EQ(stored.size(), 7u);
    for (int t = 0; t < 7; t++)
    {
        EXPECT_EQ(stored[t].first, t);
        EXPECT_EQ(stored[t].second.forwardmove, 10 + t);
    }
}

TEST_F(RawServer, SilenceAsksForTheWindowStart)
{
    StartGame();
    Send(GameData(0, 3));
    clock.Advance(1001);
    NET_CL_Run();
    const auto asked = Sent(NET_PACKET_GAMEDATA_RESEND);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], Packet({0, NET_PACKET_GAMEDATA_RESEND, 0, 0, 0, 3, 1}));
}

TEST_F(RawServer, LatencySteersTheClockOffset)
{
    StartGame();
    ticcmd_t cmd = {};
    for (int t = 0; t <= 5; t++)
    {
        NET_CL_SubmitTiccmd(&cmd, t);
    }
    clock.Advance(100);
    Send(GameData(0, 6, 60));
    EXPECT_EQ(offsetms, 183500);

    // Tics wholly behind the window store and measure nothing.
    const int offset = offsetms;
    clock.Advance(50);
    Send(GameData(2, 3, 0));
    EXPECT_EQ(offsetms, offset);
    EXPECT_EQ(recvtic, 6);
}

// The server's tics stop for twenty seconds, twice: the sum of the errors
// (40000 ms) no longer fits 16.16 in 32 bits, and the offset still follows
// the controller: 0.1 e - 0.01 (sum of e) + 0.02 (previous e - e) ms.
TEST_F(RawServer, TheClockOffsetAfterALongStall)
{
    StartGame();
    ticcmd_t cmd = {};
    const struct
    {
        int first;
        int offset;  // 16.16 ms
    } stalls[] = {
        {0, 91750400},   // e 20000, sum 20000: 2000 - 200 - 400 = 1400 ms
        {6, 104857600},  // e 20000, sum 40000: 2000 - 400 + 0 = 1600 ms
    };
    for (const auto &stall : stalls)
    {
        for (int t = stall.first; t < stall.first + 6; t++)
        {
            NET_CL_SubmitTiccmd(&cmd, t);
        }
        clock.Advance(20000);
        Send(GameData(stall.first, 6, 0));
        EXPECT_EQ(offsetms, stall.offset) << stall.first;
    }
}

// The wait for the first tics starts with the game: however long the
// program ran before the game start arrived and took after it to build its
// first tic, tic 0 is asked for only after a second of silence from then.
TEST_F(RawServer, TheFirstTicIsAskedForASecondAfterTheStart)
{
    clock.Advance(5000);
    StartGame();
    clock.Advance(3000);  // the rest of the program's start-up
    NET_CL_Run();
    ticcmd_t cmd = {};
    NET_CL_SubmitTiccmd(&cmd, 0);
    clock.Advance(1000);
    NET_CL_Run();
    EXPECT_TRUE(Sent(NET_PACKET_GAMEDATA_RESEND).empty());
    clock.Advance(1);
    NET_CL_Run();
    const auto asked = Sent(NET_PACKET_GAMEDATA_RESEND);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], Packet({0, NET_PACKET_GAMEDATA_RESEND, 0, 0, 0, 0, 1}));
}

TEST_F(RawServer, ResendRequestsAreServedFromTheSendQueue)
{
    StartGame();
    ticcmd_t cmd = {};
    for (int t = 0; t < 3; t++)
    {
        NET_CL_SubmitTiccmd(&cmd, t);
    }
    Sent(NET_PACKET_GAMEDATA);
    Send(Packet({0, NET_PACKET_GAMEDATA_RESEND, 0, 0, 0, 0, 5}));
    auto sent = Sent(NET_PACKET_GAMEDATA);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][3], 0);
    EXPECT_EQ(sent[0][4], 3);

    Send(Packet({0, NET_PACKET_GAMEDATA_RESEND, 0, 0, 1, 0, 5}));
    EXPECT_TRUE(Sent(NET_PACKET_GAMEDATA).empty());
}

TEST_F(RawServer, SilentServerTimesOut)
{
    StartGame();
    testing::internal::CaptureStderr();
    clock.Advance(30001);
    NET_CL_Run();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Lost connection to server"), std::string::npos) << err;
    EXPECT_NE(err.find("Disconnected from server."), std::string::npos);
    EXPECT_FALSE(net_client_connected);
}

// A server that never answers over UDP: the client asks the configured
// master for one hole punch towards it after two seconds, and gives up
// after five having sent a SYN a second.
TEST(ClientHolePunch, AskedOnceWhenTheServerIsSilent)
{
    kvtest::ManualClock clock;
    static kvtest::ManualClock *the_clock;
    the_clock = &clock;
    kvtest::FakeMaster master;
    kvtest::UdpPeer silent;
    bool ok = true;
    {
        const kvtest::MasterSetting setting(master.Text());
        void (*const saved_delay)(int) = net_client_delay;
        net_client_delay = [](int) { the_clock->Advance(1); };
        net_client_save_t *save = NET_CL_NewSave();
        NET_CL_Swap(save);
        const m_scope_end_t client_put_back{[save, saved_delay] {
            NET_CL_Swap(save);
            net_client_delay = saved_delay;
        }};

        kvtest::NetlibSocketPort();  // the program's one UDP socket
        net_addr_t *server = netlib_module.ResolveAddress(silent.Text().c_str());
        ASSERT_NE(server, nullptr);
        net_connect_data_t data = {};
        data.max_players = 4;
        ok = NET_CL_Connect(server, &data);
    }

    EXPECT_FALSE(ok);
    EXPECT_EQ(master.Serve(2), 1);
    EXPECT_EQ(master.punch_requests, (std::vector<std::string>{silent.Text()}));
    int syns = 0;
    std::vector<byte> datagram;
    while (silent.TryRecv(&datagram, nullptr))
    {
        syns += datagram.size() > 2 && datagram[1] == NET_PACKET_SYN;
    }
    EXPECT_EQ(syns, 5);
}

} // namespace
