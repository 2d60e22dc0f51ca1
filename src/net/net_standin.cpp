// Stand-ins for network play entry points until it is built: each is weak and
// does nothing (or holds its neutral value) until the real definition
// replaces it.
#include "state/d_state.h"
#include "net/net_client.h"

// Waits for network play: the server, the client and the network game
// set-up.
[[gnu::weak]] void NET_SV_RegisterWithMaster(void) {}
[[gnu::weak]] void D_ConnectNetGame(void) {}
[[gnu::weak]] void D_CheckNetGame(void)
{
    local_playeringame[0] = 1;
    playeringame[0] = 1;
}
[[gnu::weak]] int new_sync = 1;
[[gnu::weak]] int localplayer;
[[gnu::weak]] int local_playeringame[8];
[[gnu::weak]] int net_players_present; // players the client counts as present
