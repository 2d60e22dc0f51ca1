// The query client: the target table of a search, its pacing and time-outs,
// the master server's list and the decoding of servers' answers.  Only the
// UDP module is used, in a context of its own that lives for the rest of
// the run once the first search made it.

#include "net/net_query.h"

#include <cstdlib>
#include <cstring>

#include "core/i_system.h"
#include "core/i_timer.h"
#include "net/net_common.h"
#include "net/net_io.h"
#include "net/net_master.h"
#include "net/net_packet.h"

// Runs a server search as a table of targets, driven by repeated calls to NET_Query_Step. Starting
// a search clears the table and adds one row, for the master or for the broadcast; answers then
// add server rows. Each step expires old rows, sends at most one query and reads at most one
// packet, and rows go from unsent to sent to answered or no answer. Adding a row may move the
// table, so row pointers must not be kept across an addition.
query_target_t *targets;
int num_targets;
net_context_t *query_context;
uint32_t last_query_time;
int net_query_bad_answers;

namespace
{

// Limits the warning about a full table to one for each list received.
bool list_cut_warned;

// Makes the context on first use only; later searches reuse it, so the UDP module is added and
// initialised here once.
void EnsureContext(void)
{
    if (query_context == nullptr)
    {
        query_context = NET_NewContext();
        NET_AddModule(query_context, &netlib_module);
        netlib_module.InitClient();
    }
}

// Both messages go out on each try, and the caller counts them as one send.
void SendMasterQuery(net_addr_t *addr)
{
    net_packet_t *packet = NET_NewMasterPacket(NET_MASTER_QUERY);
    addr->module->SendPacket(addr, packet);
    NET_FreePacket(packet);
    packet = NET_NewMasterPacket(NET_MASTER_NAT_HOLE_PUNCH_ALL);
    addr->module->SendPacket(addr, packet);
    NET_FreePacket(packet);
}

void AddListedServer(net_addr_t *addr, const char *text, void *)
{
    // A server already in the table is found rather than added, so duplicates in the list cost no
    // room. Null means that the table is full.
    if (GetTargetForAddr(addr, true) == nullptr && !list_cut_warned)
    {
        list_cut_warned = true;
        I_Printf(PRINT_WARNING, "NET_MasterQuery: server list cut at %d servers (%s and later skipped).\n",
                 NET_QUERY_MAX_TARGETS, text);
    }
}

query_target_t *FindKind(int kind)
{
    for (int i = 0; i < num_targets; i++)
    {
        if (targets[i].kind == kind)
        {
            return &targets[i];
        }
    }
    return nullptr;
}

void CheckTimeouts(void)
{
    const uint32_t now = I_GetTimeMS();
    for (int i = 0; i < num_targets; i++)
    {
        query_target_t *target = &targets[i];
        // Only a row that has used up its tries and then waited out the last one expires. The
        // unsigned subtraction stays right when the millisecond clock wraps.
        if (target->state == TARGET_SENT && target->sends >= NET_QUERY_TRIES &&
            now - target->query_time > NET_QUERY_RETRY)
        {
            target->state = TARGET_NO_ANSWER;
            if (target->kind == TARGET_KIND_MASTER)
            {
                I_Printf(PRINT_WARNING, "NET_MasterQuery: no response from master server.\n");
            }
        }
    }
}

void SendOne(void)
{
    const uint32_t now = I_GetTimeMS();
    // Spacing applies across all targets, so a long server list is queried gradually and not in
    // one burst.
    if (now - last_query_time < NET_QUERY_SPACING)
    {
        return;
    }
    for (int i = 0; i < num_targets; i++)
    {
        query_target_t *target = &targets[i];
        // Rows are scanned from the start, so an earlier row due for a retry goes before a later
        // one not yet asked.
        const bool due = target->state == TARGET_UNSENT ||
                         (target->state == TARGET_SENT && now - target->query_time > NET_QUERY_RETRY);
        if (!due)
        {
            continue;
        }
        switch (target->kind)
        {
        case TARGET_KIND_MASTER:
            SendMasterQuery(target->addr);
            break;
        case TARGET_KIND_BROADCAST:
            NET_Query_SendQuery(nullptr);
            break;
        default:
            NET_Query_SendQuery(target->addr);
            break;
        }
        // CheckTimeouts relies on both the send count and the time set here, and the time is also
        // the start of the ping.
        target->sends++;
        target->state = TARGET_SENT;
        target->query_time = now;
        last_query_time = now;
        return;
    }
}

void HandleMasterList(net_packet_t *packet)
{
    unsigned int type;
    if (!NET_ReadInt16(packet, &type) || type != NET_MASTER_QUERY_RESPONSE)
    {
        return;
    }
    // Reset before reading, so that this list can give its own warning.
    list_cut_warned = false;
    NET_ReadMasterQueryResponse(packet, AddListedServer, nullptr);
    // Found again: the table may have moved while servers were added.
    FindKind(TARGET_KIND_MASTER)->state = TARGET_ANSWERED;
}

void HandleAnswer(net_addr_t *addr, net_packet_t *packet, net_query_hook_t hook, void *user)
{
    unsigned int type;
    if (!NET_ReadInt16(packet, &type) || type != NET_PACKET_QUERY_RESPONSE)
    {
        return;
    }
    // Decoded into a local first, so a malformed answer leaves the target's row unchanged.
    query_response_t data;
    if (!NET_Query_ReadResponse(packet, &data))
    {
        net_query_bad_answers++;
        return;
    }
    query_target_t *target = GetTargetForAddr(addr, false);
    // A row already marked as without an answer passes this test, so a late reply still counts.
    if (target != nullptr && target->state == TARGET_ANSWERED)
    {
        return;  // repeated answers count once
    }
    if (target == nullptr)
    {
        // An answer to the broadcast, while it is still being asked.
        const query_target_t *broadcast = FindKind(TARGET_KIND_BROADCAST);
        // A master search has no broadcast row, so replies from senders outside its table end
        // here, as do LAN replies after the broadcast has expired.
        if (broadcast == nullptr || broadcast->state != TARGET_SENT)
        {
            return;
        }
        // Copied out before the new row is added, because growing the table can leave the
        // broadcast pointer dangling.
        const uint32_t asked = broadcast->query_time;
        target = GetTargetForAddr(addr, true);
        if (target == nullptr)
        {
            return;
        }
        target->state = TARGET_SENT;
        // The new row takes over the broadcast's send time, so its ping is measured from there:
        // asked at 1000 ms and answered at 1040 ms gives 40.
        target->query_time = asked;
    }
    target->state = TARGET_ANSWERED;
    target->data = data;
    target->ping = I_GetTimeMS() - target->query_time;
    if (hook != nullptr)
    {
        // Called after the row is complete, and only for a server's first accepted answer.
        hook(addr, target, user);
    }
}

void ReadOne(net_query_hook_t hook, void *user)
{
    net_addr_t *addr = nullptr;
    net_packet_t *packet = nullptr;
    bool got = false;
    for (int i = 0; i < query_context->num_modules && !got; i++)
    {
        got = query_context->modules[i]->RecvPacket(&addr, &packet);
    }
    if (!got)
    {
        return;
    }
    // Held while the packet is handled, so the address survives even if the hook clears the table.
    // For a sender that gets no row, the release below drops it again.
    NET_ReferenceAddress(addr);
    query_target_t *from = GetTargetForAddr(addr, false);
    // The sender decides how the packet is read: only the master's own address can deliver a
    // server list.
    if (from != nullptr && from->kind == TARGET_KIND_MASTER)
    {
        HandleMasterList(packet);
    }
    else
    {
        HandleAnswer(addr, packet, hook, user);
    }
    NET_FreePacket(packet);
    NET_ReleaseAddress(addr);
}

} // namespace

// Finds a row by address pointer, not by text, so equal addresses must share one object. A null
// address is a valid key and stands for the broadcast row.
query_target_t *GetTargetForAddr(net_addr_t *addr, bool create)
{
    for (int i = 0; i < num_targets; i++)
    {
        if (targets[i].addr == addr)
        {
            return &targets[i];
        }
    }
    // The limit stops only additions; rows already present are still found when the table is full.
    if (!create || num_targets >= NET_QUERY_MAX_TARGETS)
    {
        return nullptr;
    }
    query_target_t *grown = static_cast<query_target_t *>(
        std::realloc(targets, sizeof(query_target_t) * static_cast<size_t>(num_targets + 1)));
    if (grown == nullptr)
    {
        I_ErrorRefusedInternal("I_Realloc", "failed on reallocation");
    }
    targets = grown;
    query_target_t *target = &targets[num_targets++];
    std::memset(target, 0, sizeof(*target));
    target->kind = TARGET_KIND_SERVER;
    target->state = TARGET_UNSENT;
    target->addr = addr;
    // The row owns this reference until NET_Query_Clear releases it; for the null broadcast
    // address both calls do nothing.
    NET_ReferenceAddress(addr);
    return target;
}

// A null address means a broadcast through every module of the context, which must exist by then.
// The packet remains ours after sending and is freed here.
void NET_Query_SendQuery(net_addr_t *addr)
{
    net_packet_t *packet = NET_NewPacket(10);
    NET_WriteInt16(packet, NET_PACKET_QUERY);
    if (addr != nullptr)
    {
        addr->module->SendPacket(addr, packet);
    }
    else
    {
        for (int i = 0; i < query_context->num_modules; i++)
        {
            query_context->modules[i]->SendPacket(&net_broadcast_addr, packet);
        }
    }
    NET_FreePacket(packet);
}

// Drops the rows and their references but keeps the context, so the next search can start at once.
void NET_Query_Clear(void)
{
    for (int i = 0; i < num_targets; i++)
    {
        NET_ReleaseAddress(targets[i].addr);
    }
    std::free(targets);
    targets = nullptr;
    num_targets = 0;
}

bool NET_StartMasterQuery(void)
{
    EnsureContext();
    // Cleared before resolving, so a failed start leaves an empty table and no rows of the
    // previous search.
    NET_Query_Clear();
    net_addr_t *master = NET_ResolveMaster(query_context);
    if (master == nullptr)
    {
        const char *endpoint = NET_MasterEndpoint();
        if (endpoint == nullptr)
        {
            I_Printf(PRINT_WARNING, "No master server is set (net_master_server is empty).\n");
        }
        else
        {
            I_Printf(PRINT_WARNING, "Warning: Failed to resolve address for master server: %s\n", endpoint);
        }
        return false;
    }
    // The table was just emptied, so this adds the first row, and the server kind it gets by
    // default is replaced.
    GetTargetForAddr(master, true)->kind = TARGET_KIND_MASTER;
    return true;
}

void NET_StartLANQuery(void)
{
    EnsureContext();
    NET_Query_Clear();
    GetTargetForAddr(nullptr, true)->kind = TARGET_KIND_BROADCAST;
}

// An empty table counts as complete. The broadcast row finishes by timing out, since answers are
// stored in the senders' rows, so a LAN search lasts through all its tries.
bool NET_Query_Complete(void)
{
    for (int i = 0; i < num_targets; i++)
    {
        if (targets[i].state != TARGET_ANSWERED && targets[i].state != TARGET_NO_ANSWER)
        {
            return false;
        }
    }
    return true;
}

bool NET_Query_Step(net_query_hook_t hook, void *user)
{
    // Expiry must come before sending: otherwise a row out of tries would still look due and be
    // asked again, never reaching the no-answer state.
    CheckTimeouts();
    SendOne();
    ReadOne(hook, user);
    return NET_Query_Complete();
}

// Reads the fields in their wire order and stops at the first one missing, which can leave data
// partly filled. Version and description point into the packet's buffer and live only as long as
// it does.
bool NET_Query_ReadResponse(net_packet_t *packet, query_response_t *data)
{
    data->version = NET_ReadSafeString(packet);
    if (data->version == nullptr)
    {
        return false;
    }
    unsigned int fields[5];
    for (unsigned int &field : fields)
    {
        if (!NET_ReadInt8(packet, &field))
        {
            return false;
        }
    }
    data->server_state = static_cast<int>(fields[0]);
    data->num_players = static_cast<int>(fields[1]);
    data->max_players = static_cast<int>(fields[2]);
    data->gamemode = static_cast<int>(fields[3]);
    data->gamemission = static_cast<int>(fields[4]);
    data->description = NET_ReadSafeString(packet);
    if (data->description == nullptr)
    {
        return false;
    }
    data->protocol = NET_ReadProtocolList(packet);
    return true;
}
