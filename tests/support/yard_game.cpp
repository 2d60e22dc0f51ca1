// The yard as a game in play: see yard_game.h.
#include "support/yard_game.h"

#include "actors/p_player.h"
#include "frame/g_game.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "support/map_loader.h"
#include "support/view_screen.h"
#include "support/yard_level.h"
#include "world/p_setup.h"

namespace kvtest
{

// The player must be marked for rebirth and the old level's memory reset before P_SetupLevel runs.
void StartYardLevelAfresh()
{
    G_ClearDirtyLists();
    ResetLevelMemory();
    players[0].playerstate = PLAYER_REBORN;
    P_SetupLevel(1, 1);
}

void StartYardGame(const TempDir &dir)
{
    frame_hooks.set_music_cheat = [](int) {};
    frame_hooks.save_finished = []() {};
    frame_hooks.start_title = []() {};
    // The three arguments are ignored: whatever is asked for, the yard's MAP01 starts.
    frame_hooks.init_new = [](int, int, int) { StartYardLevelAfresh(); };
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        playeringame[i] = i == 0;
    }
    consoleplayer = displayplayer = 0;
    // Clears what an earlier test left in the player; playerstate follows because this assignment
    // would overwrite it.
    players[0] = player_t{};
    players[0].playerstate = PLAYER_REBORN;
    gameepisode = gamemap = 1;
    G_ClearDirtyLists();
    // This already sets the level up, so the player setup above has to come first.
    LoadYardLevel(WriteYardFiles(dir));
    gamestate = GAMESTATE_LEVEL;
    gameaction = GAMEACTION_NONE;
    SetViewScreen(200, false);
}

} // namespace kvtest
