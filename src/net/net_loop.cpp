// The loopback transport: two module ends over two in-memory queues, used
// when one program runs the server and plays on it.  The client end writes
// into the server's queue and reads its own, and the server end the other
// way round.  A queue keeps at most 15 packets; the reliable layer and the
// tic resend requests recover a packet dropped into a full one.

#include <cstdio>

#include "core/i_system.h"
#include "net/net_io.h"
#include "net/net_packet.h"

namespace
{

constexpr int MAX_QUEUE_SIZE = 16;

typedef struct
{
    net_packet_t *packets[MAX_QUEUE_SIZE];
    int head;  // next to read
    int tail;  // next to write
} net_loop_queue_t;

net_loop_queue_t client_queue;
net_loop_queue_t server_queue;

// The one peer each end knows.
net_addr_t client_addr;  // the server, as the client end sees it
net_addr_t server_addr;  // the local client, as the server end sees it

void QueueInit(net_loop_queue_t *queue)
{
    // Packets left from an earlier session are freed.
    while (queue->head != queue->tail)
    {
        NET_FreePacket(queue->packets[queue->head]);
        queue->head = (queue->head + 1) % MAX_QUEUE_SIZE;
    }
    queue->head = 0;
    queue->tail = 0;
}

void QueuePush(net_loop_queue_t *queue, const net_packet_t *packet)
{
    const int next = (queue->tail + 1) % MAX_QUEUE_SIZE;
    if (next == queue->head)
    {
        return;  // full: dropped
    }
    queue->packets[queue->tail] = NET_PacketDup(packet);
    queue->tail = next;
}

net_packet_t *QueuePop(net_loop_queue_t *queue)
{
    if (queue->head == queue->tail)
    {
        return nullptr;
    }
    net_packet_t *packet = queue->packets[queue->head];
    queue->head = (queue->head + 1) % MAX_QUEUE_SIZE;
    return packet;
}

// Takes the packet at the head of an end's queue, from that end's one peer.
bool Receive(net_loop_queue_t *queue, net_addr_t *peer, net_module_t *module, net_addr_t **addr,
             net_packet_t **packet)
{
    net_packet_t *p = QueuePop(queue);
    if (p == nullptr)
    {
        return false;
    }
    peer->module = module;
    *addr = peer;
    *packet = p;
    return true;
}

// The end's one peer for no text; nothing else resolves.
net_addr_t *Resolve(const char *text, net_addr_t *peer, net_module_t *module)
{
    if (text != nullptr)
    {
        return nullptr;
    }
    peer->module = module;
    return peer;
}

void CopyName(const char *name, char *buffer, int buffer_len)
{
    if (buffer_len > 0)
    {
        snprintf(buffer, static_cast<size_t>(buffer_len), "%s", name);
    }
}

// --- the client end ---

bool NET_CL_InitClient(void)
{
    QueueInit(&client_queue);
    return true;
}

bool NET_CL_InitServer(void)
{
    I_ErrorInternal("NET_CL_InitServer", "attempted to initialize client pipe end as a server!");
}

void NET_CL_SendPacket(net_addr_t *, net_packet_t *packet)
{
    QueuePush(&server_queue, packet);
}

bool NET_CL_RecvPacket(net_addr_t **addr, net_packet_t **packet)
{
    return Receive(&client_queue, &client_addr, &net_loop_client_module, addr, packet);
}

void NET_CL_AddrToString(net_addr_t *, char *buffer, int buffer_len)
{
    CopyName("local server", buffer, buffer_len);
}

void NET_CL_FreeAddress(net_addr_t *) {}

net_addr_t *NET_CL_ResolveAddress(const char *text)
{
    return Resolve(text, &client_addr, &net_loop_client_module);
}

// --- the server end ---

bool NET_SV_InitClient(void)
{
    I_ErrorInternal("NET_SV_InitClient", "attempted to initialize server pipe end as a client!");
}

bool NET_SV_InitServer(void)
{
    QueueInit(&server_queue);
    return true;
}

void NET_SV_SendPacket(net_addr_t *, net_packet_t *packet)
{
    QueuePush(&client_queue, packet);
}

bool NET_SV_RecvPacket(net_addr_t **addr, net_packet_t **packet)
{
    return Receive(&server_queue, &server_addr, &net_loop_server_module, addr, packet);
}

void NET_SV_AddrToString(net_addr_t *, char *buffer, int buffer_len)
{
    CopyName("local client", buffer, buffer_len);
}

void NET_SV_FreeAddress(net_addr_t *) {}

net_addr_t *NET_SV_ResolveAddress(const char *text)
{
    return Resolve(text, &server_addr, &net_loop_server_module);
}

} // namespace

net_module_t net_loop_client_module = {
    NET_CL_InitClient,   NET_CL_InitServer,   NET_CL_SendPacket,     NET_CL_RecvPacket,
    NET_CL_AddrToString, NET_CL_FreeAddress, NET_CL_ResolveAddress, nullptr,
};

net_module_t net_loop_server_module = {
    NET_SV_InitClient,   NET_SV_InitServer,   NET_SV_SendPacket,     NET_SV_RecvPacket,
    NET_SV_AddrToString, NET_SV_FreeAddress, NET_SV_ResolveAddress, nullptr,
};
