// The network game's start and end (d_netgame.cpp): the entry points the
// start-up calls are declared with the client (net/net_client.h); here are
// the game global the connect data sets and the steps of the window that
// waits for the launch, which the window's loop runs and tests drive.
#pragma once

#include "net/net_defs.h"
#include "textui/txt_window.h"

extern int player_class;

// Opens the wait window (the text screen already started) with its
// "Please wait..." text, its Cancel action and its place; expected is the
// -nodes count (0 none).
txt_window_t *NET_OpenLobbyWindow(int expected);
// Brings the window up to date with the lobby data and the master
// server's answer, launching when the expected nodes are present.
void NET_RefreshLobbyWindow(void);

// Writes to the network log, in a network game, the tic at which the level
// ended, every player's consistency value of the last tic and a digest of
// the play state the nodes share (players, things, the game's random
// generators; not what is drawn only for the local screen), so that the
// logs of the nodes of one game can be compared at the level's end.
void D_LogLevelEnd(void);

// Takes the settings the game was started with (a host's, or the local ones
// without a server) into the game: tic duplication, players, level, skill,
// options and time limit, each held to what the game plays.
void D_TakeNetSettings(const net_gamesettings_t &settings);
