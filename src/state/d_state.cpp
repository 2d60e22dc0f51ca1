// The shared state of the game flow (see d_state.h): game state, episode,
// map, skill, tics, players in game and the demo and network switches that
// the start-up, the ticker, the responders and the drawers all read.  The
// random generator's clock and compatibility level live with it in core.
#include "state/d_state.h"

gamestate_t gamestate = GAMESTATE_DEMOSCREEN;
gameaction_t gameaction = GAMEACTION_NONE;

skill_t gameskill = SKILL_3;
int gameepisode = 1;
int gamemap = 1;
int leveltime = 0;
int totalleveltimes = 0;

int consoleplayer = 0;
int displayplayer = 0;
int playeringame[MAXPLAYERS];
player_t players[MAXPLAYERS];

int netgame = 0;
int solonet = 0;
int deathmatch = 0;
int ticdup = 1;

int demoplayback = 0;
int demorecording = 0;
int netdemo = 0;
int singledemo = 0;
int timingdemo = 0;
int fastdemo = 0;
int singletics = 0;

int strictmode = 0;
int critical = 0;
int casual_play = 1;

int respawnparm = 0;
int fastparm = 0;
int nomonsters = 0;
int devparm = 0;
int modifiedgame = 0;

int paused = 0;
int menuactive = 0;
int usergame = 0;
int precache = 1;
int viewactive = 1;
int nodrawers = 0;
int noblit = 0;
int advancedemo = 0;
