// Level start and completion: new games, level loads, the end of a level
// with its intermission record, the choice of the next level, and the
// spawn helpers of players.
#pragma once

#include "state/d_state.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "actors/p_deh.h"
#include "actors/p_player.h"
#include "audio/s_sound.h"
#include "menus/m_menu.h"
#include "net/net_client.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "world/p_setup.h"

extern int umapinfo_partimes;   // the intermission shows map-info par times


// Statistics report capture (filled at completion with -statdump).
constexpr int MAX_CAPTURES = 32;
extern wminfo_t captured_stats[MAX_CAPTURES];
extern int num_captured_stats;


// Reset of the whole inventory at the next level load, and its skip.
// The level's totals and how it was left.

extern int ignore_pistolstart;

void G_InitNew(int skill, int episode, int map);
void G_DoLoadLevel(void);
// What G_DoLoadLevel sets the level up with: P_SetupLevel (a test may
// point it at a recording version).
extern void (*setup_level_hook)(int episode, int map);
void G_DoCompleted(void);
void G_WorldDone(void);
int G_GotoNextLevel(int *pEpi, int *pMap);
int G_CheckSpot(int playernum, mapthing_t *mthing);
void G_DeathMatchSpawnPlayer(int playernum);
void G_PlayerReborn(int player);
void G_PlayerFinishLevel(int player);
const char *G_GetLevelTitle(void);

// The level time as the statistics line writes it: "1:35.00", "1:00:00.00".
void G_FormatLevelTime(char *buffer, size_t size, int tics);


// The next line of levelstat.txt starts the file over, as for the first
// level completed in the run; later ones are appended.
void G_ResetLevelStat(void);
