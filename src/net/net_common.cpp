// The connection layer and the network log.  A connection keeps one
// reliable packet in flight at a time (the head of its queue, resent every
// second until acknowledged), answers every reliable packet with the next
// sequence number it expects, sends keepalives through silence, gives up
// after 30 seconds without a word from the peer, and repeats a DISCONNECT
// five times before closing on its own.

#include "net/net_common.h"

#include <cstdarg>
#include <cstdio>

#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/m_argv.h"
#include "core/z_zone.h"
#include "net/net_packet.h"

namespace
{

// Null unless -netlog opened a file; the logging functions test it first, so calls to them cost
// almost nothing when logging is off.
FILE *net_debug;

// Whether more than limit ms have passed since then (unsigned difference).
bool Elapsed(uint32_t now, uint32_t then, uint32_t limit)
{
    // Unsigned subtraction stays right when the millisecond clock wraps: then 0xFFFFFF00 and now
    // 0x00000100 give 512. The comparison is strict, so exactly limit ms does not count as
    // elapsed.
    return now - then > limit;
}

void SendControl(net_connection_t *conn, int type)
{
    net_packet_t *packet = NET_NewPacket(10);
    NET_WriteInt16(packet, static_cast<unsigned int>(type));
    NET_Conn_Send(conn, packet);
    NET_FreePacket(packet);
}

// The acknowledgement carries the next number expected, not the one received: after packet 7 is
// accepted recv_seq is 8, and 8 is sent.
void SendReliableAck(net_connection_t *conn)
{
    net_packet_t *packet = NET_NewPacket(10);
    NET_WriteInt16(packet, NET_PACKET_RELIABLE_ACK);
    NET_WriteInt8(packet, conn->recv_seq);
    NET_Conn_Send(conn, packet);
    NET_FreePacket(packet);
}

// Resets what both kinds of connection share; the caller must still set the state. Both keepalive
// clocks start at the present time, since a zero there could look like a long silence and time the
// connection out on its first poll.
void Start(net_connection_t *conn, net_addr_t *addr)
{
    conn->addr = addr;
    conn->protocol = NET_PROTOCOL_UNKNOWN;
    conn->reason = NET_DISCONNECT_LOCAL;
    conn->disconnect_time = -1;
    conn->disconnect_sends = 0;
    conn->reliable_queue = nullptr;
    conn->send_seq = 0;
    conn->recv_seq = 0;
    conn->keepalive_recv_time = I_GetTimeMS();
    conn->keepalive_send_time = conn->keepalive_recv_time;
}

// The queue must not be empty; both callers test that first. Frees the packet along with its
// entry.
void RemoveReliableHead(net_connection_t *conn)
{
    net_reliable_packet_t *head = conn->reliable_queue;
    conn->reliable_queue = head->next;
    NET_FreePacket(head->packet);
    Z_Free(head);
}

} // namespace

void NET_Conn_StartClient(net_connection_t *conn, net_addr_t *addr)
{
    Start(conn, addr);
    conn->state = NET_CONN_STATE_CONNECTING;
}

void NET_Conn_StartServer(net_connection_t *conn, net_addr_t *addr, int protocol)
{
    Start(conn, addr);
    conn->protocol = protocol;
    conn->state = NET_CONN_STATE_CONNECTED;
}

void NET_Conn_Send(net_connection_t *conn, net_packet_t *packet)
{
    // Any outgoing packet counts as a sign of life, so a keepalive goes out only after a full
    // period in which nothing else was sent.
    conn->keepalive_send_time = I_GetTimeMS();
    conn->addr->module->SendPacket(conn->addr, packet);
}

net_packet_t *NET_Conn_NewReliable(net_connection_t *conn, int packet_type)
{
    // Nothing is transmitted here. The packet joins the end of the queue and NET_Conn_Run sends it
    // once it is the head, which leaves the caller time to append its fields.
    net_packet_t *packet = NET_NewPacket(100);
    NET_WriteInt16(packet, static_cast<unsigned int>(packet_type) | NET_RELIABLE_PACKET);
    NET_WriteInt8(packet, conn->send_seq);

    net_reliable_packet_t *entry =
        static_cast<net_reliable_packet_t *>(Z_Malloc(sizeof(net_reliable_packet_t), TAG_STATIC, nullptr));
    entry->packet = packet;
    entry->last_send = -1;
    entry->seq = conn->send_seq;
    entry->next = nullptr;
    net_reliable_packet_t **tail = &conn->reliable_queue;
    while (*tail != nullptr)
    {
        tail = &(*tail)->next;
    }
    *tail = entry;
    // Sequence numbers are one byte and wrap from 255 to 0; recv_seq wraps the same way on the
    // receiving side.
    conn->send_seq = static_cast<uint8_t>(conn->send_seq + 1);
    return packet;
}

bool NET_Conn_Packet(net_connection_t *conn, net_packet_t *packet, unsigned int *packet_type)
{
    conn->keepalive_recv_time = I_GetTimeMS();

    if (*packet_type & NET_RELIABLE_PACKET)
    {
        unsigned int seq;
        // A reliable packet too short to hold its sequence byte is consumed without an
        // acknowledgement.
        if (!NET_ReadInt8(packet, &seq))
        {
            return true;
        }
        // Only the exact next number is accepted, which keeps delivery in order. recv_seq must
        // advance before the acknowledgement is built, because that is where the answer's number
        // comes from.
        const bool accepted = seq == conn->recv_seq;
        if (accepted)
        {
            conn->recv_seq = static_cast<uint8_t>(conn->recv_seq + 1);
        }
        // Answered either way: a duplicate means our last answer was lost.
        SendReliableAck(conn);
        // Consumed here so that the owner never handles the same reliable packet twice.
        if (!accepted)
        {
            return true;
        }
        *packet_type &= ~NET_RELIABLE_PACKET;
    }

    // The reliable bit is gone by now, so 0x8005 is seen as 5, a GAMESTART, and falls to the
    // default for the owner to handle.
    switch (*packet_type)
    {
    case NET_PACKET_KEEPALIVE:
        return true;

    case NET_PACKET_DISCONNECT:
        // Each repeated DISCONNECT is answered again and restarts the linger time, which covers a
        // peer that missed an earlier answer.
        SendControl(conn, NET_PACKET_DISCONNECT_ACK);
        conn->disconnect_time = static_cast<int>(I_GetTimeMS());
        conn->state = NET_CONN_STATE_DISCONNECT_WAIT;
        conn->reason = NET_DISCONNECT_REMOTE;
        return true;

    case NET_PACKET_DISCONNECT_ACK:
        // In any other state a stray or late acknowledgement changes nothing, so it cannot close a
        // live connection.
        if (conn->state == NET_CONN_STATE_DISCONNECTING)
        {
            conn->state = NET_CONN_STATE_DISCONNECTED;
            conn->reason = NET_DISCONNECT_LOCAL;
            conn->disconnect_time = -1;
        }
        return true;

    case NET_PACKET_RELIABLE_ACK:
    {
        unsigned int seq;
        // Only an acknowledgement of the head frees it; older ones are ignored. The cast matters
        // at the wrap: for head 255 the sum is 256, while the byte on the wire is 0.
        if (NET_ReadInt8(packet, &seq) && conn->reliable_queue != nullptr &&
            seq == static_cast<uint8_t>(conn->reliable_queue->seq + 1))
        {
            RemoveReliableHead(conn);
        }
        return true;
    }

    default:
        return false;
    }
}

void NET_Conn_Run(net_connection_t *conn)
{
    const uint32_t now = I_GetTimeMS();

    switch (conn->state)
    {
    case NET_CONN_STATE_CONNECTED:
    {
        if (Elapsed(now, conn->keepalive_recv_time, NET_CONNECTION_TIMEOUT))
        {
            conn->state = NET_CONN_STATE_DISCONNECTED;
            conn->reason = NET_DISCONNECT_TIMEOUT;
        }
        if (Elapsed(now, conn->keepalive_send_time, NET_KEEPALIVE_PERIOD))
        {
            SendControl(conn, NET_PACKET_KEEPALIVE);
        }
        net_reliable_packet_t *head = conn->reliable_queue;
        // Only the head is ever sent. Its successor still has last_send -1 when it moves up, so it
        // goes out on the next poll without waiting for the resend period.
        if (head != nullptr &&
            (head->last_send < 0 || Elapsed(now, static_cast<uint32_t>(head->last_send), NET_RELIABLE_RESEND)))
        {
            NET_Conn_Send(conn, head->packet);
            head->last_send = static_cast<int>(now);
        }
        break;
    }

    case NET_CONN_STATE_DISCONNECTING:
        // The first DISCONNECT leaves at once because disconnect_time is -1. Repeats follow at
        // just over one second each, and when the fifth has also gone unanswered that long, the
        // connection closes, a little over five seconds after the start.
        if (conn->disconnect_time < 0 ||
            Elapsed(now, static_cast<uint32_t>(conn->disconnect_time), NET_DISCONNECT_RESEND))
        {
            if (conn->disconnect_sends < NET_DISCONNECT_TRIES)
            {
                SendControl(conn, NET_PACKET_DISCONNECT);
                conn->disconnect_sends++;
                conn->disconnect_time = static_cast<int>(now);
            }
            else
            {
                conn->state = NET_CONN_STATE_DISCONNECTED;
                conn->reason = NET_DISCONNECT_LOCAL;
            }
        }
        break;

    case NET_CONN_STATE_DISCONNECT_WAIT:
        // The state is held for the linger time so that the peer's repeated DISCONNECTs still find
        // a connection to answer them.
        if (Elapsed(now, static_cast<uint32_t>(conn->disconnect_time), NET_DISCONNECT_LINGER))
        {
            conn->state = NET_CONN_STATE_DISCONNECTED;
            conn->reason = NET_DISCONNECT_REMOTE;
        }
        break;

    // No timers run in these states; reliable packets queued while connecting wait until the state
    // becomes CONNECTED.
    case NET_CONN_STATE_CONNECTING:
    case NET_CONN_STATE_DISCONNECTED:
        break;
    }
}

void NET_Conn_BeginDisconnect(net_connection_t *conn)
{
    // Does nothing once a disconnect is under way or finished, so calling it again does not
    // restart the count of tries.
    if (conn->state == NET_CONN_STATE_CONNECTING || conn->state == NET_CONN_STATE_CONNECTED)
    {
        conn->state = NET_CONN_STATE_DISCONNECTING;
        conn->reason = NET_DISCONNECT_LOCAL;
        conn->disconnect_time = -1;
        conn->disconnect_sends = 0;
    }
}

void NET_Conn_Free(net_connection_t *conn)
{
    while (conn->reliable_queue != nullptr)
    {
        RemoveReliableHead(conn);
    }
}

// --- the network log ---

void CloseLog(void)
{
    // Clearing the pointer makes a second call harmless, which matters because this runs both from
    // NET_OpenLog and at exit.
    if (net_debug != nullptr)
    {
        fclose(net_debug);
        net_debug = nullptr;
    }
}

void NET_OpenLog(void)
{
    const int p = M_CheckParmWithArgs("-netlog", 1);
    if (p <= 0)
    {
        return;
    }
    CloseLog();
    net_debug = fopen(myargv[p + 1], "w");
    if (net_debug == nullptr)
    {
        I_ErrorInternal("NET_OpenLog", "Failed to open %s to write debug log.", myargv[p + 1]);
    }
    // Written out line by line: a dedicated server only ever ends by a
    // signal, which would lose whatever a full buffer still held.
    setvbuf(net_debug, nullptr, _IOLBF, BUFSIZ);
    I_AtExitPrio(CloseLog, true, "CloseLog", 1);
}

void NET_Log(const char *format, ...)
{
    if (net_debug == nullptr)
    {
        return;
    }
    fprintf(net_debug, "%8d: ", static_cast<int>(I_GetTimeMS()));
    va_list args;
    va_start(args, format);
    vfprintf(net_debug, format, args);
    va_end(args);
    fputc('\n', net_debug);
}

void NET_LogPacket(net_packet_t *packet)
{
    // Reads from the current position without moving it, so logging a packet does not disturb its
    // later parsing.
    if (net_debug == nullptr || packet->pos >= packet->len)
    {
        return;
    }
    const uint64_t count = packet->len - packet->pos;
    const byte *data = packet->data + packet->pos;
    fprintf(net_debug, "\t%02x", data[0]);
    for (uint64_t i = 1; i < count; i++)
    {
        // Byte 0 was written above, so the break before bytes 16, 32 and so on gives full rows of
        // 16.
        fputs(i % 16 == 0 ? "\n\t" : " ", net_debug);
        fprintf(net_debug, "%02x", data[i]);
    }
    fputc('\n', net_debug);
}
