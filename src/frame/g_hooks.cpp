// The game flow's side of state/g_hooks.h: the table the subsystems call
// the frame through, filled with the frame's functions before the program
// starts (a constant initializer, so no start-up step can run before it).
#include "state/g_hooks.h"
#include "frame/d_files.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/d_display.h"
#include "screens/f_wipe.h"
#include "frame/g_compat.h"
#include "frame/g_level.h"
#include "frame/g_weapon.h"
#include "frame/g_game.h"
#include "frame/i_video.h"
#include "frame/i_palette.h"
#include "frame/i_gyro.h"
#include "frame/m_input.h"
#include "frame/d_files.h"
#include "frame/d_main.h"
#include "frame/d_titleloop.h"
#include "frame/frame_standin.h"
#include "frame/g_game.h"
#include "frame/g_ticcmd.h"
#include "frame/i_input.h"
#include "frame/m_screenshot.h"
#include "state/g_input.h"

#include <SDL.h>

namespace
{

void NewGameRequest(int skill, int episode, int map)
{
    if (demorecording)
    {
        qmr_cheating = 0;
    }
    d_skill = static_cast<skill_t>(skill);
    d_episode = episode;
    d_map = map;
    gameaction = GAMEACTION_NEW_GAME;
}

// The menus want the gyro's sensor events only while a menu is open (the
// gyro calibration reads them); the queue is emptied either way.
void MenuSensors(bool menu_open)
{
    if (!joy_enable)
    {
        return;
    }
    SDL_EventState(SDL_CONTROLLERSENSORUPDATE, menu_open && gyro_supported ? SDL_ENABLE : SDL_IGNORE);
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_CONTROLLERSENSORUPDATE);
}

void TextInput(bool on)
{
    text_input_enabled = on;
    if (vanilla_keyboard_mapping)
    {
        return;
    }
    if (on)
    {
        SDL_StartTextInput();
    }
    else
    {
        SDL_StopTextInput();
    }
}

void Screenshot(bool clean)
{
    if (clean)
    {
        clean_screenshot = 1;
    }
    gameaction = GAMEACTION_SCREENSHOT;
}

bool SavesPerDataset(void)
{
    return organize_savefiles == 1;
}

void StartTitle(void)
{
    demosequence = -1;
    demoplayback = 0;
    advancedemo = 1;
}

} // namespace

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

// The finale's stage changes wipe: the melt in strict mode, else the
// configured kind.
void ForceWipe(void)
{
    wipegamestate = -1;
    screen_wipe_internal = strictmode ? int(WIPE_MELT) : screen_wipe;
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
    G_ClearInput,
    NewGameRequest,
    MenuSensors,
    TextInput,
    Screenshot,
    StartTitle,
    G_EndSlowMotion,
    SavesPerDataset,
    ForceWipe,
};
