// Services of network play used by the program frame.
#pragma once

#include "core/d_ticcmd.h"

typedef struct net_module_s net_module_t;

void NET_OpenLog(void);
void NET_SV_Init(void);
void NET_SV_AddModule(net_module_t *module);
void NET_SV_RegisterWithMaster(void);
void NET_SV_Run(void);
void NET_CL_Run(void);
void NET_CL_QueueTiccmd(int set, const ticcmd_t *cmd);
void D_ConnectNetGame(void);
void D_CheckNetGame(void);

extern int server_initialized;
extern int net_client_connected;
extern int drone;
extern int new_sync;
extern int localplayer;
extern int local_playeringame[8];
extern int recvtic;
extern int offsetms;          // 16.16 milliseconds to the server
extern char *net_player_name;

extern int net_client_connected;
extern int net_players_present;   // players the client counts as present
