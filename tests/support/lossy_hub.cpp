// The lossy test network of one server and several clients.
#include "support/lossy_hub.h"

#include <cstdio>

#include "net/net_packet.h"

namespace kvtest
{
namespace
{

// Joins one server and several clients through queues in memory, with a seeded pattern that loses
// or holds packets. A module's send goes through Send, which drops the packet, parks a copy in
// held until HubStep has counted its wait down, or hands the copy to Deliver for the receiver's
// ring, where the module's receive finds it. Raw test bytes go straight to Deliver. The ends share
// one generator and one set of counts, so the order of sends across them decides each packet's
// fate. HubReset must come first, since it fills in the addresses.
struct Held
{
    int end;
    bool to_server;
    net_packet_t *packet;
    int wait;
};

LossyPattern pattern;
uint32_t hub_rng = 1;
LossyStats stats;

std::vector<Held> held;
// Fixed rings, so that a running game makes no heap allocation here; a
// packet sent into a full ring is lost like any other.
struct Ring
{
    static constexpr int kSize = 512;
    net_packet_t *packets[kSize];
    int ends[kSize];
    int head = 0;
    int count = 0;

    // Takes over the packet: it is stored for a later Pop or, when the ring is full, freed here
    // and counted as dropped.
    void Push(int end, net_packet_t *packet)
    {
        if (count == kSize)
        {
            stats.dropped++;
            NET_FreePacket(packet);
            return;
        }
        // The free slot lies count places past the oldest packet and wraps: with head 510 and
        // count 3 it is slot 1.
        packets[(head + count) % kSize] = packet;
        ends[(head + count) % kSize] = end;
        count++;
    }
    // The ring must not be empty; the callers look at count first.
    net_packet_t *Pop(int *end)
    {
        net_packet_t *packet = packets[head];
        *end = ends[head];
        head = (head + 1) % kSize;
        count--;
        return packet;
    }
    void Clear()
    {
        int end;
        while (count > 0)
        {
            NET_FreePacket(Pop(&end));
        }
        head = 0;
    }
};

Ring to_client[kHubEnds];
Ring to_server;
net_addr_t server_addr[kHubEnds];  // the server, seen from end i
net_addr_t client_addr[kHubEnds];  // end i, seen from the server
std::string client_text[kHubEnds];

uint32_t Next()
{
    // The unsigned product wraps the same way everywhere, and the result is 0 to 32767. From seed
    // 1 the first value is 16838, so the first roll out of 100 is 38: a drop_percent of 39 loses
    // that packet and 38 lets it pass.
    hub_rng = hub_rng * 1103515245u + 12345u;
    return (hub_rng >> 16) & 0x7fff;
}

// A copy in a packet of the largest datagram's size, so that the packets
// of a running game are recycled rather than allocated.
net_packet_t *Copy(const byte *data, uint64_t len)
{
    net_packet_t *packet = NET_NewPacket(len > NET_MAX_DATAGRAM ? static_cast<int>(len) : NET_MAX_DATAGRAM);
    for (uint64_t i = 0; i < len; i++)
    {
        NET_WriteInt8(packet, data[i]);
    }
    return packet;
}

void Deliver(int end, bool server, net_packet_t *packet)
{
    if (server)
    {
        to_server.Push(end, packet);
    }
    else
    {
        to_client[end].Push(end, packet);
    }
}

// The caller keeps its own packet, as only a copy travels on. A dropped packet takes one number
// from the generator, a delivered one two and a held one three.
void Send(int end, bool server, net_packet_t *packet)
{
    stats.sent++;
    if (static_cast<int>(Next() % 100) < pattern.drop_percent)
    {
        stats.dropped++;
        return;
    }
    net_packet_t *copy = Copy(packet->data, packet->len);
    if (static_cast<int>(Next() % 100) < pattern.delay_percent)
    {
        stats.delayed++;
        // A max_delay of 0 or less counts as 1, so the remainder never divides by zero. With 3 the
        // wait is 1 to 3 steps, and packets sent meanwhile may overtake this one.
        const uint32_t spread = static_cast<uint32_t>(pattern.max_delay > 0 ? pattern.max_delay : 1);
        held.push_back({end, server, copy, 1 + static_cast<int>(Next() % spread)});
        return;
    }
    Deliver(end, server, copy);
}

bool True()
{
    return true;
}
void FreeNothing(net_addr_t *) {}

// A module's functions are told no end number, so the end is built into each as a template
// argument.
template <int End>
void ClientSend(net_addr_t *, net_packet_t *packet)
{
    Send(End, true, packet);
}
template <int End>
bool ClientRecv(net_addr_t **addr, net_packet_t **packet)
{
    if (to_client[End].count == 0)
    {
        return false;
    }
    int end;
    *packet = to_client[End].Pop(&end);
    *addr = &server_addr[End];
    return true;
}
void ClientName(net_addr_t *, char *buffer, int size)
{
    snprintf(buffer, static_cast<size_t>(size), "%s", "hub server");
}
template <int End>
net_addr_t *ClientResolve(const char *text)
{
    return text == nullptr ? &server_addr[End] : nullptr;
}

template <int End>
constexpr net_module_t ClientModule()
{
    return {True, True, ClientSend<End>, ClientRecv<End>, ClientName, FreeNothing, ClientResolve<End>, nullptr};
}

// There must be kHubEnds entries: with fewer, the remaining modules would hold null functions.
net_module_t client_modules[kHubEnds] = {ClientModule<0>(), ClientModule<1>(), ClientModule<2>(),
                                         ClientModule<3>(), ClientModule<4>(), ClientModule<5>()};

// Finds the end by the address's place in client_addr, so only pointers into that array, as
// ServerRecv and HubClientAddr give out, may come here.
int EndOf(const net_addr_t *addr)
{
    return static_cast<int>(addr - client_addr);
}

void ServerSend(net_addr_t *addr, net_packet_t *packet)
{
    Send(EndOf(addr), false, packet);
}
bool ServerRecv(net_addr_t **addr, net_packet_t **packet)
{
    if (to_server.count == 0)
    {
        return false;
    }
    int end;
    *packet = to_server.Pop(&end);
    *addr = &client_addr[end];
    return true;
}
void ServerName(net_addr_t *addr, char *buffer, int size)
{
    snprintf(buffer, static_cast<size_t>(size), "%s", client_text[EndOf(addr)].c_str());
}
net_addr_t *ServerResolve(const char *)
{
    return nullptr;
}

net_packet_t *Bytes(const std::vector<byte> &data)
{
    return Copy(data.data(), data.size());
}

} // namespace

net_module_t hub_server_module = {True, True, ServerSend, ServerRecv, ServerName, FreeNothing, ServerResolve, nullptr};

net_module_t *HubClientModule(int end)
{
    return &client_modules[end];
}

net_addr_t *HubServerAddr(int end)
{
    return &server_addr[end];
}

net_addr_t *HubClientAddr(int end)
{
    return &client_addr[end];
}

void HubReset(const LossyPattern &p)
{
    pattern = p;
    hub_rng = p.seed;
    stats = {};
    for (Held &h : held)
    {
        NET_FreePacket(h.packet);
    }
    held.clear();
    for (int i = 0; i < kHubEnds; i++)
    {
        to_client[i].Clear();
        server_addr[i] = {&client_modules[i], 1, nullptr};
        client_addr[i] = {&hub_server_module, 1, nullptr};
        client_text[i] = "127.0.0." + std::to_string(i + 1);
    }
    to_server.Clear();
}

void HubSetClientText(int end, const std::string &text)
{
    client_text[end] = text;
}

void HubStep()
{
    std::vector<Held> waiting;
    for (Held &h : held)
    {
        // Each packet moves either to a ring or to the new list, so it keeps one owner. Those due
        // in the same step leave in the order they were sent.
        if (--h.wait <= 0)
        {
            Deliver(h.end, h.to_server, h.packet);
        }
        else
        {
            waiting.push_back(h);
        }
    }
    held.swap(waiting);
}

LossyStats HubCounts()
{
    return stats;
}

void HubSendToServer(int end, const std::vector<byte> &data)
{
    Deliver(end, true, Bytes(data));
}

void HubSendToClient(int end, const std::vector<byte> &data)
{
    Deliver(end, false, Bytes(data));
}

std::vector<std::vector<byte>> HubTakeFromServer(int end)
{
    std::vector<std::vector<byte>> out;
    while (to_client[end].count > 0)
    {
        int from;
        net_packet_t *packet = to_client[end].Pop(&from);
        out.emplace_back(packet->data, packet->data + packet->len);
        NET_FreePacket(packet);
    }
    return out;
}

std::vector<std::vector<byte>> HubTakeToServer()
{
    std::vector<std::vector<byte>> out;
    while (to_server.count > 0)
    {
        int from;
        net_packet_t *packet = to_server.Pop(&from);
        out.emplace_back(packet->data, packet->data + packet->len);
        NET_FreePacket(packet);
    }
    return out;
}

} // namespace kvtest
