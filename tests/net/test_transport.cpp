// Transport modules: the loopback pipe, module contexts, and the UDP module
// over 127.0.0.1 (address interning, send failures, oversized datagrams).
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "net/net_io.h"
#include "net/net_packet.h"
#include "support/command_line.h"
#include "support/netlib_socket.h"
#include "support/udp_peer.h"
#include "support/test_env.h"
#include "support/wait_for.h"

namespace test_transport
{

namespace
{

// The buffer starts out full of '#', so the terminator that ends the returned string has to come
// from AddrToString. A size of 6 therefore leaves room for five characters.
std::string Name(net_addr_t *addr, int size = 64)
{
    std::vector<char> buffer(static_cast<size_t>(size), '#');
    addr->module->AddrToString(addr, buffer.data(), size);
    return buffer.data();
}

// Builds a two-byte packet. The caller frees it, also after a send, since SendPacket does not take
// it over.
net_packet_t *Message(int value)
{
    net_packet_t *p = NET_NewPacket(4);
    NET_WriteInt16(p, static_cast<unsigned int>(value));
    return p;
}

TEST(Loopback, QueueHoldsFifteen)
{
    ASSERT_TRUE(net_loop_client_module.InitClient());
    ASSERT_TRUE(net_loop_server_module.InitServer());
    // A null text stands for the other end of the pipe; a written-out name such as "local server"
    // resolves to nothing.
    net_addr_t *server = net_loop_client_module.ResolveAddress(nullptr);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->module, &net_loop_client_module);
    EXPECT_EQ(net_loop_client_module.ResolveAddress("local server"), nullptr);

    // Sixteen sends of 0 to 15 go into a queue of fifteen, so the last one, 15, finds no room and
    // is dropped.
    for (int i = 0; i < 16; i++)
    {
        net_packet_t *p = Message(i);
        net_loop_client_module.SendPacket(server, p);
        NET_FreePacket(p);  // the pipe keeps a copy
    }
    // Reading one makes room for one more.
    net_addr_t *from;
    net_packet_t *got;
    ASSERT_TRUE(net_loop_server_module.RecvPacket(&from, &got));
    // This was message 0, the oldest. Its slot is what lets 100 in below.
    NET_FreePacket(got);
    net_packet_t *extra = Message(100);
    net_loop_client_module.SendPacket(server, extra);
    NET_FreePacket(extra);

    std::vector<unsigned int> values;
    while (net_loop_server_module.RecvPacket(&from, &got))
    {
        EXPECT_EQ(from->module, &net_loop_server_module);
        EXPECT_EQ(Name(from), "local client");
        unsigned int v;
        EXPECT_TRUE(NET_ReadInt16(got, &v));
        values.push_back(v);
        NET_FreePacket(got);
    }
    // What remains is 1 to 14 and then 100. A 15 here would mean a full queue had taken one more,
    // and a missing 1 that it had overwritten old entries.
    std::vector<unsigned int> expected;
    for (unsigned int i = 1; i < 15; i++)
    {
        expected.push_back(i);
    }
    expected.push_back(100);
    EXPECT_EQ(values, expected);

    // And the other way round.
    net_addr_t *client = net_loop_server_module.ResolveAddress(nullptr);
    net_packet_t *p = Message(7);
    net_loop_server_module.SendPacket(client, p);
    NET_FreePacket(p);
    ASSERT_TRUE(net_loop_client_module.RecvPacket(&from, &got));
    EXPECT_EQ(Name(from), "local server");
    // Six bytes hold "local" and its terminator: a long name is cut, not written past the end.
    EXPECT_EQ(Name(from, 6), "local");
    NET_FreePacket(got);
    EXPECT_FALSE(net_loop_client_module.RecvPacket(&from, &got));
}

TEST(Loopback, WrongEndsAreFatal)
{
    // EXPECT_EXIT runs the call in a child process, so the fatal exit with status 255 does not end
    // the test program.
    EXPECT_EXIT(net_loop_client_module.InitServer(), testing::ExitedWithCode(255),
                "attempted to initialize client pipe end as a server!");
    EXPECT_EXIT(net_loop_server_module.InitClient(), testing::ExitedWithCode(255),
                "attempted to initialize server pipe end as a client!");
}

TEST(Context, SixteenModulesAtMost)
{
    net_context_t *context = NET_NewContext();
    // The same module is added again and again: a duplicate takes a slot of its own, which is
    // enough to fill the context.
    for (int i = 0; i < NET_MAX_MODULES; i++)
    {
        NET_AddModule(context, &net_loop_client_module);
    }
    EXPECT_EQ(NET_ResolveAddress(context, nullptr), net_loop_client_module.ResolveAddress(nullptr));
    EXPECT_EXIT(NET_AddModule(context, &netlib_module), testing::ExitedWithCode(255), "No more modules for context");
}

TEST(Udp, AddressesResolvePrintAndIntern)
{
    // The game port is chosen by -port: a text without a port takes it.
    const std::string game_port = std::to_string(kvtest::NetlibSocketPort());
    struct Case
    {
        std::string text;
        std::string printed;
    };
    // Port 2342 is left off when printed, while 2343 is shown. A text without a port is printed
    // with the game port it was given.
    const Case cases[] = {
        {"127.0.0.1:23456", "127.0.0.1:23456"},
        {"10.0.0.1:2343", "10.0.0.1:2343"},
        {"10.0.0.1", "10.0.0.1:" + game_port},
        {"10.0.0.1:2342", "10.0.0.1"},
        {"localhost:23456", "127.0.0.1:23456"},  // looked up in the hosts file
    };
    for (const Case &c : cases)
    {
        net_addr_t *addr = netlib_module.ResolveAddress(c.text.c_str());
        ASSERT_NE(addr, nullptr) << c.text;
        EXPECT_EQ(Name(addr), c.printed);
        EXPECT_EQ(Name(addr, 5), c.printed.substr(0, 4));
    }
    net_addr_t *a = netlib_module.ResolveAddress("127.0.0.1:23456");
    NET_ReferenceAddress(a);
    // Interning goes by endpoint and not by text: the host name and the numeric form both lead to
    // the same record, so addresses can be compared as pointers.
    EXPECT_EQ(netlib_module.ResolveAddress("localhost:23456"), a);
    EXPECT_EQ(NETLIB_ResolveNumeric("127.0.0.1:23456"), a);
    NET_ReleaseAddress(a);

    // Texts from the network are numeric only.
    for (const char *text : {"localhost:23456", "127.0.0.1:", "127.0.0.1:70000", "127.0.0.1:12x", "1.2.3:4"})
    {
        // In turn: a host name, an empty port, a port above 65535, a port with a trailing letter,
        // and an address of three parts.
        EXPECT_EQ(NETLIB_ResolveNumeric(text), nullptr) << text;
    }

    // Many live addresses grow the table; each keeps its own record.
    std::vector<net_addr_t *> held;
    for (int i = 0; i < 40; i++)
    {
        net_addr_t *addr = netlib_module.ResolveAddress(("192.168.1." + std::to_string(i)).c_str());
        // The reference is what makes the address a live one; the loop at the end gives it back.
        NET_ReferenceAddress(addr);
        held.push_back(addr);
    }
    // Looked up again after the whole set is in, so a record that moved or got lost while the
    // table grew would show as a different pointer.
    for (int i = 0; i < 40; i++)
    {
        EXPECT_EQ(netlib_module.ResolveAddress(("192.168.1." + std::to_string(i)).c_str()), held[i]);
        EXPECT_EQ(Name(held[i]), "192.168.1." + std::to_string(i) + ":" + game_port);
    }
    for (net_addr_t *addr : held)
    {
        NET_ReleaseAddress(addr);
    }
    NET_ReleaseAddress(nullptr);

    // A record made here on the stack and not by ResolveAddress, so the module's table has no
    // entry for it to remove.
    net_addr_t stray = {&netlib_module, 0, nullptr};
    EXPECT_EXIT(netlib_module.FreeAddress(&stray), testing::ExitedWithCode(255),
                "Attempted to remove an unused address!");
}

TEST(Udp, SendBeforeInitIsAnInternalError)
{
    // In this style the child starts the program afresh and runs this test alone, so a socket
    // opened by an earlier test in this process is not open there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    net_addr_t *addr = netlib_module.ResolveAddress("127.0.0.1:23456");
    net_packet_t *p = Message(3);
    EXPECT_EXIT(netlib_module.SendPacket(addr, p), testing::ExitedWithCode(255),
                "Error transmitting packet: Passed a NULL socket");
    NET_FreePacket(p);
}

TEST(Udp, BindingAPortInUseIsFatal)
{
    // The child runs the test again from the start, with a port of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The holder stays in scope through the exit check, which keeps the port taken while
    // InitServer tries to bind it.
    kvtest::UdpPeer holder;
    kvtest::CommandLine line({"-port", std::to_string(holder.port())});
    EXPECT_EXIT(netlib_module.InitServer(), testing::ExitedWithCode(255),
                "Unable to bind to port [0-9]+");
}

int fail_errno;
// Has the signature of sendto so that it can stand in for netlib_sendto. It sends nothing and
// reports fail_errno, which the test sets before the call.
ssize_t FailingSend(int, const void *, size_t, int, const struct sockaddr *, socklen_t)
{
    errno = fail_errno;
    return -1;
}

TEST(Udp, ExchangeOverLoopbackInterface)
{
    const uint16_t port = kvtest::NetlibSocketPort();
    ASSERT_TRUE(netlib_module.InitClient());  // no second socket
    kvtest::UdpPeer peer;

    // Two datagrams from one endpoint: one interned address.
    peer.SendTo(port, {0, 3, 'a'});
    peer.SendTo(port, {0, 3});
    net_addr_t *first = nullptr;
    net_addr_t *from;
    net_packet_t *got;
    std::vector<std::vector<byte>> bodies;
    // Datagrams arrive in their own time, so the module is polled until both are in or the run's
    // deadline passes.
    kvtest::WaitFor(
        kvtest::RunDeadline(), [&] {
            if (netlib_module.RecvPacket(&from, &got))
            {
                if (first == nullptr)
                {
                    first = from;
                    // Held because the address is used for the sends further down, long after the
                    // packet that brought it is freed.
                    NET_ReferenceAddress(first);
                }
                EXPECT_EQ(from, first);
                bodies.emplace_back(got->data, got->data + got->len);
                EXPECT_EQ(got->pos, 0u);
                NET_FreePacket(got);
            }
            return bodies.size() >= 2;
        },
        1);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], (std::vector<byte>{0, 3, 'a'}));
    EXPECT_EQ(Name(first), peer.Text());
    // Addresses learned from incoming datagrams and addresses resolved from text share one table.
    EXPECT_EQ(netlib_module.ResolveAddress(peer.Text().c_str()), first);

    // Sending reaches the peer.
    net_packet_t *p = Message(0x1234);
    netlib_module.SendPacket(first, p);
    std::vector<byte> data;
    uint16_t from_port = 0;
    ASSERT_TRUE(peer.Recv(&data, &from_port));
    // NET_WriteInt16 puts the high byte first: 0x1234 travels as 0x12, 0x34.
    EXPECT_EQ(data, (std::vector<byte>{0x12, 0x34}));
    EXPECT_EQ(from_port, port);

    // Failed sends warn and drop; the next good send goes out.
    const int before = netlib_send_failures;
    netlib_sendto = FailingSend;
    // EPERM comes twice, so a repeat of the same error has to be counted as well: five failures in
    // all.
    for (int error : {ENETUNREACH, EHOSTUNREACH, ENOBUFS, EPERM, EPERM})
    {
        fail_errno = error;
        netlib_module.SendPacket(first, p);
    }
    // The real function goes back in before the next send, which has to reach the peer.
    netlib_sendto = sendto;
    EXPECT_EQ(netlib_send_failures, before + 5);
    netlib_module.SendPacket(first, p);
    ASSERT_TRUE(peer.Recv(&data, nullptr));
    NET_FreePacket(p);

    // A datagram longer than the largest packet is dropped whole.
    const int oversized = netlib_oversized_drops;
    // One byte too long, filled with 0x41, then one of exactly the limit, filled with 0x42. The
    // first byte received tells which of the two came through.
    peer.SendTo(port, std::vector<byte>(NET_MAX_DATAGRAM + 1, 0x41));
    peer.SendTo(port, std::vector<byte>(NET_MAX_DATAGRAM, 0x42));
    const bool received = kvtest::WaitFor(
        kvtest::RunDeadline(), [&] {
            if (!netlib_module.RecvPacket(&from, &got))
            {
                return false;
            }
            EXPECT_EQ(got->len, static_cast<uint64_t>(NET_MAX_DATAGRAM));
            EXPECT_EQ(got->data[0], 0x42);
            NET_FreePacket(got);
            return true;
        },
        1);
    EXPECT_TRUE(received);
    EXPECT_EQ(netlib_oversized_drops, oversized + 1);
    NET_ReleaseAddress(first);
    netlib_module.Shutdown();
}

} // namespace

} // namespace test_transport
