// The master server's messages and its configured endpoint.

#include "net/net_master.h"

#include <cstdio>
#include <cstring>

#include "net/net_io.h"
#include "net/net_packet.h"
#include "net/net_settings.h"

// Builds and reads the master server's messages and works out its endpoint. The endpoint text
// lives in one static buffer that the next call overwrites; a setting without a colon gets the
// default port, so "host" becomes "host:2342". Writers return a new packet that the caller must
// free, and readers expect the type to have been consumed already.
const char *NET_MasterEndpoint(void)
{
    static char endpoint[300];
    if (net_master_server == nullptr || net_master_server[0] == '\0')
    {
        return nullptr;
    }
    if (std::strchr(net_master_server, ':') != nullptr)
    {
        snprintf(endpoint, sizeof(endpoint), "%s", net_master_server);
    }
    else
    {
        snprintf(endpoint, sizeof(endpoint), "%s:%d", net_master_server, NET_MASTER_PORT);
    }
    return endpoint;
}

net_addr_t *NET_ResolveMaster(net_context_t *context)
{
    const char *endpoint = NET_MasterEndpoint();
    if (endpoint == nullptr)
    {
        return nullptr;
    }
    return NET_ResolveAddress(context, endpoint);
}

net_packet_t *NET_NewMasterPacket(net_master_packet_type_t type)
{
    net_packet_t *packet = NET_NewPacket(10);
    NET_WriteInt16(packet, static_cast<unsigned int>(type));
    return packet;
}

net_packet_t *NET_NewMasterHolePunch(net_addr_t *server)
{
    char text[128];
    server->module->AddrToString(server, text, sizeof(text) - 1);
    net_packet_t *packet = NET_NewPacket(32);
    NET_WriteInt16(packet, NET_MASTER_NAT_HOLE_PUNCH);
    NET_WriteString(packet, text);
    return packet;
}

bool NET_ReadMasterRegisterResponse(net_packet_t *packet, bool *registered)
{
    unsigned int result;
    // On failure *registered keeps its old value, so look at the return value first.
    if (!NET_ReadInt16(packet, &result))
    {
        return false;
    }
    *registered = result != 0;
    return true;
}

int NET_ReadMasterQueryResponse(net_packet_t *packet, void (*found)(net_addr_t *addr, const char *text, void *user),
                                void *user)
{
    int count = 0;
    // Each string read moves pos past at least its NUL, so even empty texts bring the loop to its
    // end.
    while (packet->pos < packet->len)
    {
        const char *text = NET_ReadSafeString(packet);
        if (text == nullptr)
        {
            break;
        }
        // Counted before the address is parsed: three texts of which one is not numeric return 3
        // but call found twice.
        count++;
        net_addr_t *addr = NETLIB_ResolveNumeric(text);
        if (addr != nullptr)
        {
            found(addr, text, user);
        }
    }
    return count;
}

net_addr_t *NET_ReadMasterHolePunch(net_packet_t *packet)
{
    const char *text = NET_ReadSafeString(packet);
    return text != nullptr ? NETLIB_ResolveNumeric(text) : nullptr;
}
