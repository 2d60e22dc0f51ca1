// The main loop and the tic runner: real time becomes ticcmd sets and game
// tics; the title-loop advance; the game speed; casual play.
#pragma once

#include "state/d_state.h"
#include "state/d_gameopts.h"
#include "frame/d_ticcmd.h"

constexpr int BACKUPTICS = 128;

// One set of the tic buffer.
typedef struct
{
    ticcmd_t cmds[NET_MAXPLAYERS];
    int ingame[NET_MAXPLAYERS];
} ticcmd_set_t;

extern ticcmd_set_t ticdata[BACKUPTICS];
extern int maketic;
extern int lasttime;
extern int skiptics;
extern int oldentertics;
extern ticcmd_t *netcmds;

// The main loop; never returns.
[[noreturn]] void D_MainLoop(void);
// One pass of the main loop: run the due tics, then draw a frame.
void D_RunFrame(void);
// Runs the tics that are due and whose commands are in; a play tic that ran
// over its work budget is the last of the call, the rest wait for the next.
void TryRunTics(void);
void NetUpdate(void);
// Pumps and dispatches the events, then builds one set; 1 when built.
int BuildNewTic(void);
// The input half of BuildNewTic (pump, per-tic readings, responders).
void G_ProcessEvents(void);
// The adjusted time (in tics) that NetUpdate builds sets against.
int D_AdjustedTime(void);
void D_DoAdvanceDemo(void);
void G_SetTimeScale(void);
void D_UpdateCasualPlay(void);
