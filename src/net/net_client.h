// Network play as the program frame and the network game set-up see it:
// the client (connecting to a server, its lobby and game-start messages and
// the tic exchange that fills the tic buffer), the server's entry points,
// and the globals of both that the main loop reads.
#pragma once

#include <cstdint>

#include "core/d_ticcmd.h"
#include "core/m_sha1.h"
#include "core/kv_types.h"
#include "net/net_defs.h"
#include "net/net_drop.h"


void NET_OpenLog(void);

// --- the server (one per program) ---

void NET_SV_Init(void);
void NET_SV_AddModule(net_module_t *module);
void NET_SV_RegisterWithMaster(void);
// One step of the server; called only while server_initialized.
void NET_SV_Run(void);

extern int server_initialized;

// --- the client (one per program) ---

// What a client tells the server about itself in its SYN.
typedef struct
{
    int gamemode;
    int gamemission;
    int lowres_turn;
    int drone;
    int max_players;
    int flag;
    sha1_digest_t wad_sha1;
    sha1_digest_t patch_sha1;
    int player_class;
} net_connect_data_t;

// The lobby data the server sends once a second.
typedef struct
{
    int num_players;
    int num_drones;
    int ready_players;
    int max_players;
    int is_controller;
    int consoleplayer;
    char player_names[NET_MAXPLAYERS][30];
    char player_addrs[NET_MAXPLAYERS][30];
    sha1_digest_t wad_sha1;
    sha1_digest_t patch_sha1;
    int flag;
} net_waitdata_t;

typedef enum : int
{
    NET_CLIENT_WAITING_LAUNCH = 0,  // in the lobby
    NET_CLIENT_WAITING_START = 1,   // launched, waiting for the server's GAMESTART
    NET_CLIENT_IN_GAME = 2,
} net_client_state_t;

// Connects to the server at addr; false with net_client_reject_reason set
// when that fails.
bool NET_CL_Connect(net_addr_t *addr, const net_connect_data_t *data);
// The client's poll step, while net_client_connected.
void NET_CL_Run(void);
// Checks and stores lobby data (the type already read).
void NET_CL_ParseWaitingData(net_packet_t *packet);
// The local command of tic maketic, built by the tic builder.
void NET_CL_SubmitTiccmd(const ticcmd_t *cmd, int maketic);
// One GAMEDATA with the tics start..end of the send queue.
void NET_CL_SendTics(int start, int end);
// Asks the server for the tics start..end again.
void NET_CL_SendResendRequest(int start, int end);
// The lobby's LAUNCH and the game start's GAMESTART with this node's
// settings, both reliable.
void NET_CL_LaunchGame(void);
void NET_CL_StartGame(const net_gamesettings_t *settings);
// The orderly disconnect at exit: waits up to NET_DISCONNECT_GIVE_UP ms for
// the server's acknowledgement, polling an in-process server meanwhile, and
// releases the server either way.
constexpr uint32_t NET_DISCONNECT_GIVE_UP = 5000;
void NET_CL_Disconnect(void);
// The agreed settings of the game (from the server's GAMESTART).
net_gamesettings_t *NET_CL_Settings(void);

// The client's sleep between two polls while it waits for the server;
// tests replace it with a step of their own clock.
extern void (*net_client_delay)(int ms);

extern int net_client_connected;
extern int drone;
extern net_client_state_t client_state;
extern bool net_waiting_for_launch;
extern net_waitdata_t net_client_wait_data;
extern bool net_client_received_wait_data;
extern char *net_client_reject_reason;  // owned; null after success
extern int recvtic;
extern int offsetms;  // 16.16 milliseconds to the server
extern char *net_player_name;
// Packets from the server that were dropped as bad, by kind.
extern net_drops_t net_client_drops;

// Several clients in one test program take turns: each saved state holds
// one client's whole state (connection, windows, the globals above), and
// swapping exchanges it with the running one.  A new one is unconnected.
typedef struct net_client_save_s net_client_save_t;
net_client_save_t *NET_CL_NewSave(void);
void NET_CL_Swap(net_client_save_t *save);

// The network game start: connecting or serving as the command line asks,
// and agreeing the game settings.
void D_ConnectNetGame(void);
void D_CheckNetGame(void);
// The exit function that closes an in-process server and the client.
void D_QuitNetGame(void);

// Set up by the network game start: this client's player number
// (0 for a drone), the players it sees in the game, whether the new clock
// sync is on, and how many players the client counts as present.
extern int new_sync;
extern int localplayer;
extern int local_playeringame[8];
extern int net_players_present;
