// The connection layer under the manual clock: the reliable channel in both
// directions, keepalives, the receive timeout, both disconnect handshakes,
// delivery over a lossy pipe, and the network log.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/i_timer.h"
#include "net/net_common.h"
#include "net/net_io.h"
#include "net/net_packet.h"
#include "support/command_line.h"
#include "support/lossy_transport.h"
#include "support/manual_clock.h"
#include "support/test_env.h"

namespace
{

// A transport that keeps what is sent, with the clock reading of each send.
struct Sent
{
    // Reading of I_GetTimeMS at the moment of the send. The tests compare these to the exact
    // millisecond.
    uint32_t time;
    std::vector<byte> bytes;
};
std::vector<Sent> sent;

void CaptureSend(net_addr_t *, net_packet_t *packet)
{
    // The bytes are copied, so the record stays valid after the connection layer has freed the
    // packet.
    sent.push_back({I_GetTimeMS(), std::vector<byte>(packet->data, packet->data + packet->len)});
}
void CaptureFree(net_addr_t *) {}
// Only the send and free slots are filled. Received packets come in through Deliver instead, so
// the layer must not call any other slot on this peer.
net_module_t capture_module = {nullptr, nullptr, CaptureSend, nullptr, nullptr, CaptureFree, nullptr, nullptr};
net_addr_t peer = {&capture_module, 1, nullptr};

std::vector<byte> Control(int type)
{
    // The type goes high byte first, the order in which Deliver reads it back.
    return {static_cast<byte>(type >> 8), static_cast<byte>(type)};
}

std::vector<byte> Ack(int seq)
{
    // An acknowledgement names the next sequence number expected, not the one just received:
    // packet 5 is answered with 6. The cast wraps 256 to 0.
    return {0, NET_PACKET_RELIABLE_ACK, static_cast<byte>(seq)};
}

// Hands bytes to the layer as a received packet: the type is read first.
bool Deliver(net_connection_t *conn, const std::vector<byte> &bytes, unsigned int *type_out = nullptr)
{
    net_packet_t *p = NET_NewPacket(static_cast<int>(bytes.size()) + 1);
    for (byte b : bytes)
    {
        NET_WriteInt8(p, b);
    }
    // EXPECT_TRUE does not stop the helper on failure, so the type needs a defined value even when
    // the read fails.
    unsigned int type = 0xffff;
    EXPECT_TRUE(NET_ReadInt16(p, &type));
    // The type goes by pointer because the layer rewrites it: a reliable packet comes back with
    // its 0x80 flag removed. True means the layer dealt with the packet, false that it is left for
    // the caller.
    const bool consumed = NET_Conn_Packet(conn, p, &type);
    if (type_out != nullptr)
    {
        *type_out = type;
    }
    NET_FreePacket(p);
    return consumed;
}

class Connection : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The record is shared by the whole program, so sends left by an earlier test must go
        // before this one counts its own.
        sent.clear();
        NET_Conn_StartServer(&conn_, &peer, NET_PROTOCOL_VELMORINE_VARK_0);
    }
    void TearDown() override
    {
        NET_Conn_Free(&conn_);
    }

    // Runs the layer once a millisecond for ms milliseconds.
    void RunFor(uint32_t ms)
    {
        for (uint32_t i = 0; i < ms; i++)
        {
            // The clock moves before the run, so the first run happens at 1 ms. Tests that expect
            // a send at 0 call NET_Conn_Run themselves first.
            clock_.Advance(1);
            NET_Conn_Run(&conn_);
        }
    }

    std::vector<uint32_t> TimesOf(const std::vector<byte> &bytes)
    {
        std::vector<uint32_t> times;
        for (const Sent &s : sent)
        {
            // The whole packet must match, sequence byte included, so a resend counts as the same
            // packet but the same type under another sequence number does not.
            if (s.bytes == bytes)
            {
                times.push_back(s.time);
            }
        }
        return times;
    }

    kvtest::ManualClock clock_;
    net_connection_t conn_{};
};

TEST_F(Connection, ReliableReceiveAcksTheNextExpected)
{
    conn_.recv_seq = 5;
    unsigned int type;
    // The top bit of the type marks the packet reliable, the third byte is its sequence number and
    // 0xaa is payload.
    const std::vector<byte> reliable = {0x80, NET_PACKET_GAMESTART, 5, 0xaa};
    EXPECT_FALSE(Deliver(&conn_, reliable, &type));
    EXPECT_EQ(type, static_cast<unsigned int>(NET_PACKET_GAMESTART));
    EXPECT_EQ(conn_.recv_seq, 6);
    // The duplicate is answered again and consumed; so is one from the future.
    EXPECT_TRUE(Deliver(&conn_, reliable));
    // Sequence 9 is ahead of the expected 6. It is thrown away rather than stored, and the answer
    // still asks for 6.
    EXPECT_TRUE(Deliver(&conn_, {0x80, NET_PACKET_GAMESTART, 9}));
    EXPECT_EQ(conn_.recv_seq, 6);
    ASSERT_EQ(sent.size(), 3u);
    for (const Sent &s : sent)
    {
        EXPECT_EQ(s.bytes, Ack(6));
    }
    // Without its sequence byte a reliable packet is consumed unanswered.
    EXPECT_TRUE(Deliver(&conn_, {0x80, NET_PACKET_GAMESTART}));
    EXPECT_EQ(sent.size(), 3u);
    // Other packets pass through untouched.
    EXPECT_FALSE(Deliver(&conn_, {0, NET_PACKET_GAMEDATA, 1}, &type));
    EXPECT_EQ(type, static_cast<unsigned int>(NET_PACKET_GAMEDATA));
    EXPECT_TRUE(Deliver(&conn_, Control(NET_PACKET_KEEPALIVE)));
}

TEST_F(Connection, ReliableSendKeepsOneInFlight)
{
    net_packet_t *a = NET_Conn_NewReliable(&conn_, NET_PACKET_LAUNCH);
    // The packet is already queued, but nothing goes out until the next run, so its payload can
    // still be added here.
    NET_WriteInt8(a, 0x11);
    NET_Conn_NewReliable(&conn_, NET_PACKET_GAMESTART);
    const std::vector<byte> first = {0x80, NET_PACKET_LAUNCH, 0, 0x11};
    const std::vector<byte> second = {0x80, NET_PACKET_GAMESTART, 1};

    NET_Conn_Run(&conn_);
    RunFor(1000);
    // The resend needs more than 1000 ms since the last send: at 1000 there is still only the
    // first copy.
    EXPECT_EQ(TimesOf(first), (std::vector<uint32_t>{0}));
    RunFor(1);  // resent after more than a second
    EXPECT_EQ(TimesOf(first), (std::vector<uint32_t>{0, 1001}));

    // A stale or malformed acknowledgement changes nothing.
    EXPECT_TRUE(Deliver(&conn_, Ack(0)));
    // This acknowledgement lacks its sequence byte. The one before it asked for 0, the packet
    // still in flight, and so confirmed nothing.
    EXPECT_TRUE(Deliver(&conn_, {0, NET_PACKET_RELIABLE_ACK}));
    RunFor(10);
    EXPECT_TRUE(TimesOf(second).empty());
    EXPECT_TRUE(Deliver(&conn_, Ack(1)));
    RunFor(1);
    // Acknowledging the first packet only frees the queue; the second leaves on the next run, at
    // 1000 + 1 + 10 + 1 = 1012 ms.
    EXPECT_EQ(TimesOf(second), (std::vector<uint32_t>{1012}));
    EXPECT_TRUE(Deliver(&conn_, Ack(2)));
    EXPECT_EQ(conn_.reliable_queue, nullptr);

    // The sequence wraps.
    conn_.send_seq = 255;
    NET_Conn_NewReliable(&conn_, NET_PACKET_LAUNCH);
    EXPECT_EQ(conn_.send_seq, 0);
    // The packet took number 255, so the next expected is 0. The same Ack(0) that was stale above
    // now confirms delivery.
    EXPECT_TRUE(Deliver(&conn_, Ack(0)));
    EXPECT_EQ(conn_.reliable_queue, nullptr);
}

TEST_F(Connection, SilenceSendsKeepalivesThenTimesOut)
{
    RunFor(30000);
    EXPECT_EQ(conn_.state, NET_CONN_STATE_CONNECTED);
    RunFor(1);
    EXPECT_EQ(conn_.state, NET_CONN_STATE_DISCONNECTED);
    EXPECT_EQ(conn_.reason, NET_DISCONNECT_TIMEOUT);
    const std::vector<uint32_t> times = TimesOf(Control(NET_PACKET_KEEPALIVE));
    // Keepalives fall every 1001 ms. The 29th is at 29029; a 30th would be due at 30030, after the
    // timeout at 30001.
    ASSERT_EQ(times.size(), 29u);
    for (size_t i = 0; i < times.size(); i++)
    {
        EXPECT_EQ(times[i], 1001 * (i + 1));
    }

    // Anything from the peer restarts the count; a connecting side is quiet.
    NET_Conn_StartServer(&conn_, &peer, 0);
    RunFor(20000);
    EXPECT_TRUE(Deliver(&conn_, Control(NET_PACKET_KEEPALIVE)));
    // The clock has moved 40 seconds since the start, but neither silence lasted longer than 20,
    // so the 30-second limit is not reached.
    RunFor(20000);
    EXPECT_EQ(conn_.state, NET_CONN_STATE_CONNECTED);
    sent.clear();
    NET_Conn_StartClient(&conn_, &peer);
    RunFor(40000);
    EXPECT_EQ(conn_.state, NET_CONN_STATE_CONNECTING);
    EXPECT_TRUE(sent.empty());
}

TEST_F(Connection, LocalDisconnectTriesFiveTimes)
{
    // An acknowledgement before any disconnect changes nothing.
    EXPECT_TRUE(Deliver(&conn_, Control(NET_PACKET_DISCONNECT_ACK)));
    EXPECT_EQ(conn_.state, NET_CONN_STATE_CONNECTED);

    NET_Conn_BeginDisconnect(&conn_);
    EXPECT_EQ(conn_.state, NET_CONN_STATE_DISCONNECTING);
    NET_Conn_Run(&conn_);
    // Five tries 1001 ms apart end at 4004. The layer waits one more interval for an answer and
    // gives up at 5005, one millisecond after this run.
    RunFor(5004);
    EXPECT_EQ(TimesOf(Control(NET_PACKET_DISCONNECT)), (std::vector<uint32_t>{0, 1001, 2002, 3003, 4004}));
    EXPECT_EQ(conn_.state, NET_CONN_STATE_DISCONNECTING);
    RunFor(1);
    EXPECT_EQ(conn_.state, NET_CONN_STATE_DISCONNECTED);
    EXPECT_EQ(conn_.reason, NET_DISCONNECT_LOCAL);
    NET_Conn_BeginDisconnect(&conn_);  // nothing more to do
    EXPECT_EQ(conn_.state, NET_CONN_STATE_DISCONNECTED);

    // Answered at once: closed.
    NET_Conn_StartServer(&conn_, &peer, 0);
    NET_Conn_BeginDisconnect(&conn_);
    NET_Conn_Run(&conn_);
    // The acknowledgement closes the connection inside NET_Conn_Packet, without waiting for
    // another run.
    EXPECT_TRUE(Deliver(&conn_, Control(NET_PACKET_DISCONNECT_ACK)));
    EXPECT_EQ(conn_.state, NET_CONN_STATE_DISCONNECTED);
    EXPECT_EQ(conn_.reason, NET_DISCONNECT_LOCAL);
}

TEST_F(Connection, RemoteDisconnectLingers)
{
    sent.clear();
    EXPECT_TRUE(Deliver(&conn_, Control(NET_PACKET_DISCONNECT)));
    // The answer is sent while the packet is handled; no run has taken place yet.
    EXPECT_EQ(sent.back().bytes, Control(NET_PACKET_DISCONNECT_ACK));
    EXPECT_EQ(conn_.state, NET_CONN_STATE_DISCONNECT_WAIT);
    RunFor(3000);
    // A repeated DISCONNECT restarts the five seconds.
    EXPECT_TRUE(Deliver(&conn_, Control(NET_PACKET_DISCONNECT)));
    // The repeat came at 3000, so the wait lasts through 8000 and ends at 8001. Without the
    // restart it would have ended at 5001.
    RunFor(5000);
    EXPECT_EQ(conn_.state, NET_CONN_STATE_DISCONNECT_WAIT);
    RunFor(1);
    EXPECT_EQ(conn_.state, NET_CONN_STATE_DISCONNECTED);
    EXPECT_EQ(conn_.reason, NET_DISCONNECT_REMOTE);
    EXPECT_EQ(TimesOf(Control(NET_PACKET_DISCONNECT_ACK)).size(), 2u);
}

// Both ends of a connection over a pipe that loses a fifth of the packets
// and holds back another fifth: every reliable message arrives once, in
// order.
TEST(ConnectionOverLossyPipe, ReliableMessagesArriveInOrder)
{
    kvtest::ManualClock clock;
    kvtest::LossyReset({20, 20, 3, 7});
    net_connection_t client{};
    net_connection_t server{};
    // Both ends use NET_Conn_StartServer, which starts out connected, so no SYN exchange is
    // needed.
    NET_Conn_StartServer(&client, kvtest::lossy_client_module.ResolveAddress(nullptr), 0);
    NET_Conn_StartServer(&server, kvtest::lossy_server_module.ResolveAddress(nullptr), 0);

    constexpr int count = 60;
    for (int i = 0; i < count; i++)
    {
        net_packet_t *p = NET_Conn_NewReliable(&client, NET_PACKET_GAMESTART);
        NET_WriteInt8(p, static_cast<unsigned int>(i));
    }
    std::vector<int> received;
    // The loop ends once the last message is acknowledged. The step limit keeps a stuck channel
    // from hanging the test.
    for (int step = 0; step < 2000 && client.reliable_queue != nullptr; step++)
    {
        // With steps of 250 ms an unanswered packet is resent on the fifth step, 1250 ms after its
        // last send.
        clock.Advance(250);
        kvtest::LossyStep();
        NET_Conn_Run(&client);
        NET_Conn_Run(&server);
        net_addr_t *from;
        net_packet_t *p;
        while (kvtest::lossy_server_module.RecvPacket(&from, &p))
        {
            unsigned int type, value;
            // Duplicates and early packets are consumed by the layer, so only messages that are
            // new and in order reach the list.
            if (NET_ReadInt16(p, &type) && !NET_Conn_Packet(&server, p, &type))
            {
                EXPECT_EQ(type, static_cast<unsigned int>(NET_PACKET_GAMESTART));
                ASSERT_TRUE(NET_ReadInt8(p, &value));
                received.push_back(static_cast<int>(value));
            }
            NET_FreePacket(p);
        }
        while (kvtest::lossy_client_module.RecvPacket(&from, &p))
        {
            unsigned int type;
            if (NET_ReadInt16(p, &type))
            {
                // The server sends no messages of its own, so whatever reaches the client is the
                // layer's own traffic and must be consumed.
                EXPECT_TRUE(NET_Conn_Packet(&client, p, &type));
            }
            NET_FreePacket(p);
        }
    }
    std::vector<int> expected;
    for (int i = 0; i < count; i++)
    {
        expected.push_back(i);
    }
    EXPECT_EQ(received, expected);
    // Without real losses and delays the order check above would prove nothing about resending.
    EXPECT_GT(kvtest::LossyCounts().dropped, 0);
    EXPECT_GT(kvtest::LossyCounts().delayed, 0);
    EXPECT_EQ(client.state, NET_CONN_STATE_CONNECTED);
    EXPECT_EQ(server.state, NET_CONN_STATE_CONNECTED);
    NET_Conn_Free(&client);
    NET_Conn_Free(&server);
}

std::string ReadText(const std::string &path)
{
    const std::vector<uint8_t> bytes = kvtest::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(NetLog, LinesAndHexDump)
{
    kvtest::TempDir dir;
    const std::string path = dir.File("net.log");
    kvtest::ManualClock clock;
    {
        // The inner scope ends this command line before the second one is built below. The log
        // stays open beyond it.
        kvtest::CommandLine line({"-netlog", path});
        NET_OpenLog();
    }
    clock.Advance(1234);
    NET_Log("client: %s %d", "hello", 7);
    net_packet_t *p = NET_NewPacket(32);
    NET_WriteInt16(p, NET_PACKET_GAMEDATA);
    for (int i = 0; i < 20; i++)
    {
        NET_WriteInt8(p, static_cast<unsigned int>(i));
    }
    unsigned int type;
    // Reading the type moves the position past it, so the dump below starts at the payload byte
    // 00.
    ASSERT_TRUE(NET_ReadInt16(p, &type));
    NET_LogPacket(p);
    p->pos = static_cast<uint32_t>(p->len);
    NET_LogPacket(p);  // nothing unread: nothing written
    NET_FreePacket(p);
    CloseLog();
    NET_Log("after closing");

    // The time is padded to eight columns. The dump puts 16 bytes on a row, so 20 bytes make rows
    // of 16 and 4. The line logged after closing is absent.
    EXPECT_EQ(ReadText(path), "    1234: client: hello 7\n"
                              "\t00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n"
                              "\t10 11 12 13\n");

    kvtest::CommandLine bad({"-netlog", dir.File("missing/net.log")});
    // The directory "missing" was never created, so the open fails. EXPECT_EXIT runs the call in a
    // child process, which lets the test survive the exit.
    EXPECT_EXIT(NET_OpenLog(), testing::ExitedWithCode(255), "Failed to open .*missing/net.log to write debug log.");
}

} // namespace
