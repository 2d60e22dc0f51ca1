// The responder chain and the game's hot keys: each queued event is offered
// to the menus, chat, cheats, automap and the game in that order until one
// takes it; the game's own keys (pause, screenshots, time scale, level
// skipping, quick save and load) are handled here.
#include "frame/g_responder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "core/i_timer.h"
#include "core/w_wad.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "frame/g_ticcmd.h"
#include "frame/g_weapon.h"
#include "frame/m_cheat.h"
#include "frame/m_input.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "frame/i_gamepad.h"
#include "frame/i_gyro.h"
#include "actors/p_deh.h"
#include "actors/p_player.h"
#include "audio/s_sound.h"
#include "menus/m_menu.h"
#include "net/net_client.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "world/p_setup.h"
#include "frame/d_display.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/d_titleloop.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame/i_input.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "render/r_settings.h"
#include "audio/s_music.h"
#include "screens/st_settings.h"
#include "screens/f_finale.h"

const char *const gamma_strings[18] = {"-4",   "-3.6", "-3.2", "-2.8", "-2.4", "-2.0", "-1.6", "-1.2", "-0.8",
                                       "0",    "0.5",  "1",    "1.5",  "2",    "2.5",  "3",    "3.5",  "4"};

// The fast-forward toggle of demo playback.
static int fastforward;

// ---------------------------------------------------------------------------
// Per-tic readings.

static float last_rect[4];
static float last_pointer_x, last_pointer_y;

static void PostMenuPointer(void)
{
    float mx, my, density, rect[4];
    if (!I_GetPointerInputs(&mx, &my, &density, rect))
    {
        return;
    }
    bool changed = false;
    for (int i = 0; i < 4; i++)
    {
        if (std::fabs(rect[i] - last_rect[i]) > FLT_EPSILON)
        {
            changed = true;
        }
    }
    if (changed)
    {
        std::copy(rect, rect + 4, last_rect);
    }
    if (!(rect[2] > 0) || !(rect[3] > 0))
    {
        return;
    }
    const float x = std::clamp((mx * density - rect[0]) / rect[2], 0.0f, 1.0f) * base_width;
    const float y = std::clamp((my * density - rect[1]) / rect[3], 0.0f, 1.0f) * 200.0f;
    if (x != last_pointer_x || y != last_pointer_y)
    {
        last_pointer_x = x;
        last_pointer_y = y;
        event_t ev{EVENT_MOUSE_POSITION, changed ? 1 : 0, D_FloatToEventWord(x), D_FloatToEventWord(y), 0};
        D_PostEvent(&ev);
    }
}

void G_ProcessEvents(void)
{
    I_GetEvent();

    if (menuactive)
    {
        PostMenuPointer();
        if (gamepad)
        {
            I_UpdateGamepad(EVENT_GAMEPAD_AXES_MENU, true);
        }
    }
    else
    {
        if (window_focused)
        {
            float dx = 0, dy = 0;
            I_ReadRelativeMouse(&dx, &dy);
            if (dx != 0 || dy != 0)
            {
                event_t ev{EVENT_MOUSE_MOTION, D_FloatToEventWord(dx), D_FloatToEventWord(dy), 0, 0};
                D_PostEvent(&ev);
            }
        }
        if (gamepad)
        {
            if (gyro_enable && gyro_supported)
            {
                I_ReadGyro();
            }
            I_UpdateGamepad(EVENT_GAMEPAD_AXES, true);
        }
    }

    event_t *ev;
    while ((ev = D_PopEvent()) != nullptr)
    {
        G_Responder(ev);
    }
}

// ---------------------------------------------------------------------------
// Hot keys.

static bool IsPress(const event_t *ev)
{
    return ev->type == EVENT_KEY_DOWN || ev->type == EVENT_MOUSE_BUTTON_DOWN ||
           ev->type == EVENT_GAMEPAD_BUTTON_DOWN;
}

static void StartMenuPrompt(const char *text, void (*routine)(int), bool yes_no)
{
    M_ShowPrompt(text, routine, yes_no ? 1 : 0);
}

static void OpenMenu(void)
{
    if (!menuactive)
    {
        MN_StartControlPanel();
    }
}

static void ShowMenuOnLastRow(menu_t *menu)
{
    currentMenu = menu;
    itemOn = menu->lastOn;
}

static const char *OnOff(int on)
{
    return on ? "On" : "Off";
}

static const char *EnabledDisabled(int on)
{
    return on ? "enabled" : "disabled";
}

// A patch may replace a prompt that carries one "%s"; a replacement with any
// other conversion is not used as a format.
static const char *SafeFormat(const char *builtin)
{
    const char *text = DEH_String(builtin);
    if (!text || text == builtin)
    {
        return builtin;
    }
    int strings = 0;
    for (const char *p = text; *p; p++)
    {
        if (*p != '%')
        {
            continue;
        }
        if (p[1] == '%')
        {
            p++;
            continue;
        }
        if (p[1] != 's')
        {
            return builtin;
        }
        strings++;
        p++;
    }
    return strings == 1 ? text : builtin;
}

// A patch-replaceable text shown as it is.
static const char *PlainText(const char *builtin)
{
    const char *text = DEH_String(builtin);
    return text ? text : builtin;
}

static const char *QuickSlotName(void)
{
    const int slot = quickSaveSlot + showing_autosave_slot;
    if (slot < 0 || slot >= 10)
    {
        return "";
    }
    static char name[25];
    std::snprintf(name, sizeof name, "%.24s", savegamestrings[slot]);
    return name;
}

static void QuickSave(void)
{
    if (!usergame && (!demoplayback || netgame))
    {
        S_StartSoundPitchOptional(sfx_mnuerr, sfx_oof, 2);
        return;
    }
    if (gamestate != GAMESTATE_LEVEL)
    {
        return;
    }
    if (quickSaveSlot < 0)
    {
        OpenMenu();
        ShowMenuOnLastRow(&SaveDef);
        highlight_item = 0;
        M_ReadSaveStrings();
        quickSaveSlot = -2;
        return;
    }
    if (one_key_saveload)
    {
        M_QuickSaveResponse('y');
        return;
    }
    std::snprintf(tempstring, sizeof tempstring,
                  SafeFormat("quicksave over your game named\n\n'%s'?\n\npress y or n."), QuickSlotName());
    StartMenuPrompt(tempstring, M_QuickSaveResponse, true);
    S_StartSoundPitchOptional(sfx_mnuopn, sfx_swtchn, 2);
}

static void EndGame(void)
{
    if (!paused && gamestate == 0 && !demoplayback)
    {
        M_PauseSound();
    }
    S_StartSoundPitchOptional(sfx_mnuopn, sfx_swtchn, 2);
    if (netgame)
    {
        StartMenuPrompt(PlainText("you can't end a netgame!\n\npress a key."), nullptr, false);
    }
    else
    {
        StartMenuPrompt(PlainText("are you sure you want to end the game?\n\npress y or n."), M_EndGameResponse,
                        true);
    }
}

static void QuickLoad(void)
{
    if (netgame && !demoplayback)
    {
        S_StartSoundPitchOptional(sfx_mnuopn, sfx_swtchn, 2);
        StartMenuPrompt(PlainText("you can't quickload during a netgame!\n\npress a key."), nullptr, false);
        return;
    }
    if (demorecording)
    {
        S_StartSoundPitchOptional(sfx_mnuopn, sfx_swtchn, 2);
        StartMenuPrompt("you can't quickload\nwhile recording a demo!\n\npress a key.", nullptr, false);
        return;
    }
    if (quickSaveSlot < 0)
    {
        OpenMenu();
        ShowMenuOnLastRow(&QuickLoadDef);
        highlight_item = 0;
        M_ReadSaveStrings();
        quickSaveSlot = -2;
        return;
    }
    if (one_key_saveload)
    {
        savepage = quickSavePage;
        M_LoadSelect(quickSaveSlot);
        S_StartSoundPitchOptional(sfx_mnucls, sfx_swtchx, 2);
        return;
    }
    std::snprintf(tempstring, sizeof tempstring,
                  SafeFormat("do you want to quickload the game named\n\n'%s'?\n\npress y or n."),
                  QuickSlotName());
    StartMenuPrompt(tempstring, M_QuickLoadResponse, true);
    S_StartSoundPitchOptional(sfx_mnuopn, sfx_swtchn, 2);
}

static void ChangeGameSpeed(int rate)
{
    realtic_clock_rate = std::clamp(rate, 10, 1000);
    varkprintf(nullptr, MESSAGE_NONE, "Game Speed: %d", realtic_clock_rate);
    G_SetTimeScale();
    setrefreshneeded = 1;
}

static void LevelName(char *buf, size_t size, int episode, int map)
{
    if (gamemode == GAMEMODE_COMMERCIAL)
    {
        std::snprintf(buf, size, "MAP%02d", map);
    }
    else
    {
        std::snprintf(buf, size, "E%dM%d", episode, map);
    }
}

// The next level of the current (gameepisode, gamemap) by the built-in
// tables, as the next-level key would choose it.
static void NextLevelOf(int *episode, int *map)
{
    *episode = -1;
    *map = -1;
    G_GotoNextLevel(episode, map);
}

bool G_GotoPrevLevel(void)
{
    const int E = gameepisode;
    const int M = gamemap;
    mapinfo_t *const I = gamemapinfo;
    bool found = false;

    int e = E;
    do
    {
        for (int m = (M + 99) % 100; m != M; m = (m + 99) % 100)
        {
            gameepisode = e;
            gamemap = m;
            gamemapinfo = G_LookupMapinfo(e, m);
            if ((gamemapinfo != nullptr) != (I != nullptr))
            {
                continue;
            }
            int ne = -1, nm = -1;
            if (gamemapinfo)
            {
                const char *target = gamemapinfo->nextsecret[0] ? gamemapinfo->nextsecret
                                     : gamemapinfo->nextmap[0]  ? gamemapinfo->nextmap
                                                                : nullptr;
                if (!target || !G_ValidateMapName(target, &ne, &nm))
                {
                    ne = nm = -1;
                }
            }
            else
            {
                NextLevelOf(&ne, &nm);
                if (gamemode == GAMEMODE_COMMERCIAL)
                {
                    ne = 1;
                }
            }
            if (ne != E || nm != M)
            {
                continue;
            }
            char lump[16];
            LevelName(lump, sizeof lump, e, m);
            if (W_CheckNumForName(lump, LUMPNS_GLOBAL) >= 0)
            {
                d_skill = gameskill;
                d_episode = e;
                d_map = m;
                gameaction = GAMEACTION_NEW_GAME;
                found = true;
                break;
            }
        }
        if (found || gamemode == GAMEMODE_COMMERCIAL)
        {
            break;
        }
        e = (e + 9) % 10;
    } while (e != E);

    if (!found)
    {
        char lump[16];
        LevelName(lump, sizeof lump, E, M);
        varkprintf(nullptr, MESSAGE_NONE, "Previous level not found for %s", lump);
    }
    gameepisode = E;
    gamemap = M;
    gamemapinfo = I;
    return found;
}

typedef enum
{
    HOTKEY_EATEN,
    HOTKEY_LEAVE, // the hot keys end without taking the event
} hotkey_result_t;

static bool DemoSkipPending(void)
{
    return playback_skiptics || playback_nextlevel;
}

static hotkey_result_t GameHotKeys(void)
{
    if (M_InputActivated(input_netgame_stats) && gamestate == GAMESTATE_LEVEL && (netgame || deathmatch))
    {
        wi_overlay = !wi_overlay;
        return HOTKEY_EATEN;
    }
    if (M_InputActivated(input_autorun))
    {
        autorun = !autorun;
        varkprintf(nullptr, MESSAGE_TOGGLE, "Always Run %s", OnOff(autorun));
    }
    if (M_InputActivated(input_novert))
    {
        novert = !novert;
        varkprintf(nullptr, MESSAGE_TOGGLE, "Vertical Mouse %s", OnOff(!novert));
    }
    if (M_InputActivated(input_freelook))
    {
        freelook = !freelook;
        varkprintf(nullptr, MESSAGE_TOGGLE, "Free Look %s", OnOff(freelook));
        MN_UpdateFreeLook();
    }
    if (!net_client_connected && !strictmode)
    {
        if (M_InputActivated(input_speed_up))
        {
            ChangeGameSpeed(realtic_clock_rate + 10);
        }
        if (M_InputActivated(input_speed_down))
        {
            ChangeGameSpeed(realtic_clock_rate - 10);
        }
        if (M_InputActivated(input_speed_default))
        {
            ChangeGameSpeed(100);
        }
    }
    if (M_InputActivated(input_help))
    {
        OpenMenu();
        menu_t *menu =
            (gamemode == GAMEMODE_SHAREWARE || gamemode == GAMEMODE_REGISTERED || pwad_help2) ? &ReadDef1 : &ReadDef2;
        currentMenu = menu;
        menu->prevMenu = nullptr;
        itemOn = 0;
        return HOTKEY_EATEN;
    }
    if (M_InputActivated(input_savegame))
    {
        OpenMenu();
        delete_verify = 0;
        if (!usergame && (!demoplayback || netgame))
        {
            StartMenuPrompt(PlainText("you can't save if you aren't playing!\n\npress a key."), nullptr, false);
        }
        else if (gamestate == GAMESTATE_LEVEL)
        {
            ShowMenuOnLastRow(&SaveDef);
            highlight_item = 0;
            M_ReadSaveStrings();
        }
        return HOTKEY_EATEN;
    }
    if (M_InputActivated(input_loadgame))
    {
        OpenMenu();
        M_LoadGame(0);
        return HOTKEY_EATEN;
    }
    if (M_InputActivated(input_soundvolume))
    {
        OpenMenu();
        ShowMenuOnLastRow(&SoundDef);
        return HOTKEY_EATEN;
    }
    if (M_InputActivated(input_quicksave))
    {
        QuickSave();
        return HOTKEY_EATEN;
    }
    if (M_InputActivated(input_endgame))
    {
        EndGame();
        return HOTKEY_EATEN;
    }
    if (M_InputActivated(input_messages))
    {
        show_messages = !show_messages;
        varkprintf(nullptr, MESSAGE_NONE, "%s", PlainText(show_messages ? "Messages ON" : "Messages OFF"));
        S_StartSoundPitchOptional(sfx_mnusli, sfx_swtchn, 2);
        return HOTKEY_EATEN;
    }
    if (M_InputActivated(input_quickload))
    {
        QuickLoad();
        return HOTKEY_EATEN;
    }
    if (M_InputActivated(input_quit))
    {
        if (quit_prompt)
        {
            if (!paused && gamestate == 0 && !demoplayback)
            {
                M_PauseSound();
            }
            S_StartSoundPitchOptional(sfx_mnuopn, sfx_swtchn, 2);
        }
        M_QuitVARK(0);
        return HOTKEY_EATEN;
    }
    if (M_InputActivated(input_gamma))
    {
        gamma2 = gamma2 >= 17 || gamma2 < 0 ? 0 : gamma2 + 1;
        varkprintf(nullptr, MESSAGE_TOGGLE, "Gamma correction level %s", gamma_strings[gamma2]);
        reset_palette_pending = 1;
        return HOTKEY_EATEN;
    }
    if (M_InputActivated(input_zoomout))
    {
        if (automapactive)
        {
            return HOTKEY_LEAVE;
        }
        if (screenblocks > 3)
        {
            screenblocks--;
            M_SizeDisplay();
        }
        return HOTKEY_EATEN;
    }
    if (M_InputActivated(input_zoomin))
    {
        if (automapactive)
        {
            return HOTKEY_LEAVE;
        }
        if (screenblocks < maxscreenblocks)
        {
            screenblocks++;
            M_SizeDisplay();
        }
        return HOTKEY_EATEN;
    }
    if (M_InputActivated(input_hud))
    {
        if (automapactive && !automapoverlay)
        {
            return HOTKEY_LEAVE;
        }
        if (screenblocks <= 9)
        {
            screenblocks = 10;
        }
        else if (++screenblocks > maxscreenblocks)
        {
            screenblocks = 10;
        }
        setsizeneeded = 1;
        setblocks = std::min(screenblocks, 11);
        return HOTKEY_EATEN;
    }
    if (M_InputActivated(input_hud_timestats))
    {
        const int b = automapactive ? 1 : 2;
        if ((hud_level_stats & b) || (hud_level_time & b))
        {
            hud_level_stats &= ~b;
            hud_level_time &= ~b;
        }
        else
        {
            hud_level_stats |= b;
            hud_level_time |= b;
        }
        return HOTKEY_EATEN;
    }
    if (M_InputActivated(input_menu_nextlevel))
    {
        if (demoplayback && singledemo && playback_warp < 0 && !DemoSkipPending())
        {
            playback_nextlevel = 1;
            if (fastforward)
            {
                fastforward = 0;
            }
            G_EnableWarp(1);
            return HOTKEY_EATEN;
        }
        if (G_GotoNextLevel(nullptr, nullptr) == 1)
        {
            return HOTKEY_EATEN;
        }
    }
    if (M_InputActivated(input_menu_prevlevel))
    {
        if (demoplayback)
        {
            if (singledemo && playback_warp < 0 && !DemoSkipPending())
            {
                return HOTKEY_LEAVE;
            }
        }
        else if (gamestate == GAMESTATE_LEVEL && !deathmatch && !netgame && !demorecording && !menuactive)
        {
            if (G_GotoPrevLevel())
            {
                return HOTKEY_EATEN;
            }
        }
    }
    if (M_InputActivated(input_demo_fforward) && (demoplayback || casual_play) && playback_warp < 0 &&
        !DemoSkipPending() && !fastdemo && !net_client_connected)
    {
        fastforward = !fastforward;
        I_SetFastdemoTimer(fastforward);
        return HOTKEY_EATEN;
    }
    if (M_InputActivated(input_rewind))
    {
        if (strictmode)
        {
            varkprintf(nullptr, MESSAGE_NONE, "Rewind is disabled in strict mode");
        }
        else
        {
            gameaction = GAMEACTION_REWIND;
        }
        return HOTKEY_EATEN;
    }
    if (M_InputActivated(input_crosshair))
    {
        hud_crosshair_on = !hud_crosshair_on;
        if (hud_crosshair_on)
        {
            HU_StartCrosshair();
        }
        UpdateCrosshairItems();
        varkprintf(nullptr, MESSAGE_TOGGLE, "Crosshair %s", EnabledDisabled(hud_crosshair_on));
    }
    if (strictmode)
    {
        return HOTKEY_LEAVE;
    }
    if (M_InputActivated(input_manual_pickup))
    {
        manual_pickup = !manual_pickup;
        varkprintf(nullptr, MESSAGE_TOGGLE, "Manual Pickup %s", EnabledDisabled(manual_pickup));
    }
    if (M_InputActivated(input_chasecam))
    {
        if (freecam_on && gamestate == GAMESTATE_LEVEL && !R_FreecamHasLock())
        {
            freecam_mode = freecam_mode >= 2 ? 1 : freecam_mode + 1;
            varkprintf(nullptr, MESSAGE_TOGGLE, "Freecam: controlling %s", freecam_mode == 2 ? "player" : "camera");
        }
        else
        {
            chasecam_mode = chasecam_mode >= 2 ? 0 : chasecam_mode + 1;
        }
    }
    if (M_InputActivated(input_freecam))
    {
        freecam_on = !freecam_on;
    }
    return HOTKEY_LEAVE;
}

// ---------------------------------------------------------------------------
// The chain.

static bool SpyKey(void)
{
    if (!(M_InputActivated(input_spy) && netgame && (!deathmatch || demoplayback) &&
          gamestate == GAMESTATE_LEVEL && !chat_on))
    {
        return false;
    }
    do
    {
        displayplayer = (displayplayer + 1) % MAXPLAYERS;
        if (displayplayer == consoleplayer)
        {
            break;
        }
    } while (!playeringame[displayplayer]);
    ST_Start();
    if (!nosfxparm)
    {
        S_UpdateSounds();
    }
    if (automapactive)
    {
        AM_initVariables();
    }
    return true;
}

static void TogglePause(void)
{
    paused ^= 2;
    if (paused)
    {
        S_PauseSound();
        if (S_MusicPlaying() && !mus_paused)
        {
            I_PauseSong();
            mus_paused = 1;
        }
    }
    else
    {
        S_ResumeSound();
        if (S_MusicPlaying() && mus_paused)
        {
            I_ResumeSong();
            mus_paused = 0;
        }
    }
}

// Demo playback and the title screen.  Returns 1 when the event was taken,
// 0 when it goes on to the movement responder.
static bool DemoKeys(const event_t *ev)
{
    if (M_InputActivated(input_pause))
    {
        TogglePause();
        return true;
    }
    if (M_InputActivated(input_demo_join) && playback_warp < 0 && !playback_skiptics && !playback_nextlevel &&
        !fastdemo)
    {
        sendjoin = 1;
        return true;
    }
    if (freecam_on && gamestate == GAMESTATE_LEVEL)
    {
        return false;
    }
    if (gamestate == GAMESTATE_DEMOSCREEN && !(paused & 2) && !automapactive && IsPress(ev))
    {
        OpenMenu();
    }
    return true;
}

static void UpdateHeldState(const event_t *ev)
{
    const int code = ev->data1;
    switch (ev->type)
    {
        case EVENT_KEY_DOWN:
        case EVENT_KEY_UP:
            if (code >= 0 && code < NUMKEYS)
            {
                gamekeydown[code] = ev->type == EVENT_KEY_DOWN;
            }
            break;
        case EVENT_MOUSE_BUTTON_DOWN:
        case EVENT_MOUSE_BUTTON_UP:
            if (code >= 0 && code < NUM_MOUSE_BUTTONS)
            {
                mousebuttons[code] = ev->type == EVENT_MOUSE_BUTTON_DOWN;
            }
            break;
        case EVENT_GAMEPAD_BUTTON_DOWN:
        case EVENT_GAMEPAD_BUTTON_UP:
            if (code >= 0 && code < NUM_GAMEPAD_BUTTONS)
            {
                joybuttons[code] = ev->type == EVENT_GAMEPAD_BUTTON_DOWN;
            }
            break;
        default:
            break;
    }
}

static bool Chain(const event_t *ev)
{
    if (M_Responder(ev))
    {
        return true;
    }

    WS_UpdateState(ev);

    if (gamestate == GAMESTATE_LEVEL)
    {
        if (M_InputActivated(input_map_mini))
        {
            minimap = !minimap;
            return true;
        }
        if (ev->type != EVENT_TEXT && HU_HandleChatInput(ev))
        {
            return true;
        }
        if (!(strictmode && demorecording) && CheatResponder(ev))
        {
            return true;
        }
        if (AM_Responder(ev))
        {
            return true;
        }
        if (WS_Responder(ev))
        {
            return true;
        }
    }

    if (!menuactive && !chat_on && GameHotKeys() == HOTKEY_EATEN)
    {
        return true;
    }

    if (SpyKey())
    {
        return true;
    }
    if (M_InputActivated(input_menu_reloadlevel) &&
        (gamestate == GAMESTATE_LEVEL || gamestate == GAMESTATE_INTERMISSION) && !menuactive && !chat_on)
    {
        sendreload = 1;
        return true;
    }

    if (gameaction == GAMEACTION_NONE && (demoplayback || gamestate == GAMESTATE_DEMOSCREEN))
    {
        if (DemoKeys(ev))
        {
            return true;
        }
    }

    const bool cast_call = gamestate == GAMESTATE_FINALE && finalestage == 2;
    if (cast_call && IsPress(ev))
    {
        F_HandleFinaleInput(ev);
        return true;
    }

    if (!cast_call && dclick_use && ev->type == EVENT_MOUSE_BUTTON_DOWN &&
        (M_InputActivated(input_strafe) || M_InputActivated(input_forward)) && ev->data2 >= 2 &&
        ev->data2 % 2 == 0)
    {
        dclick = 1;
    }

    if (M_InputActivated(input_pause))
    {
        sendpause = 1;
        return true;
    }

    if (G_MovementResponder(ev))
    {
        return true;
    }

    if (!(freecam_on && freecam_mode == 1))
    {
        G_NextWeaponResponder(ev);
    }

    UpdateHeldState(ev);
    return false;
}

bool G_Responder(event_t *ev)
{
    event = ev;
    const bool taken = Chain(ev);
    event = nullptr;
    return taken;
}

int one_key_saveload;
