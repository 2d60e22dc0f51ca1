// The lossy test transport over the loopback pipe.
#include "support/lossy_transport.h"

#include <vector>

#include "net/net_io.h"
#include "net/net_packet.h"

namespace kvtest
{
namespace
{

// Wraps the two loopback modules so that what passes between them is lost, held or reordered by a
// seeded pattern. Both ends send through PipeSend, which drops the packet, keeps a duplicate in
// pipe_held until LossyStep has counted its wait down, or passes it to the loopback module at
// once; receiving takes straight from the loopback. The two directions share one generator and one
// set of counts. LossyReset must run first, as it sets up the addresses and the loopback ends.
struct PipeHeld
{
    net_module_t *inner;  // the loopback end that sends it
    net_packet_t *packet;
    int wait;
};

LossyPattern pipe_pattern;
uint32_t pipe_rng = 1;
std::vector<PipeHeld> pipe_held;
LossyStats pipe_stats;
net_addr_t client_end_addr;  // the server, seen from the client end
net_addr_t server_end_addr;  // the client, seen from the server end

uint32_t PipeNext()
{
    pipe_rng = pipe_rng * 1103515245u + 12345u;
    return (pipe_rng >> 16) & 0x7fff;
}

void PipeSend(net_module_t *inner, net_addr_t *, net_packet_t *packet)
{
    pipe_stats.sent++;
    if (static_cast<int>(PipeNext() % 100) < pipe_pattern.drop_percent)
    {
        pipe_stats.dropped++;
        return;
    }
    // This number is drawn even when delay_percent is 0, so a packet that is not dropped uses two
    // numbers, or three when held.
    if (static_cast<int>(PipeNext() % 100) < pipe_pattern.delay_percent)
    {
        pipe_stats.delayed++;
        const uint32_t spread = static_cast<uint32_t>(pipe_pattern.max_delay > 0 ? pipe_pattern.max_delay : 1);
        const int wait = 1 + static_cast<int>(PipeNext() % spread);
        // The sender keeps its own packet, so a duplicate waits. With max_delay 3 and a draw of
        // 16838 the wait is 1 + 16838 % 3 = 3 steps.
        pipe_held.push_back({inner, NET_PacketDup(packet), wait});
        return;
    }
    inner->SendPacket(nullptr, packet);
}

bool PipeClientInit()
{
    return net_loop_client_module.InitClient();
}
bool PipeServerInit()
{
    return net_loop_server_module.InitServer();
}
// Each module plays one role: the client end refuses to start as a server, and the server end as a
// client.
bool PipeRefuse()
{
    return false;
}
void PipeClientSend(net_addr_t *addr, net_packet_t *packet)
{
    PipeSend(&net_loop_client_module, addr, packet);
}
void PipeServerSend(net_addr_t *addr, net_packet_t *packet)
{
    PipeSend(&net_loop_server_module, addr, packet);
}
bool PipeClientRecv(net_addr_t **addr, net_packet_t **packet)
{
    net_addr_t *inner;
    // The loopback's own address is replaced by one that names the lossy module, so that an answer
    // sent to it meets the pattern too.
    if (!net_loop_client_module.RecvPacket(&inner, packet))
    {
        return false;
    }
    *addr = &client_end_addr;
    return true;
}
bool PipeServerRecv(net_addr_t **addr, net_packet_t **packet)
{
    net_addr_t *inner;
    if (!net_loop_server_module.RecvPacket(&inner, packet))
    {
        return false;
    }
    *addr = &server_end_addr;
    return true;
}
void PipeClientName(net_addr_t *, char *buffer, int size)
{
    net_loop_client_module.AddrToString(nullptr, buffer, size);
}
void PipeServerName(net_addr_t *, char *buffer, int size)
{
    net_loop_server_module.AddrToString(nullptr, buffer, size);
}
void PipeFreeNothing(net_addr_t *) {}
net_addr_t *PipeClientResolve(const char *text)
{
    return text == nullptr ? &client_end_addr : nullptr;
}
net_addr_t *PipeServerResolve(const char *text)
{
    return text == nullptr ? &server_end_addr : nullptr;
}

} // namespace

net_module_t lossy_client_module = {PipeClientInit, PipeRefuse,      PipeClientSend,    PipeClientRecv,
                                    PipeClientName, PipeFreeNothing, PipeClientResolve, nullptr};
net_module_t lossy_server_module = {PipeRefuse,     PipeServerInit,  PipeServerSend,    PipeServerRecv,
                                    PipeServerName, PipeFreeNothing, PipeServerResolve, nullptr};

void LossyReset(const LossyPattern &p)
{
    pipe_pattern = p;
    pipe_rng = p.seed;
    for (PipeHeld &h : pipe_held)
    {
        NET_FreePacket(h.packet);
    }
    pipe_held.clear();
    pipe_stats = {};
    client_end_addr = {&lossy_client_module, 1, nullptr};
    server_end_addr = {&lossy_server_module, 1, nullptr};
    net_loop_client_module.InitClient();
    net_loop_server_module.InitServer();
}

void LossyStep()
{
    std::vector<PipeHeld> waiting;
    for (PipeHeld &h : pipe_held)
    {
        if (--h.wait <= 0)
        {
            // The duplicate goes out through the end it came from and is then freed, as it has no
            // other owner.
            h.inner->SendPacket(nullptr, h.packet);
            NET_FreePacket(h.packet);
        }
        else
        {
            waiting.push_back(h);
        }
    }
    pipe_held.swap(waiting);
}

LossyStats LossyCounts()
{
    return pipe_stats;
}

} // namespace kvtest
