// The settings of network play: the variables behind them, with their
// defaults, and the rows that register them.

#include "net/net_settings.h"

#include "core/m_config.h"

char *net_master_server;

static const config_row_t net_rows[] = {
    CFG_Str("net_master_server", &net_master_server, "", 0,
            "Master server address (host or host:port; empty = none)"),
};

void NET_BindVariables(void)
{
    M_RegisterRows(net_rows);
}
