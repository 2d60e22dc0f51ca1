// The game flow's side of state/g_hooks.h: the table the subsystems call
// the frame through, filled with the frame's functions before the program
// starts (a constant initializer, so no start-up step can run before it).
#include "state/g_hooks.h"

#include <cmath>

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
#include "frame/i_gamepad.h"
#include "core/m_array.h"
#include "state/v_screen.h"
#include "frame/m_input.h"
#include "frame/d_files.h"
#include "frame/d_main.h"
#include "frame/d_titleloop.h"
#include "frame/d_event.h"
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

// Answers calls that the subsystems make on the frame through function pointers, for the menus,
// input screens, net code, saves and rewind. Several requests do no work on the spot: they set
// globals such as gameaction, resetneeded or wipegamestate, and the code that reads those acts
// later. Questions read the frame's variables and return at once. The rewind depends on order:
// RewindEnterMap loads the map first and only then lets TakeLevelStash put back the stashed
// changes, because the load empties the same lists.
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
    // With the gamepad switched off, neither the event state nor the queue is touched.
    if (!joy_enable)
    {
        return;
    }
    SDL_EventState(SDL_CONTROLLERSENSORUPDATE, menu_open && gyro_supported ? SDL_ENABLE : SDL_IGNORE);
    // Pumping first moves waiting device events into SDL's queue, so the flush removes them too
    // and a menu does not start with old sensor readings.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_CONTROLLERSENSORUPDATE);
}

void TextInput(bool on)
{
    // The flag is stored before the early return, so it follows the request even when the vanilla
    // keyboard mapping leaves SDL's text input alone.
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
        // The flag is only ever raised here; an ordinary screenshot does not lower one that is
        // still pending.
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
    // The slots form a ring, so tic BACKUPTICS lands in slot 0 again. A player who is not in the
    // game keeps the slot's old command, which makes ingame the value to test before reading cmds.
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

// The options screens' questions and requests (options_frame_t).
int OptionsFrame(int what, int arg)
{
    // Questions return their value straight from the case. Requests break out and return 0, as
    // does an unknown code, so 0 from a request says nothing about its success.
    switch (what)
    {
        case OF_GAMEPAD_OPEN: return gamepad != nullptr;
        case OF_GYRO_SUPPORTED: return gyro_supported;
        case OF_MAX_VIDEO_HEIGHT: return max_height_adjusted;
        case OF_OUTPUT_WIDTH: return video.width;
        case OF_OUTPUT_HEIGHT: return video.height;
        case OF_CALIBRATION_STATE: return cal.state;
        case OF_CALIBRATION_STEP: I_UpdateGyroCalibrationState(); break;
        case OF_RESET_VIDEO: resetneeded = true; break;
        case OF_TOGGLE_FULLSCREEN: toggle_fullscreen = true; break;
        case OF_REFRESH_RATE: setrefreshneeded = true; break;
        case OF_PALETTE_REBUILD:
        case OF_INIT_PALETTES: I_DeferredInitPalettes(); break;
        case OF_SET_SENSORS: I_SetSensorsEnabled(arg != 0); break;
        case OF_RESET_GAMEPAD: I_ResetGamepad(); break;
        case OF_WS_UPDATE_SLOTS: WS_UpdateSlots(); break;
        case OF_WS_RESET: WS_Reset(); break;
        case OF_WS_UPDATE_SELECTION: WS_UpdateSelection(); break;
        case OF_OPEN_GAMEPAD:
            // The open gamepad is closed before the index is checked, so an index out of range,
            // such as -1, serves to close the gamepad and open none.
            if (gamepad)
            {
                CloseGamepad();
            }
            if (arg >= 0 && arg < I_GamepadDeviceCount())
            {
                I_OpenGamepad(arg);
                return gamepad != nullptr;
            }
            return 0;
        case OF_SET_TIME_SCALE: G_SetTimeScale(); break;
        case OF_UPDATE_MOUSE: G_UpdateMouseVariables(); break;
        case OF_UPDATE_SIDE_MOVE: G_UpdateSideMove(); break;
        case OF_SET_BLOOD_COLOR: D_SetBloodColor(); break;
        case OF_SET_SAVE_FOLDER: D_SetSavegameDirectory(); break;
        case OF_INIT_COLOR: I_DeferredInitColor(); break;
        case OF_TOGGLE_VSYNC: I_ToggleVsync(); break;
        case OF_HUD_ANCHORING: I_UpdateHudAnchoring(); break;
        case OF_AUTOSAVE_COUNTDOWN: autosave_countdown = arg; break;
        case OF_FINISH_LEVEL: G_PlayerFinishLevel(arg); break;
        case OF_SET_SKILL_PARMS: G_SetSkillParms(static_cast<skill_t>(arg)); break;
        case OF_IGNORE_PISTOLSTART: ignore_pistolstart = 1; break;
        default: break;
    }
    return 0;
}

int InputBindings(int number, input_t *out, int max)
{
    if (number < 0 || number >= NUM_INPUT_ID)
    {
        return 0;
    }
    const input_t *list = composite_inputs[number];
    const int n = array_size(list);
    for (int i = 0; i < n && i < max; i++)
    {
        out[i] = list[i];
    }
    // The result is the number of bindings copied, not the number that exist: five bindings with
    // room for four give 4.
    return n < max ? n : max;
}

void InputEdit(int op, int number, int type, int value)
{
    // Number 0 is refused for edits, although InputBindings accepts it for reading.
    if (number <= 0 || number >= NUM_INPUT_ID)
    {
        return;
    }
    switch (op)
    {
        case IE_ADD: InputAdd(number, static_cast<input_type_t>(type), value); break;
        case IE_CLEAR: InputClear(number); break;
        case IE_DEFAULT: InputSet(number, default_inputs[number].data(), 4); break;
        case IE_REMOVE_ACTIVATED: M_InputRemoveActivated(number); break;
        default: break;
    }
}

const char *InputName(int type, int value)
{
    switch (type)
    {
        case INPUT_KEY: return M_KeyText(value);
        // An index outside the name table gives null instead of a read past its end, so callers
        // must be ready for a null name.
        case INPUT_MOUSE_BUTTON: return value >= 0 && value < NUM_MOUSE_BUTTONS ? mouseb_names[value] : nullptr;
        case INPUT_GAMEPAD_BUTTON:
            return value >= 0 && value < NUM_GAMEPAD_BUTTONS ? joyb_platform_names[value] : nullptr;
        default: return nullptr;
    }
}

// The finale's stage changes wipe: the melt in strict mode, else the
// configured kind.
void ForceWipe(void)
{
    // -1 equals no game state, so the next comparison with the current state sees a change even
    // when the state stays the same.
    wipegamestate = -1;
    screen_wipe_internal = strictmode ? int(WIPE_MELT) : screen_wipe;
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
        // The entry is copied out before the move, which overwrites its slot. With three entries
        // and a match at index 0, two move down and the length becomes 2.
        const level_changes_t entry = levels[i];
        std::memmove(&levels[i], &levels[i + 1], static_cast<size_t>(n - i - 1) * sizeof(level_changes_t));
        array_ptr(levels)->length = n - 1;
        if (entry.dirty_lines)
        {
            // Ownership passes from the stash to the global: the current list is freed and the
            // stashed one takes its place without a copy. A null stash leaves the current list as
            // it is.
            M_ArrayFree(dirty_lines);
            dirty_lines = entry.dirty_lines;
            const auto *list = static_cast<const dirty_line_t *>(dirty_lines);
            // The byte cast only gives the void pointer an element type for array_size; the count
            // is still in whole dirty_line_t records, as the indexing of list shows.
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

// Enters a map on behalf of the rewind, without the seeding, skill set-up and total time reset of
// G_InitNew. Episode, map and map info must be set before G_DoLoadLevel, which reads all three.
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
    // This has to follow the load, which clears the dirty lists and sets up the lines and sides
    // that the stashed indices refer to.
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
        // The camera's lock holds one count on the thing's thinker, so that count is given back
        // before the pointer is forgotten.
        freecam.mobj->thinker.references--;
        freecam.mobj = nullptr;
    }
    ST_Start();
}

// The gyro's angular speed from its two rates after the space step
// (radians per second), in degrees per second.
float GyroSpeed(void)
{
    // Rates of 0.3 and 0.4 radians per second combine to 0.5, which is about 28.6 degrees per
    // second.
    return std::hypot(gyro_raw[0], gyro_raw[1]) * static_cast<float>(180.0 / 3.14159265358979323846);
}

} // namespace

// The entries are matched to the fields of frame_hooks_t by position alone, so a new hook must go
// in at the same place in both. Two neighbours with the same signature could be swapped without an
// error from the compiler. The lambdas capture nothing and therefore convert to plain function
// pointers. The key frame interval is reported as at least 1, so a caller may divide by it.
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
    OptionsFrame,
    InputBindings,
    InputEdit,
    InputName,
    I_GamepadDeviceList,
    G_WorldDone,
    ForceWipe,
    G_InitNew,
    []() { return true_basetic; },
    [](int tic) { true_basetic = tic; },
    D_UpdateCasualPlay,
    RewindEnterMap,
    RewindRestored,
    G_ResetRewind,
    []() { return interval_tics > 0 ? interval_tics : 1; },
    [](int music) { zomusnum = music; },
    I_GetRawAxesScaleMenu,
    GyroSpeed,
    I_AnswerQuitRequest,
};
