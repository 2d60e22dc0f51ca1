// An in-process network game for tests: the server and several clients of
// this program over the lossy hub, driven by the manual clock.  The clients
// take turns through the client's state swap; the harness plays the part
// of the network game start (launch and settings; the client itself takes
// its local player from the game start) and of the tic
// builder, and records every tic each client hands to the tic buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "core/d_ticcmd.h"
#include "net/net_client.h"
#include "state/g_hooks.h"
#include "support/lossy_hub.h"
#include "support/manual_clock.h"

namespace kvtest
{

// The command player p builds for tic t in every harness game.
ticcmd_t NetGameCommand(int player, int tic);

// One tic as a client handed it on: the player's flag and command.
struct ReceivedTic
{
    int tic;
    int ingame[NET_MAXPLAYERS];
    ticcmd_t cmds[NET_MAXPLAYERS];
};

struct NetGameClient
{
    net_client_save_t *save = nullptr;
    int end = 0;
    bool is_drone = false;
    bool silent = false;  // no longer polled
    int maketic = 0;
    std::vector<ReceivedTic> received;
};

class NetGame
{
  public:
    explicit NetGame(const LossyPattern &pattern);
    ~NetGame();
    NetGame(const NetGame &) = delete;
    NetGame &operator=(const NetGame &) = delete;

    // A client at hub end `end`; its index, or -1 when the connection failed
    // (the reason is then in net_client_reject_reason of that client).
    int Connect(int end, bool as_drone, int mode = 2, int mission = 1, int max_players = 4,
                const char *name = "Player");
    // Runs f with client c's state in place.
    template <typename F>
    void With(int c, F f)
    {
        SwapIn(c);
        f();
        SwapOut(c);
    }
    // Steps of 1 ms: every client that is not silent polls and builds up
    // to target_tics tics, then the server runs and the hub moves on.
    void Pump(int steps, int target_tics = 0);
    // Pumps until every playing client received target_tics tics or the
    // step budget ends; true when all arrived.
    bool PlayUntil(int target_tics, int max_steps);

    // Raw reliable packets from client c's end, as the game start sends them.
    void SendReliable(int c, int type, const std::vector<byte> &body);
    void Launch(int c);
    void SendGameStart(int c, const net_gamesettings_t &settings);
    // Launches from the controller c, sends every client's game start and
    // pumps until all are in the game.
    bool StartGame(int controller, const net_gamesettings_t &settings, int max_steps = 5000);

    ManualClock clock;
    std::vector<NetGameClient> clients;

  private:
    void SwapIn(int c);
    void SwapOut(int c);
    uint8_t reliable_seq_[kHubEnds] = {};
    frame_hooks_t saved_hooks_;
    void (*saved_delay_)(int);
};

// Settings for a cooperative game of the harness.
net_gamesettings_t NetGameSettings(int extratics);

} // namespace kvtest
