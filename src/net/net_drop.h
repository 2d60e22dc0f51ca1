// Bookkeeping of the packets a side throws away: a malformed, hostile or
// unexpected packet from a peer is counted by its kind, and the first of
// each kind from each peer is reported once (a warning and the network
// log), so that a flood of junk neither floods the console nor goes unseen.
// The client keeps one record for its server, the server one per slot and
// one for senders without a slot.
#pragma once

#include <cstdint>

#include "net/net_defs.h"

// Kinds: the packet types 0 to NET_PACKET_NAT_HOLE_PUNCH, then one kind for
// every unknown type (and datagrams too short to hold a type).
constexpr int NET_DROP_UNKNOWN = NET_PACKET_NAT_HOLE_PUNCH + 1;
constexpr int NET_DROP_KINDS = NET_DROP_UNKNOWN + 1;

typedef struct
{
    uint32_t count[NET_DROP_KINDS];
} net_drops_t;

// The kind of a packet type (the reliable bit removed).
int NET_DropKind(unsigned int packet_type);

// Counts one dropped packet of the kind; the first of its kind in the
// record is reported with side ("client" or "server"), the peer's text and
// why it was dropped.
void NET_DropPacket(net_drops_t *drops, const char *side, const char *peer, int kind, const char *why);

// All kinds together.
uint32_t NET_DropTotal(const net_drops_t *drops);
