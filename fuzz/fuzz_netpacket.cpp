// Fuzzes the readers of network packets: the first byte chooses a reader,
// the rest is the packet as it came off the wire.  Any bytes must be read or
// refused without a read past the packet's end, and what the readers hand
// on must keep its promises (safe strings hold only printable characters
// and newlines, the settings never count more players than a game holds).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/i_system.h"
#include "fuzz_checks.h"
#include "net/net_common.h"
#include "net/net_io.h"
#include "net/net_master.h"
#include "net/net_packet.h"

namespace
{

void Drop(net_addr_t *, net_packet_t *) {}
void Keep(net_addr_t *) {}
net_module_t sink_module = {nullptr, nullptr, Drop, nullptr, nullptr, Keep, nullptr, nullptr};
net_addr_t sink_addr = {&sink_module, 1, nullptr};

using kvfuzz::Check;
using kvfuzz::CheckSafe;

// Addresses from the readers are let go at once, so that the table does
// not grow over a run.
void Release(net_addr_t *addr)
{
    NET_ReferenceAddress(addr);
    NET_ReleaseAddress(addr);
}

void Found(net_addr_t *addr, const char *text, void *)
{
    CheckSafe(text);
    Release(addr);
}

void ReadConnection(net_packet_t *packet)
{
    static net_connection_t conn;
    static bool started = false;
    if (!started)
    {
        NET_Conn_StartServer(&conn, &sink_addr, NET_PROTOCOL_VELMORINE_VARK_0);
        started = true;
    }
    unsigned int type;
    if (!NET_ReadInt16(packet, &type))
    {
        return;
    }
    if (!NET_Conn_Packet(&conn, packet, &type))
    {
        net_ticcmd_diff_t diff{};
        while (NET_ReadTiccmdDiff(packet, &diff, (type & 1) != 0))
        {
        }
    }
    NET_Conn_Run(&conn);
    if (conn.state != NET_CONN_STATE_CONNECTED)
    {
        NET_Conn_Free(&conn);
        started = false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS;
    if (size < 1 || size > NET_MAX_DATAGRAM + 1)
    {
        return 0;
    }
    net_packet_t *packet = NET_NewPacket(static_cast<int>(size));
    std::memcpy(packet->data, data + 1, size - 1);
    packet->len = size - 1;

    switch (data[0] % 6)
    {
    case 0:
        ReadConnection(packet);
        break;
    case 1:
    {
        net_gamesettings_t settings{};
        if (NET_ReadSettings(packet, &settings))
        {
            Check(settings.num_players <= NET_MAXPLAYERS);
        }
        break;
    }
    case 2:
    {
        NET_ReadProtocolList(packet);
        while (const char *text = NET_ReadSafeString(packet))
        {
            CheckSafe(text);
        }
        break;
    }
    case 3:
    {
        bool registered;
        NET_ReadMasterRegisterResponse(packet, &registered);
        NET_ReadMasterQueryResponse(packet, Found, nullptr);
        break;
    }
    case 4:
        if (net_addr_t *addr = NET_ReadMasterHolePunch(packet))
        {
            Release(addr);
        }
        break;
    default:
    {
        unsigned int u;
        signed int s;
        sha1_digest_t sum;
        net_ticcmd_diff_t diff{};
        while (NET_ReadInt8(packet, &u) &&
               (NET_ReadTiccmdDiff(packet, &diff, (u & 1) != 0) || NET_ReadSInt16(packet, &s) ||
                NET_ReadInt32(packet, &u) || NET_ReadSHA1Sum(packet, sum)))
        {
        }
        break;
    }
    }
    Check(packet->pos <= packet->len);
    NET_FreePacket(packet);
    return 0;
}
