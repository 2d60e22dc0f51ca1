// The server's side of being found: registration with the master server
// (at start, refreshed every 30 seconds, the master's name resolved again
// every 8 hours), the master's registration answers and hole-punch
// requests, and the answers to queries from browsers on the LAN or the
// internet.  Hole-punch targets come from the network and are taken in
// numeric form only.

#include <cstdio>
#include <cstring>

#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/m_argv.h"
#include "net/net_client.h"
#include "net/net_common.h"
#include "net/net_io.h"
#include "net/net_master.h"
#include "net/net_packet.h"
#include "net/net_server.h"

// Keeps the server listed with a master server and answers those who look for it.
// NET_SV_RegisterWithMaster resolves the address and sends the first registration,
// NET_SV_MasterUpkeep repeats both on timers, and NET_SV_MasterPacket handles what the master
// sends back. They share master_server, which owns one address reference or is null, and the two
// millisecond times. NET_SV_SendQueryResponse needs no master.
net_addr_t *master_server;
uint32_t master_resolve_time;
uint32_t master_refresh_time;
bool registered_with_master;
bool got_master_response;

namespace
{

// The master's address through the server's modules, with a reference
// taken, or null after the warning.
net_addr_t *ResolveMaster(void)
{
    net_addr_t *addr = NET_ResolveMaster(NET_SV_Context());
    if (addr == nullptr)
    {
        const char *endpoint = NET_MasterEndpoint();
        if (endpoint != nullptr)
        {
            I_Printf(PRINT_WARNING, "Warning: Failed to resolve address for master server: %s\n", endpoint);
        }
        return nullptr;
    }
    NET_ReferenceAddress(addr);
    return addr;
}

void SendRegister(void)
{
    net_packet_t *packet = NET_NewMasterPacket(NET_MASTER_REGISTER);
    master_server->module->SendPacket(master_server, packet);
    NET_FreePacket(packet);
}

// A malformed answer changes nothing, while a refusal still sets got_master_response. The success
// line is printed once, since every refresh brings another answer; a refusal warns each time.
void RegisterResponse(net_packet_t *packet)
{
    bool registered;
    if (!NET_ReadMasterRegisterResponse(packet, &registered))
    {
        return;
    }
    if (!registered)
    {
        I_Printf(PRINT_WARNING, "Failed to register with master server at %s\n", NET_MasterEndpoint());
    }
    else if (!registered_with_master)
    {
        I_Printf(PRINT_INFO, "Registered with master server at %s\n", NET_MasterEndpoint());
        registered_with_master = true;
    }
    got_master_response = true;
}

// Sends a packet holding only its type to the address the master names, so that a NAT in front of
// this server lets traffic from there in.
void HolePunch(net_packet_t *packet)
{
    const char *text = NET_ReadSafeString(packet);
    if (text == nullptr)
    {
        NET_Log("server: error: hole punch request but no address provided");
        return;
    }
    net_addr_t *addr = NETLIB_ResolveNumeric(text);
    if (addr == nullptr)
    {
        NET_Log("server: error: failed to resolve address: %s", text);
        return;
    }
    // Held across the send and released after it, as this address is needed for one packet only.
    NET_ReferenceAddress(addr);
    net_packet_t *punch = NET_NewPacket(2);
    NET_WriteInt16(punch, NET_PACKET_NAT_HOLE_PUNCH);
    addr->module->SendPacket(addr, punch);
    NET_FreePacket(punch);
    NET_ReleaseAddress(addr);
    NET_Log("server: sent hole punch to %s", text);
}

} // namespace

void NET_SV_RegisterWithMaster(void)
{
    if (M_CheckParm("-privateserver") || NET_MasterEndpoint() == nullptr)
    {
        master_server = nullptr;
        return;
    }
    master_server = ResolveMaster();
    if (master_server == nullptr)
    {
        return;
    }
    SendRegister();
    master_refresh_time = I_GetTimeMS();
    master_resolve_time = master_refresh_time;
}

void NET_SV_MasterUpkeep(void)
{
    const uint32_t now = I_GetTimeMS();
    // Unsigned subtraction stays right when the millisecond clock wraps: with now at 5 and the
    // last time at 4294967290, the difference is 11.
    if (now - master_resolve_time > NET_MASTER_RERESOLVE)
    {
        // The new reference is taken before the old one is released, so an address that resolves
        // to the same object is not dropped in between.
        net_addr_t *fresh = ResolveMaster();
        NET_ReleaseAddress(master_server);
        master_server = fresh;
        master_resolve_time = now;
    }
    // The null test is needed because the resolve just above may have failed.
    if (master_server != nullptr && now - master_refresh_time > NET_MASTER_REFRESH)
    {
        SendRegister();
        master_refresh_time = now;
    }
}

void NET_SV_MasterPacket(net_packet_t *packet)
{
    unsigned int type;
    if (!NET_ReadInt16(packet, &type))
    {
        NET_Log("server: error: no packet type in master server message");
        return;
    }
    NET_Log("server: packet from master server; type %d", static_cast<int>(type));
    NET_LogPacket(packet);
    switch (type)
    {
    case NET_MASTER_REGISTER_RESPONSE:
        RegisterResponse(packet);
        break;
    case NET_MASTER_NAT_HOLE_PUNCH:
        HolePunch(packet);
        break;
    default:
        break;
    }
}

const char *NET_SV_Description(void)
{
    static char description[256];
    const int p = M_CheckParmWithArgs("-servername", 1);
    if (p == 0)
    {
        return "Unnamed server";
    }
    // Copied so that NET_SafeString edits this buffer and not the argument itself. Names longer
    // than 255 characters are cut, and the next call overwrites the buffer.
    std::snprintf(description, sizeof description, "%s", myargv[p + 1]);
    NET_SafeString(description);
    return description;
}

void NET_SV_SendQueryResponse(net_addr_t *addr)
{
    char text[128] = "";
    addr->module->AddrToString(addr, text, sizeof text);
    NET_Log("server: sending query response to %s", text);
    net_packet_t *packet = NET_NewPacket(64);
    // The order of these writes is the reply's format, so a browser must read the fields in the
    // same sequence.
    NET_WriteInt16(packet, NET_PACKET_QUERY_RESPONSE);
    NET_WriteString(packet, NET_VERSION_TEXT);
    NET_WriteInt8(packet, static_cast<unsigned int>(server_state));
    NET_WriteInt8(packet, static_cast<unsigned int>(NET_SV_NumPlayers()));
    NET_WriteInt8(packet, static_cast<unsigned int>(NET_SV_MaxPlayers()));
    NET_WriteInt8(packet, static_cast<unsigned int>(NET_SV_GameMode()));
    NET_WriteInt8(packet, static_cast<unsigned int>(NET_SV_GameMission()));
    NET_WriteString(packet, NET_SV_Description());
    NET_WriteProtocolList(packet);
    addr->module->SendPacket(addr, packet);
    NET_FreePacket(packet);
}
