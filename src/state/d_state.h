// The shared state of the game flow: game state and pending action, the
// current game's episode, map and skill, the players, the level's totals,
// and the switches of network play, demos and start-up that many modules
// read.  Plain globals of the main thread, defined in d_state.cpp (and a
// few in the frame's files that write them); written by the frame's
// start-up, tic running and game flow, the players also by the actors.
#pragma once

#include "core/kv_types.h"
#include "core/d_mode.h"
#include "core/m_random.h"
#include "core/d_ticcmd.h"
#include "state/p_playerrec.h"

typedef enum : int
{
    GAMESTATE_LEVEL = 0,
    GAMESTATE_INTERMISSION = 1,
    GAMESTATE_FINALE = 2,
    GAMESTATE_DEMOSCREEN = 3,
} gamestate_t;

typedef enum : int
{
    GAMEACTION_NONE = 0,
    GAMEACTION_LOAD_LEVEL = 1,
    GAMEACTION_NEW_GAME = 2,
    GAMEACTION_LOAD_GAME = 3,
    GAMEACTION_SAVE_GAME = 4,
    GAMEACTION_PLAY_DEMO = 5,
    GAMEACTION_COMPLETED = 6,
    GAMEACTION_VICTORY = 7,
    GAMEACTION_WORLD_DONE = 8,
    GAMEACTION_SCREENSHOT = 9,
    GAMEACTION_RELOAD_LEVEL = 10,
    GAMEACTION_LOAD_AUTOSAVE = 11,
    GAMEACTION_SAVE_AUTOSAVE = 12,
    GAMEACTION_REWIND = 13,
} gameaction_t;

typedef enum : int
{
    SKILL_NONE = -2,     // startskill: not given
    SKILL_NOTHINGS = -1, // startskill: -skill 0
    SKILL_1 = 0,
    SKILL_2 = 1,
    SKILL_3 = 2,
    SKILL_4 = 3,
    SKILL_5 = 4,
    SKILL_CUSTOM = 5,
} skill_t;

// Players in the tic buffer and network sets.
constexpr int NET_MAXPLAYERS = 8;

// Game state and the one-slot request mailbox performed by the next tic.
extern gamestate_t gamestate;
extern gameaction_t gameaction;

// The current game.
extern skill_t gameskill;
extern int gameepisode;   // from 1
extern int gamemap;       // from 1
// gametic, the game tics run since start-up, and demo_version, the
// compatibility level (complevel_t), belong to the random generator in core
// (core/m_random.h), which reads them.
extern int leveltime;     // tics played in the current level
extern int totalleveltimes; // tics of the completed levels of this game

// The level time one tic on.  After its last value it starts again from 0:
// its low 31 bits go on as in a 32-bit count that wraps, its remainders
// start again from 0, and it never turns negative.
constexpr int G_NextLevelTime(int time)
{
    return time == INT32_MAX ? 0 : time + 1;
}
// The tics from the level time then to the level time now, on the same
// rule: the clock's readings are taken on its circle of 2^31 tics, so a
// difference stays right across the restart at 0 (then, read before the
// restart, lies less than a whole circle back).
constexpr int G_LevelTicsSince(int then, int now)
{
    return static_cast<int>((static_cast<uint32_t>(now) - static_cast<uint32_t>(then)) & 0x7FFFFFFFu);
}
// Whether the level clock has run on from the reading then to now, across
// the restart at 0 as anywhere else: less than half its circle forward (a
// clock set back, by a rewind or a load, has not run on).
constexpr bool G_LevelClockRan(int then, int now)
{
    const int tics = G_LevelTicsSince(then, now);
    return tics > 0 && tics < (1 << 30);
}

// The level's totals: counted monsters, items and secrets (the level set-up
// counts them, the game flow's intermission reads them).
extern int totalkills, totalitems, totalsecret;

// Players.
extern int consoleplayer;   // the player at this keyboard
extern int displayplayer;   // the player whose view is shown
extern int playeringame[MAXPLAYERS];
extern player_t players[MAXPLAYERS];

// Network play.
extern int netgame;         // a network game runs (also solonet)
extern int solonet;         // -solo-net: network rules, one player
extern int deathmatch;      // 0 co-op, 1 deathmatch, 2 altdeath, 3
extern int ticdup;          // game tics per network set, >= 1

// Demos.
extern int demoplayback;
extern int demorecording;
extern int netdemo;
extern int singledemo;      // demo given on the command line
extern int timingdemo;      // -timedemo
extern int fastdemo;        // -fastdemo
extern int singletics;      // one tic per call, no network polling

// Compatibility and play rules.
extern int strictmode;      // only what a classic engine could produce
extern int critical;        // demos, network play: no optional changes
extern int casual_play;     // no demo, no network game, no fake demo

// Monsters and start options of the command line.
extern int respawnparm;
extern int fastparm;
extern int nomonsters;
extern int devparm;
extern int modifiedgame;    // add-on data files were loaded

// Interface state.
extern int paused;          // 1 game pause, 2 demo/title pause
extern int menuactive;
extern int usergame;        // a game the player started (may be saved)
extern int precache;        // level set-up loads the level's pictures at once
extern int viewactive;      // the 3D view, not only the automap
extern int nodrawers;       // -nodraw: no frame composition
extern int noblit;          // -noblit: frames are not presented
extern int advancedemo;     // request: advance the title loop

// The part of a tic the frame being drawn shows (FRACUNIT: the whole tic),
// set by the frame composition for the renderer's interpolation.
extern int fractionaltic;

// leveltime of the previous tic (interpolation: a new tic has run).
extern int oldleveltime;

// The slow-motion switch and the game speed that follows from it.
extern int slow_motion;

extern int realtic_clock_rate;
extern int slow_motion_factor;

// How the level was left, and the reset of the whole inventory at the next
// level load.
extern int secretexit;
extern int reset_inventory;

// Par times in seconds.
extern int qzx_pars[6][10];     // episodes 1-6, maps 1-9 (column 0 unused)
extern int qzx_cpars[35];       // commercial maps 1-35

// Player corpses of network games.
extern struct mobj_s **bodyque;
extern int bodyqueslot;
extern int bodyquesize;
