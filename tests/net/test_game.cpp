// A whole network game in one program: the server and three clients over
// the lossy hub, from the first SYN through the lobby and the game start to
// a thousand relayed tics, a client that falls silent and packets that do
// not belong.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/net_client.h"
#include "net/net_packet.h"
#include "net/net_server.h"
#include "support/net_game.h"

namespace
{

using kvtest::NetGame;

// A SYN as a client of mode 2, mission 1 writes it.
std::vector<byte> RawSYN(uint32_t magic, int is_drone = 0, int max_players = 4, const char *name = "Temp",
                         int mode = 2, int mission = 1)
{
    net_packet_t *p = NET_NewPacket(64);
    NET_WriteInt16(p, NET_PACKET_SYN);
    NET_WriteInt32(p, magic);
    NET_WriteString(p, "Kestro Vark 6.1.0");
    NET_WriteProtocolList(p);
    for (int v : {mode, mission, 0, is_drone, max_players, 0})
    {
        NET_WriteInt8(p, static_cast<unsigned int>(v));
    }
    const sha1_digest_t zero = {};
    NET_WriteSHA1Sum(p, zero);
    NET_WriteSHA1Sum(p, zero);
    NET_WriteInt8(p, 0);
    NET_WriteString(p, name);
    std::vector<byte> out(p->data, p->data + p->len);
    NET_FreePacket(p);
    return out;
}

const std::vector<byte> kDisconnect = {0x00, NET_PACKET_DISCONNECT};

// The text of the first REJECTED among the packets, or "" when none.
std::string RejectText(const std::vector<std::vector<byte>> &packets)
{
    for (const auto &p : packets)
    {
        if (p.size() > 2 && p[0] == 0 && p[1] == NET_PACKET_REJECTED)
        {
            return std::string(reinterpret_cast<const char *>(p.data() + 2), strnlen(reinterpret_cast<const char *>(p.data() + 2), p.size() - 2));
        }
    }
    return "";
}

bool SameCommand(const ticcmd_t &a, const ticcmd_t &b)
{
    return a.forwardmove == b.forwardmove && a.sidemove == b.sidemove && a.angleturn == b.angleturn &&
           a.buttons == b.buttons && a.consistancy == b.consistancy && a.chatchar == b.chatchar;
}

// Every client received tics 0..count-1 in order, each with every other
// player of the game (players 0 to num_players - 1) in it and their
// commands as they built them.
void ExpectStreams(const NetGame &game, int num_players, int count)
{
    for (size_t c = 0; c < game.clients.size(); c++)
    {
        const kvtest::NetGameClient &client = game.clients[c];
        const int others = client.is_drone ? num_players : num_players - 1;
        ASSERT_GE(static_cast<int>(client.received.size()), count) << "client " << c;
        for (int t = 0; t < count; t++)
        {
            const kvtest::ReceivedTic &tic = client.received[t];
            ASSERT_EQ(tic.tic, t) << "client " << c;
            int seen = 0;
            for (int p = 0; p < NET_MAXPLAYERS; p++)
            {
                if (tic.ingame[p])
                {
                    seen++;
                    ASSERT_TRUE(SameCommand(tic.cmds[p], kvtest::NetGameCommand(p, t)))
                        << "client " << c << " tic " << t << " player " << p;
                }
            }
            ASSERT_EQ(seen, others) << "client " << c << " tic " << t;
        }
    }
}

// How many players besides its own each client saw in the game at tic t.
int PlayersSeen(const kvtest::NetGameClient &client, int t)
{
    int n = 0;
    for (int p = 0; p < NET_MAXPLAYERS; p++)
    {
        n += client.received[t].ingame[p];
    }
    return n;
}

// The lobby of the three-client game: a drone in slot 0, players in slots
// 1 and 3 (slots 0 and 2 were first taken by clients that left).
struct ThreeClients
{
    explicit ThreeClients(const kvtest::LossyPattern &pattern) : game(pattern)
    {
        kvtest::HubSendToServer(4, RawSYN(0x56ABE18C));
        game.Pump(20);
        a = game.Connect(0, false, 2, 1, 4, "Ann");
        kvtest::HubSendToServer(4, kDisconnect);
        game.Pump(5100);
        d = game.Connect(1, true, 2, 1, 4, "Drone");
        kvtest::HubSendToServer(5, RawSYN(0x56ABE18C));
        game.Pump(20);
        b = game.Connect(2, false, 2, 1, 4, "Bob");
        kvtest::HubSendToServer(5, kDisconnect);
        game.Pump(5100);
    }
    NetGame game;
    int a = -1, d = -1, b = -1;
};

TEST(NetGame, ThreeClientsPlayAThousandTicsOverALossyNetwork)
{
    ThreeClients t({20, 10, 3, 11});
    ASSERT_GE(t.a, 0);
    ASSERT_GE(t.d, 0);
    ASSERT_GE(t.b, 0);
    NetGame &game = t.game;

    // Slot order decides the numbers; the drone plays no player.
    EXPECT_TRUE(NET_SV_Client(0)->drone);
    EXPECT_EQ(NET_SV_Client(0)->player, -1);
    EXPECT_EQ(NET_SV_Client(1)->player, 0);
    EXPECT_FALSE(NET_SV_Client(2)->active);
    EXPECT_EQ(NET_SV_Client(3)->player, 1);
    game.With(t.a, [] {
        EXPECT_TRUE(net_client_received_wait_data);
        EXPECT_EQ(net_client_wait_data.consoleplayer, 0);
        EXPECT_EQ(net_client_wait_data.is_controller, 1);
        EXPECT_EQ(net_client_wait_data.num_players, 2);
        EXPECT_EQ(net_client_wait_data.num_drones, 1);
        EXPECT_STREQ(net_client_wait_data.player_names[1], "Bob");
    });
    game.With(t.b, [] { EXPECT_EQ(net_client_wait_data.is_controller, 0); });

    ASSERT_TRUE(game.StartGame(t.a, kvtest::NetGameSettings(1)));
    game.With(t.a, [] { EXPECT_EQ(NET_CL_Settings()->consoleplayer, 0); });
    game.With(t.b, [] { EXPECT_EQ(NET_CL_Settings()->consoleplayer, 1); });
    game.With(t.d, [] {
        EXPECT_EQ(NET_CL_Settings()->consoleplayer, -1);
        EXPECT_EQ(NET_CL_Settings()->num_players, 2);
    });

    ASSERT_TRUE(game.PlayUntil(1000, 400000));
    ExpectStreams(game, 2, 1000);
    EXPECT_GT(kvtest::HubCounts().dropped, 100);
    // Lost, late and repeated packets are routine, never counted as bad.
    for (int c : {t.a, t.b, t.d})
    {
        game.With(c, [] { EXPECT_EQ(NET_DropTotal(&net_client_drops), 0u); });
    }
    for (int slot : {0, 1, 3})
    {
        EXPECT_EQ(NET_DropTotal(&NET_SV_Client(slot)->drops), 0u) << slot;
    }

    // A stray game start in the game changes nothing.
    net_packet_t *p = NET_NewPacket(100);
    NET_WriteInt16(p, NET_PACKET_GAMESTART);
    net_gamesettings_t other = kvtest::NetGameSettings(99);
    other.consoleplayer = 0;
    other.num_players = 2;
    NET_WriteSettings(p, &other);
    kvtest::HubSendToClient(0, std::vector<byte>(p->data, p->data + p->len));
    NET_FreePacket(p);
    game.Pump(1, 1000);
    game.With(t.a, [] {
        EXPECT_EQ(NET_CL_Settings()->extratics, 1);
        EXPECT_EQ(client_state, NET_CLIENT_IN_GAME);
        EXPECT_EQ(net_client_drops.count[NET_PACKET_GAMESTART], 1u);
    });

    // Bob falls silent: the server times him out after 30 s and tells the
    // others; Ann plays on alone (the tics lost meanwhile are asked for
    // again within a second).
    game.clients[t.b].silent = true;
    testing::internal::CaptureStdout();
    game.Pump(31000, 2000);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Client 'Bob' timed out and disconnected"), std::string::npos) << out;
    EXPECT_NE(out.find("Message from server:\nClient 'Bob' timed out and disconnected"), std::string::npos);
    EXPECT_FALSE(NET_SV_Client(3)->active);
    EXPECT_TRUE(NET_SV_Client(1)->active);
    game.With(t.a, [] { EXPECT_TRUE(net_client_connected); });
    const kvtest::NetGameClient &drone_client = game.clients[t.d];
    const int last = static_cast<int>(drone_client.received.size()) - 1;
    ASSERT_GT(last, 1000);
    EXPECT_EQ(PlayersSeen(drone_client, last), 1);
    EXPECT_EQ(drone_client.received[last].ingame[0], 1);
}

TEST(NetGame, ExtraticsBeyondTheQueueStayWithinIt)
{
    NetGame game({10, 0, 1, 5});
    const int a = game.Connect(0, false);
    const int b = game.Connect(1, false);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    game.Pump(20);
    ASSERT_TRUE(game.StartGame(a, kvtest::NetGameSettings(200)));
    ASSERT_TRUE(game.PlayUntil(300, 100000));
    ExpectStreams(game, 2, 300);
}

TEST(NetGame, SYNRefusals)
{
    NetGame game({});
    const uint32_t magic = 0x56ABE18C;

    kvtest::HubSendToServer(0, RawSYN(0xCCD974D4));
    kvtest::HubSendToServer(1, RawSYN(0x12345678));
    game.Pump(2);
    EXPECT_EQ(RejectText(kvtest::HubTakeFromServer(0)),
              "You are using an old client version that is not supported by this server. This server is running "
              "Kestro Vark 6.1.0.");
    EXPECT_TRUE(kvtest::HubTakeFromServer(1).empty());
    EXPECT_EQ(net_server_stranger_drops.count[NET_PACKET_SYN], 1u);

    // A drone before any player meets the undetermined game mode.
    kvtest::HubSendToServer(0, RawSYN(magic, 1));
    game.Pump(2);
    const std::string undetermined = RejectText(kvtest::HubTakeFromServer(0));
    EXPECT_EQ(undetermined.rfind("Game mismatch: server is ", 0), 0u) << undetermined;
    EXPECT_NE(undetermined.find(" (4), client is 1 (2)"), std::string::npos) << undetermined;

    // The first player fixes mode 2, mission 1 and a limit of 4 players.
    for (int end = 0; end < 4; end++)
    {
        kvtest::HubSendToServer(end, RawSYN(magic, 0, 4));
        game.Pump(2);
        EXPECT_EQ(RejectText(kvtest::HubTakeFromServer(end)), "") << end;
    }
    kvtest::HubSendToServer(4, RawSYN(magic, 0, 4));
    kvtest::HubSendToServer(5, RawSYN(magic, 1, 4));
    game.Pump(2);
    EXPECT_EQ(RejectText(kvtest::HubTakeFromServer(4)), "Server is full!");
    EXPECT_EQ(RejectText(kvtest::HubTakeFromServer(5)), "");
    EXPECT_TRUE(NET_SV_Client(4)->active && NET_SV_Client(4)->drone);

    // Slot 0 leaves; a player of another game is told why it cannot join.
    kvtest::HubSendToServer(0, kDisconnect);
    game.Pump(5100);
    kvtest::HubSendToServer(0, RawSYN(magic, 0, 4, "Other", 1, 0));
    game.Pump(2);
    EXPECT_EQ(RejectText(kvtest::HubTakeFromServer(0)), "Game mismatch: server is 1 (2), client is 0 (1)");
}

// A client's second SYN, sent before the answer to its first reached it,
// may come in after the launch: it is a repeat, not a new client to refuse.
TEST(NetGame, ARepeatedSYNAfterTheLaunchIsNoRefusal)
{
    NetGame game({});
    const uint32_t magic = 0x56ABE18C;
    const int host = game.Connect(0, false);
    kvtest::HubSendToServer(1, RawSYN(magic));
    game.Pump(2);
    game.Launch(host);
    game.Pump(2);
    ASSERT_EQ(server_state, NET_SERVER_WAITING_START);

    kvtest::HubSendToServer(1, RawSYN(magic));
    kvtest::HubSendToServer(2, RawSYN(magic));
    game.Pump(2);
    EXPECT_EQ(RejectText(kvtest::HubTakeFromServer(1)), "");
    EXPECT_TRUE(NET_SV_Client(1)->active);
    EXPECT_EQ(server_state, NET_SERVER_WAITING_START);
    EXPECT_EQ(RejectText(kvtest::HubTakeFromServer(2)), "Server is not currently accepting connections");
}

TEST(NetGame, LobbyHidesAddressesFromPublicReceivers)
{
    NetGame game({});
    kvtest::HubSetClientText(0, "local client");
    kvtest::HubSetClientText(1, "203.0.113.5");
    kvtest::HubSetClientText(2, "192.168.1.7");
    kvtest::HubSetClientText(3, "198.51.100.9");
    const int host = game.Connect(0, false, 2, 1, 4, "Host with a name longer than 29 chars");
    const int pub = game.Connect(1, false);
    game.Connect(2, false);
    const int last = game.Connect(3, false);
    ASSERT_GE(last, 0);
    game.Pump(1100);
    game.With(pub, [] {
        EXPECT_STREQ(net_client_wait_data.player_names[0], "Host with a name longer than ");
        EXPECT_STREQ(net_client_wait_data.player_addrs[0], "local client");
        EXPECT_STREQ(net_client_wait_data.player_addrs[1], "203.0.113.5");
        EXPECT_STREQ(net_client_wait_data.player_addrs[2], "[LAN player]");
        EXPECT_STREQ(net_client_wait_data.player_addrs[3], "[address hidden]");
    });
    game.With(host, [] { EXPECT_STREQ(net_client_wait_data.player_addrs[3], "198.51.100.9"); });
}

TEST(NetGame, ConnectGivesUpWithoutAnAnswer)
{
    kvtest::ManualClock clock;
    kvtest::HubReset({});
    void (*saved)(int) = net_client_delay;
    static kvtest::ManualClock *the_clock;
    the_clock = &clock;
    net_client_delay = [](int) { the_clock->Advance(1); };
    net_client_save_t *save = NET_CL_NewSave();
    NET_CL_Swap(save);
    net_connect_data_t data = {};
    data.max_players = 4;
    const bool ok = NET_CL_Connect(kvtest::HubServerAddr(0), &data);
    const std::string reason = net_client_reject_reason != nullptr ? net_client_reject_reason : "";
    const bool connected = net_client_connected;
    NET_CL_Swap(save);
    net_client_delay = saved;

    EXPECT_FALSE(ok);
    EXPECT_FALSE(connected);
    EXPECT_EQ(reason, "No response from server");
    const auto syns = kvtest::HubTakeToServer();
    EXPECT_EQ(syns.size(), 5u);  // at 0, 1001, 2002, 3003 and 4004 ms
}

// --- packets that do not belong ---

std::vector<byte> Bytes(std::initializer_list<int> values)
{
    std::vector<byte> out;
    for (int v : values)
    {
        out.push_back(static_cast<byte>(v));
    }
    return out;
}

std::vector<byte> WithType(int type, const std::vector<byte> &body)
{
    std::vector<byte> out = {static_cast<byte>(type >> 8), static_cast<byte>(type)};
    out.reserve(out.size() + body.size());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// What a client holds of the game: a change in any of it is a change of
// the game.
std::string ClientDigest(const kvtest::NetGameClient &client)
{
    std::string d;
    d.append(reinterpret_cast<const char *>(client.received.data()), client.received.size() * sizeof(kvtest::ReceivedTic));
    d.append(reinterpret_cast<const char *>(NET_CL_Settings()), sizeof(net_gamesettings_t));
    d.append(reinterpret_cast<const char *>(&net_client_wait_data), sizeof net_client_wait_data);
    d += std::to_string(client_state) + "/" + std::to_string(recvtic) + "/" + std::to_string(offsetms);
    return d;
}

struct Hostile
{
    const char *what;
    std::vector<byte> packet;
    int kind;  // counted kind, -1 when dropped without a count
};

// Ann and Bob in a game played to tic 100 and settled: every tic sent so
// far delivered and acknowledged.  Ann's and Bob's client numbers go to a
// and b.
void StartSettledGame(NetGame &game, int *a, int *b)
{
    *a = game.Connect(0, false, 2, 1, 4, "Ann");
    *b = game.Connect(1, false, 2, 1, 4, "Bob");
    ASSERT_GE(*b, 0);
    game.Pump(20);
    ASSERT_TRUE(game.StartGame(*a, kvtest::NetGameSettings(1)));
    ASSERT_TRUE(game.PlayUntil(100, 20000));
    game.Pump(300);
}

TEST(NetGame, HostilePacketsAreDroppedCountedAndChangeNothing)
{
    NetGame game({});
    int a = -1, b = -1;
    ASSERT_NO_FATAL_FAILURE(StartSettledGame(game, &a, &b));

    // Well-formed packets of every type the client reads, to cut short.
    uint32_t window = 0;
    game.With(a, [&] { window = static_cast<uint32_t>(recvtic); });
    const byte w = static_cast<byte>(window);
    std::vector<std::vector<byte>> whole;
    whole.push_back(WithType(NET_PACKET_SYN, Bytes({'K', 0, 'V', 'E', 'L', 'M', 'O', 'R', 'I', 'N', 'E', '_', 'V',
                                                    'A', 'R', 'K', '_', '0', 0})));
    whole.push_back(WithType(NET_PACKET_REJECTED, Bytes({'n', 'o', 0})));
    whole.push_back(WithType(NET_PACKET_WAITING_DATA, [] {
        std::vector<byte> v = Bytes({1, 0, 0, 4, 1, 0, 'A', 0, 'x', 0});
        v.resize(v.size() + 41, 0);
        return v;
    }()));
    whole.push_back(WithType(NET_PACKET_GAMEDATA, Bytes({w, 2, 0, 0, 2, 0x01, 9, 0, 0, 2, 0x01, 9})));
    whole.push_back(WithType(NET_PACKET_GAMEDATA_RESEND, Bytes({0, 0, 0, 0, 1})));
    whole.push_back(WithType(NET_PACKET_CONSOLE_MESSAGE, Bytes({'h', 'i', 0})));
    whole.push_back(WithType(NET_PACKET_LAUNCH, Bytes({2})));

    std::vector<Hostile> table;
    for (const auto &packet : whole)
    {
        const int type = packet[1];
        for (size_t cut = 0; cut < packet.size(); cut++)
        {
            std::vector<byte> shorter(packet.begin(), packet.begin() + static_cast<long>(cut));
            table.push_back({"truncated", shorter, cut < 2 ? NET_DROP_UNKNOWN : type});
        }
    }
    table.push_back({"count beyond the data", WithType(NET_PACKET_GAMEDATA, Bytes({w, 5, 0, 0, 2, 0x01, 9})),
                     NET_PACKET_GAMEDATA});
    table.push_back({"num_tics 255", WithType(NET_PACKET_GAMEDATA, Bytes({w, 255})), NET_PACKET_GAMEDATA});
    table.push_back({"tics far ahead", WithType(NET_PACKET_GAMEDATA, Bytes({static_cast<byte>(w + 0x90), 1, 0, 0, 2, 0x01, 9})),
                     NET_PACKET_GAMEDATA});
    table.push_back({"tics far behind", WithType(NET_PACKET_GAMEDATA, Bytes({static_cast<byte>(w - 0x60), 1, 0, 0, 2, 0x01, 9})),
                     -1});
    table.push_back({"lobby data with player 8", WithType(NET_PACKET_WAITING_DATA, [] {
                         std::vector<byte> v = Bytes({1, 0, 0, 8, 0, 8, 'A', 0, 'x', 0});
                         v.resize(v.size() + 41, 0);
                         return v;
                     }()),
                     NET_PACKET_WAITING_DATA});
    table.push_back({"lobby data with 9 players", WithType(NET_PACKET_WAITING_DATA, [] {
                         std::vector<byte> v = Bytes({9, 0, 0, 9, 0, 0});
                         for (int i = 0; i < 9; i++)
                         {
                             v.insert(v.end(), {'A', 0, 'x', 0});
                         }
                         v.resize(v.size() + 41, 0);
                         return v;
                     }()),
                     NET_PACKET_WAITING_DATA});
    table.push_back({"unterminated message", WithType(NET_PACKET_CONSOLE_MESSAGE, Bytes({'h', 'i'})),
                     NET_PACKET_CONSOLE_MESSAGE});
    table.push_back({"unknown type", WithType(0x63, Bytes({1, 2, 3})), NET_DROP_UNKNOWN});

    game.With(a, [&] {
        for (const Hostile &h : table)
        {
            const std::string before = ClientDigest(game.clients[a]);
            const net_drops_t drops = net_client_drops;
            kvtest::HubSendToClient(0, h.packet);
            NET_CL_Run();
            EXPECT_EQ(ClientDigest(game.clients[a]), before) << h.what << " length " << h.packet.size();
            const uint32_t added = NET_DropTotal(&net_client_drops) - NET_DropTotal(&drops);
            EXPECT_EQ(added, h.kind >= 0 ? 1u : 0u) << h.what << " length " << h.packet.size();
            if (h.kind >= 0)
            {
                EXPECT_EQ(net_client_drops.count[h.kind], drops.count[h.kind] + 1) << h.what;
            }
        }
    });

    // The server's side: bad packets from a player, and from strangers.
    std::vector<std::vector<byte>> server_whole = {
        WithType(NET_PACKET_GAMEDATA, Bytes({w, w, 2, 0, 0, 0x01, 9, 0, 0, 0x01, 9})),
        WithType(NET_PACKET_GAMEDATA_ACK, Bytes({w})),
        WithType(NET_PACKET_GAMEDATA_RESEND, Bytes({0xff, 0xff, 0xff, 0xff, 3})),
    };
    const net_drops_t before = NET_SV_Client(1)->drops;
    int expected = 0;
    for (const auto &packet : server_whole)
    {
        for (size_t cut = 2; cut < packet.size(); cut++)
        {
            kvtest::HubSendToServer(1, std::vector<byte>(packet.begin(), packet.begin() + static_cast<long>(cut)));
            expected++;
        }
    }
    kvtest::HubSendToServer(1, WithType(NET_PACKET_GAMEDATA, Bytes({w, w, 255})));
    kvtest::HubSendToServer(1, WithType(NET_PACKET_GAMEDATA_RESEND, Bytes({0, 0, 0, 1, 0})));
    kvtest::HubSendToServer(1, WithType(NET_PACKET_GAMESTART, Bytes({})));
    kvtest::HubSendToServer(1, WithType(0x63, Bytes({})));
    expected += 4;
    const std::vector<byte> syn = RawSYN(0x56ABE18C);
    for (size_t cut = 2; cut < syn.size(); cut++)
    {
        kvtest::HubSendToServer(5, std::vector<byte>(syn.begin(), syn.begin() + static_cast<long>(cut)));
    }
    testing::internal::CaptureStderr();
    game.Pump(1);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(NET_DropTotal(&NET_SV_Client(1)->drops) - NET_DropTotal(&before), static_cast<uint32_t>(expected));
    EXPECT_GT(NET_SV_Client(1)->drops.count[NET_PACKET_GAMEDATA], 3u);
    EXPECT_GT(net_server_stranger_drops.count[NET_PACKET_SYN], 3u);
    // One warning for each kind and peer, however many came.
    const auto lines = [&out](const std::string &text) {
        size_t n = 0;
        for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
        {
            n++;
        }
        return n;
    };
    EXPECT_EQ(lines("(type 6) from 127.0.0.2"), 1u) << out;
    EXPECT_EQ(lines("(type 11) from 127.0.0.2"), 1u) << out;
    EXPECT_EQ(lines("(type 0) from 127.0.0.6"), 1u) << out;

    // And the game plays on, in step.
    ASSERT_TRUE(game.PlayUntil(200, 40000));
    ExpectStreams(game, 2, 200);
}

// A resend request for the last tic number, before any tic was built: the
// empty queue holds no tic of any number, so nothing is sent.
TEST(NetGame, AResendRequestFindsNothingInAnEmptyQueue)
{
    NetGame game({});
    ASSERT_GE(game.Connect(0, false), 0);
    game.Pump(20);
    kvtest::HubTakeFromServer(0);
    for (const uint32_t first : {0xFFFFFFFFu, 0x7Fu, 0u})
    {
        kvtest::HubSendToServer(0, WithType(NET_PACKET_GAMEDATA_RESEND,
                                            Bytes({static_cast<int>(first >> 24), static_cast<int>(first >> 16) & 0xff,
                                                   static_cast<int>(first >> 8) & 0xff,
                                                   static_cast<int>(first & 0xff), 1})));
        NET_SV_Run();
        for (const auto &packet : kvtest::HubTakeFromServer(0))
        {
            EXPECT_FALSE(packet.size() >= 2 && packet[1] == NET_PACKET_GAMEDATA) << std::hex << first;
        }
    }
}

// A player's acknowledgement of tics it was never sent (a duplicate that
// arrives seconds late widens 0x40 tics ahead of the window) is malformed:
// it is refused, alone or carried by game data, and the relay goes on.  Had
// it been taken, the other player running a little ahead (here: polling
// again after a pause) would make the lowest acknowledgement pass the tics
// sent to the first one, who would never get another.
TEST(NetGame, AnAcknowledgementBeyondTheTicsSentIsRefused)
{
    NetGame game({});
    int a = -1, b = -1;
    ASSERT_NO_FATAL_FAILURE(StartSettledGame(game, &a, &b));

    int played = 100;
    for (const int type : {NET_PACKET_GAMEDATA_ACK, NET_PACKET_GAMEDATA})
    {
        uint32_t window = 0;
        game.With(a, [&] { window = static_cast<uint32_t>(recvtic); });
        const int late = static_cast<int>((window + 0x40) & 0xff);
        const net_client_t *slot = NET_SV_Client(0);
        const uint32_t acknowledged = slot->acknowledged;
        const uint32_t drops = slot->drops.count[type];
        kvtest::HubSendToServer(0, type == NET_PACKET_GAMEDATA_ACK
                                       ? WithType(type, Bytes({late}))
                                       : WithType(type, Bytes({late, late, 1, 0, 0, 0x01, 9})));
        testing::internal::CaptureStderr();
        NET_SV_Run();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(slot->acknowledged, acknowledged) << type;
        EXPECT_LE(slot->acknowledged, slot->send_tic) << type;
        EXPECT_EQ(slot->drops.count[type], drops + 1) << type;

        played += 200;
        game.clients[b].silent = true;
        game.Pump(300, played);
        game.clients[b].silent = false;
        ASSERT_TRUE(game.PlayUntil(played, 100000)) << type;
        ExpectStreams(game, 2, played);
        game.Pump(300);
    }
}

} // namespace
