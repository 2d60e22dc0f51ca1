// The network client: the one connection of this program to a server.  It
// connects with SYNs (asking the master server for a hole punch when the
// server stays silent), takes the lobby data, the launch and the game start,
// and then exchanges tics: its own commands go out with the last few
// repeated, every player's commands come back into a 128-tic receive window
// that hands them to the tic buffer in order, lost tics are asked for again
// in both directions, and the latency measured on each packet steers the
// clock offset that keeps this client in step with the server.
//
// Everything a server sends is checked before it is used: a packet that
// does not read cleanly, or names tics, counts or players outside their
// windows, is dropped and counted and changes nothing.

#include "net/net_client.h"

#include <SDL2/SDL.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/m_misc.h"
#include "core/z_zone.h"
#include "net/net_common.h"
#include "net/net_io.h"
#include "net/net_master.h"
#include "net/net_packet.h"
#include "state/g_hooks.h"

namespace
{

// Times here are in milliseconds. Elapsed is strict, so a repeat SYN goes out at the earliest 1001
// ms after the one before it.
constexpr uint32_t SYN_PERIOD = 1000;
constexpr uint32_t CONNECT_GIVE_UP = 5000;
// Lies between the first SYN and CONNECT_GIVE_UP, which leaves about three seconds of further SYNs
// to get through once the hole is punched.
constexpr uint32_t HOLE_PUNCH_AFTER = 2000;
// How long the first tic of the window may stay away before CheckResends asks for it without any
// later packet having shown a gap.
constexpr uint32_t SILENCE_RESEND = 1000;
// Outgoing tics carry the window start as well, so this delay gives them the chance to make a
// separate acknowledgement needless.
constexpr uint32_t ACK_DELAY = 200;

// One of this client's own tics, kept for repeats and resends in row seq % NET_TIC_WINDOW. The row
// is reused 128 tics later, so a reader has to compare seq before trusting that it found the tic
// it wanted.
typedef struct
{
    int active;
    uint32_t seq;
    // I_GetTimeMS when the tic was queued, stored as int. It is cast back to unsigned before
    // subtracting, so the clock's wrap does no harm.
    int time;
    // The change against the tic before, not a whole command, so it only has meaning when applied
    // in tic order.
    net_ticcmd_diff_t diff;
} net_send_entry_t;

// One tic of all players. A row is held (active), asked for (not active, resend_time nonzero) or
// untouched (both zero), and the gap search and CheckResends rely on telling these three apart.
typedef struct
{
    int active;
    // Time of the last resend request that covered this tic; zero means none was sent.
    uint32_t resend_time;
    int latency;
    bool ingame[NET_MAXPLAYERS];
    // Filled only for players whose ingame flag is set; the others stay zero.
    net_ticcmd_diff_t diffs[NET_MAXPLAYERS];
} net_recv_entry_t;

// The state of one client apart from the globals of net_client.h.
struct ClientState
{
    net_connection_t client_connection;
    // Null until the first NET_CL_Connect, which is how NET_CL_Run knows there is nothing to poll.
    net_context_t *client_context;
    // Holds a reference while set. Null means no server, and then the send functions and the
    // second half of NET_CL_Run do nothing.
    net_addr_t *server_addr;
    net_gamesettings_t settings;

    net_send_entry_t send_queue[NET_TIC_WINDOW];
    net_recv_entry_t recvwindow[NET_TIC_WINDOW];
    // Tic number of row 0, the first tic not yet handed on. It moves only together with the rows,
    // in AdvanceWindow.
    uint32_t recvwindow_start;
    // The last command rebuilt for each player, to which that player's next diff is applied.
    ticcmd_t recvwindow_cmd_base[NET_MAXPLAYERS];
    // The command submitted last, the base for the next diff this client sends.
    ticcmd_t last_ticcmd;
    // Latest measured latency in ms, written beside every tic this client sends.
    int last_latency;
    // Game data came in and nothing carrying the window start has gone out since.
    bool need_to_acknowledge;
    // Start of the ACK_DELAY wait and also of the SILENCE_RESEND wait. It is set by the first
    // packet not yet acknowledged, by ClearExchange and by the first submitted tic.
    uint32_t gamedata_recv_time;
    int last_error;
    // Running sum of the latency errors, never reset by ClearExchange.
    int cumul_error;
    // The exchange has begun: game data arrived or this client sent its
    // first tic (a drone's begins with the game start, as it sends none).
    bool exchange_started;

    net_drops_t stranger_drops;  // packets from other addresses
};

ClientState the_client;
// Everything below reaches its state through this pointer, so a pointer into the state, such as
// the one from NET_CL_Settings, belongs to the client that was running when it was taken.
ClientState *cl = &the_client;  // the running client; tests swap it

void SleepMs(int ms)
{
    SDL_Delay(static_cast<Uint32>(ms));
}

void Drop(int kind, const char *why)
{
    NET_DropPacket(&net_client_drops, "client", "server", kind, why);
}

// Whether more than limit ms have passed since then.
bool Elapsed(uint32_t now, uint32_t then, uint32_t limit)
{
    // Unsigned subtraction stays right across the clock's wrap: then = 0xFFFFFF00 and now = 0x100
    // give 512.
    return now - then > limit;
}

// Row of a tic in the receive window, or -1 outside it.
int WindowRow(uint32_t tic)
{
    // The signed distance puts earlier tics below zero: with the window at 10, tic 9 gives -1 and
    // tic 137 gives 127, the last row.
    const int32_t row = static_cast<int32_t>(tic - cl->recvwindow_start);
    return row >= 0 && row < NET_TIC_WINDOW ? row : -1;
}

// Introduces this client to the server. The fields have no tags, so their order is the format and
// must match what the server reads. NET_CL_Connect repeats the whole packet until the state
// changes.
void SendSYN(const net_connect_data_t *data)
{
    net_packet_t *packet = NET_NewPacket(10);
    NET_WriteInt16(packet, NET_PACKET_SYN);
    NET_WriteInt32(packet, NET_MAGIC_NUMBER);
    NET_WriteString(packet, NET_VERSION_TEXT);
    NET_WriteProtocolList(packet);
    NET_WriteInt8(packet, static_cast<unsigned int>(data->gamemode));
    NET_WriteInt8(packet, static_cast<unsigned int>(data->gamemission));
    NET_WriteInt8(packet, static_cast<unsigned int>(data->lowres_turn));
    NET_WriteInt8(packet, static_cast<unsigned int>(data->drone));
    NET_WriteInt8(packet, static_cast<unsigned int>(data->max_players));
    NET_WriteInt8(packet, static_cast<unsigned int>(data->flag));
    NET_WriteSHA1Sum(packet, data->wad_sha1);
    NET_WriteSHA1Sum(packet, data->patch_sha1);
    NET_WriteInt8(packet, static_cast<unsigned int>(data->player_class));
    NET_WriteString(packet, net_player_name != nullptr ? net_player_name : "Player");
    NET_Conn_Send(&cl->client_connection, packet);
    NET_FreePacket(packet);
}

// Asks the master server to punch a hole from the server towards us.  No
// master configured means no request at all.
void RequestHolePunch(void)
{
    const char *endpoint = NET_MasterEndpoint();
    // The endpoint is tested before anything is resolved, so an unconfigured master causes neither
    // a lookup nor a warning.
    if (endpoint == nullptr)
    {
        return;
    }
    net_addr_t *master = NET_ResolveMaster(cl->client_context);
    if (master == nullptr)
    {
        I_Printf(PRINT_WARNING, "Warning: Failed to resolve address for master server: %s\n", endpoint);
        return;
    }
    // Keeps the address alive over the send; the release below pairs with it.
    NET_ReferenceAddress(master);
    net_packet_t *packet = NET_NewMasterHolePunch(cl->server_addr);
    master->module->SendPacket(master, packet);
    NET_FreePacket(packet);
    NET_ReleaseAddress(master);
}

// --- messages from the server ---

void ParseSYN(net_packet_t *packet)
{
    // Takes the server's answer to a SYN: its version text, then the protocol it chose. Nothing is
    // changed until both have been read and the protocol matches.
    NET_Log("client: processing SYN response");
    const char *server_version = NET_ReadSafeString(packet);
    if (server_version == nullptr)
    {
        NET_Log("client: error: failed to read server version");
        Drop(NET_PACKET_SYN, "no server version");
        return;
    }
    const char *protocol = NET_ReadString(packet);
    if (protocol == nullptr || std::strcmp(protocol, protocol_names[NET_PROTOCOL_VELMORINE_VARK_0]) != 0)
    {
        NET_Log("client: error: can't find a common protocol");
        Drop(NET_PACKET_SYN, "no common protocol");
        return;
    }
    NET_Log("client: connected to server");
    // Ends the waiting loop in NET_CL_Connect, which then reports success.
    cl->client_connection.state = NET_CONN_STATE_CONNECTED;
    cl->client_connection.protocol = NET_PROTOCOL_VELMORINE_VARK_0;
    // The protocol decides whether the two can talk; a different version text only earns a
    // warning.
    if (std::strcmp(server_version, NET_VERSION_TEXT) != 0)
    {
        I_Printf(PRINT_WARNING,
                 "NET_CL_ParseSYN: This is '%s', but the server is '%s'. It is possible that this mismatch may "
                 "cause the game to desync.\n",
                 NET_VERSION_TEXT, server_version);
    }
}

// Handles a refusal by the server. The new state ends the loop in NET_CL_Connect, which returns
// false and leaves the reason stored here for its caller.
void ParseReject(net_packet_t *packet)
{
    const char *reason = NET_ReadSafeString(packet);
    if (reason == nullptr)
    {
        Drop(NET_PACKET_REJECTED, "no reason text");
        return;
    }
    // Only an open connection attempt can be refused; a late or repeated refusal must not end a
    // connection that already stands.
    if (cl->client_connection.state != NET_CONN_STATE_CONNECTING)
    {
        return;
    }
    cl->client_connection.state = NET_CONN_STATE_DISCONNECTED;
    cl->client_connection.reason = NET_DISCONNECT_REMOTE;
    // NET_CL_Connect has put a heap copy of "Unknown reason" here, so the old text is freed before
    // it is replaced.
    free(net_client_reject_reason);
    net_client_reject_reason = M_StringDuplicate(reason);
}

// Empties the tic exchange for a new game.  The wait for the first tics
// starts now, and for a player again with its first tic: the server has
// none to give before every player has sent one, and the program's start-up
// may take seconds after the game start arrives.
void ClearExchange(void)
{
    std::memset(cl->recvwindow, 0, sizeof cl->recvwindow);
    cl->recvwindow_start = 0;
    // The first diff of each player in the new game is applied to an all-zero command.
    std::memset(cl->recvwindow_cmd_base, 0, sizeof cl->recvwindow_cmd_base);
    std::memset(cl->send_queue, 0, sizeof cl->send_queue);
    cl->need_to_acknowledge = false;
    cl->gamedata_recv_time = I_GetTimeMS();
    cl->exchange_started = drone != 0;
}

// The settings are read into a record of their own and take effect only
// when the game start is accepted, so that a stray GAMESTART changes nothing.
void ParseGameStart(net_packet_t *packet)
{
    NET_Log("client: processing game start packet");
    // Starts as a copy of the current settings, so a field the reader does not fill would keep its
    // present value.
    net_gamesettings_t incoming = cl->settings;
    if (!NET_ReadSettings(packet, &incoming))
    {
        NET_Log("client: error: failed to read settings");
        Drop(NET_PACKET_GAMESTART, "unreadable settings");
        return;
    }
    // The start is accepted once: a repeat arriving in the game would otherwise clear the receive
    // window in mid play.
    if (client_state != NET_CLIENT_WAITING_START)
    {
        NET_Log("client: error: not in waiting start state, client_state=%d", client_state);
        Drop(NET_PACKET_GAMESTART, "not waiting for the game start");
        return;
    }
    // With two players the numbers 0 and 1 pass and 2 is refused. A drone's negative number passes
    // here and is judged by the next check.
    if (incoming.num_players > NET_MAXPLAYERS || incoming.consoleplayer >= incoming.num_players)
    {
        NET_Log("client: error: bad settings, num_players=%d, consoleplayer=%d", incoming.num_players,
                incoming.consoleplayer);
        Drop(NET_PACKET_GAMESTART, "bad player numbers");
        return;
    }
    // A negative number marks a drone. Both sides must agree, since the number decides whose
    // commands are left out when tics are handed on.
    if ((drone && incoming.consoleplayer >= 0) || (!drone && incoming.consoleplayer < 0))
    {
        NET_Log("client: error: mismatch: drone=%d, consoleplayer=%d", drone, incoming.consoleplayer);
        Drop(NET_PACKET_GAMESTART, "player number does not fit a drone or player");
        return;
    }
    cl->settings = incoming;
    // Tics of the new game may follow in the same poll: they are stored for
    // every player but this one, so the local player is known from here on.
    localplayer = drone ? 0 : incoming.consoleplayer;
    NET_Log("client: beginning game state");
    client_state = NET_CLIENT_IN_GAME;
    // Has to happen before the next packet of the same poll, which may already hold tics for the
    // emptied window.
    ClearExchange();
}

void ParseConsoleMessage(net_packet_t *packet)
{
    const char *text = NET_ReadSafeString(packet);
    if (text == nullptr)
    {
        Drop(NET_PACKET_CONSOLE_MESSAGE, "unterminated text");
        return;
    }
    // The text is passed as an argument and not as the format, so percent signs in it print as
    // they are.
    I_Printf(PRINT_INFO, "Message from server:\n%s\n", text);
}

// Moves the client from the lobby to waiting for the game start. A second launch finds another
// state and is dropped, so the player count is taken once.
void ParseLaunch(net_packet_t *packet)
{
    NET_Log("client: processing launch packet");
    if (client_state != NET_CLIENT_WAITING_LAUNCH)
    {
        NET_Log("client: error: not in waiting launch state, client_state=%d", client_state);
        Drop(NET_PACKET_LAUNCH, "not in the lobby");
        return;
    }
    unsigned int num_players;
    if (!NET_ReadInt8(packet, &num_players))
    {
        NET_Log("client: error: failed to read number of players");
        Drop(NET_PACKET_LAUNCH, "no player count");
        return;
    }
    if (num_players > NET_MAXPLAYERS)
    {
        NET_Log("client: error: bad number of players %u", num_players);
        Drop(NET_PACKET_LAUNCH, "player count above 8");
        return;
    }
    client_state = NET_CLIENT_WAITING_START;
    // Replaces the count from the last lobby data, which may be older than the launch.
    net_client_wait_data.num_players = static_cast<int>(num_players);
    NET_Log("client: now waiting for game start");
}

// Latency of the packet whose last tic is t, and the clock controller.
void UpdateClockSync(uint32_t t, int remote_latency)
{
    // The row may hold another tic than t, as queue rows are shared by tics 128 apart; the
    // comparisons below sort out the cases.
    const net_send_entry_t *sent = &cl->send_queue[t % NET_TIC_WINDOW];
    int latency;
    if (sent->seq == t)
    {
        latency = static_cast<int>(I_GetTimeMS() - static_cast<uint32_t>(sent->time));
    }
    else if (sent->seq > t)
    {
        // The row has been reused for a later tic, so the send time of t is gone. Nothing is
        // measured and the offset stays as it was.
        return;
    }
    else
    {
        // This client has not made tic t yet, so it is behind the server's data and has no waiting
        // time to report.
        latency = 0;
    }

    cl->last_latency = latency;
    // Positive when this client waited longer than the remote side. The subtraction is done
    // unsigned because the remote value comes from the packet and signed overflow would be
    // undefined.
    const int error = static_cast<int>(static_cast<uint32_t>(latency) - static_cast<uint32_t>(remote_latency));
    cl->cumul_error = static_cast<int>(static_cast<uint32_t>(cl->cumul_error) + static_cast<uint32_t>(error));

    // The terms in 16.16 fixed point, wide enough for any error: the sum of
    // errors passes 32767 after a long stall, and shifted in 32 bits it
    // would wrap and throw the offset the other way.
    const int64_t error_fixed = static_cast<int64_t>(error) * 65536;
    // Worked example: a first error of 10 ms with sum 10 and last error 0 gives 65536 - 6553.6 -
    // 13107.2 = 45875.2, or 0.7 ms. The same error again gives 65536 - 13107.2 + 0 = 52428.8, or
    // 0.8 ms.
    const int64_t cumul_fixed = static_cast<int64_t>(cl->cumul_error) * 65536;
    double offset = 0.1 * static_cast<double>(error_fixed) - 0.01 * static_cast<double>(cumul_fixed) +
                    1310.72 * (static_cast<double>(cl->last_error) - static_cast<double>(error));
    // Converting a double outside the int range is undefined, so the value is clamped before the
    // cast.
    if (offset > INT_MAX)
    {
        offset = INT_MAX;
    }
    else if (offset < INT_MIN)
    {
        offset = INT_MIN;
    }
    // Kept in 16.16 fixed point in spite of the name: 65536 stands for one millisecond, which is
    // why the log divides by it.
    offsetms = static_cast<int>(offset);
    // Stored only now, since the last term of the offset needs the error of the previous packet.
    cl->last_error = error;

    NET_Log("client: latency %d, remote %d -> offset=%dms, cumul_error=%d", latency, remote_latency, offsetms / 65536,
            cl->cumul_error);
}

// Works in stages: read the header, judge the range, read every tic into a scratch array, then
// store, update the clock and look for a gap. Up to the end of the reading a bad packet can be
// dropped without leaving a trace.
void ParseGameData(net_packet_t *packet)
{
    NET_Log("client: processing game data packet");
    unsigned int start_byte;
    unsigned int num_tics;
    if (!NET_ReadInt8(packet, &start_byte) || !NET_ReadInt8(packet, &num_tics))
    {
        NET_Log("client: error: failed to read header");
        Drop(NET_PACKET_GAMEDATA, "no header");
        return;
    }
    // Only the low byte of the tic number is sent; it is widened relative to the window start.
    const uint32_t start = NET_ExpandTicNum(cl->recvwindow_start, start_byte);
    NET_Log("client: got game data, seq=%d, num_tics=%d", static_cast<int>(start), num_tics);
    // A server that follows our acknowledgements never sends a tic beyond
    // the window.
    if (num_tics > 0 && static_cast<int32_t>(start + num_tics - 1 - cl->recvwindow_start) >= NET_TIC_WINDOW)
    {
        // With the window at 100, a packet ending in tic 227 still fits row 127, while one ending
        // in 228 is dropped whole.
        Drop(NET_PACKET_GAMEDATA, "tics beyond the receive window");
        return;
    }
    // The whole packet is read before anything is stored: a packet that
    // breaks off part way is dropped as a whole.
    static net_recv_entry_t incoming[256];
    // The count came from a single byte, so it is at most 255 and stays within the 256 scratch
    // entries.
    for (unsigned int j = 0; j < num_tics; j++)
    {
        net_recv_entry_t *entry = &incoming[j];
        std::memset(entry, 0, sizeof *entry);
        unsigned int mask;
        bool ok = NET_ReadSInt16(packet, &entry->latency) && NET_ReadInt8(packet, &mask);
        for (int i = 0; ok && i < NET_MAXPLAYERS; i++)
        {
            // A diff follows only for the players named in the mask: mask 5 means players 0 and 2,
            // with exactly two diffs to read.
            if (mask & (1u << i))
            {
                entry->ingame[i] = true;
                ok = NET_ReadTiccmdDiff(packet, &entry->diffs[i], cl->settings.lowres_turn != 0);
            }
        }
        if (!ok)
        {
            NET_Log("client: error: failed to read ticcmd %lu", static_cast<unsigned long>(j));
            Drop(NET_PACKET_GAMEDATA, "truncated tic");
            return;
        }
    }

    // Only the first unacknowledged packet sets the time. If each packet did, a steady stream
    // would push the acknowledgement back for ever.
    if (!cl->need_to_acknowledge)
    {
        cl->need_to_acknowledge = true;
        cl->gamedata_recv_time = I_GetTimeMS();
    }
    cl->exchange_started = true;

    bool last_stored = false;
    int last_latency = 0;
    for (unsigned int j = 0; j < num_tics; j++)
    {
        const uint32_t tic = start + j;
        const int row = WindowRow(tic);
        // After the loop this tells whether the packet's last tic, the one the clock is measured
        // on, was inside the window.
        last_stored = row >= 0;
        if (row < 0)
        {
            continue;  // behind the window: a routine repeat
        }
        net_recv_entry_t *stored = &cl->recvwindow[row];
        // The scratch entry has zero here, so the time of an earlier request is saved before the
        // whole row is overwritten and put back afterwards.
        const uint32_t resend_time = stored->resend_time;
        *stored = incoming[j];
        stored->active = 1;
        stored->resend_time = resend_time;
        last_latency = incoming[j].latency;
        NET_Log("client: stored tic %lu in receive window", static_cast<unsigned long>(tic));
    }
    // A packet that lies wholly behind the window is an old repeat, and its latency would disturb
    // the clock.
    if (num_tics > 0 && last_stored)
    {
        UpdateClockSync(start + num_tics - 1, last_latency);
    }

    // A packet beyond the window start may reveal a gap before it.
    const int32_t k = static_cast<int32_t>(start - cl->recvwindow_start);
    if (k > 0)
    {
        // The row of the packet's first tic, held to the last row so the scan below starts inside
        // the window.
        const int e = k < NET_TIC_WINDOW - 1 ? k : NET_TIC_WINDOW - 1;
        int f = 0;
        // Scans back from the packet to the nearest row that is held or already asked for; the gap
        // begins after it. With the window at 100, tics 100 and 101 held and a packet starting at
        // 105, e is 5 and f becomes 2, so 102-104 are requested.
        for (int i = e - 1; i >= 0; i--)
        {
            if (cl->recvwindow[i].active || cl->recvwindow[i].resend_time != 0)
            {
                f = i + 1;
                break;
            }
        }
        if (f < e)
        {
            NET_Log("client: request resend for %d-%d before %d", static_cast<int>(cl->recvwindow_start + f),
                    static_cast<int>(cl->recvwindow_start + e - 1), static_cast<int>(start));
            // The request stamps these rows with the time, so the next packet does not ask for
            // them again; CheckResends repeats it if no answer comes.
            NET_CL_SendResendRequest(static_cast<int>(cl->recvwindow_start + f),
                                     static_cast<int>(cl->recvwindow_start + e - 1));
        }
    }
}

// The server is missing some of this client's tics. The range is cut at both ends to tics still in
// the send queue, and what remains goes out through NET_CL_SendTics.
void ParseResendRequest(net_packet_t *packet)
{
    NET_Log("client: processing resend request");
    if (drone)
    {
        NET_Log("client: error: resend request but we're a drone?");
        Drop(NET_PACKET_GAMEDATA_RESEND, "resend request to a drone");
        return;
    }
    unsigned int start_u;
    unsigned int num_tics;
    if (!NET_ReadInt32(packet, &start_u) || !NET_ReadInt8(packet, &num_tics))
    {
        NET_Log("client: error: couldn't read start and num_tics");
        Drop(NET_PACKET_GAMEDATA_RESEND, "no start and count");
        return;
    }
    // Tic numbers are compared as a distance from start, so that a request
    // near the top of the number range cannot wrap into a huge range.
    uint32_t start = start_u;
    NET_Log("client: resend request: start=%d, num_tics=%d", static_cast<int>(start), num_tics);
    uint32_t count = num_tics;
    // Skips tics at the front that were overwritten or never made. If 10-14 are asked for and only
    // 12 and 13 are queued, start becomes 12 here and the next loop cuts the count from 3 to 2.
    while (count > 0 && !(cl->send_queue[start % NET_TIC_WINDOW].active && cl->send_queue[start % NET_TIC_WINDOW].seq == start))
    {
        start++;
        count--;
    }
    while (count > 0)
    {
        const uint32_t end = start + count - 1;
        if (cl->send_queue[end % NET_TIC_WINDOW].active && cl->send_queue[end % NET_TIC_WINDOW].seq == end)
        {
            break;
        }
        count--;
    }
    if (count == 0)
    {
        NET_Log("client: don't have the tics to resend");
        return;
    }
    const uint32_t end = start + count - 1;
    NET_Log("client: resending %d-%d", static_cast<int>(start), static_cast<int>(end));
    if (net_client_connected)
    {
        // NET_CL_SendTics applies its own limit, so of a longer range only the last NET_MAX_REPEAT
        // + 1 tics go out.
        NET_CL_SendTics(static_cast<int>(start), static_cast<int>(end));
    }
}

// Sees only packets from the server that the connection layer did not consume and whose type is at
// most NET_PACKET_LAUNCH.
void HandlePacket(net_packet_t *packet, unsigned int type)
{
    switch (type)
    {
    case NET_PACKET_SYN:
        ParseSYN(packet);
        break;
    case NET_PACKET_REJECTED:
        ParseReject(packet);
        break;
    case NET_PACKET_WAITING_DATA:
        NET_CL_ParseWaitingData(packet);
        break;
    case NET_PACKET_GAMESTART:
        ParseGameStart(packet);
        break;
    case NET_PACKET_GAMEDATA:
        if (client_state == NET_CLIENT_IN_GAME)
        {
            ParseGameData(packet);
        }
        // Before the game start arrives (it may be resent later than the
        // first tics) game data has nowhere to go.
        break;
    case NET_PACKET_GAMEDATA_RESEND:
        ParseResendRequest(packet);
        break;
    case NET_PACKET_CONSOLE_MESSAGE:
        ParseConsoleMessage(packet);
        break;
    case NET_PACKET_LAUNCH:
        ParseLaunch(packet);
        break;
    default:
        break;  // the connection layer's own types
    }
}

// --- the steps of a running game ---

void AdvanceWindow(void)
{
    // Hands on every complete tic at the front and stops at the first gap, so the tic buffer gets
    // tics strictly in order however they arrived.
    while (cl->recvwindow[0].active)
    {
        const net_recv_entry_t *entry = &cl->recvwindow[0];
        ticcmd_t cmds[NET_MAXPLAYERS];
        for (int i = 0; i < NET_MAXPLAYERS; i++)
        {
            // This client's own commands do not come from the server's copy, so its diff is not
            // applied.
            if ((drone || i != cl->settings.consoleplayer) && entry->ingame[i])
            {
                NET_ApplyTiccmdDiff(&cl->recvwindow_cmd_base[i], &entry->diffs[i], &cmds[i]);
                // The base moves only for a player present in this tic; for an absent one it keeps
                // the last known command.
                cl->recvwindow_cmd_base[i] = cmds[i];
            }
        }
        for (int i = 0; i < NET_MAXPLAYERS; i++)
        {
            if ((drone || i != localplayer) && frame_hooks.store_net_tic != nullptr)
            {
                // cmds is filled only for players who pass this same test, so an absent player
                // must be reported with a null command and not with the unset entry.
                const bool ingame = entry->ingame[i] && (drone || i != cl->settings.consoleplayer);
                frame_hooks.store_net_tic(recvtic, i, ingame ? &cmds[i] : nullptr, ingame ? 1 : 0);
            }
        }
        // Counted up after the hooks have run, as they are given the number of the tic being
        // stored.
        recvtic++;
        // The entry pointer refers to row 0, so the row must be fully used before this shift
        // overwrites it.
        std::memmove(&cl->recvwindow[0], &cl->recvwindow[1], sizeof(net_recv_entry_t) * (NET_TIC_WINDOW - 1));
        // The new last row must read as untouched; a leftover copy would pass for a tic already
        // received.
        std::memset(&cl->recvwindow[NET_TIC_WINDOW - 1], 0, sizeof(net_recv_entry_t));
        // Has to keep step with the shift, because WindowRow and the acknowledgements derive from
        // it.
        cl->recvwindow_start++;
        NET_Log("client: advanced receive window to %d", static_cast<int>(cl->recvwindow_start));
    }
}

// Repeats requests that went unanswered for NET_RESEND_WAIT and asks for the first tic after a
// long silence. Neighbouring overdue rows are joined into one request.
void CheckResends(void)
{
    const uint32_t now = I_GetTimeMS();
    int run_start = -1;
    uint32_t run_time = 0;
    // Runs one step past the last row, where need is false, so a run that reaches the end of the
    // window is still sent.
    for (int i = 0; i <= NET_TIC_WINDOW; i++)
    {
        bool need = false;
        if (i < NET_TIC_WINDOW)
        {
            const net_recv_entry_t *entry = &cl->recvwindow[i];
            need = !entry->active && entry->resend_time != 0 && Elapsed(now, entry->resend_time, NET_RESEND_WAIT);
            // A gap normally shows only when a later packet arrives. If nothing arrives at all,
            // row 0 is asked for after SILENCE_RESEND; the request stamps it, and from then on the
            // ordinary timeout applies.
            if (i == 0 && !entry->active && entry->resend_time == 0 && cl->exchange_started &&
                Elapsed(now, cl->gamedata_recv_time, SILENCE_RESEND))
            {
                need = true;
            }
        }
        if (need && run_start < 0)
        {
            run_start = i;
            run_time = cl->recvwindow[i].resend_time;
        }
        else if (!need && run_start >= 0)
        {
            // With the window at 200 and rows 3 to 5 overdue, the run closes at i = 6 and asks for
            // 203-205.
            const int first = static_cast<int>(cl->recvwindow_start) + run_start;
            const int last = static_cast<int>(cl->recvwindow_start) + i - 1;
            NET_Log("client: resend request timed out for %d-%d (%d)", first, last, static_cast<int>(run_time));
            NET_CL_SendResendRequest(first, last);
            run_start = -1;
        }
    }
}

// Sends the window start in a packet of its own when no outgoing tics have carried it in time. A
// drone depends on this, as it sends no tics.
void SendAcknowledgement(void)
{
    if (!cl->need_to_acknowledge || !Elapsed(I_GetTimeMS(), cl->gamedata_recv_time, ACK_DELAY))
    {
        return;
    }
    NET_Log("client: no game data received since %d: triggering ack", static_cast<int>(cl->gamedata_recv_time));
    net_packet_t *packet = NET_NewPacket(10);
    NET_WriteInt16(packet, NET_PACKET_GAMEDATA_ACK);
    // Low byte of the first tic not yet handed on, which tells the server that everything before
    // it has arrived: 300 goes out as 44.
    NET_WriteInt8(packet, cl->recvwindow_start & 0xff);
    NET_Conn_Send(&cl->client_connection, packet);
    NET_FreePacket(packet);
    cl->need_to_acknowledge = false;
}

// Gives up the reference taken in NET_CL_Connect. Callers test net_client_connected first, and
// clearing it here keeps the reference from being released twice.
void ReleaseServer(void)
{
    net_client_connected = false;
    NET_ReleaseAddress(cl->server_addr);
    cl->server_addr = nullptr;
}

} // namespace

int net_client_connected;
int drone;
net_client_state_t client_state;
bool net_waiting_for_launch;
net_waitdata_t net_client_wait_data;
bool net_client_received_wait_data;
// A heap string or null, owned here: freed and replaced by NET_CL_Connect and ParseReject, so a
// caller must not keep the pointer over a new connection attempt.
char *net_client_reject_reason;
// Number of the next tic to hand to the tic buffer, counted up in AdvanceWindow.
int recvtic;
// Clock offset in 16.16 fixed point milliseconds, set by UpdateClockSync.
int offsetms;
char *net_player_name;
net_drops_t net_client_drops;
// The waiting loops of connect and disconnect sleep through this pointer, so another function can
// be put in place of the real delay.
void (*net_client_delay)(int ms) = SleepMs;
int new_sync = 1;
int localplayer;
int local_playeringame[8];
int net_players_present;

// The message is its type alone, so nothing is written to the packet.
void NET_CL_LaunchGame(void)
{
    NET_Conn_NewReliable(&cl->client_connection, NET_PACKET_LAUNCH);
}

void NET_CL_StartGame(const net_gamesettings_t *settings)
{
    // The first submitted tic is encoded against this command, so it must start from zero as the
    // receiving side's base does.
    std::memset(&cl->last_ticcmd, 0, sizeof cl->last_ticcmd);
    // The connection keeps this packet for resending, so it is filled in here but not freed,
    // unlike the packets from NET_NewPacket.
    net_packet_t *packet = NET_Conn_NewReliable(&cl->client_connection, NET_PACKET_GAMESTART);
    NET_WriteSettings(packet, settings);
}

// Starts an orderly goodbye and keeps polling until the connection reports its end or
// NET_DISCONNECT_GIVE_UP ms pass. Either way the server address has been released on return.
void NET_CL_Disconnect(void)
{
    if (!net_client_connected)
    {
        return;
    }
    NET_Log("client: beginning disconnect");
    NET_Conn_BeginDisconnect(&cl->client_connection);
    const uint32_t start_time = I_GetTimeMS();
    while (cl->client_connection.state != NET_CONN_STATE_DISCONNECTED &&
           cl->client_connection.state != NET_CONN_STATE_DISCONNECT_WAIT)
    {
        if (Elapsed(I_GetTimeMS(), start_time, NET_DISCONNECT_GIVE_UP))
        {
            NET_Log("client: no acknowledgement of disconnect received");
            I_Printf(PRINT_WARNING, "NET_CL_Disconnect: Timeout while disconnecting from server\n");
            break;
        }
        NET_CL_Run();
        // A server in this same program has to be run from here too, or it could never answer
        // while this loop blocks.
        if (server_initialized)
        {
            NET_SV_Run();
        }
        net_client_delay(1);
    }
    NET_Log("client: disconnect complete");
    // NET_CL_Run releases the server itself when it sees the connection end, so this is left for
    // the timeout and for a loop that ended without such a poll.
    if (net_client_connected)
    {
        ReleaseServer();
    }
}

// Returns the live record and not a copy: an accepted game start changes it under the caller.
net_gamesettings_t *NET_CL_Settings(void)
{
    return &cl->settings;
}

// Blocks until the server accepts, refuses or stays silent too long. On success it returns true
// with no reject reason; on failure it returns false with one set, and the former drone flag and
// client state are restored if the attempt had got past the module start.
bool NET_CL_Connect(net_addr_t *addr, const net_connect_data_t *data)
{
    // This reference lasts as long as server_addr is set; ReleaseServer or the failure path just
    // below gives it back.
    NET_ReferenceAddress(addr);
    cl->server_addr = addr;
    cl->client_context = NET_NewContext();

    free(net_client_reject_reason);
    net_client_reject_reason = nullptr;
    if (!addr->module->InitClient())
    {
        net_client_reject_reason = M_StringDuplicate("Failed to initialize client module");
        NET_ReleaseAddress(addr);
        cl->server_addr = nullptr;
        return false;
    }

    NET_AddModule(cl->client_context, addr->module);
    net_client_received_wait_data = false;
    net_client_connected = true;
    // Known from the start, so that the lobby data that may come with the
    // server's answer is judged for what this client is.
    const int was_drone = drone;
    drone = data->drone != 0;
    // A new connection starts in the lobby before the first poll: the
    // server may send its launch, even the game start, right behind its
    // answer, and a client slow to come round reads them all in the poll
    // that connects it.  What they move on stays moved on.
    const net_client_state_t was_state = client_state;
    client_state = NET_CLIENT_WAITING_LAUNCH;
    NET_Conn_StartClient(&cl->client_connection, addr);
    const uint32_t start_time = I_GetTimeMS();
    // Stands for failures that bring no text of their own; a refusal or the timeout replaces it.
    net_client_reject_reason = M_StringDuplicate("Unknown reason");

    // Makes the first SYN go out at once, since a last_syn of zero might not count as elapsed on a
    // clock that has just started.
    bool syn_sent = false;
    uint32_t last_syn = 0;
    bool punched = false;
    // Against a silent server this sends a SYN about once a second, asks for the hole punch once
    // just after two seconds and gives up just after five.
    while (cl->client_connection.state == NET_CONN_STATE_CONNECTING)
    {
        const uint32_t now = I_GetTimeMS();
        if (!syn_sent || Elapsed(now, last_syn, SYN_PERIOD))
        {
            NET_Log("client: sending SYN");
            SendSYN(data);
            syn_sent = true;
            last_syn = now;
        }
        if (Elapsed(now, start_time, CONNECT_GIVE_UP))
        {
            free(net_client_reject_reason);
            net_client_reject_reason = M_StringDuplicate("No response from server");
            break;
        }
        if (!punched && Elapsed(now, start_time, HOLE_PUNCH_AFTER))
        {
            NET_Log("client: no response to SYN, requesting hole punch");
            RequestHolePunch();
            punched = true;
        }
        // A refusal makes NET_CL_Run release the server within the loop.
        if (net_client_connected)
        {
            NET_CL_Run();
        }
        if (server_initialized)
        {
            NET_SV_Run();
        }
        net_client_delay(1);
    }

    if (cl->client_connection.state == NET_CONN_STATE_CONNECTED)
    {
        NET_Log("client: connected successfully");
        free(net_client_reject_reason);
        net_client_reject_reason = nullptr;
        drone = data->drone != 0;
        return true;
    }

    NET_Log("client: failed to connect");
    drone = was_drone;
    client_state = was_state;
    // Still set after a timeout; after a refusal NET_CL_Run has usually released the server
    // already.
    if (net_client_connected)
    {
        ReleaseServer();
    }
    return false;
}

// One poll: drain all waiting packets, let the connection layer do its timed work, deal with a
// lost connection, then take the steps of a running game. The waiting loops here call it over and
// over, so it never waits itself.
void NET_CL_Run(void)
{
    if (cl->client_context == nullptr)
    {
        return;
    }
    for (;;)
    {
        net_addr_t *from = nullptr;
        net_packet_t *packet = nullptr;
        bool got = false;
        // Takes one packet at a time and begins again at the first module, until a full round over
        // the modules finds none.
        for (int i = 0; i < cl->client_context->num_modules && !got; i++)
        {
            got = cl->client_context->modules[i]->RecvPacket(&from, &packet);
        }
        if (!got)
        {
            break;
        }
        // Holds the sender's address while its packet is handled, because the handling may release
        // other references to it.
        NET_ReferenceAddress(from);
        unsigned int type;
        // Compares pointers and not the address contents, so it relies on a module giving the same
        // object for the same peer. Strangers are counted apart from the server's bad packets.
        if (from != cl->server_addr || cl->server_addr == nullptr)
        {
            NET_DropPacket(&cl->stranger_drops, "client", "another address", NET_DROP_UNKNOWN, "not the server");
        }
        else if (!NET_ReadInt16(packet, &type))
        {
            Drop(NET_DROP_UNKNOWN, "shorter than a type");
        }
        else
        {
            NET_Log("client: packet from server, type %d", static_cast<int>(type & ~NET_RELIABLE_PACKET));
            NET_LogPacket(packet);
            // A true result means the connection layer dealt with the packet itself. The type is
            // passed by address and read again afterwards, so the value tested below is the one
            // this call leaves behind.
            if (!NET_Conn_Packet(&cl->client_connection, packet, &type))
            {
                if (type <= NET_PACKET_LAUNCH)
                {
                    HandlePacket(packet, type);
                }
                else
                {
                    Drop(NET_DropKind(type), "unknown type");
                }
            }
        }
        NET_FreePacket(packet);
        NET_ReleaseAddress(from);
    }

    // Without a server the packets above are still drained and dropped, but there is no connection
    // to run.
    if (cl->server_addr == nullptr)
    {
        return;
    }
    NET_Conn_Run(&cl->client_connection);

    if (cl->client_connection.state == NET_CONN_STATE_DISCONNECTED ||
        cl->client_connection.state == NET_CONN_STATE_DISCONNECT_WAIT)
    {
        if (drone)
        {
            I_ErrorInternal("D_Disconnected", "Disconnected from server in drone mode.");
        }
        if (cl->client_connection.reason == NET_DISCONNECT_TIMEOUT)
        {
            I_Printf(PRINT_WARNING, "Lost connection to server\n");
        }
        I_Printf(PRINT_WARNING, "Disconnected from server.\n");
        // Releasing clears server_addr, so the next poll returns early and the messages above are
        // not printed again.
        if (net_client_connected)
        {
            ReleaseServer();
        }
        return;
    }

    net_waiting_for_launch =
        cl->client_connection.state == NET_CONN_STATE_CONNECTED && client_state == NET_CLIENT_WAITING_LAUNCH;

    if (client_state == NET_CLIENT_IN_GAME)
    {
        // The window moves first, so the resend check and the acknowledgement work from the new
        // start and do not ask for tics just handed on.
        AdvanceWindow();
        CheckResends();
        SendAcknowledgement();
    }
}

// Reads the lobby data into a local record and publishes it in one piece at the end, so a packet
// refused at any point leaves the shown lobby as it was.
void NET_CL_ParseWaitingData(net_packet_t *packet)
{
    net_waitdata_t data;
    std::memset(&data, 0, sizeof data);
    unsigned int num_players;
    unsigned int num_drones;
    unsigned int ready_players;
    unsigned int max_players;
    unsigned int is_controller;
    int consoleplayer;
    if (!NET_ReadInt8(packet, &num_players) || !NET_ReadInt8(packet, &num_drones) ||
        !NET_ReadInt8(packet, &ready_players) || !NET_ReadInt8(packet, &max_players) ||
        !NET_ReadInt8(packet, &is_controller) || !NET_ReadSInt8(packet, &consoleplayer))
    {
        Drop(NET_PACKET_WAITING_DATA, "truncated counts");
        return;
    }
    // Stops at the size of the arrays whatever the count says; a larger count is then refused by
    // the range check below.
    for (unsigned int i = 0; i < num_players && i < NET_MAXPLAYERS; i++)
    {
        char *name = NET_ReadString(packet);
        // Longer names are refused, not cut: 29 characters pass, 30 do not.
        if (name == nullptr || std::strlen(name) > 29)
        {
            Drop(NET_PACKET_WAITING_DATA, "bad player name");
            return;
        }
        char *address = NET_ReadString(packet);
        if (address == nullptr || std::strlen(address) > 29)
        {
            Drop(NET_PACKET_WAITING_DATA, "bad player address");
            return;
        }
        NET_SafeString(name);
        NET_SafeString(address);
        M_snprintf(data.player_names[i], sizeof data.player_names[i], "%s", name);
        M_snprintf(data.player_addrs[i], sizeof data.player_addrs[i], "%s", address);
    }
    unsigned int flag;
    if (!NET_ReadSHA1Sum(packet, data.wad_sha1) || !NET_ReadSHA1Sum(packet, data.patch_sha1) ||
        !NET_ReadInt8(packet, &flag))
    {
        Drop(NET_PACKET_WAITING_DATA, "truncated sums");
        return;
    }
    // Requires ready players <= players <= maximum <= NET_MAXPLAYERS. Two ready of three with a
    // maximum of four passes; five players with a maximum of four does not.
    if (max_players < num_players || num_players < ready_players || max_players > NET_MAXPLAYERS)
    {
        Drop(NET_PACKET_WAITING_DATA, "counts out of range");
        return;
    }
    // A drone must have a negative number, and a player one from 0 to num_players - 1.
    if ((consoleplayer < 0 && !drone) || (consoleplayer >= 0 && drone) ||
        consoleplayer >= static_cast<int>(num_players))
    {
        Drop(NET_PACKET_WAITING_DATA, "bad player number");
        return;
    }
    data.num_players = static_cast<int>(num_players);
    data.num_drones = static_cast<int>(num_drones);
    data.ready_players = static_cast<int>(ready_players);
    data.max_players = static_cast<int>(max_players);
    data.is_controller = static_cast<int>(is_controller);
    data.consoleplayer = consoleplayer;
    data.flag = static_cast<int>(flag);
    net_client_wait_data = data;
    net_client_received_wait_data = true;
}

// Queues the local command of tic maketic and sends it with the repeats before it. Commands must
// come in tic order, since each is stored as a change against the one before.
void NET_CL_SubmitTiccmd(const ticcmd_t *cmd, int maketic)
{
    net_send_entry_t *entry = &cl->send_queue[static_cast<unsigned int>(maketic) % NET_TIC_WINDOW];
    // Must come before last_ticcmd is replaced below, or the diff would compare the command with
    // itself.
    NET_MakeTiccmdDiff(&cl->last_ticcmd, cmd, &entry->diff);
    entry->active = 1;
    entry->seq = static_cast<uint32_t>(maketic);
    entry->time = static_cast<int>(I_GetTimeMS());
    cl->last_ticcmd = *cmd;
    // A player's silence timer starts with its first tic. If game data is already waiting for an
    // acknowledgement, its time is kept so that the acknowledgement is not delayed.
    if (!cl->exchange_started)
    {
        cl->exchange_started = true;
        if (!cl->need_to_acknowledge)
        {
            cl->gamedata_recv_time = static_cast<uint32_t>(entry->time);
        }
    }

    // With extratics 2, tic 10 goes out as 8-10, so one lost packet is made good by the next. Tic
    // 1 goes out as 0-1 after the clamp.
    int start = maketic - cl->settings.extratics;
    if (start < 0)
    {
        start = 0;
    }
    NET_Log("client: generated tic %d, sending %d-%d", maketic, start, maketic);
    if (net_client_connected)
    {
        NET_CL_SendTics(start, maketic);
    }
}

// The range repeats at most NET_MAX_REPEAT tics before its end, whatever
// extratics asks for: older tics would be widened to wrong numbers at the
// server (and beyond 127 repeat entries of the queue).
void NET_CL_SendTics(int start, int end)
{
    if (start < 0)
    {
        start = 0;
    }
    if (end - start > NET_MAX_REPEAT)
    {
        // Moves the start and not the end, as the newest tics are the ones the server waits for.
        start = end - NET_MAX_REPEAT;
    }
    if (cl->server_addr == nullptr || end < start)
    {
        return;
    }
    net_packet_t *packet = NET_NewPacket(512);
    NET_WriteInt16(packet, NET_PACKET_GAMEDATA);
    // Every tic packet also acknowledges what was received, which is why the pending
    // acknowledgement is cleared at the end.
    NET_WriteInt8(packet, cl->recvwindow_start & 0xff);
    NET_WriteInt8(packet, static_cast<unsigned int>(start) & 0xff);
    NET_WriteInt8(packet, static_cast<unsigned int>(end - start + 1));
    for (int t = start; t <= end; t++)
    {
        const net_send_entry_t *entry = &cl->send_queue[static_cast<unsigned int>(t) % NET_TIC_WINDOW];
        // The latest latency is repeated for each tic, old or new, and cut to its low 16 bits.
        NET_WriteInt16(packet, static_cast<unsigned int>(cl->last_latency) & 0xffff);
        NET_WriteTiccmdDiff(packet, &entry->diff, cl->settings.lowres_turn != 0);
    }
    NET_Conn_Send(&cl->client_connection, packet);
    NET_FreePacket(packet);
    cl->need_to_acknowledge = false;
}

// Asks the server for tics start to end, both included, and notes the time in their rows.
// ParseGameData and CheckResends both use that mark to avoid asking again too soon.
void NET_CL_SendResendRequest(int start, int end)
{
    if (cl->server_addr == nullptr)
    {
        return;
    }
    net_packet_t *packet = NET_NewPacket(64);
    NET_WriteInt16(packet, NET_PACKET_GAMEDATA_RESEND);
    NET_WriteInt32(packet, static_cast<unsigned int>(start));
    NET_WriteInt8(packet, static_cast<unsigned int>(end - start + 1) & 0xff);
    NET_Conn_Send(&cl->client_connection, packet);
    NET_FreePacket(packet);

    const uint32_t now = I_GetTimeMS();
    for (int t = start; t <= end; t++)
    {
        // Tics outside the window have no row and are simply not marked.
        const int row = WindowRow(static_cast<uint32_t>(t));
        if (row >= 0)
        {
            cl->recvwindow[row].resend_time = now;
        }
    }
}

// --- several clients in one test program ---

struct net_client_save_s
{
    // The whole ClientState of the client at rest, exchanged by pointer, while the globals of
    // net_client.h are held by value in the fields after it.
    ClientState *state;
    int connected;
    int is_drone;
    net_client_state_t client_state;
    bool waiting_for_launch;
    net_waitdata_t wait_data;
    bool received_wait_data;
    // The ownership of the string moves with the swap, so it is neither copied nor freed there.
    char *reject_reason;
    int recvtic;
    int offsetms;
    int localplayer;
    net_drops_t drops;
};

// Makes a client at rest with everything zero and no connection. Swapping it in gives a fresh
// client beside the one that was running.
net_client_save_t *NET_CL_NewSave(void)
{
    net_client_save_t *save = static_cast<net_client_save_t *>(Z_Malloc(sizeof(net_client_save_t), TAG_STATIC, nullptr));
    std::memset(save, 0, sizeof *save);
    save->state = static_cast<ClientState *>(Z_Malloc(sizeof(ClientState), TAG_STATIC, nullptr));
    std::memset(save->state, 0, sizeof(ClientState));
    return save;
}

// Exchanges the running client with the saved one; a second call with the same save puts both
// back. A new global that belongs to one client needs a field in the save and a line here, or the
// clients would share it, as they do net_client_delay and net_player_name.
void NET_CL_Swap(net_client_save_t *save)
{
    std::swap(save->state, cl);
    std::swap(save->connected, net_client_connected);
    std::swap(save->is_drone, drone);
    std::swap(save->client_state, client_state);
    std::swap(save->waiting_for_launch, net_waiting_for_launch);
    std::swap(save->wait_data, net_client_wait_data);
    std::swap(save->received_wait_data, net_client_received_wait_data);
    std::swap(save->reject_reason, net_client_reject_reason);
    std::swap(save->recvtic, recvtic);
    std::swap(save->offsetms, offsetms);
    std::swap(save->localplayer, localplayer);
    std::swap(save->drops, net_client_drops);
}
