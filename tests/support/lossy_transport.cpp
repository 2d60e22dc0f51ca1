// The lossy test transport over the loopback pipe.
#include "support/lossy_transport.h"

#include <vector>

#include "net/net_io.h"
#include "net/net_packet.h"

namespace kvtest
{
namespace
{

struct Held
{
    net_module_t *inner;  // the loopback end that sends it
    net_packet_t *packet;
    int wait;
};

LossyPattern pattern;
uint32_t rng = 1;
std::vector<Held> held;
LossyStats stats;
net_addr_t client_end_addr;  // the server, seen from the client end
net_addr_t server_end_addr;  // the client, seen from the server end

uint32_t Next()
{
    rng = rng * 1103515245u + 12345u;
    return (rng >> 16) & 0x7fff;
}

void Send(net_module_t *inner, net_addr_t *, net_packet_t *packet)
{
    stats.sent++;
    if (static_cast<int>(Next() % 100) < pattern.drop_percent)
    {
        stats.dropped++;
        return;
    }
    if (static_cast<int>(Next() % 100) < pattern.delay_percent)
    {
        stats.delayed++;
        const int wait = 1 + static_cast<int>(Next() % static_cast<uint32_t>(pattern.max_delay > 0 ? pattern.max_delay : 1));
        held.push_back({inner, NET_PacketDup(packet), wait});
        return;
    }
    inner->SendPacket(nullptr, packet);
}

bool ClientInitClient()
{
    return net_loop_client_module.InitClient();
}
bool ServerInitServer()
{
    return net_loop_server_module.InitServer();
}
bool Refuse()
{
    return false;
}
void ClientSend(net_addr_t *addr, net_packet_t *packet)
{
    Send(&net_loop_client_module, addr, packet);
}
void ServerSend(net_addr_t *addr, net_packet_t *packet)
{
    Send(&net_loop_server_module, addr, packet);
}
bool ClientRecv(net_addr_t **addr, net_packet_t **packet)
{
    net_addr_t *inner;
    if (!net_loop_client_module.RecvPacket(&inner, packet))
    {
        return false;
    }
    *addr = &client_end_addr;
    return true;
}
bool ServerRecv(net_addr_t **addr, net_packet_t **packet)
{
    net_addr_t *inner;
    if (!net_loop_server_module.RecvPacket(&inner, packet))
    {
        return false;
    }
    *addr = &server_end_addr;
    return true;
}
void ClientName(net_addr_t *, char *buffer, int size)
{
    net_loop_client_module.AddrToString(nullptr, buffer, size);
}
void ServerName(net_addr_t *, char *buffer, int size)
{
    net_loop_server_module.AddrToString(nullptr, buffer, size);
}
void FreeNothing(net_addr_t *) {}
net_addr_t *ClientResolve(const char *text)
{
    return text == nullptr ? &client_end_addr : nullptr;
}
net_addr_t *ServerResolve(const char *text)
{
    return text == nullptr ? &server_end_addr : nullptr;
}

} // namespace

net_module_t lossy_client_module = {ClientInitClient, Refuse,       ClientSend,    ClientRecv,
                                    ClientName,       FreeNothing, ClientResolve, nullptr};
net_module_t lossy_server_module = {Refuse,     ServerInitServer, ServerSend,    ServerRecv,
                                    ServerName, FreeNothing,      ServerResolve, nullptr};

void LossyReset(const LossyPattern &p)
{
    pattern = p;
    rng = p.seed;
    for (Held &h : held)
    {
        NET_FreePacket(h.packet);
    }
    held.clear();
    stats = {};
    client_end_addr = {&lossy_client_module, 1, nullptr};
    server_end_addr = {&lossy_server_module, 1, nullptr};
    net_loop_client_module.InitClient();
    net_loop_server_module.InitServer();
}

void LossyStep()
{
    std::vector<Held> waiting;
    for (Held &h : held)
    {
        if (--h.wait <= 0)
        {
            h.inner->SendPacket(nullptr, h.packet);
            NET_FreePacket(h.packet);
        }
        else
        {
            waiting.push_back(h);
        }
    }
    held.swap(waiting);
}

LossyStats LossyCounts()
{
    return stats;
}

} // namespace kvtest
