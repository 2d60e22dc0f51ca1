// Stand-ins for network play entry points until it is built: each is weak and
// does nothing (or holds its neutral value) until the real definition
// replaces it.
#include "state/d_state.h"
#include "net/net_client.h"

// Waits for network play: the server, the client and the network game
// set-up.
[[gnu::weak]] void NET_SV_Init(void) {}
[[gnu::weak]] void NET_SV_AddModule(net_module_t *) {}
[[gnu::weak]] void NET_SV_RegisterWithMaster(void) {}
[[gnu::weak]] void NET_SV_Run(void) {}
[[gnu::weak]] void NET_CL_Run(void) {}
[[gnu::weak]] void NET_CL_QueueTiccmd(int, const ticcmd_t *) {}
[[gnu::weak]] void D_ConnectNetGame(void) {}
[[gnu::weak]] void D_CheckNetGame(void)
{
    local_playeringame[0] = 1;
    playeringame[0] = 1;
}
[[gnu::weak]] int server_initialized;
[[gnu::weak]] int net_client_connected;
[[gnu::weak]] int drone;
[[gnu::weak]] int new_sync = 1;
[[gnu::weak]] int localplayer;
[[gnu::weak]] int local_playeringame[8];
[[gnu::weak]] int recvtic;
[[gnu::weak]] int offsetms;
[[gnu::weak]] char *net_player_name;
[[gnu::weak]] int net_players_present; // players the client counts as present
