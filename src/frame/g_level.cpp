// Level start and completion: starting a new game (G_InitNew), loading a
// level with its players and music (G_DoLoadLevel), finishing one into the
// intermission with its statistics (G_DoCompleted), choosing the next level
// or the finale (G_WorldDone), and placing players who are reborn.  The
// order of these steps and the random draws inside them are what demos
// replay, so they follow the original sequence exactly.
#include "frame/g_level.h"

#include <algorithm>

#include "core/d_iwad.h"
#include "frame/d_display.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/d_netgame.h"
#include "frame/g_ticcmd.h"
#include "frame/i_input.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "frame/i_gamepad.h"
#include "frame/i_gyro.h"
#include "frame/i_presence.h"
#include "audio/s_sound.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "actors/p_deh.h"
#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_array.h"
#include "core/m_cfgfile.h"
#include "core/m_misc.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/m_cheat.h"
#include "state/g_optbind.h"
#include "state/am_marks.h"
#include "core/i_timer.h"
#include "render/r_main.h"
#include "world/p_mapformat.h"
#include "world/p_setup.h"
#include "actors/p_user.h"
#include "world/p_sight.h"
#include "world/p_maputl.h"
#include "render/r_settings.h"
#include "audio/s_music.h"
#include "state/g_complevel.h"
#include "screens/wi_stuff.h"

// Carries the game from one level to the next. G_InitNew resets the game's state and calls
// G_DoLoadLevel, G_DoCompleted fills wminfo and starts the intermission, and G_WorldDone picks a
// finale, a victory or the next map. They communicate through globals, above all gameaction,
// gamemapinfo, secretexit and wminfo, so the order of assignments matters as much as the calls.
// Map and episode numbers count from 1 in the game variables but from 0 in wminfo. Player
// placement shares the body queue and the player records with these steps.
constexpr int MT_TFOG = 39;    // teleport fog thing type
constexpr int SFX_TELEPT = 35; // teleport sound

// Filled by G_DoCompleted and handed to the intermission by address, so it must stay valid and
// unchanged while the intermission uses it.
wminfo_t wminfo;
// Set to 1 when the par time of the finished level came from its map info and is above zero.
int umapinfo_partimes;

// Par times in seconds, by episode minus 1 and by map number itself; column 0 is filler. Episode 2
// map 3 reads row 1, column 3, which is 90 seconds or 3150 tics.
int qzx_pars[6][10] = {
    {0, 30, 75, 120, 90, 165, 180, 180, 30, 165},
    {0, 90, 90, 90, 120, 90, 360, 240, 30, 170},
    {0, 90, 45, 90, 150, 90, 90, 165, 30, 135},
    {0, 165, 255, 135, 150, 180, 390, 135, 360, 180},
    {0, 90, 150, 360, 420, 780, 420, 780, 300, 660},
    {0, 480, 300, 240, 420, 510, 840, 960, 390, 450},
};

// Par times in seconds by map number minus 1, so map 1 has 30 seconds or 1050 tics. Demo versions
// below 200 also use the first nine for episode 4.
int qzx_cpars[35] = {
    30,  90,  120, 120, 90,  150, 120, 120, 270, 90,  210, 150, 150, 150, 210, 150, 420, 150,
    210, 150, 240, 150, 180, 150, 150, 300, 330, 420, 300, 180, 120, 30,  30,  30,  30,
};

wminfo_t captured_stats[MAX_CAPTURES];
int num_captured_stats;

// A ring of the bodies that reborn players leave behind. bodyqueslot counts upward without being
// wrapped; its remainder by bodyquesize is the slot.
mobj_t **bodyque;
int bodyqueslot;
// Zero removes a body at once, and a negative size leaves bodies in the level without queueing
// them.
int bodyquesize = 32;

// Asks the next level load for fresh players. It stays set until a load acts on it.
int reset_inventory;
// Skips the inventory reset of one load and wins over reset_inventory, which then remains pending
// for the load after.
int ignore_pistolstart;

namespace
{

// The level-name tables: pointers to the level names of the text table,
// under the mnemonics by which patches rename them ("HUSTR_E%dM%d" for the
// episodes, "HUSTR_%d", "THUSTR_%d" and "PHUSTR_%d" for the maps of the
// commercial missions), so that a replacement found by DEH_String is the
// title's.
struct level_names_t
{
    const char *mapnames[36];
    const char *mapnames2[32];
    const char *mapnamest[32];
    const char *mapnamesp[32];
};

const level_names_t &LevelNames(void)
{
    // The table is built on the first call and then kept. It holds the unreplaced texts, and
    // G_GetLevelTitle passes the chosen one through DEH_String, so replacements still take effect.
    static const level_names_t names = [] {
        level_names_t n{};
        char mnemonic[16];
        for (int i = 0; i < 36; i++)
        {
            // Nine maps make an episode: index 13 gives 13 / 9 + 1 = 2 and 13 % 9 + 1 = 5, so
            // HUSTR_E2M5.
            M_snprintf(mnemonic, sizeof(mnemonic), "HUSTR_E%dM%d", i / 9 + 1, i % 9 + 1);
            n.mapnames[i] = DEH_StringForMnemonic(mnemonic);
        }
        for (int i = 0; i < 32; i++)
        {
            M_snprintf(mnemonic, sizeof(mnemonic), "HUSTR_%d", i + 1);
            n.mapnames2[i] = DEH_StringForMnemonic(mnemonic);
            M_snprintf(mnemonic, sizeof(mnemonic), "THUSTR_%d", i + 1);
            n.mapnamest[i] = DEH_StringForMnemonic(mnemonic);
            M_snprintf(mnemonic, sizeof(mnemonic), "PHUSTR_%d", i + 1);
            n.mapnamesp[i] = DEH_StringForMnemonic(mnemonic);
        }
        return n;
    }();
    return names;
}

// Next level of the episodes by the next-level key: episode x 10 + map.
constexpr int next_episode_map[4][9] = {
    {12, 13, 19, 15, 16, 17, 18, 21, 14},
    {22, 23, 24, 25, 29, 27, 28, 31, 26},
    {32, 33, 34, 35, 36, 39, 38, 41, 37},
    {42, 49, 44, 45, 46, 47, 48, 255, 43},
};

bool first_completion = true;
bool first_new_game = true;
bool first_level_load = true;
// -1 matches no real episode, so the first load counts as a change of map.
int last_loaded_episode = -1;
int last_loaded_map = -1;
// Backs the pointer that G_GetLevelTitle returns for titles it composes; a later call that
// composes another title can invalidate it.
std::string level_title;

// Sine of a fine angle (8192 a turn) in 16.16.
fixed_t FineSine(int an)
{
    // The mask wraps every angle, negative ones included, into one turn. An angle of 2048 is a
    // quarter turn and gives 65536, which is 1.0.
    const double a = (an & 8191) * (2.0 * M_PI / 8192.0);
    return static_cast<fixed_t>(std::lround(std::sin(a) * 65536.0));
}

fixed_t FineCosine(int an)
{
    // The cosine is the sine a quarter turn, 2048 steps, further on.
    return FineSine(an + 2048);
}

fixed_t MulWholeFine(int whole, fixed_t fine)
{
    // A whole number times a 16.16 value is already 16.16, so no shift follows: 20 times 65536 is
    // 1310720, or 20 map units.
    return static_cast<fixed_t>(static_cast<int64_t>(whole) * fine);
}

void LevelLumpName(char *name, size_t size, int episode, int map)
{
    P_MapMarkerName(name, size, episode, map);
}

bool HasEndGameKey(const mapinfo_t *mi)
{
    return (mi->flags & MI_ENDGAME_MASK) != 0;
}

void CopySecretFlag(void)
{
    wminfo.didsecret = players[consoleplayer].didsecret;
}

void WriteLevelStat(void)
{
    // The first level of a run starts the file over and later ones append. The latch drops even
    // when opening fails, so the next attempt appends.
    FILE *fstream = std::fopen("levelstat.txt", first_completion ? "w" : "a");
    first_completion = false;
    if (fstream == nullptr)
    {
        I_Printf(PRINT_ERROR, "G_WriteLevelStat: Unable to open levelstat.txt for writing!");
        return;
    }

    char levelname[32];
    LevelLumpName(levelname, sizeof(levelname), gameepisode, gamemap);
    // Limits the name to eight characters, the length of a lump name.
    levelname[8] = '\0';

    char leveltimestr[32];
    G_FormatLevelTime(leveltimestr, sizeof(leveltimestr), leveltime);

    // totalleveltimes does not include this level yet, because G_DoCompleted adds it after this
    // call. The sum is made in 64 bits so that it cannot overflow.
    const int64_t total = int64_t{totalleveltimes} + leveltime;
    char totaltimestr[32];
    // A minute has 2100 tics. A total of 5000 gives 2 minutes and 800 tics over, which is 22
    // seconds, printed as 2:22.
    M_snprintf(totaltimestr, sizeof(totaltimestr), "%lld:%02d", static_cast<long long>(total / 2100),
               static_cast<int>((total % 2100) / 35));

    int kills = 0, items = 0, secrets = 0;
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        if (playeringame[i])
        {
            kills += players[i].killcount - players[i].maxkilldiscount;
            items += players[i].itemcount;
            secrets += players[i].secretcount;
        }
    }
    std::fprintf(fstream, "%s%s - %s (%s)  K: %d/%d  I: %d/%d  S: %d/%d\n", levelname, secretexit ? "s" : "",
                 leveltimestr, totaltimestr, kills, totalkills, items, totalitems, secrets, totalsecret);
    std::fclose(fstream);
}

} // namespace

int secretexit;
int totalkills, totalitems, totalsecret;

void G_FormatLevelTime(char *buffer, size_t size, int tics)
{
    // There are 35 tics to a second. 4000 tics are 114.29 seconds and print as 1:54.29, while
    // 130000 tics pass an hour and print as 1:01:54.29.
    const float t = static_cast<float>(tics) / 35.0f;
    const int hours = static_cast<int>(t / 3600.0f);
    const int minutes = static_cast<int>((t - static_cast<float>(hours) * 3600.0f) / 60.0f);
    const float seconds = t - static_cast<float>(hours) * 3600.0f - static_cast<float>(minutes) * 60.0f;
    if (hours)
    {
        M_snprintf(buffer, size, "%d:%02d:%05.2f", hours, minutes, static_cast<double>(seconds));
    }
    else
    {
        M_snprintf(buffer, size, "%01d:%05.2f", minutes, static_cast<double>(seconds));
    }
}

// Starts a game from nothing. Everything the level load reads, such as skill, map, map info and
// the random seed, is set before G_DoLoadLevel runs at the end.
void G_InitNew(int skill, int episode, int map)
{
    if (paused)
    {
        paused = 0;
        S_ResumeSound();
        // The music is resumed only if the pause stopped it, which mus_paused records.
        if (S_MusicPlaying() && mus_paused)
        {
            I_ResumeSong();
            mus_paused = 0;
        }
    }

    if (skill > SKILL_CUSTOM)
    {
        skill = SKILL_5;
    }
    if (skill == SKILL_CUSTOM && strictmode)
    {
        // default_skill counts from 1, so a setting of 3 becomes skill 2. The setting 6 is the
        // custom skill itself, which strict mode does not allow, so SKILL_4 stands in.
        skill = default_skill == 6 ? SKILL_4 : default_skill - 1;
    }
    // May replace the requested episode and map, so it comes before either is stored or looked up.
    P_StartingMap(&episode, &map);

    // Seeding comes before the level is set up, so that the random draws made there start from the
    // same point in every run with the same seed.
    P_SeedRandom(rngseed);
    G_SetSkillParms(static_cast<skill_t>(skill));

    gameepisode = episode;
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        // All slots are marked, including those of players not in the game.
        players[i].playerstate = PLAYER_REBORN;
    }
    usergame = 1;
    paused = 0;
    // Playback is switched off even when a demo is what starts this game. G_DoLoadLevel therefore
    // also tests for the pending GAMEACTION_PLAY_DEMO.
    demoplayback = 0;
    automapactive = 0;
    viewactive = 1;
    gamemap = map;
    gameskill = static_cast<skill_t>(skill);
    gamemapinfo = G_LookupMapinfo(episode, map);
    totalleveltimes = 0;
    playback_tic = 0;

    HU_ResetCommandHistory();
    markpointnum = 0;

    if (!M_CheckParm("-nooptions"))
    {
        const int lump = W_CheckNumForName("OPTIONS", LUMPNS_GLOBAL);
        if (lump >= 0)
        {
            // The options lump is applied before the map is loaded, so the load already sees the
            // settings it changes.
            M_ParseOptionsText(static_cast<const char *>(W_CacheLumpNum(lump, TAG_CACHE)),
                               static_cast<size_t>(W_LumpLength(lump)));
        }
    }

    if (first_new_game)
    {
        first_new_game = false;
        AM_ApplyColors();
    }

    if (demo_version == 203)
    {
        G_ForceOlderCompSwitches();
    }

    G_ResetRewind();
    P_FreeAllKeyframes();
    // A new game never applies an earlier game's level changes on a rewind.
    for (int i = 0; levels && i < array_size(levels); ++i)
    {
        // The stash owns these lists, so they are freed here before the entries are forgotten.
        M_ArrayFree(levels[i].dirty_lines);
        M_ArrayFree(levels[i].dirty_sides);
    }
    if (levels)
    {
        // The array's memory is kept for reuse; a length of 0 is enough for TakeLevelStash to find
        // nothing.
        array_ptr(levels)->length = 0;
    }

    D_UpdateCasualPlay();
    HU_ResetCommandHistory();
    G_DoLoadLevel();
    G_UpdateInitialLoadout();
}

// The level set-up is called through this pointer, so it can be replaced without touching
// G_DoLoadLevel.
void (*setup_level_hook)(int episode, int map) = P_SetupLevel;

// Loads the map named by gameepisode and gamemap, which the caller has set together with
// gamemapinfo. State that points into the old level is dropped before the set-up, and input, pause
// and view state is reset after it.
void G_DoLoadLevel(void)
{
    if (!nosfxparm)
    {
        S_StopAmbientChannels();
    }
    HU_ClearMessages();

    R_ClearLevelskies();
    const char *sky;
    // A sky named by the map info wins. Without one, the map number decides in commercial games
    // and the episode in the others.
    if (gamemapinfo && gamemapinfo->skytexture[0])
    {
        sky = gamemapinfo->skytexture;
    }
    else if (gamemode == GAMEMODE_COMMERCIAL)
    {
        // Maps up to 11 get SKY1, maps 12 to 20 get SKY2 and later ones get SKY3.
        sky = gamemap < 12 ? "SKY1" : gamemap < 21 ? "SKY2" : "SKY3";
    }
    else
    {
        switch (gameepisode)
        {
            case 2: sky = beta_emulation ? "SKY1" : "SKY2"; break;
            case 3: sky = "SKY3"; break;
            case 4: sky = "SKY4"; break;
            default: sky = "SKY1"; break;
        }
    }
    R_AddLevelsky(sky, nullptr);

    playback_levelstarttic = playback_tic;
    if (demo_version >= 200 && demo_version <= 202)
    {
        sarn_basetic = gametic;
    }

    // Going from one level to another leaves the game state equal, which would look like no
    // change. The -1 makes it differ, so a wipe can still take place.
    if (wipegamestate == GAMESTATE_LEVEL)
    {
        wipegamestate = -1;
        screen_wipe_internal = strictmode ? 1 : screen_wipe;
    }

    gamestate = GAMESTATE_LEVEL;
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        if (playeringame[i] && players[i].playerstate == PLAYER_DEAD)
        {
            players[i].playerstate = PLAYER_REBORN;
        }
        // The frags are cleared before G_PlayerReborn may run below. That function carries frags
        // over, so it now carries zeros.
        std::memset(players[i].frags, 0, sizeof(players[i].frags));
    }

    headsecnode = nullptr;
    M_ForgetCheatFinds();

    // Demos and net games must play out the same everywhere, so they always use the one sight
    // check. The player's own choice counts only outside them and outside strict mode.
    if (gameaction == GAMEACTION_PLAY_DEMO || demorecording || demoplayback || net_client_connected)
    {
        critical = 1;
        P_CheckSight = P_CheckSight_TVQ;
    }
    else
    {
        critical = 0;
        P_CheckSight = (!strictmode && checksight12) ? P_CheckSight_12 : P_CheckSight_TVQ;
    }

    if (ignore_pistolstart)
    {
        ignore_pistolstart = 0;
    }
    else if (reset_inventory || (!critical && !strictmode && pistolstart))
    {
        // Players get their fresh inventory before the set-up hook runs, so whatever it does with
        // them already sees the new state.
        for (int i = 0; i < MAXPLAYERS; ++i)
        {
            if (playeringame[i])
            {
                G_PlayerReborn(i);
            }
        }
        reset_inventory = 0;
    }

    // The lists index lines and sides of the level being left, so they must be empty before those
    // arrays are replaced.
    G_ClearDirtyLists();

    // The free camera's lock counts on a thing of the level that goes: it
    // is let go while that thing is still there.  Once the set-up has
    // cleared the arena, the lock's address may hold a record of the new
    // level, whose count the release would lower.
    R_FreecamReleaseLock();
    setup_level_hook(gameepisode, gamemap);
    MN_UpdateFreeLook();

    // During playback the demo's own tic format decides whether turning is coarse; otherwise the
    // player's setting does.
    if (gameaction == GAMEACTION_PLAY_DEMO || demoplayback)
    {
        lowres_turn_format = !longtics;
    }
    else
    {
        lowres_turn_format = lowres_turn;
    }

    I_UpdateDiscordPresence(G_GetLevelTitle(), gamedescription);

    if (usergame)
    {
        // The view returns to the local player in a user's game, while demo playback keeps
        // whichever player was being watched.
        displayplayer = consoleplayer;
    }
    // Cleared only now, because the tests for a demo that is about to start, further up, still
    // needed the old value.
    gameaction = GAMEACTION_NONE;

    if (!nosfxparm)
    {
        S_UpdateListener();
    }

    // From here on, keys held and requests queued during the old level are dropped, so that they
    // cannot use, pause or save in the new one.
    death_use_state = 0;
    I_ClearHeldInput();
    G_ClearInput();
    paused = 0;
    sendsave = 0;
    sendpause = 0;

    ST_Start();
    wi_overlay = 0;

    if (timingdemo && first_level_load)
    {
        // A timed demo starts its clock after the first load, leaving the loading time out. The
        // product is made in 64 bits, since milliseconds times 35 would pass 32 bits after about
        // 34 hours.
        starttime = static_cast<int>(static_cast<uint64_t>(I_GetTimeMS()) * 35 / 1000);
    }
    first_level_load = false;

    G_ResetAutosaveCountdown();
    G_EndSlowMotion();
    if (alt_interpic_on)
    {
        alt_interpic_on = 0;
        // Brings the view size back to the player's setting, capped at 11, after the alternate
        // intermission picture has changed it.
        setblocks = screenblocks < 11 ? screenblocks : 11;
        setsizeneeded = 1;
    }

    // Restarting the same map does not request this reset of the free camera; only a different map
    // does.
    if (gameepisode != last_loaded_episode || gamemap != last_loaded_map)
    {
        R_FreecamRequestReset(2);
    }
    last_loaded_episode = gameepisode;
    last_loaded_map = gamemap;
}

// Ends the level in a fixed order: statistics first, then the players' level-bound state, the next
// map, the totals, and last the intermission. A direct victory returns early and skips everything
// after that point.
void G_DoCompleted(void)
{
    D_LogLevelEnd();
    if (!nosfxparm)
    {
        S_StopAmbientChannels();
    }

    if (M_CheckParm("-levelstat"))
    {
        // The line is written before the players are stripped and before this level's time joins
        // the total, which it adds by itself.
        WriteLevelStat();
    }

    gameaction = GAMEACTION_NONE;
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        if (playeringame[i])
        {
            G_PlayerFinishLevel(i);
        }
    }
    if (automapactive)
    {
        AM_Stop();
    }

    // The intermission counts from 0: episode 1 map 4 is stored as 0 and 3.
    wminfo.episode = gameepisode - 1;
    wminfo.next_episode = gameepisode - 1;
    wminfo.last = gamemap - 1;
    wminfo.last_mapinfo = gamemapinfo;
    wminfo.next_mapinfo = nullptr;
    umapinfo_partimes = 0;

    bool builtin = true;
    if (gamemapinfo)
    {
        if (HasEndGameKey(gamemapinfo) && (gamemapinfo->flags & MI_NO_INTERMISSION))
        {
            gameaction = GAMEACTION_VICTORY;
            return;
        }
        const char *target = nullptr;
        // A secret exit without a secret target in the map info falls back to the normal next map.
        if (secretexit && gamemapinfo->nextsecret[0])
        {
            target = gamemapinfo->nextsecret;
        }
        else if (gamemapinfo->nextmap[0])
        {
            target = gamemapinfo->nextmap;
        }
        if (target || HasEndGameKey(gamemapinfo))
        {
            builtin = false;
            if (target)
            {
                // Both start as the current level, so a part that the call leaves alone keeps its
                // present value.
                int episode = gameepisode, map = gamemap;
                G_ValidateMapName(target, &episode, &map);
                wminfo.next_episode = episode - 1;
                wminfo.next = map - 1;
                // Visited secrets belong to one episode. Moving to another clears the mark for all
                // players, and it must happen before CopySecretFlag reads it.
                if (wminfo.next_episode != wminfo.episode)
                {
                    for (player_t &p : players)
                    {
                        p.didsecret = 0;
                    }
                }
            }
            CopySecretFlag();
            // The unsigned product wraps instead of overflowing. A par time of 90 seconds becomes
            // 3150 tics.
            wminfo.par_time = static_cast<int>(static_cast<unsigned>(gamemapinfo->partime) * 35u);
            if (wminfo.par_time > 0)
            {
                umapinfo_partimes = 1;
            }
        }
    }

    if (builtin && gamemode == GAMEMODE_COMMERCIAL)
    {
        CopySecretFlag();
        if (secretexit)
        {
            if (gamemap == 15)
            {
                // Counted from 0, so this is map 31, and the secret exit of map 31 leads to map
                // 32.
                wminfo.next = 30;
            }
            else if (gamemap == 31)
            {
                wminfo.next = 31;
            }
        }
        else if (gamemap == 31 || gamemap == 32)
        {
            // Both secret maps return to map 16, stored as 15.
            wminfo.next = 15;
        }
        else
        {
            // The current number counted from 1 equals the next one counted from 0: after map 7
            // the value 7 means map 8.
            wminfo.next = gamemap;
        }

        if (demo_version < 200 && gamemap == 33)
        {
            // For these demo versions the par time is made from the first four bytes of this text,
            // lowest byte first, after any replacement. A replacement shorter than four characters
            // is padded with zeros, so nothing past its end is read.
            const char *text = DEH_String("Gamma correction OFF");
            byte bytes[4] = {0, 0, 0, 0};
            const size_t n = std::strlen(text);
            std::memcpy(bytes, text, n < 4 ? n + 1 : 4);
            const uint32_t value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (uint32_t(bytes[3]) << 24);
            // Unsigned arithmetic wraps the product into 32 bits. The unreplaced text begins with
            // "Gamm", which gives 1835884871 and, times 35, ends as -168538955.
            wminfo.par_time = static_cast<int>(value * 35u);
        }
        else if (gamemap >= 1 && gamemap <= 34)
        {
            wminfo.par_time = qzx_cpars[gamemap - 1] * 35;
        }
    }
    else if (builtin)
    {
        // Map 8 closes an episode and goes to victory without an intermission.
        if (gamemap == 8)
        {
            gameaction = GAMEACTION_VICTORY;
            return;
        }
        if (gamemap == 9)
        {
            for (player_t &p : players)
            {
                // Finishing map 9 proves that the secret level was visited, so all players are
                // marked before the flag is copied.
                p.didsecret = 1;
            }
            CopySecretFlag();
            if (secretexit)
            {
                wminfo.next = 8;
            }
            else
            {
                switch (gameepisode)
                {
                    // The secret map leads back into its episode. The values count from 0, so
                    // episode 1 continues at map 4, episode 2 at 6, episode 3 at 7 and episode 4
                    // at 3.
                    case 1: wminfo.next = 3; break;
                    case 2: wminfo.next = 5; break;
                    case 3: wminfo.next = 6; break;
                    case 4: wminfo.next = 2; break;
                    default: break;
                }
            }
        }
        else
        {
            CopySecretFlag();
            // A secret exit always leads to map 9, stored as 8.
            wminfo.next = secretexit ? 8 : gamemap;
        }

        if (demo_version < 200 && gameepisode == 4 && gamemap >= 1 && gamemap <= 9)
        {
            wminfo.par_time = qzx_cpars[gamemap - 1] * 35;
        }
        else if (gameepisode >= 1 && gameepisode <= 6 && gamemap >= 1 && gamemap <= 9)
        {
            wminfo.par_time = qzx_pars[gameepisode - 1][gamemap] * 35;
        }
    }

    // The lookup counts from 1, so both numbers are raised again.
    wminfo.next_mapinfo = G_LookupMapinfo(wminfo.next_episode + 1, wminfo.next + 1);
    wminfo.max_kills = totalkills;
    wminfo.max_items = totalitems;
    wminfo.max_secrets = totalsecret;
    wminfo.max_frags = 0;
    wminfo.player_number = consoleplayer;
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        wminfo.plyr[i].in_game = playeringame[i];
        wminfo.plyr[i].kills = players[i].killcount;
        wminfo.plyr[i].items = players[i].itemcount;
        wminfo.plyr[i].secrets = players[i].secretcount;
        wminfo.plyr[i].time = leveltime;
        std::memcpy(wminfo.plyr[i].frags, players[i].frags, sizeof(wminfo.plyr[i].frags));
    }

    gamestate = GAMESTATE_INTERMISSION;
    viewactive = 0;
    automapactive = 0;
    // The total counts on as far as its counter goes and stays there.
    totalleveltimes = static_cast<int>(std::min<int64_t>(int64_t{totalleveltimes} + (leveltime / 35) * 35, INT32_MAX));
    // The total takes whole seconds only: a level of 1000 tics adds 980. The players' own time
    // above keeps the full tic count.
    wminfo.total_time = totalleveltimes;

    // Map 8 of an episode is left out of the captures, and once the array is full later levels are
    // dropped.
    if ((gamemode == GAMEMODE_COMMERCIAL || gamemap != 8) && M_CheckParm("-statdump")
        && num_captured_stats < MAX_CAPTURES)
    {
        captured_stats[num_captured_stats++] = wminfo;
    }

    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        if (!playeringame[i])
        {
            continue;
        }
        player_t *p = &players[i];
        bool present = false;
        // Each player's list holds a level once, however often it is finished.
        for (int j = 0; j < array_size(p->visitedlevels); ++j)
        {
            if (p->visitedlevels[j].episode == gameepisode && p->visitedlevels[j].map == gamemap)
            {
                present = true;
                break;
            }
        }
        if (!present)
        {
            array_push(p->visitedlevels, level_t{gameepisode, gamemap});
        }
    }
    // Taken after the additions, because array_push may move the list and leave an earlier pointer
    // stale.
    wminfo.visited = players[consoleplayer].visitedlevels;

    WI_BeginIntermission(&wminfo);

    G_EndSlowMotion();
}

// Decides what follows the intermission. The next map is the default, and a branch below may
// replace it with a victory or start a finale.
void G_WorldDone(void)
{
    gameaction = GAMEACTION_WORLD_DONE;
    if (secretexit)
    {
        // Set on the player record only; the next G_DoCompleted copies it into wminfo.
        players[consoleplayer].didsecret = 1;
    }

    const mapinfo_t *mi = gamemapinfo;
    bool builtin = mi == nullptr;
    if (mi)
    {
        const bool endgame = HasEndGameKey(mi);
        const bool intertext_clear = (mi->flags & MI_INTERTEXT_CLEAR) != 0;
        const bool secret_clear = (mi->flags & MI_INTERTEXTSECRET_CLEAR) != 0;
        const bool secret_text = mi->intertextsecret != nullptr && !secret_clear;
        // Three outcomes for a secret exit: a cleared secret text shows nothing, a text of its own
        // starts the finale, and no entry at all falls back to the built-in rules.
        auto secret_rule = [&]() {
            if (secret_clear)
            {
                return;
            }
            if (secret_text)
            {
                F_StartFinale();
            }
            else
            {
                builtin = true;
            }
        };
        // Checked first because it combines the two later cases. The normal exit ends the game
        // without showing a text, while the secret exit still follows its own rule.
        if (intertext_clear && endgame)
        {
            I_Printf(PRINT_DEBUG, "UMAPINFO: 'intertext = clear' with one of the end game keys.");
            if (secretexit)
            {
                secret_rule();
            }
            else
            {
                gameaction = GAMEACTION_VICTORY;
            }
        }
        else if (intertext_clear)
        {
            if (secretexit)
            {
                secret_rule();
            }
        }
        else if (secretexit)
        {
            secret_rule();
        }
        else if (endgame)
        {
            gameaction = GAMEACTION_VICTORY;
        }
        else if (mi->intertext != nullptr)
        {
            // A text for the normal exit is reached only if the exit is not secret and no end-game
            // key is set.
            F_StartFinale();
        }
        else
        {
            builtin = true;
        }
    }

    if (builtin && gamemode == GAMEMODE_COMMERCIAL)
    {
        switch (gamemap)
        {
            case 15:
            case 31:
                // Maps 15 and 31 have a finale text only on the secret exit; the four maps below
                // have one on either exit.
                if (!secretexit)
                {
                    break;
                }
                [[fallthrough]];
            case 6:
            case 11:
            case 20:
            case 30:
                F_StartFinale();
                break;
            default:
                break;
        }
    }
}

// Works in two ways. With a pointer it only reports the next level, -1 for none, and returns 0.
// With both null it requests a new game there and returns 1 if it did.
int G_GotoNextLevel(int *pEpi, int *pMap)
{
    int epsd = -1, map = -1;
    if (gamemapinfo)
    {
        // The secret target comes first here, unlike at a normal level exit.
        const char *target = gamemapinfo->nextsecret[0] ? gamemapinfo->nextsecret
                             : gamemapinfo->nextmap[0]  ? gamemapinfo->nextmap
                                                        : nullptr;
        if (target)
        {
            G_ValidateMapName(target, &epsd, &map);
        }
    }
    else if (gamemode == GAMEMODE_COMMERCIAL)
    {
        epsd = 1;
        if (gamemap >= 1 && gamemap <= 32)
        {
            if (gamemap == 15)
            {
                // Map 15 leads to the secret map when the game data has it, so stepping through
                // the levels visits it as well.
                map = hasgrellevels ? 31 : 16;
            }
            else
            {
                // 255 marks the end after map 30. Map 31 goes to 32, and 32 returns to 16.
                map = gamemap == 30 ? 255 : gamemap == 31 ? 32 : gamemap == 32 ? 16 : gamemap + 1;
            }
        }
        else
        {
            map = gamemap + 1;
        }
    }
    else
    {
        epsd = gameepisode;
        map = gamemap + 1;
        if (gameepisode >= 1 && gameepisode <= 4 && gamemap >= 1 && gamemap <= 9)
        {
            // The tens are the episode and the ones the map: episode 1 map 3 gives 19, map 9 of
            // the same episode, and map 8 gives 21, the start of episode 2.
            int next = next_episode_map[gameepisode - 1][gamemap - 1];
            // These two editions have no later episode to go on to, so the table's entry is
            // overruled.
            if ((gamemode == GAMEMODE_SHAREWARE && gameepisode == 1 && gamemap == 8)
                || (gamemode == GAMEMODE_REGISTERED && gameepisode == 3 && gamemap == 8))
            {
                next = 255;
            }
            if (next == 255)
            {
                epsd = -1;
                map = -1;
            }
            else
            {
                epsd = next / 10;
                map = next % 10;
            }
        }
    }
    // 255 marks the end of the game: there is no next level.
    if (map == 255)
    {
        epsd = -1;
        map = -1;
    }

    if (pEpi || pMap)
    {
        if (pEpi)
        {
            *pEpi = epsd;
        }
        if (pMap)
        {
            *pMap = map;
        }
        return 0;
    }

    // The jump is refused without a message outside a running level, in net games, around demos
    // and while a menu is open.
    if (gamestate != GAMESTATE_LEVEL || deathmatch || netgame || demorecording || demoplayback || menuactive)
    {
        return 0;
    }

    if (map == -1 || !P_MapExists(epsd, map))
    {
        char current[32];
        LevelLumpName(current, sizeof(current), gameepisode, gamemap);
        G_ShowMessage("Next level not found for %s", current);
        return 0;
    }

    d_episode = epsd;
    d_map = map;
    // The current skill is kept; the rest of the game starts anew through the pending action.
    d_skill = gameskill;
    gameaction = GAMEACTION_NEW_GAME;
    return 1;
}

// Returns 1 if the player may appear at the start. Success also has effects: the old body is
// queued or removed, and teleport fog and its sound are started.
int G_CheckSpot(int playernum, mapthing_t *mthing)
{
    player_t *player = &players[playernum];
    const fixed_t x = mthing->x;
    const fixed_t y = mthing->y;

    if (player->mo == nullptr)
    {
        // A player without a thing has nothing to test for collisions, so only the exact positions
        // of lower-numbered players are compared.
        for (int i = 0; i < playernum; ++i)
        {
            if (playeringame[i] && players[i].mo && players[i].mo->x == x && players[i].mo->y == y)
            {
                return 0;
            }
        }
        return 1;
    }

    // The thing is made solid just for the test, so that others count as obstacles. The flag is
    // taken off again because the body left behind must not block.
    player->mo->flags |= MF_SOLID;
    const bool free_spot = P_CheckPosition(player->mo, x, y);
    player->mo->flags &= ~MF_SOLID;
    if (!free_spot)
    {
        return 0;
    }

    if (bodyquesize > 0)
    {
        if (array_size(bodyque) < bodyquesize)
        {
            array_resize(bodyque, bodyquesize);
        }
        const int slot = bodyqueslot % bodyquesize;
        // With 32 slots, the 33rd body falls on slot 0 and the oldest body there is removed first.
        // Until the ring has gone round once, there is nothing to remove.
        if (bodyqueslot >= bodyquesize && bodyque[slot])
        {
            P_RemoveMobj(bodyque[slot]);
        }
        bodyque[slot] = player->mo;
        ++bodyqueslot;
    }
    else if (bodyquesize == 0)
    {
        P_RemoveMobj(player->mo);
    }

    const subsector_t *ss = R_PointInSubsector(x, y);
    const fixed_t floor = (ss && ss->sector) ? ss->sector->floorheight : 0;

    // The map gives degrees, and the division rounds down to steps of 45: 100 becomes 2 steps, or
    // fine angle 2048, a quarter turn. The mask turns -45 into 7168, which is 315 degrees.
    const int angle = mthing->angle;
    // Fine angle of the start, kept inside the sine table whatever the map says.
    const int an = static_cast<int>((static_cast<unsigned>(angle / 45) * 1024u) & 8191u);
    fixed_t fx, fy;
    // The regular path puts the fog 20 units in front of the start. Demo versions below 200 take
    // it only for angles up to 179 and use fixed offsets beyond that, which must stay exact for
    // playback.
    if (demo_version >= 200 || (angle >= 0 && angle <= 179))
    {
        fx = x + MulWholeFine(20, FineCosine(an));
        fy = y + MulWholeFine(20, FineSine(an));
    }
    else if (angle >= 180 && angle <= 224)
    {
        fx = x + 500;
        // The sum is made unsigned so that a large coordinate wraps instead of overflowing.
        fy = static_cast<fixed_t>(static_cast<uint32_t>(y) + 876761216u);
    }
    else if (angle >= 225 && angle <= 269)
    {
        fx = x + 1311720;
        fy = y - 1309700;
    }
    else if (angle >= 270 && angle <= 314)
    {
        fx = x + 500;
        fy = y + 500;
    }
    else if (angle >= 315 && angle <= 359)
    {
        fx = x + 927160;
        fy = y + 1311720;
    }
    else if (angle >= 360 && angle <= 404)
    {
        fx = x;
        fy = y + 500;
    }
    else
    {
        // Angles below 0 or above 404 have no offset in the old demo versions, so fx and fy hold
        // no value here and the program has to stop.
        I_Error("unexpected angle %d", (angle / 45) * 1024);
    }

    mobj_t *fog = P_SpawnMobj(fx, fy, floor, MT_TFOG);

    if (playernum == displayplayer && !strictmode && teleporter_zoom)
    {
        zoomed = -1;
        R_StartTeleportZoom(50.0);
    }

    if (players[consoleplayer].viewz != 1 && fog)
    {
        // Rumble is passed on only when the local player's thing is the one being viewed.
        const bool rumble = joy_rumble && players[consoleplayer].mo == players[displayplayer].mo;
        S_StartSoundPitchEffect(fog, SFX_TELEPT, 0, rumble ? 7 : 0);
    }
    return 1;
}

// Tries random deathmatch starts for the player and falls back to the player's own start.
void G_DeathMatchSpawnPlayer(int playernum)
{
    const int selections = static_cast<int>(deathmatch_p - deathmatchstarts);
    if (selections < MAXPLAYERS)
    {
        I_Error("Only %i deathmatch spots, %d required", selections, MAXPLAYERS);
    }
    for (int j = 0; j < 20; ++j)
    {
        // Each try costs one random draw, up to 20, so the number of tries affects every later
        // draw and must not change.
        const int i = P_Random(26) % selections;
        if (G_CheckSpot(playernum, &deathmatchstarts[i]))
        {
            // The start is relabelled with the player's number, counted from 1, so that
            // P_SpawnPlayer places this player there.
            deathmatchstarts[i].type = static_cast<int16_t>(playernum + 1);
            P_SpawnPlayer(&deathmatchstarts[i]);
            return;
        }
    }
    // Reached after 20 failures; this start is used without testing whether it is free.
    P_SpawnPlayer(&playerstarts[playernum]);
}

// Gives a player the starting state while keeping the scores, cheats and visited levels, which are
// saved around the clearing of the whole record.
void G_PlayerReborn(int player)
{
    player_t *p = &players[player];
    int frags[MAXPLAYERS];
    std::memcpy(frags, p->frags, sizeof(frags));
    const int killcount = p->killcount;
    const int itemcount = p->itemcount;
    const int secretcount = p->secretcount;
    const int maxkilldiscount = p->maxkilldiscount;
    const int cheats = p->cheats;
    // Only the pointer is carried over. Losing it in the clearing would leak the list and forget
    // the levels already seen.
    level_t *visited = p->visitedlevels;

    std::memset(p, 0, sizeof(*p));

    std::memcpy(p->frags, frags, sizeof(frags));
    p->killcount = killcount;
    p->itemcount = itemcount;
    p->secretcount = secretcount;
    p->maxkilldiscount = maxkilldiscount;
    p->cheats = cheats;
    p->visitedlevels = visited;

    // Both buttons count as already held, so a key still pressed from before the rebirth does
    // nothing until it is released.
    p->usedown = 1;
    p->attackdown = 1;
    p->health = deh_initial_health;
    p->playerstate = PLAYER_LIVE;
    p->readyweapon = WP_PISTOL;
    p->pendingweapon = WP_PISTOL;
    p->lastweapon = WP_FIST;
    p->nextweapon = WP_PISTOL;
    p->weaponowned[WP_FIST] = 1;
    p->weaponowned[WP_PISTOL] = 1;
    p->ammo[AMMO_CLIP] = deh_initial_bullets;
    std::memcpy(p->maxammo, maxammo, sizeof(p->maxammo));
}

// Takes from a player what must not outlast a level: powers, keys, screen effects and view
// offsets. Health, weapons and ammunition are left alone.
void G_PlayerFinishLevel(int player)
{
    player_t *p = &players[player];
    std::memset(p->powers, 0, sizeof(p->powers));
    std::memset(p->cards, 0, sizeof(p->cards));
    p->damagecount = 0;
    p->bonuscount = 0;
    p->extralight = 0;
    p->fixedcolormap = 0;
    p->pitch = 0;
    p->oldpitch = 0;
    p->slope = 0;
    p->jumptics = 0;
    p->crouchoffset = 0;
    p->lookangle = 0;
    p->oldlookangle = 0;
    p->recoilpitch = 0;
    p->oldrecoilpitch = 0;
    p->flinch = 0;
    p->oldflinch = 0;
    if (p->mo)
    {
        // Clearing the powers does not undo their mark on the thing, so the shadow flag is removed
        // here as well.
        p->mo->flags &= ~MF_SHADOW;
        p->mo->intflags &= ~crouching_flag;
        if (p->mo->info)
        {
            // A player who finished crouching gets back the full height of the thing's type.
            p->mo->height = p->mo->info->height;
        }
    }
}

const char *G_GetLevelTitle(void)
{
    if (gamemapinfo && gamemapinfo->levelname)
    {
        if (gamemapinfo->flags & MI_LABEL_CLEAR)
        {
            level_title = gamemapinfo->levelname;
        }
        else
        {
            // The label falls back to the map name, and the title then reads like "MAP01: "
            // followed by the level name.
            const char *label = gamemapinfo->label ? gamemapinfo->label
                                : gamemapinfo->mapname ? gamemapinfo->mapname
                                                       : "";
            level_title = std::string(label) + ": " + gamemapinfo->levelname;
        }
        return level_title.c_str();
    }

    if (gamestate != GAMESTATE_LEVEL)
    {
        // Outside a level only a name from the map info is reported.
        return "";
    }

    const char *text = nullptr;
    char name[32];
    if (gamemode == GAMEMODE_COMMERCIAL)
    {
        if (gameepisode == 1 && gamemap >= 1 && gamemap <= 32)
        {
            // The mission selects the table, and map 1 is its entry 0.
            text = gamemission == MISSION_WQZ        ? LevelNames().mapnamest[gamemap - 1]
                   : gamemission == MISSION_SORVANTA ? LevelNames().mapnamesp[gamemap - 1]
                                                     : LevelNames().mapnames2[gamemap - 1];
        }
        else if (gamemap >= 33 && gamemap <= 35)
        {
            // Maps 33 to 35 borrow the first three names of another table in two missions and have
            // an empty title in the others.
            text = gamemission == MISSION_VARK2      ? LevelNames().mapnamesp[gamemap - 33]
                   : gamemission == MISSION_SORVANTA ? LevelNames().mapnamest[gamemap - 33]
                                                     : "";
        }
        else
        {
            M_snprintf(name, sizeof(name), "MAP%02d", gamemap);
            level_title = name;
            return level_title.c_str();
        }
    }
    else if (gameepisode >= 1 && gameepisode <= 4 && gamemap >= 1 && gamemap <= 9)
    {
        // Episode 2 map 5 gives 9 + 5 - 1 = 13, matching the order in which LevelNames fills the
        // table.
        text = LevelNames().mapnames[(gameepisode - 1) * 9 + gamemap - 1];
    }
    else
    {
        M_snprintf(name, sizeof(name), "E%dM%d", gameepisode, gamemap);
        level_title = name;
        return level_title.c_str();
    }
    return DEH_String(text);
}

// Read only while a level loads, so a change takes effect with the next load.
int checksight12;

void G_ResetLevelStat(void)
{
    // Makes the next finished level start levelstat.txt over instead of appending to it.
    first_completion = true;
}
