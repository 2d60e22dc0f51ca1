// The network game server: 16 client slots of which up to 8 play, the rest
// watching as drones.  It answers SYNs (or refuses them with a reason),
// keeps every client informed in the lobby once a second, forwards the
// oldest player's launch, takes the settings from that player and starts
// the game when every client is ready.  In the game it relays tics: every
// player's commands are collected in a 128-tic window and each client gets
// the others' commands tic by tic, paced to stay at most 40 tics ahead of
// the slowest acknowledgement, with lost tics asked for again in both
// directions and stalls broken after a second of silence.
//
// A packet that does not read cleanly, or names tics, counts or players
// outside their windows, is dropped and counted against its sender and
// changes nothing.

#include "net/net_server.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/m_misc.h"
#include "net/net_client.h"
#include "net/net_io.h"
#include "net/net_packet.h"

namespace
{

// A SYN with this number gets a refusal text back, while any other wrong number is dropped and
// counted without an answer.
constexpr uint32_t NET_OLD_MAGIC = 0xCCD974D4;
// BuildNextTic holds a client back once its next tic is more than this far past the lowest
// acknowledgement: with the lowest at 100, tic 140 is still built and 141 waits.
constexpr uint32_t PACE_AHEAD = 40;
// The limit for a client with no other player to wait for, measured from recvwindow_start: with
// the window at 100, tic 110 is built and 111 waits.
constexpr uint32_t ALONE_AHEAD = 10;
constexpr int LOBBY_PERIOD = 1000;
constexpr int STALL_TIME = 1000;

// One player's command for one tic. active says that the command has arrived; resend_time is when
// the server last asked for it, 0 for never. All zero bytes therefore make a valid empty entry,
// which the memset calls on the window rely on.
typedef struct
{
    int active;
    int latency;
    uint32_t resend_time;
    net_ticcmd_diff_t diff;
} net_relay_entry_t;

net_client_t clients[NET_MAXCLIENTS];
// Holds what the last AssignPlayers found, so an entry can name a slot that has disconnected
// since. Test with PlayerConnected before treating the player as present.
int sv_players[NET_MAXPLAYERS];  // slot number, -1 none
int sv_gamemode = GAMEMODE_UNDETERMINED;
int sv_gamemission;
net_context_t *server_context;
// Row r holds tic recvwindow_start + r and the column is the player number. The rows are moved
// down when the window advances, so a row index is good only until then.
net_relay_entry_t recvwindow[NET_TIC_WINDOW][NET_MAXPLAYERS];
// Also the base against which the one-byte tic numbers of incoming packets are widened.
uint32_t recvwindow_start;

// Returns the caller's buffer so that the call can stand inside a log call's arguments. The text
// lives only as long as that buffer.
const char *AddrText(net_addr_t *addr, char *buffer, int size)
{
    buffer[0] = '\0';
    addr->module->AddrToString(addr, buffer, size);
    return buffer;
}

// An active slot may still be disconnecting. Such a slot keeps its resources but counts neither as
// a player nor as a drone, and it does not hold back the pacing.
bool Connected(const net_client_t *client)
{
    return client->active && client->connection.state == NET_CONN_STATE_CONNECTED;
}

// The slot returned may no longer be connected. BuildNextTic uses this to go on relaying commands
// that arrived before their player left.
net_client_t *PlayerSlot(int player)
{
    return sv_players[player] >= 0 ? &clients[sv_players[player]] : nullptr;
}

bool PlayerConnected(int player)
{
    const net_client_t *client = PlayerSlot(player);
    return client != nullptr && Connected(client);
}

// A null client means that the sender has no slot; its drop goes to the counter shared by all
// strangers.
void Drop(net_client_t *client, net_addr_t *addr, int kind, const char *why)
{
    char text[128];
    net_drops_t *drops = client != nullptr ? &client->drops : &net_server_stranger_drops;
    NET_DropPacket(drops, "server", addr != nullptr ? AddrText(addr, text, sizeof text) : "a client", kind, why);
}

// Counts through sv_players, unlike the counts below that walk the slots. A player who has just
// connected is missing here until AssignPlayers has run, which is why callers that need a fresh
// number call that first.
int NumPlayers(void)
{
    int count = 0;
    for (int i = 0; i < NET_MAXPLAYERS; i++)
    {
        count += PlayerConnected(i) ? 1 : 0;
    }
    return count;
}

int NumDrones(void)
{
    int count = 0;
    for (const net_client_t &client : clients)
    {
        count += Connected(&client) && client.drone ? 1 : 0;
    }
    return count;
}

int NumReadyPlayers(void)
{
    int count = 0;
    for (const net_client_t &client : clients)
    {
        count += Connected(&client) && !client.drone && client.ready ? 1 : 0;
    }
    return count;
}

int NumConnected(void)
{
    int count = 0;
    for (const net_client_t &client : clients)
    {
        count += Connected(&client) ? 1 : 0;
    }
    return count;
}

// The limit named in the SYN of the first connected client in slot order, which need not be the
// controller. With nobody connected it is NET_MAXPLAYERS.
int MaxPlayers(void)
{
    for (const net_client_t &client : clients)
    {
        if (Connected(&client))
        {
            return client.max_players;
        }
    }
    return NET_MAXPLAYERS;
}

// The connected player with the smallest connect_time; on a tie the lower slot wins, because the
// comparison is strict. Drones are passed over, so the result is null when only drones are
// connected. When the controller leaves, the next oldest player takes over without further
// bookkeeping.
net_client_t *Controller(void)
{
    net_client_t *best = nullptr;
    for (net_client_t &client : clients)
    {
        if (Connected(&client) && !client.drone && (best == nullptr || client.connect_time < best->connect_time))
        {
            best = &client;
        }
    }
    return best;
}

// Drones count here as well, so one connected client that stops acknowledging holds back the tics
// of all the others. With nobody connected the result is 0xffffffff, which callers must not take
// for a real tic.
uint32_t LowestAck(void)
{
    uint32_t lowest = 0xffffffffu;
    for (const net_client_t &client : clients)
    {
        if (Connected(&client) && client.acknowledged < lowest)
        {
            lowest = client.acknowledged;
        }
    }
    return lowest;
}

// Numbers the players without gaps in slot order: with players in slots 0 and 2 and a drone in
// slot 1, sv_players starts 0, 2 and the drone gets -1. It is called from the lobby up to the game
// start. Renumbering in the middle of a game would tie players to other columns of recvwindow.
void AssignPlayers(void)
{
    int counter = 0;
    for (int i = 0; i < NET_MAXCLIENTS; i++)
    {
        net_client_t *client = &clients[i];
        if (!Connected(client))
        {
            continue;
        }
        if (client->drone)
        {
            client->player = -1;
        }
        else if (counter < NET_MAXPLAYERS)
        {
            sv_players[counter] = i;
            client->player = counter;
            counter++;
        }
    }
    for (; counter < NET_MAXPLAYERS; counter++)
    {
        sv_players[counter] = -1;
    }
}

// Gives back what an inactive slot still holds.
void FreeSlot(net_client_t *client)
{
    client->active = false;
    std::free(client->name);
    client->name = nullptr;
    NET_Conn_Free(&client->connection);
    NET_ReleaseAddress(client->addr);
    client->addr = nullptr;
}

// The state changes at once, but the slots stay active until their connections have finished
// disconnecting and RunSlot frees them.
void EndGame(void)
{
    server_state = NET_SERVER_WAITING_LAUNCH;
    sv_gamemode = GAMEMODE_UNDETERMINED;
    for (net_client_t &client : clients)
    {
        if (client.active)
        {
            NET_Conn_BeginDisconnect(&client.connection);
        }
    }
}

// The text goes through "%s", so a percent sign in it is not read as a format, and it is cut to
// the buffer. The reliable packet stays in the connection's queue, which is why it is neither sent
// nor freed here.
void SendConsoleMessage(net_client_t *client, const char *text)
{
    char buffer[1024];
    M_snprintf(buffer, sizeof buffer, "%s", text);
    net_packet_t *packet = NET_Conn_NewReliable(&client->connection, NET_PACKET_CONSOLE_MESSAGE);
    NET_WriteString(packet, buffer);
}

// --- the lobby and the game start ---

void SendWaitingData(net_client_t *client)
{
    // Must come first: NumPlayers reads sv_players, and client->player goes into the packet below.
    AssignPlayers();
    const int num_players = NumPlayers();
    const net_client_t *controller = Controller();
    // Every client is sent the checksums of the controller. When only drones are connected there
    // is no controller, and the client gets its own back.
    const net_client_t *sums = controller != nullptr ? controller : client;

    net_packet_t *packet = NET_NewPacket(10);
    NET_WriteInt16(packet, NET_PACKET_WAITING_DATA);
    NET_WriteInt8(packet, static_cast<unsigned int>(num_players));
    NET_WriteInt8(packet, static_cast<unsigned int>(NumDrones()));
    NET_WriteInt8(packet, static_cast<unsigned int>(NumReadyPlayers()));
    NET_WriteInt8(packet, static_cast<unsigned int>(MaxPlayers()));
    NET_WriteInt8(packet, controller == client ? 1 : 0);
    // A drone's -1 goes out as 255.
    NET_WriteInt8(packet, static_cast<unsigned int>(client->player) & 0xff);

    char own[128];
    AddrText(client->addr, own, sizeof own);
    // Decides by the printed address whether this recipient is shown the others' addresses in
    // full: it must be the local client or start with one of these loopback or private prefixes.
    const bool sees_all = std::strcmp(own, "local client") == 0 || std::strncmp(own, "127.", 4) == 0 ||
                          std::strncmp(own, "10.", 3) == 0 || std::strncmp(own, "192.168.", 8) == 0;
    for (int i = 0; i < num_players && i < NET_MAXPLAYERS; i++)
    {
        const net_client_t *player = PlayerSlot(i);
        char name[30];
        char address[128];
        char shown[30];
        M_snprintf(name, sizeof name, "%s", player != nullptr && player->name != nullptr ? player->name : "");
        if (player != nullptr)
        {
            AddrText(player->addr, address, sizeof address);
        }
        else
        {
            address[0] = '\0';
        }
        const char *text = address;
        // For other recipients an address is replaced by a label, except the recipient's own and
        // those that are local to the server.
        if (!sees_all && std::strcmp(address, "local client") != 0 && std::strncmp(address, "127.", 4) != 0 &&
            i != client->player)
        {
            const bool lan = std::strncmp(address, "10.", 3) == 0 || std::strncmp(address, "192.168.", 8) == 0;
            text = lan ? "[LAN player]" : "[address hidden]";
        }
        M_snprintf(shown, sizeof shown, "%s", text);
        NET_WriteString(packet, name);
        NET_WriteString(packet, shown);
    }
    NET_WriteSHA1Sum(packet, sums->wad_sha1);
    NET_WriteSHA1Sum(packet, sums->patch_sha1);
    NET_WriteInt8(packet, static_cast<unsigned int>(sums->flag));
    NET_Conn_Send(&client->connection, packet);
    NET_FreePacket(packet);
}

// Runs after each accepted game start packet and again in every NET_SV_Run of the start phase. The
// second call matters when the last client that was not ready is a drone that leaves: no further
// packet would then trigger the start.
void CheckStartGame(void)
{
    // Drones must be ready too, though NumReadyPlayers does not count them.
    for (const net_client_t &client : clients)
    {
        if (Connected(&client) && !client.ready)
        {
            NET_Log("server: not all clients ready to start yet");
            return;
        }
    }
    NET_Log("server: all clients ready, starting game");
    AssignPlayers();

    // One player with low resolution turning switches it on for the whole game, since SendTics and
    // ParseGameData use this single setting for every command they write or read.
    sv_settings.lowres_turn = 0;
    for (int i = 0; i < NET_MAXPLAYERS; i++)
    {
        const net_client_t *player = PlayerSlot(i);
        if (player != nullptr && player->lowres_turn)
        {
            sv_settings.lowres_turn = 1;
        }
        sv_settings.classes[i] = player != nullptr ? player->player_class : 0;
    }
    sv_settings.num_players = NumPlayers();

    const int now = static_cast<int>(I_GetTimeMS());
    for (net_client_t &client : clients)
    {
        if (!Connected(&client))
        {
            continue;
        }
        // The SYN left this at 0. Without a fresh time CheckStall could take a client for stalled
        // in its first step of the game.
        client.gamedata_time = now;
        // Each client gets its own copy because consoleplayer differs; a drone receives -1 there.
        net_gamesettings_t settings = sv_settings;
        settings.consoleplayer = client.player;
        net_packet_t *packet = NET_Conn_NewReliable(&client.connection, NET_PACKET_GAMESTART);
        NET_WriteSettings(packet, &settings);
    }

    NET_Log("server: beginning game state");
    server_state = NET_SERVER_IN_GAME;
    // Entries left from an earlier game would pass as commands already received. The start at 0
    // matches send_tic and acknowledged, which ParseSYN sets to 0 for each client.
    std::memset(recvwindow, 0, sizeof recvwindow);
    recvwindow_start = 0;
}

// Passes the launch on to every client, the controller included, together with the number of
// players. The checks run before anything is sent, so a refused launch leaves the lobby as it was.
void ParseLaunch(net_client_t *client)
{
    NET_Log("server: processing launch packet");
    const net_client_t *controller = Controller();
    if (client != controller)
    {
        NET_Log("server: error: this client isn't the controller, %d != %d", static_cast<int>(client - clients),
                controller != nullptr ? static_cast<int>(controller - clients) : -1);
        Drop(client, client->addr, NET_PACKET_LAUNCH, "launch from a client that is not the controller");
        return;
    }
    if (server_state != NET_SERVER_WAITING_LAUNCH)
    {
        NET_Log("server: error: not in waiting launch state, state=%d", server_state);
        Drop(client, client->addr, NET_PACKET_LAUNCH, "launch outside the lobby");
        return;
    }
    NET_Log("server: sending launch to all clients");
    AssignPlayers();
    const int num_players = NumPlayers();
    for (net_client_t &other : clients)
    {
        if (Connected(&other))
        {
            net_packet_t *packet = NET_Conn_NewReliable(&other.connection, NET_PACKET_LAUNCH);
            NET_WriteInt8(packet, static_cast<unsigned int>(num_players));
        }
    }
    // From here on ParseSYN refuses newcomers, so the group told of the launch can shrink but not
    // grow.
    server_state = NET_SERVER_WAITING_START;
}

// Every client sends this packet to say that it is ready, but only the controller's settings are
// read. When those are refused, the function returns before ready is set, so the game cannot start
// on them.
void ParseGameStart(net_client_t *client, net_packet_t *packet)
{
    NET_Log("server: processing game start packet");
    if (server_state != NET_SERVER_WAITING_START)
    {
        NET_Log("server: error: not in waiting start state, server_state=%d", server_state);
        Drop(client, client->addr, NET_PACKET_GAMESTART, "game start outside the start phase");
        return;
    }
    if (client == Controller())
    {
        // Works on a copy, so unreadable or invalid settings leave sv_settings untouched.
        net_gamesettings_t settings = sv_settings;
        if (!NET_ReadSettings(packet, &settings))
        {
            NET_Log("server: error: no settings from controller");
            Drop(client, client->addr, NET_PACKET_GAMESTART, "unreadable settings");
            return;
        }
        // extratics must not be negative because BuildNextTic converts it to unsigned, where -1
        // would become 4294967295. The skill may be -1, the other accepted values being 0 to 4.
        if (settings.ticdup < 1 || settings.extratics < 0 || settings.deathmatch < 0 || settings.deathmatch > 3 ||
            settings.skill < -1 || settings.skill > 4)
        {
            NET_Log("server: error: invalid game settings");
            Drop(client, client->addr, NET_PACKET_GAMESTART, "invalid settings");
            return;
        }
        sv_settings = settings;
    }
    client->ready = true;
    CheckStartGame();
    // Comes after CheckStartGame, so when this packet was the last one awaited, the game start is
    // already queued by the time these updates go out.
    for (net_client_t &other : clients)
    {
        if (Connected(&other) && other.ready)
        {
            SendWaitingData(&other);
        }
    }
}

// --- the tic relay ---

// An empty entry of a tic queue: every field a valid value, and a tic
// number that belongs to another entry (entry i holds i + 1), so that no
// tic number, 0xFFFFFFFF included, finds a tic in it.
void EmptyTicQueue(net_client_t *client)
{
    std::memset(client->tic_queue, 0, sizeof client->tic_queue);
    for (int i = 0; i < NET_TIC_WINDOW; i++)
    {
        // With the memset alone, entry 0 would hold number 0 and pass for tic 0. Now entry 0 holds
        // 1, which belongs in entry 1, and entry 127 holds 128, which belongs in entry 0.
        client->tic_queue[i].seq = static_cast<uint32_t>(i) + 1;
    }
}

// An acknowledgement names the next tic the client waits for, so it never
// goes beyond the next tic built for it.  One that does is malformed (a
// late duplicate widened against a window that has moved on): storing it
// would take the client out of the pacing for good.
bool AckIsPlausible(net_client_t *client, uint32_t ack, int kind)
{
    // Equality is the normal case of a client that has everything: after tics 0 to 9 send_tic is
    // 10, so 10 is accepted and 11 is dropped.
    if (ack <= client->send_tic)
    {
        return true;
    }
    NET_Log("server: error: acknowledgement %u beyond the tics sent (%u)", static_cast<unsigned int>(ack),
            static_cast<unsigned int>(client->send_tic));
    Drop(client, client->addr, kind, "acknowledgement beyond the tics sent");
    return false;
}

// Sends the tics first..last of the client's queue; each must be there.
void SendTics(net_client_t *client, uint32_t first, uint32_t last)
{
    net_packet_t *packet = NET_NewPacket(500);
    NET_WriteInt16(packet, NET_PACKET_GAMEDATA);
    // Only the low byte of the first tic's number travels, and the receiver has to widen it again.
    // The full number in a resend request does not have this limit.
    NET_WriteInt8(packet, first & 0xff);
    NET_WriteInt8(packet, (last - first + 1) & 0xff);
    const bool lowres = sv_settings.lowres_turn != 0;
    // Counts by distance from first, so the loop also ends when last is 0xFFFFFFFF, where a plain
    // t <= last would stay true for ever. The test last >= first makes an inverted range send no
    // tics.
    for (uint32_t t = first; last >= first && t - first <= last - first; t++)
    {
        const net_tic_t *tic = &client->tic_queue[t % NET_TIC_WINDOW];
        // A wrong number here is an internal error, not a bad packet. Callers must make sure of
        // the range first: ParseResendRequest checks each tic, and BuildNextTic and CheckStall
        // stay within NET_MAX_REPEAT of the newest.
        if (tic->seq != t)
        {
            I_ErrorInternal("NET_SV_SendTics", "Wanted to send %i, but %i is in its place", static_cast<int>(t),
                            static_cast<int>(tic->seq));
        }
        NET_WriteInt16(packet, static_cast<unsigned int>(tic->latency) & 0xffff);
        // Bit i stands for player i, and the commands follow in the same order for the set bits
        // only: players 0 and 2 give a mask of 5 and two commands.
        unsigned int mask = 0;
        for (int i = 0; i < NET_MAXPLAYERS; i++)
        {
            mask |= tic->ingame[i] ? 1u << i : 0;
        }
        NET_WriteInt8(packet, mask);
        for (int i = 0; i < NET_MAXPLAYERS; i++)
        {
            if (tic->ingame[i])
            {
                NET_WriteTiccmdDiff(packet, &tic->diffs[i], lowres);
            }
        }
    }
    NET_Conn_Send(&client->connection, packet);
    NET_FreePacket(packet);
}

// Asks a client for its commands of the tics first to last, both included, and stamps the entries
// with the time. The stamp keeps ParseGameData from asking again with the next packet and lets
// CheckServerResends repeat the request when NET_RESEND_WAIT has passed.
void SendResendRequest(net_client_t *client, uint32_t first, uint32_t last)
{
    char text[128];
    NET_Log("server: send resend to %s for tics %d-%d", AddrText(client->addr, text, sizeof text),
            static_cast<int>(first), static_cast<int>(last));
    net_packet_t *packet = NET_NewPacket(10);
    NET_WriteInt16(packet, NET_PACKET_GAMEDATA_RESEND);
    NET_WriteInt32(packet, first);
    NET_WriteInt8(packet, (last - first + 1) & 0xff);
    NET_Conn_Send(&client->connection, packet);
    NET_FreePacket(packet);

    if (client->player < 0)
    {
        return;
    }
    const uint32_t now = I_GetTimeMS();
    for (uint32_t t = first; t - first <= last - first; t++)
    {
        const uint32_t row = t - recvwindow_start;
        // The request may reach past the window, as CheckStall asks for six tics from the first
        // gap: from row 125 only rows 125 to 127 are stamped. The unsigned difference also rules
        // out tics before the window.
        if (row < static_cast<uint32_t>(NET_TIC_WINDOW))
        {
            recvwindow[row][client->player].resend_time = now;
        }
    }
}

// Takes a player's commands into the receive window. The order matters: the header, the
// acknowledgement and the range are checked and all tics are read before the first one is stored,
// so that a refused packet changes nothing. Last comes the search for a gap in front of the
// packet's tics.
void ParseGameData(net_client_t *client, net_packet_t *packet)
{
    if (server_state != NET_SERVER_IN_GAME)
    {
        NET_Log("server: error: not in game state: server_state=%d", server_state);
        return;
    }
    if (client->drone || client->player < 0 || client->player >= NET_MAXPLAYERS)
    {
        NET_Log("server: error: game data from a drone?");
        Drop(client, client->addr, NET_PACKET_GAMEDATA, "game data from a drone");
        return;
    }
    unsigned int ackseq;
    unsigned int seq;
    unsigned int num_tics;
    if (!NET_ReadInt8(packet, &ackseq) || !NET_ReadInt8(packet, &seq) || !NET_ReadInt8(packet, &num_tics))
    {
        NET_Log("server: error: failed to read header");
        Drop(client, client->addr, NET_PACKET_GAMEDATA, "no header");
        return;
    }
    NET_Log("server: got game data, seq=%d, num_tics=%d, ackseq=%d", seq, num_tics, ackseq);

    const uint32_t now = I_GetTimeMS();
    const uint32_t ack = NET_ExpandTicNum(recvwindow_start, ackseq);
    const uint32_t first = NET_ExpandTicNum(recvwindow_start, seq);
    const int player = client->player;
    const bool lowres = sv_settings.lowres_turn != 0;
    // A packet that acknowledges tics never sent is an old one arriving
    // late (its numbers widen against the wrong window), and so are its tics.
    if (!AckIsPlausible(client, ack, NET_PACKET_GAMEDATA))
    {
        return;
    }
    // A client never runs further ahead than the pacing lets it.
    if (num_tics > 0 && static_cast<int32_t>(first + num_tics - 1 - recvwindow_start) >= NET_TIC_WINDOW)
    {
        Drop(client, client->addr, NET_PACKET_GAMEDATA, "tics beyond the receive window");
        return;
    }

    // The whole packet is read before anything is stored: a packet that
    // breaks off part way is dropped as a whole.
    static net_relay_entry_t incoming[256];
    // num_tics was read from a single byte, so i cannot reach the 256 entries of the buffer.
    for (unsigned int i = 0; i < num_tics; i++)
    {
        if (!NET_ReadSInt16(packet, &incoming[i].latency) || !NET_ReadTiccmdDiff(packet, &incoming[i].diff, lowres))
        {
            Drop(client, client->addr, NET_PACKET_GAMEDATA, "truncated tic");
            return;
        }
    }
    for (unsigned int i = 0; i < num_tics; i++)
    {
        // Signed, so that tics already passed by the window come out negative. The upper end was
        // checked above: with the window at 100, eight tics from 220 end in row 127 and pass,
        // while nine would reach row 128 and are dropped.
        const int32_t row = static_cast<int32_t>(first + i - recvwindow_start);
        if (row < 0)
        {
            continue;  // behind the window: a routine repeat
        }
        // A repeated tic inside the window overwrites its entry. resend_time may stay set, because
        // it is looked at only while active is false.
        net_relay_entry_t *entry = &recvwindow[row][player];
        entry->active = true;
        entry->latency = incoming[i].latency;
        entry->diff = incoming[i].diff;
        client->gamedata_time = static_cast<int>(now);
        NET_Log("server: stored tic %lu for player %d", static_cast<unsigned long>(first + i), player);
    }
    // Only ever raised, since packets can overtake each other and an older acknowledgement must
    // not take the pacing back.
    if (ack > client->acknowledged)
    {
        client->acknowledged = ack;
        NET_Log("server: acknowledged up to %d", static_cast<int>(ack));
    }

    // The row of the packet's first tic. At 0 or below there is nothing in front of it inside the
    // window that could be missing.
    int32_t e = static_cast<int32_t>(first - recvwindow_start);
    if (e <= 0)
    {
        return;
    }
    // Only a packet without tics gets here with a larger row, because the range check above
    // applies only when there are some.
    if (e > NET_TIC_WINDOW - 1)
    {
        e = NET_TIC_WINDOW - 1;
    }
    int s = e;
    // Walks back over tics that have neither arrived nor been asked for. With rows 0 to 4 filled
    // and a packet starting at row 8, s stops at 5 and rows 5 to 7 are requested. A tic already
    // asked for ends the walk; CheckServerResends looks after it.
    while (s - 1 >= 0 && !recvwindow[s - 1][player].active && recvwindow[s - 1][player].resend_time == 0)
    {
        s--;
    }
    if (s < e)
    {
        NET_Log("server: request resend for %d-%d before %d", static_cast<int>(recvwindow_start + s),
                static_cast<int>(recvwindow_start + e - 1), static_cast<int>(first));
        SendResendRequest(client, recvwindow_start + s, recvwindow_start + e - 1);
    }
}

// The acknowledgement without commands, as drones send it. It leaves gamedata_time alone, so a
// player who only acknowledges still counts as silent for CheckStall.
void ParseGameDataAck(net_client_t *client, net_packet_t *packet)
{
    NET_Log("server: processing game data ack packet");
    if (server_state != NET_SERVER_IN_GAME)
    {
        NET_Log("server: error: not in game state, server_state=%d", server_state);
        return;
    }
    unsigned int ackseq;
    if (!NET_ReadInt8(packet, &ackseq))
    {
        NET_Log("server: error: missing acknowledgement field");
        Drop(client, client->addr, NET_PACKET_GAMEDATA_ACK, "no acknowledgement");
        return;
    }
    const uint32_t ack = NET_ExpandTicNum(recvwindow_start, ackseq);
    if (AckIsPlausible(client, ack, NET_PACKET_GAMEDATA_ACK) && ack > client->acknowledged)
    {
        client->acknowledged = ack;
        NET_Log("server: acknowledged up to %d", static_cast<int>(ack));
    }
}

void ParseResendRequest(net_client_t *client, net_packet_t *packet)
{
    NET_Log("server: processing resend request");
    unsigned int first;
    unsigned int num_tics;
    if (!NET_ReadInt32(packet, &first) || !NET_ReadInt8(packet, &num_tics))
    {
        NET_Log("server: error: missing fields for resend");
        Drop(client, client->addr, NET_PACKET_GAMEDATA_RESEND, "no start and count");
        return;
    }
    // Wraps for a range past the highest tic number: 0xFFFFFFFF with a count of 2 gives 0, which
    // is below first. A count of 0 needs its own test, because from tic 0 it gives 0xFFFFFFFF and
    // would look valid.
    const uint32_t last = first + num_tics - 1;
    if (num_tics == 0 || last < first)
    {
        Drop(client, client->addr, NET_PACKET_GAMEDATA_RESEND, "empty or wrapping range");
        return;
    }
    // One missing tic refuses the whole request, since SendTics treats a missing tic as an
    // internal error. It is not counted as a drop, because the queue may simply have moved on.
    // Counts above the window size fail here too: tics 128 apart share an entry, which can hold
    // only one of them.
    for (uint32_t t = first; t - first < num_tics; t++)
    {
        if (client->tic_queue[t % NET_TIC_WINDOW].seq != t)
        {
            NET_Log("server: error: don't have tic %d any more, can't resend", static_cast<int>(t));
            return;
        }
    }
    NET_Log("server: resending tics %d-%d", static_cast<int>(first), static_cast<int>(last));
    SendTics(client, first, last);
}

// Builds at most one tic for a client in each step and sends it. When the pacing, the window or a
// missing command stands in the way it returns with send_tic unchanged, so the next step tries the
// same tic again.
void BuildNextTic(net_client_t *client)
{
    // The difference cannot wrap: the client is connected, so the lowest acknowledgement is at
    // most its own, and AckIsPlausible keeps that from passing send_tic.
    if (client->send_tic - LowestAck() > PACE_AHEAD)
    {
        return;
    }
    const int32_t row = static_cast<int32_t>(client->send_tic - recvwindow_start);
    if (row < 0 || row >= NET_TIC_WINDOW)
    {
        return;
    }
    int others = 0;
    for (int i = 0; i < NET_MAXPLAYERS; i++)
    {
        // Waits for the command of every other connected player. The client's own is neither
        // waited for nor sent back to it.
        if (PlayerConnected(i) && PlayerSlot(i) != client)
        {
            if (!recvwindow[row][i].active)
            {
                return;
            }
            others++;
        }
    }
    // With nobody else to wait for, the loop above holds nothing back, so this limit to the
    // receive window takes its place.
    if (others == 0 && client->send_tic > recvwindow_start + ALONE_AHEAD)
    {
        return;
    }

    // Overwrites the tic one window length older, which from then on cannot be sent again.
    net_tic_t *tic = &client->tic_queue[client->send_tic % NET_TIC_WINDOW];
    std::memset(tic, 0, sizeof *tic);
    tic->seq = client->send_tic;
    for (int i = 0; i < NET_MAXPLAYERS; i++)
    {
        const net_client_t *player = PlayerSlot(i);
        // Asks whether the command is there, not whether the player is still connected, so tics
        // received before a player left are still relayed.
        if (player != nullptr && player != client && recvwindow[row][i].active)
        {
            tic->ingame[i] = true;
            tic->diffs[i] = recvwindow[row][i].diff;
            // The tic carries the highest latency among the others. It starts at 0, so negative
            // values are passed over.
            if (recvwindow[row][i].latency > tic->latency)
            {
                tic->latency = recvwindow[row][i].latency;
            }
        }
    }

    // Every new tic repeats the ones before it, but never further back
    // than the client can widen the first tic's number (NET_MAX_REPEAT, so
    // also within the queue), whatever extratics the controller chose.
    uint32_t first = client->send_tic;
    const uint32_t extratics = static_cast<uint32_t>(sv_settings.extratics);
    // With extratics 2, tic 10 goes out as 8 to 10. The comparison keeps the subtraction from
    // wrapping near the start: tic 1 with extratics 3 begins at 0.
    first = first > extratics ? first - extratics : 0;
    if (client->send_tic - first > NET_MAX_REPEAT)
    {
        first = client->send_tic - NET_MAX_REPEAT;
    }
    char text[128];
    NET_Log("server: send tics %d-%d to %s", static_cast<int>(first), static_cast<int>(client->send_tic),
            AddrText(client->addr, text, sizeof text));
    SendTics(client, first, client->send_tic);
    // send_tic is always one past the newest tic built, and AckIsPlausible and CheckStall count on
    // that.
    client->send_tic++;
}

// A drone sends nothing but acknowledgements, and only when tics arrive:
// when its last one is lost while the pacing holds every client back for
// it, nothing would ever arrive again.  So a drone that holds up the relay
// gets its unacknowledged tics again once a second, as a stalled player
// does.
void CheckStall(net_client_t *client)
{
    const int now = static_cast<int>(I_GetTimeMS());
    // Subtracted as unsigned, so the time passed stays right when the millisecond clock wraps.
    if (static_cast<int>(static_cast<uint32_t>(now) - static_cast<uint32_t>(client->gamedata_time)) <= STALL_TIME)
    {
        return;
    }
    char text[128];
    if (client->drone || client->player < 0)
    {
        // Silence is normal for a drone, so it is acted on only while this client is held back by
        // the pacing.
        if (client->send_tic - LowestAck() <= PACE_AHEAD)
        {
            return;
        }
    }
    else
    {
        NET_Log("server: no gamedata from %s since %d - deadlock?", AddrText(client->addr, text, sizeof text),
                client->gamedata_time);
        // Looks for the first tic that this player has not delivered. If the whole window is
        // filled there is nothing to ask for, and the function leaves.
        int i = 0;
        while (i < NET_TIC_WINDOW && recvwindow[i][client->player].active)
        {
            i++;
        }
        if (i == NET_TIC_WINDOW)
        {
            return;
        }
        NET_Log("server: deadlock: sending resend request for %d-%d", static_cast<int>(recvwindow_start + i),
                static_cast<int>(recvwindow_start + i + 5));
        SendResendRequest(client, recvwindow_start + i, recvwindow_start + i + 5);
    }
    // Restarts the silence, so the requests and repeats come about once a second and not in every
    // step.
    client->gamedata_time = now;

    if (client->acknowledged < client->send_tic)
    {
        uint32_t first = client->acknowledged;
        // Of a longer backlog only the newest NET_MAX_REPEAT tics are sent, ending with send_tic -
        // 1.
        if (client->send_tic - first > NET_MAX_REPEAT)
        {
            first = client->send_tic - NET_MAX_REPEAT;
        }
        NET_Log("server: also resending tics %d-%d to break deadlock", static_cast<int>(first),
                static_cast<int>(client->send_tic - 1));
        SendTics(client, first, client->send_tic - 1);
    }
}

// Drops rows from the front of the window. A row goes when every connected client has acknowledged
// past its tic and every connected player has delivered a command for it; the first row that fails
// stops the advance.
void AdvanceServerWindow(void)
{
    // Without players no column could stop the loop below, and with no client at all LowestAck
    // gives 0xffffffff, so the window would run off to the end of the tic numbers.
    if (NumPlayers() == 0)
    {
        return;
    }
    const uint32_t lowest = LowestAck();
    while (recvwindow_start < lowest)
    {
        for (int i = 0; i < NET_MAXPLAYERS; i++)
        {
            if (PlayerConnected(i) && !recvwindow[0][i].active)
            {
                return;
            }
        }
        std::memmove(&recvwindow[0], &recvwindow[1], sizeof(recvwindow[0]) * (NET_TIC_WINDOW - 1));
        // The move leaves the last row in place as a copy, which would otherwise pass for received
        // commands of the next tic.
        std::memset(&recvwindow[NET_TIC_WINDOW - 1], 0, sizeof(recvwindow[0]));
        recvwindow_start++;
        NET_Log("server: advanced receive window to %d", static_cast<int>(recvwindow_start));
    }
}

// Repeats requests that have gone unanswered for longer than NET_RESEND_WAIT, joining neighbouring
// tics of a player into one packet: if rows 3 to 5 are overdue, one request for them goes out when
// row 6 is reached.
void CheckServerResends(void)
{
    const uint32_t now = I_GetTimeMS();
    for (int p = 0; p < NET_MAXPLAYERS; p++)
    {
        if (!PlayerConnected(p))
        {
            continue;
        }
        net_client_t *client = PlayerSlot(p);
        int run_start = -1;
        // Goes one step past the last row, where need stays false, so that a run reaching the end
        // of the window is sent too.
        for (int i = 0; i <= NET_TIC_WINDOW; i++)
        {
            bool need = false;
            if (i < NET_TIC_WINDOW)
            {
                const net_relay_entry_t *entry = &recvwindow[i][p];
                // A tic never asked for is left alone here; ParseGameData and CheckStall make the
                // first request.
                need = !entry->active && entry->resend_time != 0 && now - entry->resend_time > NET_RESEND_WAIT;
            }
            if (need && run_start < 0)
            {
                run_start = i;
            }
            else if (!need && run_start >= 0)
            {
                char text[128];
                NET_Log("server: resend request to %s timed out for %d-%d",
                        AddrText(client->addr, text, sizeof text), static_cast<int>(recvwindow_start + run_start),
                        static_cast<int>(recvwindow_start + i - 1));
                SendResendRequest(client, recvwindow_start + run_start, recvwindow_start + i - 1);
                run_start = -1;
            }
        }
    }
}

// --- connections ---

void ParseSYN(net_packet_t *packet, net_client_t *client, net_addr_t *addr)
{
    NET_Log("server: processing SYN packet");
    // The whole SYN is read before any slot is touched. A malformed one is dropped and counted
    // without an answer, while a readable one that cannot be accepted gets its reason back, except
    // where no slot is free.
    unsigned int magic;
    if (!NET_ReadInt32(packet, &magic))
    {
        NET_Log("server: error: no magic number for SYN");
        Drop(client, addr, NET_PACKET_SYN, "no magic number");
        return;
    }
    if (magic == NET_OLD_MAGIC)
    {
        NET_Log("server: error: client using old magic number: %d", static_cast<int>(magic));
        NET_SV_SendReject(addr,
                          "You are using an old client version that is not supported by this server. This server is "
                          "running Kestro Vark 6.1.0.");
        return;
    }
    if (magic != NET_MAGIC_NUMBER)
    {
        NET_Log("server: error: wrong magic number: %d", static_cast<int>(magic));
        Drop(client, addr, NET_PACKET_SYN, "wrong magic number");
        return;
    }
    char *client_version = NET_ReadSafeString(packet);
    if (client_version == nullptr)
    {
        NET_Log("server: error: no version from client");
        Drop(client, addr, NET_PACKET_SYN, "no version");
        return;
    }
    const net_protocol_t protocol = NET_ReadProtocolList(packet);
    if (protocol == NET_PROTOCOL_UNKNOWN)
    {
        char reason[256];
        M_snprintf(reason, sizeof reason,
                   "Version mismatch: server version is: Kestro Vark 6.1.0; client is: %s. No common compatible "
                   "protocol could be negotiated.",
                   client_version);
        NET_SV_SendReject(addr, reason);
        NET_Log("server: error: no common protocol");
        return;
    }

    unsigned int gamemode, gamemission, lowres_turn, is_drone, max_players, flag, player_class;
    sha1_digest_t wad_sha1;
    sha1_digest_t patch_sha1;
    if (!NET_ReadInt8(packet, &gamemode) || !NET_ReadInt8(packet, &gamemission) ||
        !NET_ReadInt8(packet, &lowres_turn) || !NET_ReadInt8(packet, &is_drone) ||
        !NET_ReadInt8(packet, &max_players) || !NET_ReadInt8(packet, &flag) || !NET_ReadSHA1Sum(packet, wad_sha1) ||
        !NET_ReadSHA1Sum(packet, patch_sha1) || !NET_ReadInt8(packet, &player_class))
    {
        NET_Log("server: error: failed to read connect data");
        Drop(client, addr, NET_PACKET_SYN, "no connect data");
        return;
    }
    // Keeps the limit that MaxPlayers later returns within the size of sv_players.
    if (max_players > NET_MAXPLAYERS)
    {
        NET_Log("server: error: invalid connect data, max_players=%d, gamemission=%d, gamemode=%d", max_players,
                gamemission, gamemode);
        Drop(client, addr, NET_PACKET_SYN, "more than 8 players");
        return;
    }
    char *player_name = NET_ReadSafeString(packet);
    if (player_name == nullptr)
    {
        NET_Log("server: error: failed to read player name");
        Drop(client, addr, NET_PACKET_SYN, "no player name");
        return;
    }

    // A repeat from a client already in: its answer waits in the reliable
    // queue and is sent again until acknowledged.  A SYN the client sent
    // before the answer reached it may come in after the launch, and a
    // refusal then would tell the client it is out while the server waits
    // for it to start.
    if (client != nullptr && client->active && client->connection.state != NET_CONN_STATE_DISCONNECTED)
    {
        NET_Log("server: client is already initialized (duplicate SYN?)");
        return;
    }

    if (server_state != NET_SERVER_WAITING_LAUNCH)
    {
        NET_Log("server: error: not in waiting launch state, server_state=%d", server_state);
        NET_SV_SendReject(addr, "Server is not currently accepting connections");
        return;
    }

    // NumPlayers counts through sv_players, so without this a player who joined moments ago would
    // not be counted against the limit.
    AssignPlayers();
    const int num_players = NumPlayers();
    // A drone takes no player's place, so it can join a game whose player seats are full as long
    // as fewer than NET_MAXCLIENTS clients are connected.
    if ((!is_drone && num_players >= MaxPlayers()) || NumConnected() >= NET_MAXCLIENTS)
    {
        NET_Log("server: no more players, num_players=%d, max=%d", num_players, MaxPlayers());
        NET_SV_SendReject(addr, "Server is full!");
        return;
    }
    // The first player settles the game mode and mission for everyone after. A drone cannot do so;
    // with no player present it is compared with the values already there.
    if (num_players == 0 && !is_drone)
    {
        sv_gamemode = static_cast<int>(gamemode);
        sv_gamemission = static_cast<int>(gamemission);
        NET_Log("server: new game, mode=%d, mission=%d", sv_gamemode, sv_gamemission);
    }
    if (static_cast<int>(gamemode) != sv_gamemode || static_cast<int>(gamemission) != sv_gamemission)
    {
        NET_Log("server: wrong mode/mission, %d != %d || %d != %d", gamemode, sv_gamemode, gamemission,
                sv_gamemission);
        char reason[128];
        M_snprintf(reason, sizeof reason, "Game mismatch: server is %d (%d), client is %d (%d)", sv_gamemission,
                   sv_gamemode, gamemission, gamemode);
        NET_SV_SendReject(addr, reason);
        return;
    }

    // The sender's slot still holds the name, address and connection of its last visit. They are
    // given back before the slot is filled again.
    if (client != nullptr && client->connection.state == NET_CONN_STATE_DISCONNECTED)
    {
        FreeSlot(client);
    }
    if (client == nullptr)
    {
        for (net_client_t &slot : clients)
        {
            if (!slot.active)
            {
                client = &slot;
                break;
            }
        }
        // NumConnected leaves out slots that are still disconnecting, so all of them can be taken
        // although the check above passed. The SYN then goes unanswered, and a repeat may find a
        // slot.
        if (client == nullptr)
        {
            return;
        }
    }

    char text[128];
    client->active = true;
    client->connect_time = I_GetTimeMS();
    NET_Conn_StartServer(&client->connection, addr, protocol);
    client->addr = addr;
    // The slot needs a reference of its own, because NET_SV_Run gives up its one as soon as the
    // packet is handled. FreeSlot releases this one.
    NET_ReferenceAddress(addr);
    // A negative time makes RunSlot send the lobby data at the first chance, without waiting for
    // the period.
    client->lobby_send_time = -1;
    EmptyTicQueue(client);
    client->send_tic = 0;
    client->acknowledged = 0;
    client->ready = false;
    client->gamedata_time = 0;
    client->drops = {};
    NET_Log("server: initialized new client from %s", AddrText(addr, text, sizeof text));
    std::memcpy(client->wad_sha1, wad_sha1, sizeof wad_sha1);
    std::memcpy(client->patch_sha1, patch_sha1, sizeof patch_sha1);
    client->flag = static_cast<int>(flag);
    client->max_players = static_cast<int>(max_players);
    // A copy of its own, which FreeSlot frees; the packet the name was read from is freed after
    // handling.
    client->name = M_StringDuplicate(player_name);
    client->lowres_turn = lowres_turn != 0;
    client->drone = is_drone != 0;
    client->player_class = static_cast<int>(player_class);

    net_packet_t *reply = NET_Conn_NewReliable(&client->connection, NET_PACKET_SYN);
    NET_WriteString(reply, NET_VERSION_TEXT);
    NET_WriteString(reply, protocol_names[protocol]);
}

// Sorts a packet by who may send it: the master server's go to their own handler, SYNs and queries
// are taken from anyone, and everything else needs a slot.
void HandlePacket(net_packet_t *packet, net_addr_t *addr)
{
    net_client_t *client = nullptr;
    for (net_client_t &slot : clients)
    {
        // Compares pointers, so a client is recognised only as long as its module hands out the
        // same address object for it.
        if (slot.active && slot.addr == addr)
        {
            client = &slot;
            break;
        }
    }
    if (addr == master_server)
    {
        NET_SV_MasterPacket(packet);
        return;
    }
    unsigned int type;
    if (!NET_ReadInt16(packet, &type))
    {
        Drop(client, addr, NET_DROP_UNKNOWN, "shorter than a type");
        return;
    }
    char text[128];
    NET_Log("server: packet from %s; type %d", AddrText(addr, text, sizeof text),
            static_cast<int>(type & ~NET_RELIABLE_PACKET));
    NET_LogPacket(packet);

    if (type == NET_PACKET_SYN)
    {
        ParseSYN(packet, client, addr);
        return;
    }
    if (type == NET_PACKET_QUERY)
    {
        NET_SV_SendQueryResponse(addr);
        return;
    }
    if (client == nullptr)
    {
        Drop(nullptr, addr, NET_DropKind(type), "no connection");
        return;
    }
    // The connection layer sees the packet first, and true means that nothing is left to do. It
    // gets type by pointer, so the switch works on the value it leaves behind.
    if (NET_Conn_Packet(&client->connection, packet, &type))
    {
        return;
    }
    switch (type)
    {
    case NET_PACKET_GAMESTART:
        ParseGameStart(client, packet);
        break;
    case NET_PACKET_LAUNCH:
        ParseLaunch(client);
        break;
    case NET_PACKET_GAMEDATA:
        ParseGameData(client, packet);
        break;
    case NET_PACKET_GAMEDATA_ACK:
        ParseGameDataAck(client, packet);
        break;
    case NET_PACKET_GAMEDATA_RESEND:
        ParseResendRequest(client, packet);
        break;
    default:
        Drop(client, addr, NET_DropKind(type), "unexpected type");
        break;
    }
}

// One step of a slot: the connection first, then either the clean-up after its end or the work of
// the current server state.
void RunSlot(net_client_t *client)
{
    NET_Conn_Run(&client->connection);

    if (client->connection.state == NET_CONN_STATE_DISCONNECTED)
    {
        if (client->connection.reason == NET_DISCONNECT_TIMEOUT)
        {
            char text[128];
            NET_Log("server: client at %s timed out", AddrText(client->addr, text, sizeof text));
            NET_SV_BroadcastMessage("Client '%s' timed out and disconnected", client->name);
        }
        else if (client->connection.reason == NET_DISCONNECT_REMOTE)
        {
            char text[128];
            NET_Log("server: client at %s disconnected", AddrText(client->addr, text, sizeof text));
        }
        // Cleared before EndGame can run, so that EndGame does not begin a disconnect on a
        // connection already over. The name is still needed for the message below, which is why
        // FreeSlot comes later.
        client->active = false;
        // Only a leaving player aborts the start; when a drone leaves, the others go on.
        if (server_state == NET_SERVER_WAITING_START && !client->drone)
        {
            NET_SV_BroadcastMessage("Game startup aborted because player '%s' disconnected.", client->name);
            EndGame();
        }
        FreeSlot(client);
        if (NumPlayers() == 0)
        {
            NET_Log("server: no player clients left, game ended");
            EndGame();
        }
        return;
    }

    if (!Connected(client))
    {
        return;
    }
    if (server_state == NET_SERVER_WAITING_LAUNCH)
    {
        const int now = static_cast<int>(I_GetTimeMS());
        if (client->lobby_send_time < 0 ||
            static_cast<int>(static_cast<uint32_t>(now) - static_cast<uint32_t>(client->lobby_send_time)) >
                LOBBY_PERIOD)
        {
            SendWaitingData(client);
            client->lobby_send_time = now;
        }
    }
    else if (server_state == NET_SERVER_IN_GAME)
    {
        BuildNextTic(client);
        CheckStall(client);
    }
}

} // namespace

int server_initialized;
// Goes from waiting for the launch to waiting for the start in ParseLaunch, on to the game in
// CheckStartGame, and back to the first through EndGame.
net_server_state_t server_state;
// Stored from the controller's packet in ParseGameStart. CheckStartGame then sets the player
// count, the classes and lowres_turn itself, so what the controller sent for those does not count.
net_gamesettings_t sv_settings;
net_drops_t net_server_stranger_drops;

net_context_t *NET_SV_Context(void)
{
    return server_context;
}

int NET_SV_NumPlayers(void)
{
    return NumPlayers();
}

int NET_SV_MaxPlayers(void)
{
    return MaxPlayers();
}

int NET_SV_GameMode(void)
{
    return sv_gamemode;
}

int NET_SV_GameMission(void)
{
    return sv_gamemission;
}

// Only begins the disconnects. NET_SV_Run has to be called further, until NET_SV_AnyActive is
// false, for the slots to finish and be freed. Unlike EndGame it leaves the server state alone.
void NET_SV_DisconnectAll(void)
{
    for (net_client_t &client : clients)
    {
        if (client.active)
        {
            NET_Conn_BeginDisconnect(&client.connection);
        }
    }
}

// Counts slots that are still disconnecting as well.
bool NET_SV_AnyActive(void)
{
    for (const net_client_t &client : clients)
    {
        if (client.active)
        {
            return true;
        }
    }
    return false;
}

// Null only for a number out of range; the slot returned may be inactive, with a null name and
// address.
const net_client_t *NET_SV_Client(int slot)
{
    return slot >= 0 && slot < NET_MAXCLIENTS ? &clients[slot] : nullptr;
}

// Must run before NET_SV_AddModule, which adds to the context made here. Slots still active are
// freed without a disconnect.
void NET_SV_Init(void)
{
    server_context = NET_NewContext();
    for (net_client_t &client : clients)
    {
        if (client.active)
        {
            FreeSlot(&client);
        }
        client.active = false;
    }
    // An entry of 0 would name slot 0, so empty has to be written as -1.
    for (int &slot : sv_players)
    {
        slot = -1;
    }
    server_state = NET_SERVER_WAITING_LAUNCH;
    sv_gamemode = GAMEMODE_UNDETERMINED;
    sv_gamemission = 0;
    net_server_stranger_drops = {};
    server_initialized = true;
}

// Modules are polled in the order in which they are added here.
void NET_SV_AddModule(net_module_t *module)
{
    module->InitServer();
    NET_AddModule(server_context, module);
}

// Goes straight through the address's module, since a refused sender need not have a connection.
// Nothing repeats it when it is lost; another SYN simply gets another refusal.
void NET_SV_SendReject(net_addr_t *addr, const char *text)
{
    char buffer[128];
    NET_Log("server: sending reject to %s", AddrText(addr, buffer, sizeof buffer));
    net_packet_t *packet = NET_NewPacket(10);
    NET_WriteInt16(packet, NET_PACKET_REJECTED);
    NET_WriteString(packet, text);
    addr->module->SendPacket(addr, packet);
    NET_FreePacket(packet);
}

// The text is formatted once and then passed on as plain text, so a percent sign in a player's
// name is not expanded a second time. Clients that are disconnecting do not get it, but the server
// prints it in any case.
void NET_SV_BroadcastMessage(const char *format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    for (net_client_t &client : clients)
    {
        if (Connected(&client))
        {
            SendConsoleMessage(&client, buffer);
        }
    }
    I_Printf(PRINT_INFO, "%s\n", buffer);
}

// One step of the server, to be called again and again. All waiting packets are handled first, so
// the slots then work with the newest commands and acknowledgements, and the window moves only
// after every slot has had its turn.
void NET_SV_Run(void)
{
    if (!server_initialized)
    {
        return;
    }
    for (;;)
    {
        net_addr_t *addr = nullptr;
        net_packet_t *packet = nullptr;
        bool got = false;
        // The search starts at the first module again after each packet, so a later module is read
        // only when those before it have nothing waiting.
        for (int i = 0; i < server_context->num_modules && !got; i++)
        {
            got = server_context->modules[i]->RecvPacket(&addr, &packet);
        }
        if (!got)
        {
            break;
        }
        // Held for the length of the handling, because ParseSYN may free a finished slot, and with
        // it the slot's reference to this same address, before using the address again.
        NET_ReferenceAddress(addr);
        HandlePacket(packet, addr);
        NET_FreePacket(packet);
        NET_ReleaseAddress(addr);
    }

    if (master_server != nullptr)
    {
        NET_SV_MasterUpkeep();
    }

    for (net_client_t &client : clients)
    {
        if (client.active)
        {
            RunSlot(&client);
        }
    }

    if (server_state == NET_SERVER_WAITING_START)
    {
        CheckStartGame();
    }
    else if (server_state == NET_SERVER_IN_GAME)
    {
        // Advances first, so that the resend check does not ask for tics that have just left the
        // window.
        AdvanceServerWindow();
        CheckServerResends();
    }
}
