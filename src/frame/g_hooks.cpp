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
#include "state/am_marks.h"
#include "core/m_array.h"
#include "render/r_view.h"
#include "saves/p_saveg.h"
#include "world/p_setup.h"
#include <cstring>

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

// The first stash of the map leaves `levels`: its changed lines and sides
// become the level's lists again, marked as changed.
void TakeLevelStash(int episode, int map)
{
    const int n = levels ? array_size(levels) : 0;
    for (int i = 0; i < n; ++i)
    {
        if (levels[i].episode != episode || levels[i].map != map)
        {
            continue;
        }
        const level_changes_t entry = levels[i];
        std::memmove(&levels[i], &levels[i + 1], static_cast<size_t>(n - i - 1) * sizeof(level_changes_t));
        array_ptr(levels)->length = n - 1;
        if (entry.dirty_lines)
        {
            M_ArrayFree(dirty_lines);
            dirty_lines = entry.dirty_lines;
            const auto *list = static_cast<const dirty_line_t *>(dirty_lines);
            for (int k = 0; k < array_size(static_cast<byte *>(dirty_lines)); ++k)
            {
                lines[list[k].line].dirty = 1;
            }
        }
        if (entry.dirty_sides)
        {
            M_ArrayFree(dirty_sides);
            dirty_sides = entry.dirty_sides;
            const auto *list = static_cast<const dirty_side_t *>(dirty_sides);
            for (int k = 0; k < array_size(static_cast<byte *>(dirty_sides)); ++k)
            {
                sides[list[k].side].dirty = 1;
            }
        }
        return;
    }
}

void RewindEnterMap(int episode, int map)
{
    gameepisode = episode;
    gamemap = map;
    gamemapinfo = G_LookupMapinfo(episode, map);
    markpointnum = 0;
    G_ResetRewind();
    D_UpdateCasualPlay();
    G_DoLoadLevel();
    G_UpdateInitialLoadout();
    TakeLevelStash(episode, map);
}

void RewindRestored(void)
{
    G_ClearInput();
    if (!freelook)
    {
        players[consoleplayer].pitch = 0;
    }
    gamestate = GAMESTATE_LEVEL;
    G_EndSlowMotion();
    shake = 0;
    if (freecam.mobj)
    {
        freecam.mobj->thinker.references--;
        freecam.mobj = nullptr;
    }
    ST_Start();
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
    G_InitNew,
    []() { return true_basetic; },
    [](int tic) { true_basetic = tic; },
    D_UpdateCasualPlay,
    RewindEnterMap,
    RewindRestored,
    G_ResetRewind,
    []() { return interval_tics > 0 ? interval_tics : 1; },
    [](int music) { zomusnum = music; },
};
