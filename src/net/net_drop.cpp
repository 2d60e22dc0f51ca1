// Counting and reporting of dropped packets, shared by client and server.

#include "net/net_drop.h"

#include "core/i_system.h"
#include "net/net_common.h"

// Turns packet types into drop kinds and keeps the counts per kind. The reliable bit is cleared
// first, so a reliable and a plain packet of one type share a counter, and a type past the last
// known one becomes NET_DROP_UNKNOWN.
int NET_DropKind(unsigned int packet_type)
{
    const unsigned int type = packet_type & ~NET_RELIABLE_PACKET;
    return type <= static_cast<unsigned int>(NET_PACKET_NAT_HOLE_PUNCH) ? static_cast<int>(type) : NET_DROP_UNKNOWN;
}

void NET_DropPacket(net_drops_t *drops, const char *side, const char *peer, int kind, const char *why)
{
    if (kind < 0 || kind >= NET_DROP_KINDS)
    {
        kind = NET_DROP_UNKNOWN;
    }
    // Tests the count before the increment, so repeats are still counted but return without a
    // report.
    if (drops->count[kind]++ != 0)
    {
        return;
    }
    const char *kind_text = kind == NET_DROP_UNKNOWN ? "unknown" : "type";
    const int number = kind == NET_DROP_UNKNOWN ? -1 : kind;
    I_Printf(PRINT_WARNING, "%s: dropped a bad packet (%s %d) from %s: %s\n", side, kind_text, number, peer, why);
    NET_Log("%s: dropped a bad packet (%s %d) from %s: %s", side, kind_text, number, peer, why);
}

uint32_t NET_DropTotal(const net_drops_t *drops)
{
    uint32_t total = 0;
    for (uint32_t c : drops->count)
    {
        total += c;
    }
    return total;
}
