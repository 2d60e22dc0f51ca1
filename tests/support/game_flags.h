// The game-wide flags that say what kind of game runs and where the flow
// stands (mode, state, pending action, network, demo, menu and pause
// flags, the compatibility level), saved by a fixture member and put back
// when it goes away: tests that set them up for their own case leave the
// next test the process as they found it.
#pragma once

#include "core/d_mode.h"
#include "state/d_state.h"

namespace kvtest
{

struct SavedGameFlags
{
    SavedGameFlags();
    ~SavedGameFlags();
    SavedGameFlags(const SavedGameFlags &) = delete;
    SavedGameFlags &operator=(const SavedGameFlags &) = delete;

    gamemode_t mode;
    gamestate_t state;
    gameaction_t action;
    int netgame, solonet, deathmatch;
    int demoplayback, demorecording, netdemo, singledemo;
    int strictmode, critical, casual_play, demo_version;
    int paused, menuactive, usergame;
    int consoleplayer, displayplayer;
};

} // namespace kvtest
