// The game ticker: G_Ticker runs one game tic for every player (the deferred
// game actions first, then the commands, then the state's own ticker), and
// around it the things that happen per tic: joining a played-back demo, the
// rewind key frames, periodic auto-saves, slow motion and zoom, and the
// free camera.
#include "frame/g_game.h"
#include "frame/i_video.h"
#include "frame/d_main.h"
#include "frame/d_loop.h"
#include "frame/m_screenshot.h"
#include "frame/g_ticcmd.h"
#include "frame/m_cheat.h"
#include "frame/d_event.h"
#include "render/r_main.h"
#include "menus/m_menu.h"
#include "audio/s_sound.h"
#include "net/net_client.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "actors/p_deh.h"
#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/m_array.h"
#include "core/z_zone.h"
#include "core/m_misc.h"
#include "core/m_owned.h"
#include "core/m_random.h"
#include "core/m_scope.h"
#include "frame/d_titleloop.h"
#include "frame/g_compat.h"
#include "frame/g_level.h"
#include "frame/m_input.h"
#include "screens/st_stuff.h"
#include "state/am_marks.h"
#include "render/r_settings.h"
#include "audio/s_music.h"
#include "world/p_maputl.h"
#include "state/g_input.h"
#include "saves/g_demo.h"
#include "saves/g_save.h"
#include "state/d_gameopts.h"


// Each player has a ring of 128 position bytes. RunTiccmds compares a slot with the incoming
// command before overwriting it, so the value found there dates from 128 slots earlier.
byte consistancy[MAXPLAYERS][128];
// G_Ticker copies leveltime here just before the state's ticker runs, so PeriodicAutosave in the
// next tic can tell whether the level clock moved.
int oldleveltime;
level_changes_t *levels;

// A request, not the save itself: DoWorldDone raises it, and G_Ticker turns it into
// GAMEACTION_SAVE_AUTOSAVE after the tic's actions are done.
int save_autosave;
int autosave_countdown;
int saving_periodic_autosave;

// Once a slow key frame sets this, StoreKeyframe stores no more until G_ResetRewind clears it.
int disable_rewind;
int interval_tics;
// Durations in milliseconds of up to four of the latest key frames, oldest first.
int last_keyframe_times[4];
int last_keyframe_times_count;

fixed_t freecam_speed = 8 * FRACUNIT;

namespace
{

// -1 equals neither 0 nor 1, so the first SlowMotion call sees a difference and sets the time
// scale.
int remembered_menu = -1;
int remembered_paused = -1;
// Each latch stays true while its key is held, so that one press acts once and not on every tic.
bool zoom_latch;
bool use_latch, fire_latch, strafe_latch;
// Starting at -300 keeps a first press, even at time 0, from counting as the second half of a
// double press.
int64_t last_strafe_ms = -300;

// Returns a new array that the caller owns, or null for an empty list. The elements are copied
// byte for byte, so pointers inside them still refer to the same objects.
void *CopyDirtyList(void *list, size_t element_size)
{
    const int n = array_size(static_cast<byte *>(list));
    if (n <= 0 || element_size == 0)
    {
        return nullptr;
    }
    // The list is a growable array of n elements of element_size bytes.
    void *copy = M_ArrayResize(nullptr, element_size, n);
    std::memcpy(copy, list, static_cast<size_t>(n) * element_size);
    return copy;
}

// Times are in tics, 35 to the second and 2100 to the minute: a leveltime of 2170 prints as
// 1:02.00. The total is summed in 64 bits so that it cannot overflow an int.
void PrintLoadTime(const char *what)
{
    I_Printf(PRINT_DEBUG, "G_DoLoadGame: %s, Time ", what);
    if (totalleveltimes)
    {
        const int64_t total = int64_t{totalleveltimes} + leveltime;
        I_Printf(PRINT_DEBUG, "(%lld:%02d) ", static_cast<long long>(total / 2100), static_cast<int>((total / 35) % 60));
    }
    I_Printf(PRINT_DEBUG, "%d:%05.2f", leveltime / 2100, static_cast<double>(leveltime % 2100) / 35.0);
}

// Acts only while quickSaveSlot is -2, taking the slot just loaded or saved; a slot already chosen
// stays. With the menu open on the autosave load page the number is one lower, so savegameslot 3
// gives 2.
void QuickSaveSlotUpdate(void)
{
    if (quickSaveSlot == -2)
    {
        quickSaveSlot = savegameslot - ((menuactive && menu_on_autosave_load) ? 1 : 0);
        quickSavePage = savepage;
    }
}

void WriteAutosaveDescription(const char *suffix)
{
    char description[32];
    // Ends the buffer first, so the copy below reads a valid string even if SetDefaultSaveName
    // writes nothing.
    description[0] = '\0';
    SetDefaultSaveName(description, suffix);
    M_snprintf(savedescription, sizeof(savedescription), "%s", description);
}

// asked: a save the player asked for, else an autosave (see DoSaveGame).
// The name is freed however the save ends, also when a quit unwinds past
// it.
void DoSaveNamed(char *name, bool asked)
{
    const m_owned_t<char> owned{name};
    if (owned)
    {
        DoSaveGame(owned.get(), asked);
    }
}

// Records the level being left, then moves to the next one. The entry must be filled before
// gameepisode and gamemap change and before the new level loads, or it would describe the wrong
// level.
void DoWorldDone(void)
{
    level_changes_t entry;
    entry.dirty_lines = CopyDirtyList(dirty_lines, dirty_line_size);
    entry.dirty_sides = CopyDirtyList(dirty_sides, dirty_side_size);
    entry.episode = gameepisode;
    entry.map = gamemap;
    if (levels == nullptr)
    {
        array_grow(levels, 64);
    }
    array_push(levels, entry);

    zomusnum = -1;
    gamestate = GAMESTATE_LEVEL;
    // The wminfo numbers count from 0 and the game's from 1: a next of 4 becomes map 5. The map
    // info lookup needs both new numbers.
    gameepisode = wminfo.next_episode + 1;
    gamemap = wminfo.next + 1;
    gamemapinfo = G_LookupMapinfo(gameepisode, gamemap);

    G_ResetRewind();

    G_DoLoadLevel();
    // Without this PerformActions would loop back and leave the level again.
    gameaction = GAMEACTION_NONE;
    viewactive = 1;
    markpointnum = 0;

    // Only the description is written here; the save waits for a later tic through save_autosave.
    if (autosave && !demorecording && !demoplayback && !netgame)
    {
        WriteAutosaveDescription(saving_periodic_autosave ? "P.Auto" : "Auto");
        save_autosave = 1;
    }

    G_UpdateInitialLoadout();
}

void DoReloadLevel(void)
{
    // Shifts the seed by the current tic, so restarts made at different times start from different
    // seeds.
    rngseed += static_cast<uint64_t>(gametic);
    // A recording cannot go on across a restart: the running demo is closed, a new one is opened
    // under the same original name, and play returns to the starting map.
    if (demorecording)
    {
        sarn_basetic = gametic;
        true_basetic = gametic;
        gamemap = startmap;
        gameepisode = startepisode;
        qmr_cheating = 0;
        G_CheckDemoStatus();
        G_RecordDemo(demoname_orig);
    }
    else
    {
        sarn_basetic = gametic;
        true_basetic = gametic;
        // A net game goes back to its starting map, while a single player restarts the map being
        // played.
        if (netgame)
        {
            gamemap = startmap;
            gameepisode = startepisode;
        }
    }
    G_InitNew(static_cast<int>(gameskill), gameepisode, gamemap);
    gameaction = GAMEACTION_NONE;
    if (demorecording)
    {
        G_BeginRecording();
    }
}

// Runs until no action is pending, so one action can lead to another in the same tic. Each case
// has to end or replace gameaction, itself or through its call, or the loop would not finish.
// Clearing it before the call lets the callee queue a follow-up; clearing it after the call drops
// one.
void PerformActions(void)
{
    while (gameaction != GAMEACTION_NONE)
    {
        switch (gameaction)
        {
            case GAMEACTION_LOAD_LEVEL:
                G_DoLoadLevel();
                break;
            case GAMEACTION_NEW_GAME:
                if (I_GetTime == I_GetTime_FastDemo)
                {
                    I_SetFastdemoTimer(0);
                }
                // Comes before G_InitNew so that the new game is set up under the options just
                // chosen.
                G_ReloadDefaults(0);
                netgame = 0;
                solonet = 0;
                deathmatch = 0;
                sarn_basetic = gametic;
                true_basetic = gametic;
                G_InitNew(static_cast<int>(d_skill), d_episode, d_map);
                gameaction = GAMEACTION_NONE;
                if (demorecording)
                {
                    G_BeginRecording();
                }
                break;
            case GAMEACTION_LOAD_GAME:
                if (DoLoadGame(0))
                {
                    char slot[32];
                    // Ten slots to a page: slot 3 on page 2 is shown as "Slot 23".
                    M_snprintf(slot, sizeof(slot), "Slot %02d", savegameslot + 10 * savepage);
                    PrintLoadTime(slot);
                    QuickSaveSlotUpdate();
                }
                // A failed load resets the state itself.
                if (gameaction == GAMEACTION_LOAD_GAME)
                {
                    gameaction = GAMEACTION_NONE;
                }
                break;
            case GAMEACTION_SAVE_GAME:
                gameaction = GAMEACTION_NONE;
                DoSaveNamed(G_SaveGameName(savegameslot), true);
                QuickSaveSlotUpdate();
                break;
            case GAMEACTION_PLAY_DEMO:
                // Still pending while the demo's level starts, so that the
                // level is set up for playback; the demo's start (or its
                // refusal) ends the action.
                G_DoPlayDemo();
                break;
            case GAMEACTION_COMPLETED:
                G_DoCompleted();
                break;
            case GAMEACTION_VICTORY:
                gameaction = GAMEACTION_NONE;
                F_StartFinale();
                break;
            case GAMEACTION_WORLD_DONE:
                DoWorldDone();
                break;
            case GAMEACTION_SCREENSHOT:
                G_DoScreenShot();
                gameaction = GAMEACTION_NONE;
                break;
            case GAMEACTION_RELOAD_LEVEL:
                DoReloadLevel();
                break;
            case GAMEACTION_LOAD_AUTOSAVE:
                gameaction = GAMEACTION_NONE;
                if (DoLoadGame(1))
                {
                    PrintLoadTime("Auto Save");
                }
                break;
            case GAMEACTION_SAVE_AUTOSAVE:
                gameaction = GAMEACTION_NONE;
                DoSaveNamed(G_AutoSaveName(), false);
                break;
            case GAMEACTION_REWIND:
                gameaction = GAMEACTION_NONE;
                G_LoadAutoKeyframe();
                M_ForgetCheatFinds();
                break;
            default:
                gameaction = GAMEACTION_NONE;
                break;
        }
    }
}

// In a single game a reborn player queues a level load, unless a reload is already pending. In a
// net game the player is spawned at once: at a deathmatch spot, else at the player's own start,
// else at the first start G_CheckSpot accepts. It runs before PerformActions, so a queued load
// happens in the same tic.
void RebornPlayers(void)
{
    if (tmthing)
    {
        I_ErrorInternal("P_MapStart", "tmthing set!");
    }
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        if (!playeringame[i] || players[i].playerstate != PLAYER_REBORN)
        {
            continue;
        }
        if (!netgame)
        {
            if (gameaction != GAMEACTION_RELOAD_LEVEL)
            {
                gameaction = GAMEACTION_LOAD_LEVEL;
            }
            continue;
        }
        // The old body stays in the world but must no longer lead to the player, who is about to
        // get a new one.
        if (players[i].mo)
        {
            players[i].mo->player = nullptr;
        }
        if (deathmatch)
        {
            G_DeathMatchSpawnPlayer(i);
            continue;
        }
        if (G_CheckSpot(i, &playerstarts[i]))
        {
            P_SpawnPlayer(&playerstarts[i]);
            continue;
        }
        bool spawned = false;
        for (int j = 0; j < MAXPLAYERS && !spawned; ++j)
        {
            if (G_CheckSpot(i, &playerstarts[j]))
            {
                // A start's type is its player number counted from 1. It is borrowed for the spawn
                // and then restored: player 0 on start 2 makes the type 1 during the call and 3
                // again afterwards.
                playerstarts[j].type = static_cast<int16_t>(i + 1);
                P_SpawnPlayer(&playerstarts[j]);
                playerstarts[j].type = static_cast<int16_t>(j + 1);
                spawned = true;
            }
        }
        if (!spawned)
        {
            // With no free start the player still has to enter the game, so the own start is used
            // although the check refused it.
            P_SpawnPlayer(&playerstarts[i]);
        }
    }
    // The spot checks and spawns may leave tmthing set, and the test at the top of the next call
    // would then stop the game.
    tmthing = nullptr;
}

// The countdown moves only on tics where the level clock ran and the player is not dead, so time
// spent paused does not bring a save closer.
void PeriodicAutosave(void)
{
    if (!casual_play || !autosave || !autosave_interval || gamestate != GAMESTATE_LEVEL
        || !G_LevelClockRan(oldleveltime, leveltime) || players[consoleplayer].playerstate == PLAYER_DEAD)
    {
        return;
    }
    if (--autosave_countdown <= 0)
    {
        // Down again however the save ends: a quit that unwinds past it
        // leaves no later save taken for a periodic one.
        saving_periodic_autosave = 1;
        const m_scope_end_t periodic_ends{[] { saving_periodic_autosave = 0; }};
        WriteAutosaveDescription("P.Auto");
        // Drops a level-start autosave still waiting, since this save goes to the same autosave
        // name and a second would follow at once.
        save_autosave = 0;
        DoSaveNamed(G_AutoSaveName(), false);
    }
}

// Stores a key frame every interval_tics and stops storing when that takes too long. gamestate and
// gameaction are tested against zero here, so renumbering those enums would change when key frames
// are stored.
void StoreKeyframe(void)
{
    if (paused || timingdemo || gamestate || gameaction || !rewind_auto)
    {
        return;
    }
    // Converts milliseconds to tics, rounding down: 1000 gives 35, but 20 gives 0. The minimum of
    // 1 below keeps the modulo from dividing by zero.
    interval_tics = rewind_interval * 35 / 1000;
    if (interval_tics < 1)
    {
        interval_tics = 1;
    }
    if (disable_rewind || (gametic - true_basetic) % interval_tics != 0)
    {
        return;
    }
    const uint32_t before = I_GetTimeMS();
    P_PushKeyframe(P_SaveKeyframe(gametic - true_basetic));
    // The unsigned subtraction gives the right duration even if the millisecond counter wraps
    // between the two readings.
    const int d = static_cast<int>(I_GetTimeMS() - before);

    // The limit for a single key frame; 0 means no such limit.
    if (rewind_timeout)
    {
        disable_rewind = d > rewind_timeout;
    }
    // When full, the oldest time is shifted out to make room at the end.
    if (last_keyframe_times_count == 4)
    {
        std::memmove(last_keyframe_times, last_keyframe_times + 1, 3 * sizeof(int));
        --last_keyframe_times_count;
    }
    last_keyframe_times[last_keyframe_times_count++] = d;

    if (disable_rewind)
    {
        G_ShowMessage("Slow key framing: storing stopped");
    }
    else if (rewind_multiframe_timeout)
    {
        // Catches key frames that are each acceptable but slow together: with a limit of 100,
        // times of 20, 30, 30 and 30 add up to 110 and stop the storing.
        int sum = 0;
        for (int i = 0; i < last_keyframe_times_count; ++i)
        {
            sum += last_keyframe_times[i];
        }
        disable_rewind = sum > rewind_multiframe_timeout;
        if (disable_rewind)
        {
            G_ShowMessage("Slow key framing: storing stopped");
        }
    }
}

// Turns playback into live play in the middle of a tic. Because demoplayback is 0 on return,
// RunTiccmds can record the joining command in the same pass.
void JoinDemo(void)
{
    if (netgame)
    {
        int ingame = 0;
        for (int i = 0; i < MAXPLAYERS; ++i)
        {
            ingame += playeringame[i] != 0;
        }
        const int present = net_client_connected ? net_players_present : 0;
        // A net demo can only be continued when the number of connected players equals the number
        // of players in the demo.
        if (ingame != present)
        {
            I_ErrorInternal("CheckPlayersInNetGame", "Not enough players to continue the demo.");
        }
    }
    if (demoname_orig == nullptr)
    {
        // G_RecordDemo may set up a buffer of its own. The playback buffer, position and size are
        // kept aside and put back, so recording continues right after the commands already played.
        byte *playback_buffer = demobuffer;
        byte *playback_p = demo_p;
        const size_t playback_size = maxdemosize;
        G_RecordDemo(defdemoname);
        // Frees only a buffer that G_RecordDemo newly made; freeing an unchanged pointer would
        // destroy the demo being joined.
        if (demobuffer != playback_buffer && demobuffer != nullptr)
        {
            Z_Free(demobuffer);
        }
        demobuffer = playback_buffer;
        demo_p = playback_p;
        maxdemosize = playback_size;
    }
    demoplayback = 0;
    usergame = 1;
    ST_Start();
    G_ShowMessage("Demo recording: %s", demoname ? demoname : "");
}

// The first pass settles every player's command: from the net, then replaced by the demo's during
// playback, then recorded and checked. The second pass carries out the special buttons, so it acts
// on the final commands.
void RunTiccmds(void)
{
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        if (!playeringame[i])
        {
            continue;
        }
        ticcmd_t *cmd = &players[i].cmd;
        if (netcmds)
        {
            *cmd = netcmds[i];
        }

        if (demoplayback)
        {
            // The live command's buttons must be examined before G_ReadDemoTiccmd overwrites the
            // command with the recorded one.
            if ((cmd->buttons & BUTTON_JOIN) && !(cmd->buttons & BUTTON_CHANGE))
            {
                JoinDemo();
            }
            else
            {
                // A live special button during playback starts the demo over from its first tic.
                if ((cmd->buttons & BUTTON_SPECIAL) && (cmd->buttons & BUTTON_SPECIAL_MASK))
                {
                    playback_tic = 0;
                    gameaction = GAMEACTION_PLAY_DEMO;
                }
                G_ReadDemoTiccmd(cmd);
            }
        }

        if (demorecording && !demoplayback)
        {
            RecordTiccmd(cmd);
        }

        // Spreads the message out to one tic in 128 for each of the first four players: player 2
        // can trigger it at gametic 64, 192 and so on.
        if (cmd->forwardmove > 50 && (gametic & 31) == 0 && ((gametic >> 5) & 3) == i
            && (netgame || demoplayback))
        {
            G_ShowMessage("%s is turbo!", DEH_StringColorized(strings_players[i]));
        }

        if (netgame && !netdemo && ticdup > 0 && gametic % ticdup == 0)
        {
            // With ticdup 2, gametic 300 is net tic 150 and uses slot 22.
            const int slot = (gametic / ticdup) & 127;
            // Early tics are not compared, as their slots have not yet been filled by a full turn
            // of the ring.
            if (gametic > 128 && cmd->consistancy != consistancy[i][slot])
            {
                I_ErrorInternal("G_Ticker", "consistency failure (%i should be %i)", cmd->consistancy,
                                consistancy[i][slot]);
            }
            // The low byte of the x position serves as a cheap checksum; a player without a body
            // counts as 0.
            consistancy[i][slot] = players[i].mo ? static_cast<byte>(players[i].mo->x & 0xff) : 0;
        }
    }

    if (demoplayback)
    {
        // Counted once per tic, outside the player loop, and not at all when a join has just ended
        // playback.
        ++playback_tic;
    }

    if (!strictmode && hud_command_history)
    {
        HU_UpdateCommandHistory(&players[displayplayer].cmd);
    }

    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        if (!playeringame[i] || !(players[i].cmd.buttons & BUTTON_SPECIAL))
        {
            continue;
        }
        const int buttons = players[i].cmd.buttons;
        switch (buttons & BUTTON_SPECIAL_MASK)
        {
            case SPECIAL_PAUSE:
                // Toggles only the lowest bit. If bit 2 is also set, 3 becomes 2, which is still
                // paused, so sound stays stopped.
                paused ^= 1;
                if (paused == 0)
                {
                    S_ResumeSound();
                    // mus_paused remembers whether the song was paused here, so it is not resumed
                    // or paused twice.
                    if (S_MusicPlaying() && mus_paused)
                    {
                        I_ResumeSong();
                        mus_paused = 0;
                    }
                }
                else
                {
                    S_PauseSound();
                    if (S_MusicPlaying() && !mus_paused)
                    {
                        I_PauseSong();
                        mus_paused = 1;
                    }
                }
                break;
            case SPECIAL_SAVE:
                if (savedescription[0] == '\0')
                {
                    M_snprintf(savedescription, sizeof(savedescription), "NET GAME");
                }
                gameaction = GAMEACTION_SAVE_GAME;
                // Three bits carry the slot, so only slots 0 to 7 can be saved this way.
                savegameslot = (buttons >> BUTTON_SAVE_SHIFT) & 7;
                break;
            case SPECIAL_RESTART:
                // Ignored in playback, where a recorded restart button must not reload the level.
                if (!demoplayback)
                {
                    gameaction = GAMEACTION_RELOAD_LEVEL;
                    if (demorecording)
                    {
                        quickstart_queued = 1;
                    }
                }
                break;
            default:
                break;
        }
    }
}

void ZoomKey(void)
{
    if (M_InputGameActive(input_zoom) && (gamestate == GAMESTATE_LEVEL || gamestate == GAMESTATE_DEMOSCREEN))
    {
        if (!zoom_latch && !strictmode)
        {
            zoom_latch = true;
            if (zoomed != -1)
            {
                // Zooming to the current field of view would change nothing, so that case switches
                // zoom off. A zoomed of -1 is left alone by the test above.
                zoomed = zoom_fov == fov ? 0 : !zoomed;
            }
        }
    }
    else
    {
        zoom_latch = false;
    }
}

void SetTimeScaleChecked(void)
{
    G_SetTimeScale();
    // Must follow G_SetTimeScale, so that a refresh it asks for is cancelled as well.
    setrefreshneeded = 0;
}

// Eases the factor towards 33000 or back to the normal 100000, by a quarter of the remaining
// distance per tic but at least 2500. From 100000 the first step is 16750, giving 83250. Near the
// end the result is clamped: 34000 less 2500 would overshoot, so it becomes 33000.
void SlowMotion(void)
{
    const int old = slow_motion_factor;
    int f = slow_motion_factor;
    if (slow_motion && f != 33000)
    {
        const int step = (f - 33000) / 4 > 2500 ? (f - 33000) / 4 : 2500;
        f = f - step < 33000 ? 33000 : f - step;
    }
    else if (!slow_motion && f != 100000)
    {
        const int step = (100000 - f) / 4 > 2500 ? (100000 - f) / 4 : 2500;
        f = f + step > 100000 ? 100000 : f + step;
    }
    slow_motion_factor = f;

    const int menu_now = menuactive ? 1 : 0;
    const int paused_now = paused ? 1 : 0;
    // Opening or closing the menu, or a pause, also sets the time scale again, even when the
    // factor stands still.
    const bool differs = menu_now != remembered_menu || paused_now != remembered_paused;
    if (f != old || differs)
    {
        remembered_menu = menu_now;
        remembered_paused = paused_now;
        SetTimeScaleChecked();
    }
}

// Only pause bit 2 halts the intermission, finale and title page. The level tickers are called
// even when paused, so any stopping there is left to them.
void StateTicker(void)
{
    switch (gamestate)
    {
        case GAMESTATE_LEVEL:
            P_Ticker();
            ST_Ticker();
            AM_Ticker();
            break;
        case GAMESTATE_INTERMISSION:
            if (!(paused & 2)) WI_TickIntermission();
            break;
        case GAMESTATE_FINALE:
            if (!(paused & 2)) F_TickFinale();
            break;
        case GAMESTATE_DEMOSCREEN:
            if (!(paused & 2)) D_TickTitlePage();
            break;
    }
}

// Keeps the top 13 bits of the angle, 8192 steps to a circle, and returns 16.16 fixed point:
// 0x40000000 becomes step 2048, a quarter turn, and gives 65536.
fixed_t FineSine(angle_t a)
{
    const int an = static_cast<int>(a >> 19);
    return static_cast<fixed_t>(std::lround(std::sin(an * (2.0 * M_PI / 8192.0)) * 65536.0));
}

fixed_t FineCosine(angle_t a)
{
    // The cosine is the sine a quarter turn further on; the unsigned sum wraps around the circle.
    return FineSine(a + 0x40000000u);
}

fixed_t MulFine(fixed_t value, fixed_t fine)
{
    // The product needs 64 bits before the shift brings it back to 16.16.
    return static_cast<fixed_t>((static_cast<int64_t>(value) * fine) >> 16);
}

void FreeCamera(void)
{
    if (!freecam_on || gamestate != GAMESTATE_LEVEL)
    {
        return;
    }
    if (freecam_mode != 1 || menuactive)
    {
        // R_UpdateFreecam is called even when the camera may not move, with zero movement.
        R_UpdateFreecam(0, 0, 0, 0, 0, 0, 0, 0);
        return;
    }

    const ticcmd_t *cmd = &current_ticcmd;
    const bool use = M_InputGameActive(input_use);
    const bool fire = M_InputGameActive(input_fire);
    if (!use)
    {
        use_latch = false;
    }
    else if (!use_latch)
    {
        // A new press of use asks for a reset and skips movement for this tic; holding the key
        // then lets movement go on.
        use_latch = true;
        R_FreecamRequestReset(1);
        R_UpdateFreecam(0, 0, 0, 0, 0, 0, 0, 0);
        return;
    }
    if (!fire)
    {
        fire_latch = false;
    }
    else if (!fire_latch)
    {
        fire_latch = true;
        R_UpdateFreecam(0, 0, 0, 0, 0, 0, 0, 1);
        return;
    }

    fixed_t x = 0, y = 0, z = 0;
    angle_t turn = 0, ticturn = 0;
    // A locked camera takes no movement from the keys, and turns only while the chase camera is
    // on.
    if (R_FreecamHasLock())
    {
        if (chasecam_on)
        {
            turn = static_cast<angle_t>(cmd->angleturn) << 16;
            ticturn = static_cast<angle_t>(cmd->ticangleturn) << 16;
        }
    }
    else
    {
        const int change = M_InputGameActive(input_nextweapon) - M_InputGameActive(input_prevweapon);
        if (M_InputGameActive(input_nextweapon) || M_InputGameActive(input_prevweapon))
        {
            // Changes by one unit for each tic the key is held, within 1 to 40. With both keys
            // held the change is 0 but the speed is still shown.
            freecam_speed += change * FRACUNIT;
            if (freecam_speed < FRACUNIT) freecam_speed = FRACUNIT;
            if (freecam_speed > 40 * FRACUNIT) freecam_speed = 40 * FRACUNIT;
            const int units = freecam_speed / FRACUNIT;
            G_ShowMessage("Freecam Speed: %i unit%s", units, units == 1 ? "" : "s");
        }
        const int scale = time_scale > 0 ? time_scale : 100;
        // The speed key reverses autorun, and running doubles the step. Dividing by the time scale
        // keeps the speed steady in real time: speed 8 at scale 50 moves 16 units per tic, or 32
        // when running.
        const fixed_t v = static_cast<fixed_t>(
            static_cast<int64_t>(1 + (M_InputGameActive(input_speed) ^ (autorun != 0))) * freecam_speed * 100 / scale);
        const fixed_t forward = (M_InputGameActive(input_forward) - M_InputGameActive(input_backward)) * v;
        fixed_t side = (M_InputGameActive(input_straferight) - M_InputGameActive(input_strafeleft)) * v;
        if (flip_levels)
        {
            side = -side;
        }
        z = (M_InputGameActive(input_jump) - M_InputGameActive(input_crouch)) * v;
        // Includes this tic's turn, so movement follows the new heading; b points a quarter turn
        // to the right for the sideways part.
        const angle_t a = R_FreecamAngle() + (static_cast<angle_t>(cmd->angleturn) << 16);
        const angle_t b = a - 0x40000000u;
        x = MulFine(forward, FineCosine(a)) + MulFine(side, FineCosine(b));
        y = MulFine(forward, FineSine(a)) + MulFine(side, FineSine(b));
        turn = static_cast<angle_t>(cmd->angleturn) << 16;
        ticturn = static_cast<angle_t>(cmd->ticangleturn) << 16;
    }

    int center = 0;
    if (!M_InputGameActive(input_strafe))
    {
        strafe_latch = false;
    }
    else if (!strafe_latch)
    {
        strafe_latch = true;
        const int64_t now = I_GetTimeMS();
        // Two strafe presses less than 300 ms apart centre the view: 1000 and 1250 do, 1000 and
        // 1300 do not.
        if (now - last_strafe_ms < 300)
        {
            center = 1;
        }
        last_strafe_ms = now;
    }
    R_UpdateFreecam(x, y, z, turn, ticturn, static_cast<angle_t>(cmd->pitch) << 16, center, 0);
}

} // namespace

// Text beyond 255 characters is cut off. The finished text is passed on through "%s", so a percent
// sign in it is not formatted again.
void G_ShowMessage(const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    varkprintf(&players[consoleplayer], 0, "%s", text);
}

// Allows key frames again and forgets the measured times; key frames already stored are not
// touched here.
void G_ResetRewind(void)
{
    disable_rewind = 0;
    last_keyframe_times_count = 0;
    std::memset(last_keyframe_times, 0, sizeof(last_keyframe_times));
}

void G_ResetAutosaveCountdown(void)
{
    // The interval is in seconds, the countdown in tics: 60 becomes 2100.
    autosave_countdown = autosave_interval * 35;
}

// Returns to normal speed at once, without the gradual steps of SlowMotion.
void G_EndSlowMotion(void)
{
    slow_motion = 0;
    if (slow_motion_factor != 100000)
    {
        slow_motion_factor = 100000;
        G_SetTimeScale();
    }
    zoomed = -1;
    R_ClearFOVFX();
}

// Only the lengths drop to 0; the arrays stay allocated for reuse, and the copies held in levels
// are unaffected.
void G_ClearDirtyLists(void)
{
    if (dirty_lines)
    {
        array_ptr(static_cast<byte *>(dirty_lines))->length = 0;
    }
    if (dirty_sides)
    {
        array_ptr(static_cast<byte *>(dirty_sides))->length = 0;
    }
}

void G_ResetTickerState(void)
{
    remembered_menu = -1;
    remembered_paused = -1;
    zoom_latch = use_latch = fire_latch = strafe_latch = false;
    last_strafe_ms = -300;
    freecam_speed = 8 * FRACUNIT;
    save_autosave = 0;
    G_ResetRewind();
}

// The order matters: rebirths can queue a level load, actions then carry it out, and only
// afterwards are commands run and the world ticked.
void G_Ticker(void)
{
    // A quit that unwinds the tic from one of its steps takes back the
    // commands the tic recorded (after a rewind in the tic too): the
    // command of a tic that never finished is not kept, so a playback ends
    // where play did.
    struct unrecord_t
    {
        unrecord_t() { G_BeginDemoTic(); }
        ~unrecord_t()
        {
            // True only while an exception is unwinding the tic; on a normal return the recorded
            // commands stay.
            if (std::uncaught_exceptions() > 0)
            {
                G_TakeBackDemoTic();
            }
        }
        unrecord_t(const unrecord_t &) = delete;
        unrecord_t &operator=(const unrecord_t &) = delete;
    } unrecord;

    // The saves whose files became whole (or failed) since the last tic.
    G_ReportSaves();
    RebornPlayers();
    PerformActions();
    PeriodicAutosave();

    if (save_autosave)
    {
        save_autosave = 0;
        // Set after PerformActions, so the autosave is written in the next tic, if nothing
        // replaces the action before then.
        gameaction = GAMEACTION_SAVE_AUTOSAVE;
    }

    bool menu_open = menuactive != 0;
    if (demoplayback)
    {
        // During playback the recorded commands replace the player's own, so a requested save
        // cannot travel as a button and is queued directly.
        if (sendsave)
        {
            sendsave = 0;
            gameaction = GAMEACTION_SAVE_GAME;
        }
        menu_open = menu_open && menu_pause_demos;
    }

    // Moving both base tics forward keeps the count since the base from growing while play stands
    // still. A pause by the lowest bit alone still reaches RunTiccmds, which it must, because the
    // command that ends the pause arrives there.
    if ((paused & 2) || (menu_open && !netgame))
    {
        ++sarn_basetic;
        ++true_basetic;
    }
    else
    {
        // Taken before the commands run, so the key frame holds the state from which this tic
        // starts.
        StoreKeyframe();
        RunTiccmds();
    }

    ZoomKey();
    SlowMotion();
    oldleveltime = leveltime;
    StateTicker();
    FreeCamera();
}

int d_episode;
int d_map;
int qmr_cheating;
// The tic from which play is counted: gametic less this value numbers the key frames.
int true_basetic;
int slow_motion;
int quickstart_queued;
ticcmd_t current_ticcmd;
int zoom_fov;             // renderer
int menu_pause_demos;
int autosave;
int autosave_interval;
int rewind_interval;
// Both timeouts are in milliseconds, and 0 turns the check off.
int rewind_timeout;
int rewind_multiframe_timeout;
int rewind_auto;
