// The network game server as the rest of network play sees it: its state,
// the agreed settings, and a read-only view of its client slots for the
// query answer, the launcher and the tests.  The server itself is
// net_server.cpp; its entry points are declared in net_client.h.
#pragma once

#include <cstdint>

#include "core/m_sha1.h"
#include "net/net_common.h"
#include "net/net_defs.h"
#include "net/net_drop.h"

constexpr int NET_MAXCLIENTS = 16;

typedef enum : int
{
    NET_SERVER_WAITING_LAUNCH = 0,  // lobby, accepting clients
    NET_SERVER_WAITING_START = 1,   // launched, waiting for every client's GAMESTART
    NET_SERVER_IN_GAME = 2,         // relaying tics
} net_server_state_t;

// One tic built for one client.
typedef struct
{
    int latency;
    uint32_t seq;
    bool ingame[NET_MAXPLAYERS];
    net_ticcmd_diff_t diffs[NET_MAXPLAYERS];
} net_tic_t;

// One client slot.
typedef struct
{
    int active;
    int player;  // 0 to 7, -1 for a drone
    net_addr_t *addr;
    net_connection_t connection;
    int lobby_send_time;
    char *name;
    int ready;
    uint32_t connect_time;
    int gamedata_time;
    int lowres_turn;
    uint32_t send_tic;
    net_tic_t tic_queue[NET_TIC_WINDOW];
    uint32_t acknowledged;
    int max_players;
    int drone;
    sha1_digest_t wad_sha1;
    sha1_digest_t patch_sha1;
    int flag;
    int player_class;
    net_drops_t drops;  // bad packets from this client
} net_client_t;

extern net_server_state_t server_state;
extern net_gamesettings_t sv_settings;
// Bad packets from senders that hold no slot.
extern net_drops_t net_server_stranger_drops;

// Slot 0 to NET_MAXCLIENTS - 1.
const net_client_t *NET_SV_Client(int slot);

void NET_SV_SendReject(net_addr_t *addr, const char *text);
void NET_SV_BroadcastMessage(const char *format, ...) PRINTF_ATTR(1, 2);

// What the server's master registration and query answers read of it: its
// modules, the players present and connected, the maximum, and the game
// mode and mission of the first player's base data file.
net_context_t *NET_SV_Context(void);
int NET_SV_NumPlayers(void);
int NET_SV_MaxPlayers(void);
int NET_SV_GameMode(void);
int NET_SV_GameMission(void);
// Starts a disconnect on every active slot; true while any slot is active.
void NET_SV_DisconnectAll(void);
bool NET_SV_AnyActive(void);

// --- the master server and queries ---
extern net_addr_t *master_server;  // one reference held, or null
extern uint32_t master_resolve_time;
extern uint32_t master_refresh_time;
extern bool registered_with_master;  // set by the first successful answer
extern bool got_master_response;     // set by any answer
// Milliseconds between registrations and between re-resolutions.
constexpr uint32_t NET_MASTER_REFRESH = 30000;
constexpr uint32_t NET_MASTER_RERESOLVE = 28800000;
// One step of the registration's upkeep, while master_server is held.
void NET_SV_MasterUpkeep(void);
// A packet whose sender is master_server, its type not yet read.
void NET_SV_MasterPacket(net_packet_t *packet);
// Answers a query from addr with the state of the server now.
void NET_SV_SendQueryResponse(net_addr_t *addr);
// The description of the server: the -servername argument, or "Unnamed server".
const char *NET_SV_Description(void);
