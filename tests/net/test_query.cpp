// Being found and finding servers: the server's query answer and master
// registration (against a scripted master on 127.0.0.1, on the manual
// clock), the query client's pacing, retries and master list, hostile
// answers, and the local settings of a game without network.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/m_misc.h"
#include "core/m_random.h"
#include "core/m_scope.h"
#include "frame/d_main.h"
#include "frame/d_netgame.h"
#include "net/net_client.h"
#include "net/net_io.h"
#include "net/net_master.h"
#include "net/net_packet.h"
#include "net/net_query.h"
#include "net/net_server.h"
#include "net/net_settings.h"
#include "saves/g_demo.h"
#include "saves/g_options.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "support/command_line.h"
#include "support/fake_master.h"
#include "support/game_flags.h"
#include "support/master_setting.h"
#include "support/manual_clock.h"
#include "support/netlib_socket.h"
#include "support/udp_peer.h"
#include "support/test_env.h"
#include "support/wait_for.h"

namespace
{

std::vector<byte> Bytes(const std::string &text)
{
    return std::vector<byte>(text.begin(), text.end());
}

// Packet types are two bytes, high byte first: 0x0102 becomes {1, 2}.
std::vector<byte> Type(unsigned type)
{
    return {static_cast<byte>(type >> 8), static_cast<byte>(type)};
}

void Append(std::vector<byte> *bytes, const std::vector<byte> &more)
{
    bytes->insert(bytes->end(), more.begin(), more.end());
}

// Strings in a packet end with a NUL, without which the reader refuses them.
std::vector<byte> Text(const std::string &text)
{
    std::vector<byte> bytes = Bytes(text);
    bytes.push_back(0);
    return bytes;
}

// A server's answer with its fields.
std::vector<byte> Answer(int state, int players, int max_players, const std::string &description,
                         const std::string &protocol = "VELMORINE_VARK_0")
{
    // After the version string come five single bytes, the last two fixed here, then the
    // description, a protocol count of 1 and one name. With the default protocol, count and name
    // take 18 bytes at the end, which HostileAnswersAreRefused cuts off.
    std::vector<byte> bytes = Type(NET_PACKET_QUERY_RESPONSE);
    Append(&bytes, Text("Kestro Vark 6.1.0"));
    Append(&bytes, {static_cast<byte>(state), static_cast<byte>(players), static_cast<byte>(max_players), 2, 1});
    Append(&bytes, Text(description));
    bytes.push_back(1);
    Append(&bytes, Text(protocol));
    return bytes;
}

using kvtest::MasterSetting;

// A server of this process on the UDP module, shut again afterwards.
struct LocalServer
{
    LocalServer()
    {
        // Asking for the port comes first so that the shared socket is already open, on a port the
        // peers can be told, when the server takes up the module.
        port = kvtest::NetlibSocketPort();
        NET_SV_Init();
        NET_SV_AddModule(&netlib_module);
    }
    ~LocalServer()
    {
        // The address is released before the pointer is cleared, as the reference would be lost
        // otherwise. Clearing server_initialized lets the next LocalServer start from a server
        // that is not set up.
        NET_ReleaseAddress(master_server);
        master_server = nullptr;
        server_initialized = false;
    }
    // Runs the server until the peer receives a datagram (or the run's
    // deadline passes).
    bool Await(kvtest::UdpPeer &peer, std::vector<byte> *data)
    {
        // Nothing runs the server in the background: it handles datagrams only inside NET_SV_Run,
        // so each poll runs it once before looking for the answer.
        return kvtest::WaitFor(
            kvtest::RunDeadline(), [&] {
                NET_SV_Run();
                return peer.TryRecv(data, nullptr);
            },
            1);
    }
    uint16_t port;
};

// Runs the server until *flag is set (false when the run's deadline
// passes first).
bool RunServerUntil(const bool *flag)
{
    // The flag is a global that the server sets while handling a packet. It must be false
    // beforehand, or the wait would end without showing anything.
    return kvtest::WaitFor(
        kvtest::RunDeadline(), [&] {
            NET_SV_Run();
            return *flag;
        },
        1);
}

int resolver_calls;
// Stands in for getaddrinfo through the netlib_getaddrinfo pointer. It returns a nonzero value,
// which means failure there, so the result pointer can stay unset.
int CountingResolver(const char *, const char *, const struct addrinfo *, struct addrinfo **)
{
    resolver_calls++;
    return -1;
}

TEST(ServerQuery, AnswersWithTheServersStateAndName)
{
    struct Case
    {
        std::vector<std::string> args;
        std::string description;
    };
    // The option is found whatever its case, and the control byte 7 is dropped from the name. In
    // the literal the space ends the hex escape; a hex digit straight after it would have become
    // part of the escape.
    const Case cases[] = {
        {{}, "Unnamed server"},
        {{"-SERVERNAME", "Night\x07 Game"}, "Night Game"},
        {{"-servername"}, "Unnamed server"},  // no argument follows
    };
    for (const Case &c : cases)
    {
        // The command line is declared before the server and so outlives it; both are made anew
        // for each case.
        kvtest::CommandLine line(c.args);
        LocalServer server;
        kvtest::UdpPeer browser;
        browser.SendTo(server.port, Type(NET_PACKET_QUERY));
        std::vector<byte> got;
        ASSERT_TRUE(server.Await(browser, &got));
        std::vector<byte> want = Type(NET_PACKET_QUERY_RESPONSE);
        Append(&want, Text("Kestro Vark 6.1.0"));
        Append(&want, {0, 0, 8, 4, 0});  // waiting, no player, 8 at most, mode undetermined
        Append(&want, Text(c.description));
        want.push_back(1);
        Append(&want, Text("VELMORINE_VARK_0"));
        // The whole datagram is compared, so an extra or missing byte anywhere fails the case.
        EXPECT_EQ(got, want) << c.description;
    }
}

TEST(ServerMaster, RegistersRefreshesAndPunches)
{
    // Time moves only when the test advances it, so the 30 seconds before a new registration need
    // no waiting.
    kvtest::ManualClock clock;
    kvtest::UdpPeer master;
    kvtest::UdpPeer client;
    MasterSetting setting(master.Text());
    kvtest::CommandLine line({});
    LocalServer server;
    // These globals may still be set from an earlier server, and the waits below rely on their
    // changing from false to true.
    registered_with_master = false;
    got_master_response = false;
    resolver_calls = 0;
    auto *const old_resolver = netlib_getaddrinfo;
    netlib_getaddrinfo = CountingResolver;
    // Puts the real resolver back at the end of the scope, also when a failed ASSERT returns
    // early.
    const m_scope_end_t resolver_put_back{[old_resolver] { netlib_getaddrinfo = old_resolver; }};

    NET_SV_RegisterWithMaster();
    std::vector<byte> got;
    ASSERT_TRUE(master.Recv(&got, nullptr));
    EXPECT_EQ(got, Type(NET_MASTER_REGISTER));

    // Refusal, hostile answers (ignored), then success once.
    std::vector<byte> refused = Type(NET_MASTER_REGISTER_RESPONSE);
    // The result is a 16-bit number after the type: 0 refuses and 1, sent further down, accepts.
    Append(&refused, {0, 0});
    master.SendTo(server.port, refused);
    master.SendTo(server.port, Type(NET_MASTER_REGISTER_RESPONSE));  // no result
    master.SendTo(server.port, {1});                                 // no type
    // A refusal counts as a response but not as a registration. The two malformed packets may be
    // read in this wait or in the next one; neither may register the server.
    EXPECT_TRUE(RunServerUntil(&got_master_response));
    EXPECT_FALSE(registered_with_master);
    std::vector<byte> accepted = Type(NET_MASTER_REGISTER_RESPONSE);
    Append(&accepted, {0, 1});
    master.SendTo(server.port, accepted);
    EXPECT_TRUE(RunServerUntil(&registered_with_master));

    // The registration repeats once 30 s have passed, not before.
    clock.Advance(30000);
    NET_SV_Run();
    EXPECT_FALSE(master.TryRecv(&got, nullptr));
    // At exactly 30000 ms nothing was sent; the one further millisecond makes the elapsed time
    // greater than the limit.
    clock.Advance(1);
    NET_SV_Run();
    ASSERT_TRUE(master.Recv(&got, nullptr));
    EXPECT_EQ(got, Type(NET_MASTER_REGISTER));

    // Hole punches: a numeric address gets one 2-byte packet; a name gets
    // nothing and no lookup.
    std::vector<byte> named = Type(NET_MASTER_NAT_HOLE_PUNCH);
    // The named punch is sent ahead of the numeric one, so that it is already waiting when the
    // client receives the packet the numeric one causes.
    Append(&named, Text("client.example:" + std::to_string(client.port())));
    master.SendTo(server.port, named);
    std::vector<byte> numeric = Type(NET_MASTER_NAT_HOLE_PUNCH);
    Append(&numeric, Text(client.Text()));
    master.SendTo(server.port, numeric);
    ASSERT_TRUE(server.Await(client, &got));
    EXPECT_EQ(got, Type(NET_PACKET_NAT_HOLE_PUNCH));
    // Further runs give the server the chance to send a second punch or ask for a lookup before
    // the checks for silence. The clock stands still, so no registration falls due meanwhile.
    for (int i = 0; i < 20; i++)
    {
        NET_SV_Run();
    }
    EXPECT_FALSE(client.TryRecv(&got, nullptr));
    EXPECT_FALSE(master.TryRecv(&got, nullptr));
    EXPECT_EQ(resolver_calls, 0);
}

TEST(ServerMaster, PrivateServerNeverTalksToTheMaster)
{
    kvtest::UdpPeer master;
    // A master that could answer is set, so its silence below comes from the option and not from a
    // lack of an address.
    MasterSetting setting(master.Text());
    kvtest::CommandLine line({"-privateserver"});
    LocalServer server;
    NET_SV_RegisterWithMaster();
    // With no master address kept, later runs of the server have nowhere to send a repeated
    // registration.
    EXPECT_EQ(master_server, nullptr);
    kvtest::UdpPeer browser;
    browser.SendTo(server.port, Type(NET_PACKET_QUERY));
    std::vector<byte> got;
    // A private server still answers whoever asks it directly. Waiting for that answer also runs
    // the server before the master's socket is checked.
    EXPECT_TRUE(server.Await(browser, &got));
    EXPECT_FALSE(master.TryRecv(&got, nullptr));
}

// Both lists grow together, so the entries at one index belong to the same answer.
struct Seen
{
    std::vector<std::string> servers;
    std::vector<int> protocols;
};

// Callback for NET_Query_Step. The user pointer must be the address of a Seen, as it is cast
// without a check; the address is kept as text so that it can be compared with UdpPeer::Text.
void RecordAnswer(net_addr_t *addr, query_target_t *target, void *user)
{
    char text[64];
    addr->module->AddrToString(addr, text, sizeof text);
    static_cast<Seen *>(user)->servers.push_back(text);
    static_cast<Seen *>(user)->protocols.push_back(target->data.protocol);
}

// The query client shares the program's one UDP socket: opening it here,
// before any search, keeps a search from opening it first as a client on
// a port the tests' peers do not know.  A search and the broadcast
// address a test left behind are undone after each test.
struct QueryClient : testing::Test
{
    void SetUp() override
    {
        kvtest::NetlibSocketPort();
    }
    // The search and the broadcast address are globals and would reach the next test. The fixture
    // does this even when an ASSERT ended the test early; 0xffffffff is the broadcast address
    // 255.255.255.255.
    void TearDown() override
    {
        NET_Query_Clear();
        netlib_broadcast_host = 0xffffffffu;
        netlib_broadcast_port = 0;
    }
};

TEST_F(QueryClient, MasterListPacingAndRetries)
{
    kvtest::ManualClock clock;
    kvtest::UdpPeer answering;
    kvtest::UdpPeer silent;
    // Of these four entries only two become targets: the name gets none and the repeated address
    // does not get a second one.
    kvtest::FakeMaster master({answering.Text(), "server.example:2342", silent.Text(), answering.Text()});
    MasterSetting setting(master.Text());
    ASSERT_TRUE(NET_StartMasterQuery());

    Seen seen;
    std::vector<uint32_t> answering_times, silent_times;
    uint32_t now = 0;
    bool complete = false;
    // Each round is one millisecond of manual time, so the recorded times are exact. The limit of
    // 20000 ends a search that never completes, which then fails the check on complete.
    while (!complete && now < 20000)
    {
        clock.Advance(1);
        now++;
        complete = NET_Query_Step(RecordAnswer, &seen);
        // The master is served after the step, so it can answer a query sent in the same round,
        // and the search reads that answer in a later one.
        master.Serve(2);
        std::vector<byte> got;
        if (answering.TryRecv(&got, nullptr))
        {
            answering_times.push_back(now);
            // Answered twice: counted once.
            answering.SendTo(kvtest::NetlibSocketPort(), Answer(0, 2, 4, "Deathmatch Night"));
            answering.SendTo(kvtest::NetlibSocketPort(), Answer(0, 2, 4, "Deathmatch Night"));
        }
        if (silent.TryRecv(&got, nullptr))
        {
            silent_times.push_back(now);
        }
    }
    EXPECT_TRUE(complete);
    EXPECT_EQ(master.queries, 1);
    EXPECT_EQ(master.punch_all, 1);
    EXPECT_EQ(num_targets, 3);  // the master and two servers
    EXPECT_EQ(seen.servers, (std::vector<std::string>{answering.Text()}));
    // An answered server is asked once and not again, although the search goes on for several
    // seconds because of the silent one.
    ASSERT_EQ(answering_times.size(), 1u);
    ASSERT_EQ(silent_times.size(), 3u);
    // The answering server comes first in the list, and the next target is asked no sooner than 50
    // ms later.
    EXPECT_GE(silent_times[0] - answering_times[0], 50u);
    // Each retry needs more than 2000 ms of silence: a query sent at 100 is repeated at 2101 at
    // the earliest. The upper bound of 2100 shows that the retry is not held back much longer.
    EXPECT_GT(silent_times[1] - silent_times[0], 2000u);
    EXPECT_GT(silent_times[2] - silent_times[1], 2000u);
    EXPECT_LT(silent_times[2] - silent_times[1], 2100u);
    // Targets keep the order in which they were added: the master is 0, the answering server 1 and
    // the silent one 2.
    EXPECT_EQ(targets[2].state, TARGET_NO_ANSWER);
    // The third try also gets its full 2000 ms before the target is given up and the search
    // completes.
    EXPECT_GT(now - silent_times[2], 2000u);
}

TEST_F(QueryClient, LanAnswersMakeTargetsWhileTheBroadcastIsAsked)
{
    kvtest::ManualClock clock;
    kvtest::UdpPeer lan_server;
    // Broadcasts of this test go to one peer on 127.0.0.1.
    netlib_broadcast_host = 0x7f000001;
    netlib_broadcast_port = lan_server.port();
    NET_StartLANQuery();
    Seen seen;
    std::vector<byte> got;
    bool answered = false;
    bool complete = false;
    // The loop ends at 8000 ms of manual time even if the search does not, and the check after it
    // then fails.
    for (int i = 0; i < 8000 && !complete; i++)
    {
        clock.Advance(1);
        complete = NET_Query_Step(RecordAnswer, &seen);
        // The peer answers only the first broadcast it reads; later ones stay unread in its
        // socket.
        if (!answered && lan_server.TryRecv(&got, nullptr))
        {
            EXPECT_EQ(got, Type(NET_PACKET_QUERY));
            // This address was no target before, so the answer itself has to create one. A
            // protocol the client does not know does not hide the server: it is reported as
            // NET_PROTOCOL_UNKNOWN.
            lan_server.SendTo(kvtest::NetlibSocketPort(), Answer(0, 0, 8, "Other", "SOME_OTHER_PROTOCOL"));
            answered = true;
        }
    }
    EXPECT_TRUE(complete);
    EXPECT_EQ(seen.servers, (std::vector<std::string>{lan_server.Text()}));
    EXPECT_EQ(seen.protocols, (std::vector<int>{NET_PROTOCOL_UNKNOWN}));
    // Once the broadcast was given up, an answer from elsewhere is dropped.
    kvtest::UdpPeer late;
    // The answer is well formed and names the known protocol, so only the end of the broadcast can
    // be the reason for dropping it.
    late.SendTo(kvtest::NetlibSocketPort(), Answer(0, 0, 8, "Late"));
    // The steps leave the datagram time to arrive and be read, since a single step could come
    // before it.
    for (int i = 0; i < 50; i++)
    {
        NET_Query_Step(RecordAnswer, &seen);
    }
    EXPECT_EQ(seen.servers.size(), 1u);
}

TEST_F(QueryClient, NoMasterSetMeansAnEmptyCompleteSearch)
{
    MasterSetting none("");
    EXPECT_FALSE(NET_StartMasterQuery());
    EXPECT_EQ(num_targets, 0);
    // With no target the search is complete at the first step, and as there is no answer to report
    // the callback can be null.
    EXPECT_TRUE(NET_Query_Step(nullptr, nullptr));
}

TEST_F(QueryClient, HostileAnswersAreRefused)
{
    struct Case
    {
        const char *name;
        std::vector<byte> body;  // after the type
        bool accepted;
        int protocol;
    };
    const std::vector<byte> whole = Answer(2, 1, 4, "Game");
    // The reader gets the packet after its type has been read, so the first two bytes are left
    // out.
    const std::vector<byte> good(whole.begin() + 2, whole.end());
    // The version and the five single bytes are whole, but the description "ab" runs to the end of
    // the packet without a NUL.
    std::vector<byte> unterminated = Text("Kestro Vark 6.1.0");
    Append(&unterminated, {0, 1, 4, 2, 1, 'a', 'b'});
    // The last 18 bytes are the protocol count and the one name, 1 + 17. Here a count of 255 with
    // no names takes their place; the answer is still accepted because everything before the list
    // is whole.
    std::vector<byte> many_protocols(good.begin(), good.end() - 18);
    many_protocols.push_back(255);
    std::vector<byte> no_protocols(good.begin(), good.end() - 18);
    // The version and fields up to the description are required, while a missing or broken
    // protocol list only makes the protocol unknown. "version cut" has no NUL, and "fields cut"
    // ends right after its version string.
    const Case cases[] = {
        {"whole", good, true, NET_PROTOCOL_VELMORINE_VARK_0},
        {"empty", {}, false, 0},
        {"version cut", {'K', 'e'}, false, 0},
        {"fields cut", Text("v"), false, 0},
        {"description unterminated", unterminated, false, 0},
        {"protocol count without names", many_protocols, true, NET_PROTOCOL_UNKNOWN},
        {"no protocol list", no_protocols, true, NET_PROTOCOL_UNKNOWN},
    };
    for (const Case &c : cases)
    {
        net_packet_t *packet = NET_NewPacket(static_cast<int>(c.body.size()) + 1);
        for (byte b : c.body)
        {
            NET_WriteInt8(packet, b);
        }
        query_response_t data;
        EXPECT_EQ(NET_Query_ReadResponse(packet, &data), c.accepted) << c.name;
        // After a refusal the structure may be only partly filled, so the protocol is looked at
        // only for accepted answers.
        if (c.accepted)
        {
            EXPECT_EQ(data.protocol, c.protocol) << c.name;
        }
        NET_FreePacket(packet);
    }
}

TEST(GameStart, WithoutNetworkTheLocalSettingsApply)
{
    struct Case
    {
        std::vector<std::string> args;
        int demo;
        int ticdup, sync, net, longtics;
        int lowres;
    };
    // The -solo-net row turns netgame on without any connection. The rows with -record and
    // -shorttics run under demo version 203 and end with short tics and low-resolution turning.
    const Case cases[] = {
        {{}, 221, 1, 1, 0, 1, 0},
        {{"-dup", "2", "-extratics", "3", "-oldsync"}, 221, 2, 0, 0, 1, 0},
        {{"-solo-net"}, 221, 1, 1, 1, 1, 0},
        {{"-record", "x"}, 203, 1, 1, 0, 0, 1},
        {{"-shorttics"}, 203, 1, 1, 0, 0, 1},
    };
    const int old_demo = demo_version;
    for (const Case &c : cases)
    {
        kvtest::CommandLine line(c.args);
        netgame = false;
        solonet = false;
        demo_version = c.demo;
        // A wrong player number and an empty player list are put in first, so that the zeros and
        // ones checked below must come from the two calls.
        localplayer = 3;
        std::memset(local_playeringame, 0, sizeof local_playeringame);
        D_ConnectNetGame();
        D_CheckNetGame();
        EXPECT_EQ(ticdup, c.ticdup);
        EXPECT_EQ(new_sync, c.sync);
        EXPECT_EQ(netgame, c.net);
        EXPECT_EQ(longtics, c.longtics);
        EXPECT_EQ(lowres_turn, c.lowres);
        EXPECT_EQ(localplayer, 0);
        EXPECT_EQ(consoleplayer, 0);
        EXPECT_EQ(local_playeringame[0], 1);
        EXPECT_EQ(local_playeringame[1], 0);
        EXPECT_EQ(playeringame[0], 1);
    }
    // Later tests share these globals, and the last rows leave a different demo version behind.
    demo_version = old_demo;
    ticdup = 1;
    netgame = false;
    solonet = false;
}

// A host's time limit is any 32 bits on the wire: the game holds it to the
// minutes the level timer counts, with a line, and never multiplies past an
// int (the sanitizer build stops on that).
TEST(GameStart, AHostsTimeLimitIsHeldToWhatTheTimerCounts)
{
    kvtest::SavedGameFlags flags;
    const int old_timelimit = timelimit;
    const int old_ticdup = ticdup;
    struct Case
    {
        // The value is unsigned here to show the raw 32 bits; told says whether a line on stderr
        // is expected.
        unsigned wire;
        int taken;
        bool told;
    };
    // The limit itself passes without a line, one more is cut down to it with a line, and a value
    // that turns negative becomes 0, also with a line.
    const Case cases[] = {
        {0, 0, false},
        {20, 20, false},
        {TIMELIMIT_MAX, TIMELIMIT_MAX, false},
        {TIMELIMIT_MAX + 1u, TIMELIMIT_MAX, true},
        {0x7fffffffu, TIMELIMIT_MAX, true},
        {0xffffffffu, 0, true}, // -1 as the int the reader keeps
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.wire);
        net_gamesettings_t settings;
        std::memset(&settings, 0, sizeof settings);
        // Set before the options are written, so that they are encoded under the same version that
        // the settings record names.
        demo_version = 221;
        G_WriteOptions(settings.options);
        settings.ticdup = 1;
        settings.num_players = 1;
        settings.demo_version = 221;
        settings.deathmatch = 1;
        // The rest as the game has them, so that taking them changes nothing else.
        settings.skill = startskill;
        settings.episode = startepisode;
        settings.map = startmap;
        settings.loadgame = startloadgame;
        settings.lowres_turn = lowres_turn;
        settings.new_sync = new_sync;
        // The conversion to int turns 0xffffffff into -1, while 0x7fffffff stays the largest
        // positive int.
        settings.timelimit = static_cast<int>(c.wire);
        // Each capture has to be collected before the next begins, so both calls belong inside the
        // loop, close around the call being tested.
        testing::internal::CaptureStderr();
        D_TakeNetSettings(settings);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(timelimit, c.taken);
        // Checks both ways: a line must appear when the value was changed and must not appear when
        // it was taken as it came.
        EXPECT_EQ(said.find("network game: timelimit ") != std::string::npos, c.told) << said;
    }
    // The loop overwrote both globals through D_TakeNetSettings, so the values saved at the start
    // are put back for the next test.
    timelimit = old_timelimit;
    ticdup = old_ticdup;
}

} // namespace
