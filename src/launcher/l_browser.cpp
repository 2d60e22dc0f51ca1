// The server browser: the window that the join dialog's two search buttons
// open, filled row by row with every server that answers in a protocol we
// speak (ping, address button, description).  Choosing a row puts the
// server's address into the join dialog and, when players already wait on
// that server, selects the installed base data file of the same game.  The
// search is the network query client, stepped by the toolkit's main loop.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/m_misc.h"
#include "launcher/launcher.h"
#include "net/net_query.h"
#include "textui/txt_button.h"
#include "textui/txt_desktop.h"
#include "textui/txt_label.h"
#include "textui/txt_scrollpane.h"
#include "textui/txt_table.h"
#include "textui/txt_window.h"

txt_window_t *query_window;
int query_servers_found;

namespace
{

// What an address button keeps of its server's answer, for as long as the
// program runs (the target table may grow and move meanwhile).
struct ServerChoice
{
    int server_state;
    int num_players;
    int gamemode;
    int gamemission;
};
std::vector<std::unique_ptr<ServerChoice>> choices;

void QueryWindowClosed(txt_widget_t *, void *)
{
    TXT_SchedulePeriodic(nullptr, nullptr, 0);
}

} // namespace

void SelectQueryAddress(txt_widget_t *widget, void *user_data)
{
    const ServerChoice *answer = static_cast<const ServerChoice *>(user_data);
    if (answer->server_state != 0)
    {
        TXT_MessageBox("Cannot connect to server", "Gameplay is already in progress\non this server.");
        return;
    }
    free(connect_address);
    connect_address = M_StringDuplicate(static_cast<txt_button_t *>(widget)->label);
    if (answer->num_players > 0)
    {
        for (int i = 0; found_iwads[i] != nullptr; i++)
        {
            if (found_iwads[i]->mode == answer->gamemode && found_iwads[i]->mission == answer->gamemission)
            {
                found_iwad_selected = i;
                iwadfile = found_iwads[i]->name;
                break;
            }
        }
    }
    TXT_CloseWindow(query_window);
}

namespace
{

void QueryResponseCallback(net_addr_t *addr, query_target_t *target, void *user_data)
{
    txt_table_t *results_table = static_cast<txt_table_t *>(user_data);
    const query_response_t *answer = &target->data;
    if (answer->protocol == NET_PROTOCOL_UNKNOWN)
    {
        return;
    }
    char ping_text[16];
    std::snprintf(ping_text, sizeof ping_text, "%ims", static_cast<int>(target->ping));
    char description[47] = "";
    if (answer->num_players > 0)
    {
        std::snprintf(description, sizeof description, "(%d/%d) ", answer->num_players, answer->max_players);
    }
    const size_t used = std::strlen(description);
    std::snprintf(description + used, sizeof description - used, "%s", answer->description);
    char address[128] = "";
    addr->module->AddrToString(addr, address, sizeof address - 1);

    choices.push_back(std::make_unique<ServerChoice>(
        ServerChoice{answer->server_state, answer->num_players, answer->gamemode, answer->gamemission}));
    txt_button_t *button = TXT_NewButton(address);
    TXT_ConnectSignal(button, "pressed", SelectQueryAddress, choices.back().get());
    TXT_AddWidgets(results_table, {TXT_NewLabel(ping_text), button, TXT_NewLabel(description)});
    query_servers_found++;
}

} // namespace

void QueryPeriodicCallback(void *user_data)
{
    txt_table_t *results_table = static_cast<txt_table_t *>(user_data);
    if (NET_Query_Step(QueryResponseCallback, results_table))
    {
        TXT_SchedulePeriodic(nullptr, nullptr, 0);
        if (query_servers_found == 0)
        {
            TXT_AddWidgets(results_table, {txt_table_empty, TXT_NewLabel("No compatible servers found.")});
        }
    }
}

void ServerQueryWindow(const char *title)
{
    query_servers_found = 0;
    query_window = TXT_NewWindow(title);
    txt_table_t *results_table = TXT_NewTable(3);
    TXT_AddWidget(query_window, TXT_NewScrollPane(70, 10, results_table));
    TXT_SetColumnWidths(results_table, {7, 22, 40});
    TXT_SchedulePeriodic(QueryPeriodicCallback, results_table, 1);
    TXT_ConnectSignal(query_window, "closed", QueryWindowClosed, nullptr);
}

void FindInternetServer(txt_widget_t *, void *)
{
    NET_StartMasterQuery();
    ServerQueryWindow("Find Internet server");
}

void FindLANServer(txt_widget_t *, void *)
{
    NET_StartLANQuery();
    ServerQueryWindow("Find LAN server");
}
