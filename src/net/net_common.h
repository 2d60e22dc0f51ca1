// The connection layer shared by client and server: one peer relationship
// over a transport module with an in-order reliable channel, keepalives, a
// receive timeout and an orderly disconnect; and the network debug log that
// both sides write to with -netlog.
#pragma once

#include <cstdint>

#include "core/kv_types.h"
#include "net/net_defs.h"

typedef enum : int
{
    NET_CONN_STATE_CONNECTING = 0,
    NET_CONN_STATE_CONNECTED = 1,
    NET_CONN_STATE_DISCONNECTING = 2,
    NET_CONN_STATE_DISCONNECTED = 3,
    NET_CONN_STATE_DISCONNECT_WAIT = 4,
} net_connstate_t;

typedef enum : int
{
    NET_DISCONNECT_LOCAL = 0,   // this side's disconnect completed or gave up
    NET_DISCONNECT_REMOTE = 1,  // the peer disconnected or rejected us
    NET_DISCONNECT_TIMEOUT = 2, // nothing received for 30000 ms
} net_disconnect_reason_t;

// A reliable packet waiting for its acknowledgement.
typedef struct net_reliable_packet_s
{
    net_packet_t *packet;
    int last_send;  // ms, -1 before the first send
    uint8_t seq;
    struct net_reliable_packet_s *next;
} net_reliable_packet_t;

typedef struct
{
    net_connstate_t state;
    net_disconnect_reason_t reason;
    net_addr_t *addr;  // the owner holds a reference
    int protocol;
    int disconnect_time;   // ms of the last DISCONNECT sent or of entering DISCONNECT_WAIT; -1 none
    int disconnect_sends;
    uint32_t keepalive_send_time;
    uint32_t keepalive_recv_time;
    net_reliable_packet_t *reliable_queue;  // oldest first
    uint8_t send_seq;
    uint8_t recv_seq;
} net_connection_t;

// Timers of the layer, in milliseconds.
constexpr uint32_t NET_KEEPALIVE_PERIOD = 1000;
constexpr uint32_t NET_CONNECTION_TIMEOUT = 30000;
constexpr uint32_t NET_RELIABLE_RESEND = 1000;
constexpr uint32_t NET_DISCONNECT_RESEND = 1000;
constexpr int NET_DISCONNECT_TRIES = 5;
constexpr uint32_t NET_DISCONNECT_LINGER = 5000;

void NET_Conn_StartClient(net_connection_t *conn, net_addr_t *addr);
void NET_Conn_StartServer(net_connection_t *conn, net_addr_t *addr, int protocol);
// Sends on the connection; the caller keeps the packet.
void NET_Conn_Send(net_connection_t *conn, net_packet_t *packet);
// A new reliable packet (type with the reliable bit and the sequence byte
// written) owned by the connection's queue: the caller appends its fields
// and neither sends nor frees it.
net_packet_t *NET_Conn_NewReliable(net_connection_t *conn, int packet_type);
// Called with each packet from the peer after its 16-bit type was read.
// True when the layer consumed the packet.  For an accepted reliable packet
// the reliable bit is removed from *packet_type.
bool NET_Conn_Packet(net_connection_t *conn, net_packet_t *packet, unsigned int *packet_type);
// The timer step, once per poll of the owner.
void NET_Conn_Run(net_connection_t *conn);
void NET_Conn_BeginDisconnect(net_connection_t *conn);
// Frees the reliable packets still queued (the address is the owner's).
void NET_Conn_Free(net_connection_t *conn);

// The network log: opened by -netlog <file> at start-up.
void NET_OpenLog(void);
void NET_Log(const char *format, ...) PRINTF_ATTR(1, 2);
// The unread bytes of the packet in hexadecimal, 16 a line.
void NET_LogPacket(net_packet_t *packet);
void CloseLog(void);
