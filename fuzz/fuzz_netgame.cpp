// Fuzzes the packet dispatch of the network client and server while a game
// runs between them: the input is a list of datagrams, each sent to the
// client as from its server, to the server as from the playing client, or
// to the server as from a stranger, with some milliseconds passing after
// each.  Whatever arrives, neither side may read past a packet, stop the
// program or relay a tic it does not hold; when the client loses its
// connection or the game ends, a new game is set up.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/i_timer.h"
#include "net/net_client.h"
#include "net/net_packet.h"
#include "net/net_server.h"

namespace
{

uint64_t fake_counter = 1;
uint64_t Counter(void)
{
    return fake_counter;
}
uint64_t Frequency(void)
{
    return 1000;
}

// An in-memory pipe: the client end's inbox and the server end's inbox,
// each packet with the index of the peer it comes from (0 the client,
// 1 a stranger).
constexpr int QUEUE = 64;
struct Inbox
{
    net_packet_t *packets[QUEUE];
    int from[QUEUE];
    int count;
};
Inbox client_inbox;
Inbox server_inbox;

net_addr_t server_seen_by_client;
net_addr_t peers_seen_by_server[2];

void Push(Inbox *inbox, int from, const uint8_t *data, size_t size)
{
    if (inbox->count == QUEUE)
    {
        return;
    }
    net_packet_t *packet = NET_NewPacket(static_cast<int>(size) + 1);
    for (size_t i = 0; i < size; i++)
    {
        NET_WriteInt8(packet, data[i]);
    }
    inbox->packets[inbox->count] = packet;
    inbox->from[inbox->count] = from;
    inbox->count++;
}

bool Pop(Inbox *inbox, int *from, net_packet_t **packet)
{
    if (inbox->count == 0)
    {
        return false;
    }
    *packet = inbox->packets[0];
    *from = inbox->from[0];
    inbox->count--;
    std::memmove(&inbox->packets[0], &inbox->packets[1], sizeof(inbox->packets[0]) * inbox->count);
    std::memmove(&inbox->from[0], &inbox->from[1], sizeof(inbox->from[0]) * inbox->count);
    return true;
}

bool Yes(void)
{
    return true;
}
void Keep(net_addr_t *) {}
void Name(net_addr_t *, char *buffer, int size)
{
    std::snprintf(buffer, static_cast<size_t>(size), "peer");
}
net_addr_t *NoAddress(const char *)
{
    return nullptr;
}

void ClientSend(net_addr_t *, net_packet_t *packet)
{
    Push(&server_inbox, 0, packet->data, packet->len);
}
bool ClientRecv(net_addr_t **addr, net_packet_t **packet)
{
    int from;
    *addr = &server_seen_by_client;
    return Pop(&client_inbox, &from, packet);
}
void ServerSend(net_addr_t *addr, net_packet_t *packet)
{
    if (addr == &peers_seen_by_server[0])
    {
        Push(&client_inbox, 0, packet->data, packet->len);
    }
}
bool ServerRecv(net_addr_t **addr, net_packet_t **packet)
{
    int from;
    if (!Pop(&server_inbox, &from, packet))
    {
        return false;
    }
    *addr = &peers_seen_by_server[from];
    return true;
}

net_module_t client_module = {Yes, Yes, ClientSend, ClientRecv, Name, Keep, NoAddress, nullptr};
net_module_t server_module = {Yes, Yes, ServerSend, ServerRecv, Name, Keep, NoAddress, nullptr};

void Delay(int ms)
{
    fake_counter += static_cast<uint64_t>(ms);
}

void Reliable(int seq, int type, const net_gamesettings_t *settings)
{
    net_packet_t *packet = NET_NewPacket(100);
    NET_WriteInt16(packet, static_cast<unsigned int>(type) | NET_RELIABLE_PACKET);
    NET_WriteInt8(packet, static_cast<unsigned int>(seq));
    if (settings != nullptr)
    {
        NET_WriteSettings(packet, settings);
    }
    Push(&server_inbox, 0, packet->data, packet->len);
    NET_FreePacket(packet);
}

void Step(int ms)
{
    if (net_client_connected)
    {
        NET_CL_Run();
    }
    NET_SV_Run();
    Delay(ms);
}

// A server and one playing client in a running game.
void SetUp(void)
{
    I_PerformanceCounter = Counter;
    I_PerformanceFrequency = Frequency;
    net_client_delay = Delay;
    server_seen_by_client = {&client_module, 1, nullptr};
    peers_seen_by_server[0] = {&server_module, 1, nullptr};
    peers_seen_by_server[1] = {&server_module, 1, nullptr};

    NET_SV_Init();
    NET_SV_AddModule(&server_module);
    net_connect_data_t data = {};
    data.gamemode = 2;
    data.gamemission = 1;
    data.max_players = 4;
    if (!NET_CL_Connect(&server_seen_by_client, &data))
    {
        return;
    }
    net_gamesettings_t settings = {};
    settings.ticdup = 1;
    settings.extratics = 1;
    settings.new_sync = 1;
    Reliable(0, NET_PACKET_LAUNCH, nullptr);
    Step(1);
    Reliable(1, NET_PACKET_GAMESTART, &settings);
    for (int i = 0; i < 50 && client_state != NET_CLIENT_IN_GAME; i++)
    {
        Step(1);
    }
    localplayer = 0;
    recvtic = 0;
}

int maketic;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!net_client_connected || client_state != NET_CLIENT_IN_GAME || server_state != NET_SERVER_IN_GAME)
    {
        SetUp();
        maketic = 0;
    }
    // Each datagram: a control byte (bits 0-1 the way, bits 2-7 the
    // milliseconds that pass after it), a length byte, the bytes.
    size_t at = 0;
    while (at + 2 <= size)
    {
        const uint8_t control = data[at];
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at)
        {
            length = size - at;
        }
        switch (control & 3)
        {
        case 0:
            Push(&client_inbox, 0, data + at, length);
            break;
        case 1:
            Push(&server_inbox, 0, data + at, length);
            break;
        default:
            Push(&server_inbox, 1, data + at, length);
            break;
        }
        at += length;
        if (net_client_connected && client_state == NET_CLIENT_IN_GAME && maketic < recvtic + 8)
        {
            ticcmd_t cmd = {};
            cmd.forwardmove = static_cast<int8_t>(maketic);
            NET_CL_SubmitTiccmd(&cmd, maketic);
            maketic++;
        }
        Step(control >> 2);
    }
    return 0;
}
