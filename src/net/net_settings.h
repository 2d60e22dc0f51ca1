// The settings of network play.
#pragma once

// The master server that internet servers register with and browsers ask:
// "host" or "host:port".  Empty (the default) means no master traffic at all.
extern char *net_master_server;

// Registers the rows of network play.
void NET_BindVariables(void);
