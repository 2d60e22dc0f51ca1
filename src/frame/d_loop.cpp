// The main loop and the tic runner: D_MainLoop runs frames until the program
// quits; each frame builds the local players' commands for the tics that
// real time has made due (NetUpdate), runs the game tics that every player's
// commands are in for (TryRunTics), and draws.  A tic that ran over its work
// budget, or that took longer in real time than a tic lasts at the game's
// speed, is the last of its call: the runner leaves the tics after it for
// its next call, so that a frame is drawn (and the window's events
// answered) between two such tics.  This machine's clock only decides when
// a frame comes; the tics themselves run as they would, each once, in
// order.  A quit signalled is answered before each frame and each tic (and
// within them at their own steps).  Time scaling, slow motion and the
// casual-play flag live here because they change how tics are counted.
#include "frame/d_loop.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "audio/i_music.h"
#include "audio/s_sound.h"
#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/w_wad.h"
#include "frame/g_ticcmd.h"
#include "frame/i_input.h"
#include "frame/i_video.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "actors/p_deh.h"
#include "actors/p_player.h"
#include "actors/p_ticcost.h"
#include "world/p_setup.h"
#include "frame/d_display.h"
#include "frame/d_main.h"
#include "frame/d_titleloop.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame/i_palette.h"
#include "menus/m_menu.h"
#include "net/net_client.h"
#include "net/net_common.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "screens/v_colors.h"

ticcmd_set_t ticdata[BACKUPTICS];
int maketic;
int lasttime;
int skiptics;
int oldentertics;
ticcmd_t *netcmds = ticdata[0].cmds;
int realtic_clock_rate = 100;
int slow_motion_factor = 100000;
int nosfxparm;
int nomusicparm;

static int frameon;
static int frameskip[4];
static int oldnettics;

// Sets may be built this many ahead of the game.
static int BuildAheadLimit(void)
{
    if (!new_sync)
    {
        return 4;
    }
    return net_client_connected ? 8 : 2;
}

int BuildNewTic(void)
{
    const int gameticdiv = gametic / ticdup;

    G_ProcessEvents();

    M_AnimateSkull();

    if (drone)
    {
        return 0;
    }
    if (maketic - gameticdiv > BuildAheadLimit())
    {
        return 0;
    }

    ticcmd_t cmd;
    memset(&cmd, 0, sizeof cmd);
    G_BuildTiccmd(&cmd);

    if (net_client_connected)
    {
        NET_CL_SubmitTiccmd(&cmd, maketic);
    }

    ticcmd_set_t *set = &ticdata[maketic % BACKUPTICS];
    set->cmds[localplayer] = cmd;
    set->ingame[localplayer] = 1;
    ++maketic;
    return 1;
}

int D_AdjustedTime(void)
{
    if (new_sync && net_client_connected)
    {
        const int64_t ms = static_cast<int64_t>(I_GetTimeMS()) + offsetms / 65536;
        return static_cast<int>(ms * 35 / 1000);
    }
    return I_GetTime();
}

void NetUpdate(void)
{
    if (singletics)
    {
        return;
    }
    if (net_client_connected)
    {
        NET_CL_Run();
    }
    if (server_initialized)
    {
        NET_SV_Run();
    }

    const int nowtime = D_AdjustedTime() / ticdup;
    int newtics = nowtime - lasttime;
    lasttime = nowtime;

    if (newtics < skiptics)
    {
        skiptics -= newtics;
        return;
    }
    newtics -= skiptics;
    skiptics = 0;

    for (int i = 0; i < newtics; ++i)
    {
        if (!BuildNewTic())
        {
            break;
        }
    }
}

static int LowTic(void)
{
    if (!net_client_connected)
    {
        return maketic;
    }
    if (drone)
    {
        return recvtic;
    }
    return maketic < recvtic ? maketic : recvtic;
}

static bool PlayersInGame(void)
{
    if (net_client_connected)
    {
        for (int i = 0; i < NET_MAXPLAYERS; ++i)
        {
            if (local_playeringame[i])
            {
                return true;
            }
        }
    }
    return !drone;
}

static void OldNetSync(void)
{
    ++frameon;
    int keyplayer = -1;
    for (int i = 0; i < NET_MAXPLAYERS; ++i)
    {
        if (local_playeringame[i])
        {
            keyplayer = i;
            break;
        }
    }
    if (keyplayer < 0)
    {
        return;
    }
    if (keyplayer != localplayer)
    {
        if (maketic <= recvtic)
        {
            --lasttime;
        }
        frameskip[frameon & 3] = recvtic < oldnettics;
        oldnettics = maketic;
        if (frameskip[0] && frameskip[1] && frameskip[2] && frameskip[3])
        {
            skiptics = 1;
        }
    }
}

// Whether a tic that took `ms` of real time ran longer than a tic lasts at
// the game's speed: the game fell behind the clock, and a frame now shows
// the player where it stands before the next tic runs.
static bool TicOutranItsTime(uint32_t ms)
{
    return static_cast<uint64_t>(ms) * 35 * static_cast<uint64_t>(time_scale) > 100 * 1000;
}

static void PlayerQuit(int p)
{
    char message[] = "Player 1 left the game";
    message[7] = static_cast<char>('1' + p);
    playeringame[p] = 0;
    varkprintf(nullptr, 0, "%s", message);
    NET_Log("game: %s", message);
    if (players[p].mo)
    {
        players[p].mo->interp = 0;
    }
    if (demorecording)
    {
        G_CheckDemoStatus();
    }
}

void TryRunTics(void)
{
    const int entertic = I_GetTime() / ticdup;
    const int realtics = entertic - oldentertics;
    oldentertics = entertic;

    if (singletics)
    {
        BuildNewTic();
    }
    else
    {
        NetUpdate();
    }

    int lowtic = LowTic();
    const int availabletics = lowtic - gametic / ticdup;

    int counts;
    if (new_sync)
    {
        counts = availabletics;
        if (counts == 0 && uncapped)
        {
            if (screenvisible)
            {
                return;
            }
            counts = 1;
        }
    }
    else
    {
        if (realtics < availabletics - 1)
        {
            counts = realtics + 1;
        }
        else if (realtics <= availabletics)
        {
            counts = realtics;
        }
        else
        {
            counts = availabletics;
        }
        if (counts == 0 && uncapped && screenvisible)
        {
            return;
        }
        if (net_client_connected)
        {
            OldNetSync();
        }
    }
    if (counts < 1)
    {
        counts = 1;
    }

    while (!PlayersInGame() || lowtic < gametic / ticdup + counts)
    {
        if (!singletics)
        {
            NetUpdate();
        }
        lowtic = LowTic();
        if (lowtic < gametic / ticdup)
        {
            I_ErrorInternal("TryRunTics", "lowtic < gametic");
        }
        if (lowtic < gametic / ticdup + counts)
        {
            if (I_GetTime() / ticdup - entertic > 4)
            {
                return;
            }
            SDL_Delay(1);
        }
        else if (!PlayersInGame())
        {
            // A drone without players has nothing to run.
            return;
        }
    }

    bool last = false;
    while (counts-- && !last)
    {
        if (!PlayersInGame())
        {
            return;
        }
        ticcmd_set_t *set = &ticdata[(gametic / ticdup) % BACKUPTICS];
        if (!net_client_connected)
        {
            for (int i = 0; i < NET_MAXPLAYERS; ++i)
            {
                if (i != localplayer)
                {
                    set->ingame[i] = 0;
                }
            }
        }

        // A set left after the last tic of a call goes on from the tic
        // after it.
        for (int i = gametic % ticdup; i < ticdup && !last; ++i)
        {
            I_QuitStep();
            if (gametic / ticdup > lowtic)
            {
                I_ErrorInternal("TryRunTics", "gametic > lowtic");
            }
            memcpy(local_playeringame, set->ingame, sizeof local_playeringame);

            if (!demoplayback)
            {
                for (int p = 0; p < MAXPLAYERS; ++p)
                {
                    if (playeringame[p] && !set->ingame[p])
                    {
                        PlayerQuit(p);
                        if (demoplayback)
                        {
                            break;
                        }
                    }
                }
            }

            if (advancedemo)
            {
                D_DoAdvanceDemo();
            }

            netcmds = set->cmds;
            const int64_t cuts = P_TicBudgetCuts();
            const uint32_t began = I_GetTimeMS();
            G_Ticker();
            ++gametic;
            last = P_TicBudgetCuts() != cuts || TicOutranItsTime(I_GetTimeMS() - began);

            for (int c = 0; c < NET_MAXPLAYERS; ++c)
            {
                set->cmds[c].chatchar = 0;
                if (set->cmds[c].buttons & BUTTON_SPECIAL)
                {
                    set->cmds[c].buttons = 0;
                }
            }
        }

        if (!singletics)
        {
            NetUpdate();
        }
    }

    if (!nosfxparm)
    {
        S_UpdateSounds();
    }
}

void D_RunFrame(void)
{
    // Paused, or with the menu up, no tic runs to look at the quit flag.
    I_QuitStep();
    if (draw_to_texture && !noblit && !in_update)
    {
        LockFrameTexture();
    }

    TryRunTics();
    // A sound font picked in the menu that loads on its own thread plays
    // or gives way.
    I_UpdateMidiPlayer();

    if (!screenvisible)
    {
        return;
    }

    if (demobar && G_DemoFastForward())
    {
        // No bar while the length of the demo is unknown.
        if (playback_totaltics > 0)
        {
            int64_t progress = static_cast<int64_t>(video.base_width) * playback_tic / playback_totaltics;
            if (progress > video.base_width)
            {
                progress = video.base_width;
            }
            if (progress > old_progress)
            {
                old_progress = static_cast<int>(progress);
                if (V_FillRect)
                {
                    V_FillRect(0, 198, old_progress, 1, static_cast<byte>(v_darkest_color));
                    V_FillRect(0, 199, old_progress, 1, static_cast<byte>(v_lightest_color));
                }
                if (!noblit)
                {
                    I_FinishUpdate();
                }
            }
        }
        return;
    }

    if (!nodrawers)
    {
        D_Display();
    }
}

void D_MainLoop(void)
{
    for (;;)
    {
        D_RunFrame();
    }
}

void D_DoAdvanceDemo(void)
{
    if (!nosfxparm)
    {
        for (int c = 0; c < snd_channels; ++c)
        {
            if (S_ChannelPlaying(c))
            {
                S_StopChannel(c);
            }
        }
    }

    advancedemo = 0;
    usergame = 0;
    paused = 0;
    gameaction = GAMEACTION_NONE;
    gamestate = GAMESTATE_DEMOSCREEN;
    players[consoleplayer].playerstate = PLAYER_LIVE;

    if (demoloop_count <= 0 || !demoloop)
    {
        return;
    }
    if (demosequence >= 0)
    {
        demoloop_prev = demoloop_point;
    }
    demosequence = (demosequence + 1) % demoloop_count;
    demoloop_point = &demoloop[demosequence];

    switch (demoloop_point->type)
    {
        case DEMOLOOP_ART:
            if (W_CheckNumForName(demoloop_point->primary_lump, LUMPNS_GLOBAL) >= 0)
            {
                pagename = demoloop_point->primary_lump;
                pagetic = demoloop_point->duration;
                const int music = W_CheckNumForName(demoloop_point->secondary_lump, LUMPNS_GLOBAL);
                if (music >= 0)
                {
                    if (G_DemoFastForward())
                    {
                        S_SetPendingMusInfo(music);
                    }
                    else if (!nomusicparm && S_MusicPlayingLump() != music)
                    {
                        S_ChangeMusInfoMusic(music, 0);
                    }
                }
            }
            break;
        case DEMOLOOP_DEMO:
            if (W_CheckNumForName(demoloop_point->primary_lump, LUMPNS_GLOBAL) >= 0)
            {
                G_DeferedPlayDemo(demoloop_point->primary_lump);
            }
            break;
        default:
            I_Printf(PRINT_DEBUG, "D_DoAdvanceDemo: unhandled demoloop type");
            break;
    }

    if (demoloop_prev)
    {
        screen_wipe_internal = demoloop_prev->outro_wipe;
    }
}

void G_SetTimeScale(void)
{
    if (strictmode || net_client_connected)
    {
        I_SetTimeScale(100);
        return;
    }

    int scale = realtic_clock_rate;
    for (int i = 1; i < myargc - 1; ++i)
    {
        if (!strcasecmp(myargv[i], "-speed"))
        {
            // The leading integer counts; anything after it is ignored.
            // The message names the parameter as written.
            char *end = nullptr;
            const long value = strtol(myargv[i + 1], &end, 10);
            if (end == myargv[i + 1] || value < 10 || value > 1000)
            {
                I_ErrorInternal("G_SetTimeScale", "Invalid parameter '%s' for -speed, valid values are 10-1000.",
                                myargv[i + 1]);
            }
            scale = static_cast<int>(value);
            break;
        }
    }

    if (casual_play && !menuactive && !paused && slow_motion_factor != 100000)
    {
        scale = static_cast<int>(static_cast<int64_t>(scale) * slow_motion_factor / 100000);
    }

    I_SetTimeScale(scale);
    I_ResetDRS();
    setrefreshneeded = 1;
}

void D_UpdateCasualPlay(void)
{
    static int previous = -1;
    casual_play = !(demorecording || demoplayback || netgame || fauxdemo || strictmode);
    if (previous == -1)
    {
        previous = casual_play;
        return;
    }
    if (casual_play != previous)
    {
        previous = casual_play;
        R_SetFuzzColumnMode();
        zoomed = -1;
        if (strictmode)
        {
            freecam_on = 0;
        }
        MN_SetupResetMenu();
    }
}
