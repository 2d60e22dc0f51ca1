// Master-server messages: the configured endpoint (none by default), the
// readers of the master's answers with address texts taken in numeric form
// only, and a round trip with a fake master on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/m_misc.h"
#include "net/net_io.h"
#include "net/net_master.h"
#include "net/net_packet.h"
#include "net/net_settings.h"
#include "support/fake_master.h"
#include "support/master_setting.h"
#include "support/netlib_socket.h"
#include "support/udp_peer.h"
#include "support/test_env.h"
#include "support/wait_for.h"

namespace
{

// Addresses are compared as printed text in these tests; the text comes from the address's own
// module and is copied into a string before the buffer goes away.
std::string Name(net_addr_t *addr)
{
    char buffer[64];
    addr->module->AddrToString(addr, buffer, sizeof(buffer));
    return buffer;
}

using kvtest::MasterSetting;

// Wraps raw bytes as a packet for the readers under test. The extra byte keeps the requested size
// above zero for an empty body. The caller frees the packet.
net_packet_t *Body(const std::vector<byte> &bytes)
{
    net_packet_t *p = NET_NewPacket(static_cast<int>(bytes.size()) + 1);
    for (byte b : bytes)
    {
        NET_WriteInt8(p, b);
    }
    return p;
}

// Lays the texts out one after another, each ended by a zero byte: {"ab", "c"} becomes a, b, 0, c,
// 0.
std::vector<byte> Texts(const std::vector<std::string> &texts)
{
    std::vector<byte> bytes;
    for (const std::string &t : texts)
    {
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.push_back(0);
    }
    return bytes;
}

// Callback for NET_ReadMasterQueryResponse. The user pointer must be a vector of strings; storing
// the printed text means no address has to outlive the call.
void Collect(net_addr_t *addr, const char *, void *user)
{
    static_cast<std::vector<std::string> *>(user)->push_back(Name(addr));
}

// The next packet from the address (nullptr when none comes before the
// run's deadline).
net_packet_t *ReceiveFrom(net_addr_t *expected)
{
    // Stays null if the wait runs out. A packet that is returned belongs to the caller, who must
    // free it.
    net_packet_t *got = nullptr;
    kvtest::WaitFor(
        kvtest::RunDeadline(), [&] {
            net_addr_t *from;
            net_packet_t *p;
            while (netlib_module.RecvPacket(&from, &p))
            {
                // This compares pointers, not address texts, so the caller must hold on to the
                // very address object it resolved. Packets from other senders are freed and the
                // loop goes on with the next one waiting.
                if (from == expected)
                {
                    got = p;
                    return true;
                }
                NET_FreePacket(p);
            }
            return false;
        },
        1);
    return got;
}

TEST(Master, EndpointFollowsTheSetting)
{
    net_context_t *context = NET_NewContext();
    NET_AddModule(context, &netlib_module);
    {
        MasterSetting none("");
        EXPECT_EQ(NET_MasterEndpoint(), nullptr);
        EXPECT_EQ(NET_ResolveMaster(context), nullptr);
    }
    {
        // A setting without a port gets 2342 appended. Only the text is checked here; the numeric
        // setting below is the one that gets resolved.
        MasterSetting host("master.example");
        EXPECT_STREQ(NET_MasterEndpoint(), "master.example:2342");
    }
    {
        MasterSetting numeric("127.0.0.1:5000");
        EXPECT_STREQ(NET_MasterEndpoint(), "127.0.0.1:5000");
        net_addr_t *addr = NET_ResolveMaster(context);
        ASSERT_NE(addr, nullptr);
        EXPECT_EQ(Name(addr), "127.0.0.1:5000");
    }
}

TEST(Master, ReadersOfTheAnswers)
{
    const std::string game_port = std::to_string(kvtest::NetlibSocketPort());
    // Starts as true so that the false expected below can only come from the reader.
    bool registered = true;
    net_packet_t *p = Body({0, 0});
    EXPECT_TRUE(NET_ReadMasterRegisterResponse(p, &registered));
    EXPECT_FALSE(registered);
    NET_FreePacket(p);
    // One byte is too short for the 16-bit result, so the reader must report failure.
    p = Body({0});
    EXPECT_FALSE(NET_ReadMasterRegisterResponse(p, &registered));
    NET_FreePacket(p);

    // Names are never looked up; control bytes are filtered out first.
    std::vector<byte> list = Texts({"127.0.0.1:5001", "master.example:2342", "10.1\x1b.2.3", "300.1.1.1"});
    list.insert(list.end(), {'1', '.', '2'});  // cut short
    p = Body(list);
    std::vector<std::string> found;
    EXPECT_EQ(NET_ReadMasterQueryResponse(p, Collect, &found), 4);
    EXPECT_EQ(found, (std::vector<std::string>{"127.0.0.1:5001", "10.1.2.3:" + game_port}));
    NET_FreePacket(p);

    struct Case
    {
        std::vector<byte> bytes;
        const char *printed;  // null: refused
    };
    // In order: a numeric address, a host name, a text without its closing zero, and an empty
    // body.
    const Case cases[] = {
        {Texts({"127.0.0.1:6000"}), "127.0.0.1:6000"},
        {Texts({"localhost:6000"}), nullptr},
        {{'1', '2', '7', '.', '0'}, nullptr},
        {{}, nullptr},
    };
    for (const Case &c : cases)
    {
        p = Body(c.bytes);
        net_addr_t *addr = NET_ReadMasterHolePunch(p);
        if (c.printed == nullptr)
        {
            EXPECT_EQ(addr, nullptr);
        }
        else
        {
            ASSERT_NE(addr, nullptr);
            EXPECT_EQ(Name(addr), c.printed);
        }
        NET_FreePacket(p);
    }
}

TEST(Master, ConversationWithAFakeMaster)
{
    kvtest::NetlibSocketPort();
    // The middle entry is not numeric, so the query below counts three texts but hands only two
    // addresses to Collect.
    kvtest::FakeMaster master({"127.0.0.1:7001", "unresolvable.example", "127.0.0.1:7002"});
    MasterSetting setting(master.Text());
    net_context_t *context = NET_NewContext();
    NET_AddModule(context, &netlib_module);
    net_addr_t *addr = NET_ResolveMaster(context);
    ASSERT_NE(addr, nullptr);
    // Held until the end of the test, because ReceiveFrom recognises the master by this pointer.
    NET_ReferenceAddress(addr);
    kvtest::UdpPeer server;

    // Registration.
    net_packet_t *p = NET_NewMasterPacket(NET_MASTER_REGISTER);
    netlib_module.SendPacket(addr, p);
    // Sending does not take over the packet, so each request is freed here by its maker.
    NET_FreePacket(p);
    // The test runs the fake master itself: the request has to be served before its answer can be
    // awaited.
    EXPECT_EQ(master.ServeWaiting(1), 1);
    EXPECT_EQ(master.registrations, 1);
    p = ReceiveFrom(addr);
    ASSERT_NE(p, nullptr);
    unsigned int type;
    bool registered = false;
    // The type comes first in a message and must be read off before the body readers, which start
    // right after it.
    ASSERT_TRUE(NET_ReadInt16(p, &type));
    EXPECT_EQ(type, static_cast<unsigned int>(NET_MASTER_REGISTER_RESPONSE));
    EXPECT_TRUE(NET_ReadMasterRegisterResponse(p, &registered));
    EXPECT_TRUE(registered);
    NET_FreePacket(p);

    // The server list: two of the three texts are addresses.
    p = NET_NewMasterPacket(NET_MASTER_QUERY);
    netlib_module.SendPacket(addr, p);
    NET_FreePacket(p);
    master.ServeWaiting(1);
    p = ReceiveFrom(addr);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(NET_ReadInt16(p, &type));
    EXPECT_EQ(type, static_cast<unsigned int>(NET_MASTER_QUERY_RESPONSE));
    std::vector<std::string> found;
    EXPECT_EQ(NET_ReadMasterQueryResponse(p, Collect, &found), 3);
    EXPECT_EQ(found, (std::vector<std::string>{"127.0.0.1:7001", "127.0.0.1:7002"}));
    NET_FreePacket(p);

    // A hole punch request reaches the named server, which learns where
    // the client is.
    net_addr_t *target = netlib_module.ResolveAddress(server.Text().c_str());
    p = NET_NewMasterHolePunch(target);
    netlib_module.SendPacket(addr, p);
    NET_FreePacket(p);
    master.ServeWaiting(1);
    EXPECT_EQ(master.punch_requests, (std::vector<std::string>{server.Text()}));
    std::vector<byte> forwarded;
    ASSERT_TRUE(server.Recv(&forwarded, nullptr));
    // The peer hands over raw bytes, so they are wrapped in a packet again for the same readers.
    p = Body(forwarded);
    ASSERT_TRUE(NET_ReadInt16(p, &type));
    EXPECT_EQ(type, static_cast<unsigned int>(NET_MASTER_NAT_HOLE_PUNCH));
    net_addr_t *client = NET_ReadMasterHolePunch(p);
    ASSERT_NE(client, nullptr);
    // The address passed on must be that of the socket the request was sent from.
    EXPECT_EQ(Name(client), "127.0.0.1:" + std::to_string(kvtest::NetlibSocketPort()));
    NET_FreePacket(p);
    NET_ReleaseAddress(addr);
}

} // namespace
