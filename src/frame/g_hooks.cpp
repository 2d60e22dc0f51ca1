// The game flow's side of state/g_hooks.h: the table the subsystems call
// the frame through, filled with the frame's functions before the program
// starts (a constant initializer, so no start-up step can run before it).
#include "state/g_hooks.h"
#include "frame/d_files.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/g_compat.h"
#include "frame/g_level.h"
#include "frame/g_weapon.h"
#include "frame/g_game.h"
#include "frame/i_video.h"
#include "frame/i_palette.h"
#include "frame/m_input.h"

#include <SDL2/SDL.h>

namespace
{

void D_StoreNetTic(int tic, int player, const ticcmd_t *cmd, int ingame)
{
    ticcmd_set_t *set = &ticdata[static_cast<unsigned int>(tic) % BACKUPTICS];
    if (ingame)
    {
        set->cmds[player] = *cmd;
    }
    set->ingame[player] = ingame;
}

const char *SaveFolder(void)
{
    return basesavegame ? basesavegame : ".";
}

const char *SavegamePrefix(void)
{
    return savegamename ? savegamename : "";
}

int SavingPeriodicAutosave(void)
{
    return saving_periodic_autosave;
}

int MusicCheat(void)
{
    return zomusnum;
}

// The time a save took counts neither toward the next auto-save nor toward
// the rendering resolution.
void SaveFinished(void)
{
    G_ResetAutosaveCountdown();
    I_ResetDRS();
}

} // namespace

frame_hooks_t frame_hooks = {
    G_PlayerReborn,
    G_DeathMatchSpawnPlayer,
    G_GetNamedComplevel,
    G_ReloadDefaults,
    NetUpdate,
    G_ToggleFistChainsaw,
    G_ToggleShotgunSSG,
    G_AdjustSelection,
    G_WeaponSelectable,
    M_InputGameActive,
    G_ForceOlderCompSwitches,
    M_InputActivated,
    G_GetLevelTitle,
    M_InputDeactivated,
    []() { return qmr_cheating; },
    []() { return slot_state.block_cheat_keys != 0; },
    []() { return slot_state.block_automap_pad != 0; },
    []() { return correct_aspect_ratio != 0; },
    []() { return (SDL_GetModState() & KMOD_SHIFT) != 0; },
    D_StoreNetTic,
    SaveFolder,
    SavegamePrefix,
    SavingPeriodicAutosave,
    MusicCheat,
    SaveFinished,
    I_SetPalette,
};
