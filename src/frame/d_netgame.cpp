// The network game's start and end as the program's start-up and exit see
// them: reading the network options, serving or finding a server and
// connecting to it, the text-mode window that waits for the launch, the
// exchange of game settings that ends in the agreed settings copied into
// the game's globals (also run, with the local settings, when no network
// game is played), and the orderly close of server and client at exit.

#include <SDL2/SDL.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/m_argv.h"
#include "core/m_hold.h"
#include "core/m_random.h"
#include "core/m_sha1.h"
#include "actors/p_mobj.h"
#include "frame/d_main.h"
#include "frame/d_netgame.h"
#include "frame/g_game.h"
#include "frame/i_video.h"
#include "net/net_client.h"
#include "net/net_common.h"
#include "net/net_io.h"
#include "net/net_query.h"
#include "net/net_server.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "saves/g_options.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_input.h"
#include "textui/txt_desktop.h"
#include "textui/txt_label.h"
#include "textui/txt_main.h"
#include "textui/txt_strut.h"
#include "textui/txt_window.h"

// Connecting comes first: D_ConnectNetGame fills connect_data, obtains a server address, connects
// and stays in the lobby loop until the launch. D_CheckNetGame packs the local options into one
// settings record, lets the server's record replace it when a client is connected, and has
// D_TakeNetSettings unpack the result into the game's globals. Both waiting loops step the client
// and, when this process also hosts, the server. The lobby functions share widget pointers that
// belong to the window opened last. D_LogLevelEnd digests the shared game state so that nodes can
// be compared, and D_QuitNetGame, registered while connecting, undoes the connection.
int player_class;

namespace
{

net_connect_data_t connect_data;

// The wait-for-launch window.
txt_window_t *window;
// Only the rows made by the last BuildWindow are valid; entries past that count may be null or
// left from an earlier build.
txt_label_t *player_labels[NET_MAXPLAYERS];
txt_label_t *ip_labels[NET_MAXPLAYERS];
txt_label_t *drone_label;
// The player count the rows were built for. -1 stands for no rows yet, so the first UpdateGUI
// builds them.
int old_max_players = -1;
// Players plus drones at which the controller launches by itself; 0 turns this off.
int expected_nodes;
// Null until the master server's answer is first shown, which is how UpdateMasterMessage knows it
// must create the window.
txt_label_t *master_msg_label;

bool query_loop_running;

// The number given to the option, held to low .. high, or fallback.
int IntParm(const char *name, int fallback, int low, int high)
{
    // Index 0 means the option was not found, so the value itself is read relative to p, one place
    // further on.
    const int p = M_CheckParmWithArgs(name, 1);
    return p != 0 ? M_ArgIntegerOr(p, 1, low, high, fallback) : fallback;
}

// Sets longtics and gives the lowres_turn of the connect data and settings.
int TurningResolution(void)
{
    // Above 220 longtics is on, from 200 to 220 it is off whatever the command line says, and
    // below 200 it follows -longtics. Version 109 with -longtics gives true, 203 with it gives
    // false.
    longtics = demo_version > 220 || (demo_version < 200 && M_ParmExists("-longtics"));
    // A recording without longtics forces the reduced turning. With longtics set, -record has no
    // effect here and the short-tics settings decide.
    if (!longtics && M_ParmExists("-record"))
    {
        return 1;
    }
    return M_ParmExists("-shorttics") || shorttics ? 1 : 0;
}

void NET_Query_ExitCallback(net_addr_t *, query_target_t *, void *)
{
    // Only ends the loop in FindLANServer; the address is then picked from the target list, not
    // from the arguments here.
    query_loop_running = false;
}

// The first server of the LAN that answers, with a reference taken, or null.
net_addr_t *FindLANServer(void)
{
    NET_StartLANQuery();
    query_loop_running = true;
    // Ends at the first reported answer or when the query is complete, so a LAN without servers
    // does not hold the start-up for good.
    while (query_loop_running && !NET_Query_Complete())
    {
        NET_Query_Step(NET_Query_ExitCallback, nullptr);
        net_client_delay(1);
    }
    net_addr_t *found = nullptr;
    for (int i = 0; i < num_targets; i++)
    {
        if (targets[i].kind == TARGET_KIND_SERVER && targets[i].state == TARGET_ANSWERED)
        {
            found = targets[i].addr;
            // The reference is taken before NET_Query_Clear so that the address outlives the
            // query's list. The caller has to release it.
            NET_ReferenceAddress(found);
            break;
        }
    }
    NET_Query_Clear();
    return found;
}

// The lobby's wait is part of the start-up: leaving it (the escape key,
// the window's close) unwinds to the main loop, which ends the program.
void EscapePressed(txt_widget_t *, void *)
{
    // The text screen is closed here because the unwinding skips the TXT_Shutdown that follows the
    // loop in NET_WaitForLaunch.
    TXT_Shutdown();
    window = nullptr;
    I_ExitFromMainLoop();
}

void StartGame(txt_widget_t *, void *)
{
    // Only asks for the launch; the lobby stays open until net_waiting_for_launch drops.
    NET_CL_LaunchGame();
}

void BuildWindow(void)
{
    // Clearing the window discards the earlier rows, so every label pointer in use must be set
    // again before UpdateGUI touches it.
    TXT_ClearTable(window);
    txt_table_t *table = TXT_NewTable(3);
    // The first row fixes the layout: an empty cell over the numbers, then struts that keep the
    // name column at least 25 and the address column at least 17 characters wide.
    TXT_AddWidgets(table, {txt_table_empty, TXT_NewStrut(25, 1), TXT_NewStrut(17, 1)});
    for (int i = 0; i < net_client_wait_data.max_players && i < NET_MAXPLAYERS; i++)
    {
        char text[16];
        std::snprintf(text, sizeof text, " %i. ", i + 1);
        TXT_AddWidget(table, TXT_NewLabel(text));
        player_labels[i] = TXT_NewLabel("");
        ip_labels[i] = TXT_NewLabel("");
        TXT_AddWidget(table, player_labels[i]);
        TXT_AddWidget(table, ip_labels[i]);
    }
    TXT_AddWidget(window, table);
    drone_label = TXT_NewLabel("");
    TXT_AddWidget(window, drone_label);
    // The count is stored as received, not cut to NET_MAXPLAYERS. Otherwise a larger count would
    // differ on each refresh and rebuild the window every time; the row loops apply the limit
    // themselves.
    old_max_players = net_client_wait_data.max_players;
}

void UpdateGUI(void)
{
    const net_waitdata_t *data = &net_client_wait_data;
    if (data->max_players != old_max_players)
    {
        BuildWindow();
    }
    // With max_players 4 and num_players 2, rows 0 and 1 are filled and rows 2 and 3 blanked, so a
    // player who leaves vanishes from the list.
    for (int i = 0; i < old_max_players && i < NET_MAXPLAYERS; i++)
    {
        const int color = i == data->consoleplayer ? TXT_COLOR_YELLOW : TXT_COLOR_BRIGHT_WHITE;
        player_labels[i]->fgcolor = color;
        ip_labels[i]->fgcolor = color;
        if (i < data->num_players)
        {
            TXT_SetLabel(player_labels[i], data->player_names[i]);
            TXT_SetLabel(ip_labels[i], data->player_addrs[i]);
        }
        else
        {
            TXT_SetLabel(player_labels[i], "");
            TXT_SetLabel(ip_labels[i], "");
        }
    }
    if (data->num_drones < 1)
    {
        TXT_SetLabel(drone_label, "");
    }
    else
    {
        char text[64];
        std::snprintf(text, sizeof text, " (+%i observer clients)", data->num_drones);
        TXT_SetLabel(drone_label, text);
    }
    // The start button is set again on each refresh because the controller role can change while
    // waiting; a node without the role gets none.
    if (data->is_controller)
    {
        txt_window_action_t *start = TXT_NewWindowAction(' ', "Start game");
        TXT_ConnectSignal(start, "pressed", StartGame, nullptr);
        TXT_PutWindowAction(window, TXT_HORIZ_ACTION_RIGHT, start);
    }
    else
    {
        TXT_PutWindowAction(window, TXT_HORIZ_ACTION_RIGHT, nullptr);
    }
    // With -nodes 3, two players and one drone are enough. Clearing expected_nodes afterwards
    // keeps later refreshes from asking for the launch again.
    if (data->is_controller && expected_nodes > 0 && data->num_players + data->num_drones >= expected_nodes)
    {
        NET_CL_LaunchGame();
        expected_nodes = 0;
    }
}

// Moves the window one place down the stack, so that the one above it
// (when it was on top) takes the focus.
void LowerWindow(txt_window_t *lowered)
{
    // Starts at 1 because the bottom window has nothing below it to change places with.
    for (int i = 1; i < num_windows; i++)
    {
        if (all_windows[i] != lowered)
        {
            continue;
        }
        // Noted before the swap, as the position changes with it. Lowering C in A, B, C gives A,
        // C, B and hands the focus to B; lowering a window that was not on top leaves the focus
        // alone.
        const bool was_top = i == num_windows - 1;
        all_windows[i] = all_windows[i - 1];
        all_windows[i - 1] = lowered;
        if (was_top)
        {
            TXT_FocusWidget(lowered, 0);
            TXT_FocusWidget(all_windows[num_windows - 1], 1);
        }
        return;
    }
}

void UpdateMasterMessage(void)
{
    // The window is made once per lobby; later calls change only its text, so a changed
    // registration state still shows.
    if (master_msg_label == nullptr)
    {
        txt_window_t *message = TXT_NewWindow(nullptr);
        master_msg_label = TXT_NewLabel("");
        TXT_AddWidget(message, master_msg_label);
        // A new window opens on top. Lowering it at once gives the focus back to the lobby window,
        // whose escape and start keys must keep working.
        LowerWindow(message);
        TXT_PlaceWindow(message, TXT_HORIZ_CENTER, TXT_VERT_CENTER, 40, 21);
        for (int i = 0; i < 3; i++)
        {
            TXT_PutWindowAction(message, i, nullptr);
        }
    }
    TXT_SetLabel(master_msg_label,
                 registered_with_master
                     ? "Your server is now registered with the global master server.\n"
                       "Other players can find your server online."
                     : "Failed to register with the master server. Your server is not\n"
                       "publicly accessible. You may need to reconfigure your Internet\n"
                       "router to add a port forward for UDP port 2342. Look up\n"
                       "information on port forwarding online.");
}

// Returns only once the launch has come. Cancelling, a quit signal and a lost connection all leave
// by ending the program.
void NET_WaitForLaunch(void)
{
    if (!TXT_Init())
    {
        I_Printf(PRINT_ERROR, "Failed to initialize GUI\n");
        I_SafeExit(-1);
    }
    TXT_SetColor(1, 4, 20, 64);
    const char *title = "Kestro Vark " KV_VERSION_STRING ": Waiting for game start...";
    TXT_SetDesktopTitle(title);
    if (TXT_SDLWindow != nullptr)
    {
        SDL_SetWindowTitle(TXT_SDLWindow, title);
        I_SetWindowIcon(TXT_SDLWindow);
    }

    // Without -nodes the count is 0, so the launch waits for the controller's key.
    NET_OpenLobbyWindow(IntParm("-nodes", 0, 0, INT_MAX));

    while (net_waiting_for_launch)
    {
        if (I_QuitSignalled())
        {
            // A signal's quit, answered as at any step.
            TXT_Shutdown();
            window = nullptr;
            // I_QuitStep can return, as its use in BlockUntilStart shows. With the text screen
            // already closed the loop cannot go on, so the exit follows directly.
            I_QuitStep();
            I_SafeExit(0);
        }
        NET_RefreshLobbyWindow();
        TXT_DispatchEvents();
        TXT_DrawDesktop();
        TXT_UpdateScreenArea();
        NET_CL_Run();
        // A hosted server has no loop of its own here; unless it is stepped, this node's own
        // client and the others would get no answers.
        if (server_initialized)
        {
            NET_SV_Run();
        }
        if (!net_client_connected)
        {
            I_ErrorInternal("NET_WaitForLaunch", "Lost connection to server");
        }
        TXT_Sleep(100);
    }
    TXT_Shutdown();
    window = nullptr;
}

// Runs after NET_CL_StartGame, when the lobby is closed. The server's settings may be read once
// this returns, since the client is then in the game.
void BlockUntilStart(void)
{
    while (client_state != NET_CLIENT_IN_GAME)
    {
        // No window takes events in this wait, so a quit signal has to be answered on each pass.
        I_QuitStep();
        NET_CL_Run();
        if (server_initialized)
        {
            NET_SV_Run();
        }
        if (!net_client_connected)
        {
            I_ErrorInternal("BlockUntilStart", "Lost connection to server");
        }
        net_client_delay(100);
    }
}

} // namespace

// The text screen must already be running, as NET_WaitForLaunch ensures with TXT_Init.
txt_window_t *NET_OpenLobbyWindow(int expected)
{
    expected_nodes = expected;
    window = TXT_NewWindow("Waiting for game start...");
    TXT_AddWidget(window, TXT_NewLabel("\nPlease wait...\n\n"));
    txt_window_action_t *cancel = TXT_NewWindowAction(TXT_KEY_ESCAPE, "Cancel");
    TXT_ConnectSignal(cancel, "pressed", EscapePressed, nullptr);
    TXT_PutWindowAction(window, TXT_HORIZ_ACTION_LEFT, cancel);
    TXT_PlaceWindow(window, TXT_HORIZ_CENTER, TXT_VERT_BOTTOM, 40, 16);
    // Both resets drop ties to an earlier lobby's widgets: the player rows and the master message
    // are built anew when their data arrives.
    old_max_players = -1;
    master_msg_label = nullptr;
    return window;
}

void NET_RefreshLobbyWindow(void)
{
    // Until the first wait data arrives the window shows only the waiting text, because the number
    // of rows is not known.
    if (net_client_received_wait_data)
    {
        UpdateGUI();
    }
    if (got_master_response)
    {
        UpdateMasterMessage();
    }
}

// Writes one log line per level that can be compared between nodes. The digest depends on the
// choice, order and width of the values, so changing any of these makes logs of differently built
// programs disagree even for equal states.
void D_LogLevelEnd(void)
{
    if (!netgame)
    {
        return;
    }
    // Only what every node shares goes in.  Left out, as they differ between
    // nodes in step: the presentation random class (its seed and table
    // index; each node's status-bar face, wipes, sky fire and sounds draw
    // from it for its own screen) and the things spawned only to be seen
    // (snow, hitscan trails).
    sha1_context_t sha;
    SHA1_Init(&sha);
    for (const int value : {gametic, leveltime, rng.rndindex})
    {
        SHA1_UpdateInt32(&sha, static_cast<uint32_t>(value));
    }
    for (int i = 0; i < NUMSAVEDSEEDS; i++)
    {
        if (i == pr_own_index)
        {
            continue;
        }
        // Each 64-bit seed goes in as two halves, high first: 0x0000000100000002 adds 1, then 2.
        SHA1_UpdateInt32(&sha, static_cast<uint32_t>(rng.seeds[i] >> 32));
        SHA1_UpdateInt32(&sha, static_cast<uint32_t>(rng.seeds[i]));
    }
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        const player_t *player = &players[i];
        if (!playeringame[i])
        {
            continue;
        }
        // The slot number is included so that equal values held by different players give
        // different digests.
        for (const int value : {i, player->health, player->armorpoints, player->killcount, player->itemcount,
                                player->secretcount, static_cast<int>(player->readyweapon)})
        {
            SHA1_UpdateInt32(&sha, static_cast<uint32_t>(value));
        }
    }
    // Things are hashed in list order, so nodes that hold the same things in a different order
    // also show different digests.
    for (thinker_t *th = thinkercap.next; th != nullptr && th != &thinkercap; th = th->next)
    {
        // The thinker function is what tells a mobj_t from other thinkers; the cast below is valid
        // only after this test.
        if (th->function != P_MobjThinker)
        {
            continue;
        }
        const mobj_t *mo = reinterpret_cast<const mobj_t *>(th);
        if (mo->isvisual)
        {
            continue;
        }
        for (const uint32_t value :
             {static_cast<uint32_t>(mo->type), static_cast<uint32_t>(mo->x), static_cast<uint32_t>(mo->y),
              static_cast<uint32_t>(mo->z), static_cast<uint32_t>(mo->angle), static_cast<uint32_t>(mo->momx),
              static_cast<uint32_t>(mo->momy), static_cast<uint32_t>(mo->momz), static_cast<uint32_t>(mo->health),
              mo->flags, static_cast<uint32_t>(mo->tics)})
        {
            SHA1_UpdateInt32(&sha, value);
        }
    }
    sha1_digest_t digest;
    SHA1_Final(&sha, digest);
    // Two hexadecimal digits for each byte and one terminator. Each snprintf below writes a
    // terminator that the next one overwrites.
    char digest_text[2 * sizeof digest + 1];
    for (size_t i = 0; i < sizeof digest; i++)
    {
        std::snprintf(digest_text + 2 * i, 3, "%02x", digest[i]);
    }

    // The values of the last tic played, one per player slot ("-" for an
    // empty slot).
    char consistency_text[4 * MAXPLAYERS + 1] = "";
    // The last played tic is gametic - 1, divided by ticdup and wrapped to 128 entries. With
    // gametic 301 and ticdup 2 this is 300 / 2 = 150, and 150 & 127 = 22. At tic 0 the slot is 0.
    const int slot = (gametic > 0 ? (gametic - 1) / (ticdup > 0 ? ticdup : 1) : 0) & 127;
    size_t at = 0;
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        const int written = playeringame[i]
                                ? std::snprintf(consistency_text + at, sizeof consistency_text - at, "%s%d",
                                                i ? " " : "", consistancy[i][slot])
                                : std::snprintf(consistency_text + at, sizeof consistency_text - at, "%s-",
                                                i ? " " : "");
        at += static_cast<size_t>(written > 0 ? written : 0);
    }
    NET_Log("game: level %d ended at tic %d, consistency %s, state digest %s", gamemap, gametic, consistency_text,
            digest_text);
}

void D_QuitNetGame(void)
{
    // A hosted server closes first. The client is stepped along with it, since this node's own
    // client is among those that must answer the disconnect.
    if (server_initialized)
    {
        I_Printf(PRINT_WARNING, "SV: Shutting down server...\n");
        NET_SV_DisconnectAll();
        const uint32_t start_time = I_GetTimeMS();
        while (NET_SV_AnyActive())
        {
            // Clients that no longer answer would keep NET_SV_AnyActive true, so the wait is
            // bounded by NET_DISCONNECT_GIVE_UP.
            if (I_GetTimeMS() - start_time > NET_DISCONNECT_GIVE_UP)
            {
                I_Printf(PRINT_WARNING, "SV: Timed out waiting for clients to disconnect.\n");
                NET_CL_Run();
                NET_SV_Run();
                break;
            }
            NET_CL_Run();
            NET_SV_Run();
            net_client_delay(1);
        }
    }
    NET_CL_Disconnect();
    // The network module goes last because the disconnects above may still send through it. Its
    // Shutdown entry is optional.
    if (netlib_module.Shutdown != nullptr)
    {
        netlib_module.Shutdown();
    }
}

void D_ConnectNetGame(void)
{
    bool side_view = false;
    if (M_ParmExists("-left"))
    {
        // A full turn is 2^32, so 0x40000000 is a quarter turn, 90 degrees; -right uses
        // 0xC0000000, 270 degrees. If both are given, -right wins because it is tested second.
        viewangleoffset = 0x40000000u;
        side_view = true;
    }
    if (M_ParmExists("-right"))
    {
        viewangleoffset = 0xC0000000u;
        side_view = true;
    }
    connect_data = {};
    connect_data.gamemode = gamemode;
    connect_data.gamemission = gamemission;
    connect_data.lowres_turn = TurningResolution();
    // A side view only watches, so it joins as a drone and takes no player slot.
    connect_data.drone = side_view || M_ParmExists("-drone") ? 1 : 0;
    connect_data.max_players = 4;
    static bool quit_registered;
    // Registered before any connection exists, so an exit from the lobby already finds it, and
    // only once even if this function runs again.
    if (!quit_registered)
    {
        I_AtExitPrio(D_QuitNetGame, true, "D_QuitNetGame", 1);
        quit_registered = true;
    }
    player_class = connect_data.player_class;

    net_addr_t *addr = nullptr;
    char address_text[128] = "";
    // Hosting takes precedence over -autojoin and -connect. The node's own client reaches the
    // server through the loop module, while netlib_module serves the other machines.
    if (M_ParmExists("-server") || M_ParmExists("-privateserver"))
    {
        NET_SV_Init();
        NET_SV_AddModule(&net_loop_server_module);
        NET_SV_AddModule(&netlib_module);
        NET_SV_RegisterWithMaster();
        net_loop_client_module.InitClient();
        addr = net_loop_client_module.ResolveAddress(nullptr);
        NET_ReferenceAddress(addr);
    }
    else if (M_ParmExists("-autojoin"))
    {
        addr = FindLANServer();
        if (addr == nullptr)
        {
            I_ErrorInternal("D_InitNetGame", "No server found on local LAN");
        }
    }
    int p = M_CheckParmWithArgs("-connect", 1);
    if (p != 0 && !(M_ParmExists("-server") || M_ParmExists("-privateserver")))
    {
        // -connect overrides -autojoin, so the reference FindLANServer took is given back before
        // addr is replaced.
        NET_ReleaseAddress(addr);
        netlib_module.InitClient();
        addr = netlib_module.ResolveAddress(myargv[p + 1]);
        if (addr == nullptr)
        {
            I_ErrorInternal("D_InitNetGame", "Unable to resolve '%s'\n", myargv[p + 1]);
        }
        NET_ReferenceAddress(addr);
    }

    if (addr != nullptr)
    {
        if (M_ParmExists("-drone"))
        {
            connect_data.drone = 1;
        }
        // The text is made before the attempt because both the failure and the success message
        // need it.
        addr->module->AddrToString(addr, address_text, sizeof address_text);
        if (!NET_CL_Connect(addr, &connect_data))
        {
            I_ErrorInternal("D_InitNetGame", "Failed to connect to %s:\n%s\n", address_text,
                            net_client_reject_reason != nullptr ? net_client_reject_reason : "");
        }
        I_Printf(PRINT_INFO, "D_InitNetGame: Connected to %s\n", address_text);
        // Ends the reference taken on whichever path supplied addr; nothing below uses the
        // pointer.
        NET_ReleaseAddress(addr);
        NET_WaitForLaunch();
        netgame = true;
    }
    // Sets the network rules without a server. If no client is connected, D_CheckNetGame then goes
    // on with the local settings.
    if (M_ParmExists("-solo-net"))
    {
        netgame = true;
        solonet = true;
    }
}

void D_CheckNetGame(void)
{
    if (netgame)
    {
        autostart = true;
    }
    net_gamesettings_t settings;
    // Cleared first so that fields not filled below, such as the classes of the other players,
    // have a defined value when the record is sent.
    std::memset(&settings, 0, sizeof settings);
    // The settings carry both in a byte.
    settings.ticdup = IntParm("-dup", 1, 1, 255);
    settings.extratics = IntParm("-extratics", 1, 0, 255);
    settings.deathmatch = deathmatch;
    settings.episode = startepisode;
    settings.nomonsters = nomonsters;
    settings.fast = fastparm;
    settings.respawn = respawnparm;
    settings.map = startmap;
    settings.skill = startskill;
    settings.gameversion = gameversion;
    settings.lowres_turn = TurningResolution();
    settings.new_sync = M_ParmExists("-oldsync") ? 0 : 1;
    settings.timelimit = timelimit;
    settings.loadgame = startloadgame;
    // One player in slot 0 is the answer for a game without a server; a connected client gets
    // these from the server instead.
    settings.num_players = 1;
    settings.consoleplayer = 0;
    settings.classes[0] = player_class;
    settings.demo_version = demo_version;
    G_WriteOptions(settings.options);

    offsetms = 0;
    recvtic = 0;

    if (net_client_connected)
    {
        // The local settings are only a proposal. After the wait the whole record is replaced by
        // the client's agreed one, so values set above do not survive unless the server kept them.
        NET_CL_StartGame(&settings);
        BlockUntilStart();
        settings = *NET_CL_Settings();
    }
    // Done after the replacement, which would overwrite it. A drone has no slot of its own and
    // follows player 0.
    if (drone)
    {
        settings.consoleplayer = 0;
    }
    D_TakeNetSettings(settings);
}

void D_TakeNetSettings(const net_gamesettings_t &settings)
{
    if (settings.ticdup < 1)
    {
        I_ErrorInternal("D_StartNetGame", "invalid ticdup value (%d)", settings.ticdup);
    }
    ticdup = settings.ticdup;
    localplayer = settings.consoleplayer;
    new_sync = settings.new_sync;
    // This array and playeringame have separate sizes, hence the two loops. With num_players 2,
    // slots 0 and 1 are true and the rest false in both.
    for (int i = 0; i < NET_MAXPLAYERS; i++)
    {
        local_playeringame[i] = i < settings.num_players;
    }
    net_players_present = settings.num_players;
    if (settings.lowres_turn)
    {
        I_Printf(PRINT_WARNING, "NOTE: Turning resolution is reduced; this is probably because there is a "
                                "client recording a Vanilla demo.\n");
    }

    demo_version = settings.demo_version;
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        playeringame[i] = i < settings.num_players;
    }
    // Version 0 counts as 109 and must be changed before the test below, which chooses how the
    // option bytes are read.
    if (demo_version == 0)
    {
        demo_version = 109;
    }
    // The same option bytes are read by different functions: 109 turns compatibility on and uses
    // G_ReadOptions, every other version uses G_ReadGameOptions. demo_version therefore has to be
    // final here.
    if (demo_version == 109)
    {
        compatibility = true;
        G_ReadOptions(settings.options);
    }
    else
    {
        G_ReadGameOptions(settings.options);
    }

    startloadgame = settings.loadgame;
    deathmatch = settings.deathmatch;
    lowres_turn = settings.lowres_turn;
    startmap = settings.map;
    G_TakeOption(&nomonsters, settings.nomonsters, "network game");
    startskill = settings.skill;
    G_TakeOption(&fastparm, settings.fast, "network game");
    startepisode = settings.episode;
    G_TakeOption(&respawnparm, settings.respawn, "network game");
    // A host of another build may send any 32 bits.
    timelimit =
        static_cast<int>(M_HoldInteger("network game", "timelimit", "", settings.timelimit, 0, TIMELIMIT_MAX));
    consoleplayer = settings.consoleplayer;

    I_Printf(PRINT_INFO, " startskill %i  deathmatch: %i  startmap: %i  startepisode: %i\n", startskill, deathmatch,
             startmap, startepisode);
    // Slots count from 0 but are shown from 1: slot 0 of two prints as player 1 of 2.
    I_Printf(PRINT_INFO, " player %i of %i (%i nodes)\n", consoleplayer + 1, settings.num_players,
             settings.num_players);
}
