// The in-process network game of the tests.
#include "support/net_game.h"

#include <cstring>

#include <gtest/gtest.h>

#include "net/net_packet.h"
#include "net/net_server.h"

namespace kvtest
{
namespace
{

// Plays a whole network game in one process by letting several clients share the client code's
// single set of globals. With swaps one client's saved state in, runs a call and swaps it out, and
// Pump does this for each client in turn before it runs the server and moves the hub and the
// clock. Tics that a client hands on come back through the store_net_tic hook into RecordTic,
// which finds its place through running and current. The constructor installs the hooks and sets
// up hub and server, so it comes before Connect, StartGame and PlayUntil, in that order.
NetGame *running;
// Index of the client whose state is in place, -1 between turns. RecordTic indexes clients with it
// unchecked, so tics may arrive only inside With.
int current = -1;

// Called once per player, and calls for one tic must follow each other: only the last entry is
// compared, so a tic that came back after another would get a second entry.
void RecordTic(int tic, int player, const ticcmd_t *cmd, int ingame)
{
    std::vector<ReceivedTic> &received = running->clients[current].received;
    if (received.empty() || received.back().tic != tic)
    {
        ReceivedTic entry;
        std::memset(&entry, 0, sizeof entry);
        entry.tic = tic;
        received.push_back(entry);
    }
    received.back().ingame[player] = ingame;
    if (ingame)
    {
        received.back().cmds[player] = *cmd;
    }
}

// Ignores the requested length: each wait inside the client moves the manual clock by 1 ms and the
// hub by one step, so no real time passes.
void StepDelay(int)
{
    running->clock.Advance(1);
    HubStep();
}

} // namespace

// Depends on nothing but its arguments, so a test can compute the expected command again. Player 1
// at tic 10 gets forwardmove 83 - 50 = 33, sidemove 31 - 20 = 11, angleturn 2561 and buttons 2.
ticcmd_t NetGameCommand(int player, int tic)
{
    ticcmd_t cmd;
    std::memset(&cmd, 0, sizeof cmd);
    cmd.forwardmove = static_cast<int8_t>((tic * 7 + player * 13) % 101 - 50);
    cmd.sidemove = static_cast<int8_t>((tic * 3 + player) % 41 - 20);
    cmd.angleturn = static_cast<int16_t>(tic * 256 + player);
    cmd.buttons = static_cast<uint8_t>(tic & 3);
    cmd.consistancy = static_cast<int16_t>(tic & 0xff);  // one byte on the wire
    return cmd;
}

net_gamesettings_t NetGameSettings(int extratics)
{
    net_gamesettings_t settings;
    std::memset(&settings, 0, sizeof settings);
    settings.ticdup = 1;
    settings.extratics = extratics;
    settings.skill = 2;
    settings.episode = 1;
    settings.map = 1;
    settings.new_sync = 1;
    return settings;
}

NetGame::NetGame(const LossyPattern &pattern)
{
    running = this;
    saved_hooks_ = frame_hooks;
    saved_delay_ = net_client_delay;
    frame_hooks.store_net_tic = RecordTic;
    net_client_delay = StepDelay;
    HubReset(pattern);
    NET_SV_Init();
    NET_SV_AddModule(&hub_server_module);
}

// The hooks go back before running is cleared, because RecordTic and StepDelay use that pointer
// without a check.
NetGame::~NetGame()
{
    frame_hooks = saved_hooks_;
    net_client_delay = saved_delay_;
    server_initialized = false;
    running = nullptr;
}

// The same exchange serves both directions, so calls must pair up. With must not be nested: the
// inner SwapOut would set current to -1 while the outer client is still at work.
void NetGame::SwapIn(int c)
{
    current = c;
    NET_CL_Swap(clients[c].save);
}

void NetGame::SwapOut(int c)
{
    NET_CL_Swap(clients[c].save);
    current = -1;
}

int NetGame::Connect(int end, bool as_drone, int mode, int mission, int max_players, const char *name)
{
    NetGameClient client;
    client.save = NET_CL_NewSave();
    client.end = end;
    client.is_drone = as_drone;
    // Added before the outcome is known, so a failed client keeps its index and its reject reason.
    // PlayUntil waits for it too unless the test marks it silent.
    clients.push_back(client);
    const int c = static_cast<int>(clients.size()) - 1;

    net_connect_data_t data;
    std::memset(&data, 0, sizeof data);
    data.gamemode = mode;
    data.gamemission = mission;
    data.drone = as_drone ? 1 : 0;
    data.max_players = max_players;
    char *saved_name = net_player_name;
    net_player_name = const_cast<char *>(name);
    bool ok = false;
    With(c, [&] { ok = NET_CL_Connect(HubServerAddr(end), &data); });
    net_player_name = saved_name;
    return ok ? c : -1;
}

void NetGame::Pump(int steps, int target_tics)
{
    for (int s = 0; s < steps; s++)
    {
        for (int c = 0; c < static_cast<int>(clients.size()); c++)
        {
            NetGameClient &client = clients[c];
            if (client.silent)
            {
                continue;
            }
            With(c, [&] {
                if (!net_client_connected)
                {
                    return;
                }
                NET_CL_Run();
                // At most one tic per step, and never 8 or more beyond recvtic: with recvtic at 0,
                // tics 0 to 7 are built and then the client waits. The default target of 0 builds
                // none.
                if (!client.is_drone && client_state == NET_CLIENT_IN_GAME && client.maketic < target_tics &&
                    client.maketic < recvtic + 8)
                {
                    const ticcmd_t cmd = NetGameCommand(NET_CL_Settings()->consoleplayer, client.maketic);
                    NET_CL_SubmitTiccmd(&cmd, client.maketic);
                    client.maketic++;
                }
            });
        }
        NET_SV_Run();
        HubStep();
        clock.Advance(1);
    }
}

bool NetGame::PlayUntil(int target_tics, int max_steps)
{
    // Arrival is checked every 10 steps, so the budget rounds up: 25 allows 30 steps.
    for (int s = 0; s < max_steps; s += 10)
    {
        Pump(10, target_tics);
        bool all = true;
        for (const NetGameClient &client : clients)
        {
            if (!client.silent && static_cast<int>(client.received.size()) < target_tics)
            {
                all = false;
            }
        }
        if (all)
        {
            return true;
        }
    }
    return false;
}

void NetGame::SendReliable(int c, int type, const std::vector<byte> &body)
{
    const int end = clients[c].end;
    // The type goes high byte first with the top bit set as the reliable mark, then a sequence
    // number counted per hub end, which wraps from 255 to 0.
    std::vector<byte> data = {static_cast<byte>(0x80 | (type >> 8)), static_cast<byte>(type & 0xff),
                              reliable_seq_[end]++};
    data.reserve(data.size() + body.size());
    data.insert(data.end(), body.begin(), body.end());
    HubSendToServer(end, data);
}

void NetGame::Launch(int c)
{
    SendReliable(c, NET_PACKET_LAUNCH, {});
}

void NetGame::SendGameStart(int c, const net_gamesettings_t &settings)
{
    net_packet_t *packet = NET_NewPacket(100);
    NET_WriteSettings(packet, &settings);
    SendReliable(c, NET_PACKET_GAMESTART, std::vector<byte>(packet->data, packet->data + packet->len));
    NET_FreePacket(packet);
}

bool NetGame::StartGame(int controller, const net_gamesettings_t &settings, int max_steps)
{
    Launch(controller);
    // Gives the launch time to cross the hub and be handled before the settings follow.
    Pump(50);
    for (int c = 0; c < static_cast<int>(clients.size()); c++)
    {
        SendGameStart(c, settings);
    }
    for (int s = 0; s < max_steps; s += 10)
    {
        Pump(10);
        bool all = true;
        for (int c = 0; c < static_cast<int>(clients.size()); c++)
        {
            With(c, [&] { all = all && client_state == NET_CLIENT_IN_GAME; });
        }
        if (all)
        {
            return true;
        }
    }
    return false;
}

} // namespace kvtest
