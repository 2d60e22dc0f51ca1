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
