// Fuzzes the query client with what arrives from the network: the first
// byte chooses the sender (the master server, or a server nobody asked,
// while a broadcast is being asked), the rest is the datagram.  Any bytes
// must be taken or dropped without a read past the end; an answer handed
// to the hook holds only printable texts, and the target table never
// passes its cap.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/i_system.h"
#include "fuzz_checks.h"
#include "net/net_io.h"
#include "net/net_packet.h"
#include "net/net_query.h"

namespace
{

using kvfuzz::Check;
using kvfuzz::CheckSafe;

// The one datagram of this input, handed out once by the fake module.
net_packet_t *pending;
net_addr_t *pending_from;

bool Recv(net_addr_t **addr, net_packet_t **packet)
{
    if (pending == nullptr)
    {
        return false;
    }
    *addr = pending_from;
    *packet = pending;
    pending = nullptr;
    return true;
}
void Send(net_addr_t *, net_packet_t *) {}
void Keep(net_addr_t *) {}
net_module_t fake_module = {nullptr, nullptr, Send, Recv, nullptr, Keep, nullptr, nullptr};
net_addr_t master_addr = {&fake_module, 1 << 20, nullptr};
net_addr_t stranger_addr = {&fake_module, 1 << 20, nullptr};

void Answered(net_addr_t *, query_target_t *target, void *)
{
    Check(target->state == TARGET_ANSWERED);
    CheckSafe(target->data.version);
    CheckSafe(target->data.description);
    Check(target->data.protocol == NET_PROTOCOL_VELMORINE_VARK_0 || target->data.protocol == NET_PROTOCOL_UNKNOWN);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS;
    if (size < 1 || size > NET_MAX_DATAGRAM + 1)
    {
        return 0;
    }
    if (query_context == nullptr)
    {
        query_context = NET_NewContext();
        NET_AddModule(query_context, &fake_module);
    }
    NET_Query_Clear();
    query_target_t *master = GetTargetForAddr(&master_addr, true);
    master->kind = TARGET_KIND_MASTER;
    master->state = TARGET_SENT;
    query_target_t *broadcast = GetTargetForAddr(nullptr, true);
    broadcast->kind = TARGET_KIND_BROADCAST;
    broadcast->state = TARGET_SENT;

    pending = NET_NewPacket(static_cast<int>(size));
    std::memcpy(pending->data, data + 1, size - 1);
    pending->len = size - 1;
    pending_from = (data[0] & 1) != 0 ? &master_addr : &stranger_addr;
    NET_Query_Step(Answered, nullptr);
    Check(num_targets <= NET_QUERY_MAX_TARGETS);
    if (pending != nullptr)
    {
        NET_FreePacket(pending);
        pending = nullptr;
    }
    NET_Query_Clear();
    return 0;
}
