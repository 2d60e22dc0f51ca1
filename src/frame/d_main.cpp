// The start-up sequence of the game program: command line and response
// files, the base data file and add-ons, the configuration, the game
// parameters from options and lumps, each subsystem's start in its fixed
// order, and the hand-over to the main loop.  The order is part of the
// program's behaviour (later steps read what earlier ones set), so it lives
// in one place.  Memory or a thread the system refuses, thrown up to the
// program's main (a level's set-up, the start-up), ends the program with
// its own fatal error, whose exit also writes the configuration.
#include "frame/d_main.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "actors/p_deh.h"
#include "actors/p_mobj.h"
#include "audio/s_sound.h"
#include "core/d_iwad.h"
#include "core/i_system.h"
#include "core/i_threads.h"
#include "core/i_timer.h"
#include "core/m_argv.h"
#include "core/m_array.h"
#include "core/m_cfgfile.h"
#include "core/m_config.h"
#include "frame/m_settings.h"
#include "core/m_misc.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "frame/d_files.h"
#include "frame/d_loop.h"
#include "frame/g_compat.h"
#include "frame/g_ticcmd.h"
#include "frame/g_weapon.h"
#include "frame/d_endvark.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "frame/i_gamepad.h"
#include "frame/i_gyro.h"
#include "frame/i_input.h"
#include "frame/i_presence.h"
#include "frame/d_main.h"
#include "frame/d_display.h"
#include "frame/d_titleloop.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame/i_video.h"
#include "frame/m_statdump.h"
#include "audio/s_sound.h"
#include "menus/m_menu.h"
#include "net/net_client.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "saves/g_demoread.h"
#include "saves/g_options.h"
#include "saves/g_save.h"
#include "screens/am_map.h"
#include "screens/st_stuff.h"
#include "world/p_mapformat.h"
#include "world/p_setup.h"
#include "net/net_io.h"
#include "actors/p_pspr.h"
#include "state/g_optbind.h"

// One below the number typed after -skill, so "-skill 4" stores 3. D_ReadStartOptions resets it to
// SKILL_NONE before it looks at the options, so that value stands when no skill was asked for.
int startskill = SKILL_NONE;
// The second column is matched with strcmp, so -gameversion is case-sensitive. The row with a null
// key ends both loops in InitGameVersion; new rows go in front of it.
const gameversion_row_t gameversions[] = {
    {"Vark 1.9", "1.9", GAMEVERSION_1_9},
    {"Vark Retail", "ultimate", GAMEVERSION_ULTIMATE},
    {"Final Vark", "final", GAMEVERSION_FINAL},
    {"Final Vark (alt)", "final2", GAMEVERSION_FINAL2},
    {"Plom Quest", "plom", GAMEVERSION_PLOM},
    {nullptr, nullptr, GAMEVERSION_1_9},
};
int startepisode = 1;
int startmap = 1;
int autostart;
// StartFirstGame reads 0 to 77 as a save slot and 255 as the autosave. Other values, such as the
// -1 set here, load nothing.
int startloadgame = -1;

// Copies of the switches as D_ReadGameOptions settled them, kept apart from the flags the game
// itself runs on.
int clnomonsters, clrespawnparm, clfastparm, clpistolstart, clcoopspawns;
int timelimit;

int beta_emulation;
int hasgrellevels;
int have_ssg;
int pwad_help2;
int default_bodyquesize = 32;
int zomusnum = -1;
int zmt_ambientsound;
char *savegamename;
int weapon_inertia_scale;
int weapon_inertia_fire_scale;

int cheese, src_ain, frights, flakes, allow_flakes, faint_flakes;
int gibbers, autoaim;

// The list has to fill the array exactly: with fewer names than NUM_NOT_DEDICATED_OPTIONS the rest
// would be null pointers, which CheckForClientOptions would hand to strcasecmp.
const char *const not_dedicated_options[NUM_NOT_DEDICATED_OPTIONS] = {
    "-deh",   "-iwad",   "-gameversion", "-nomonsters", "-respawn", "-fast",     "-altdeath",
    "-deathmatch", "-turbo", "-merge", "-af",      "-as",      "-aa",       "-file",
    "-wart",  "-skill",  "-episode",    "-timer",      "-avg",     "-warp",     "-loadgame",
    "-longtics", "-extratics", "-dup",  "-shorttics",
};

const char usage_text[] =
    "Usage: kestro-vark [options] \n"
    "\n"
    "General options: \n"
    "  -file <files>          Load the specified PWAD files.\n"
    "  -iwad <file>           Specify an IWAD file to use.\n"
    "\n"
    "Game start options: \n"
    "  -nm                    Alias to -skill 5.\n"
    "  -nomo                  Alias to -nomonsters.\n"
    "  -nomonsters            Disable monsters.\n"
    "  -pistolstart           Enables automatic pistol starts on each level.\n"
    "  -skill <skill>         Set the game skill,\n"
    "                         1-6 (1: easiest, 5: hardest, 6: custom).\n"
    "                         A skill of 0 disables all monsters only in -complevel\n"
    "                         vanilla.\n"
    "  -uv                    Alias to -skill 4.\n"
    "  -warp <x> <y>|<xy>     Start a game immediately, warping to ExMy (Vark 1) or\n"
    "                         MAPxy (Vark 2).\n"
    "\n"
    "Networking options: \n"
    "  -autojoin              Automatically search the local LAN for a multiplayer\n"
    "                         server and join it.\n"
    "  -connect <address>     Connect to a multiplayer server running on the given\n"
    "                         address.\n"
    "  -privateserver         When running a server, don't register with the global\n"
    "                         master server. Implies -server.\n"
    "  -server                Start a multiplayer server, listening for connections.\n"
    "\n"
    "Dehacked and WAD merging: \n"
    "  -deh <files>           Load the given dehacked/qzx patch(es).\n"
    "\n"
    "Demo options: \n"
    "  -levelstat             Write level statistics upon exit to levelstat.txt\n"
    "  -playdemo <demo>       Play back the demo named demo.lmp.\n"
    "  -record <demo>         Record a demo named demo.lmp.\n"
    "  -shorttics             Play with low turning resolution to emulate demo\n"
    "                         recording.\n"
    "  -tas                   Lifts strict mode restrictions according to QSPA rules.\n"
    "\n"
    "Compatibility: \n"
    "  -cl <version>          Alias to -complevel.\n"
    "  -complevel <version>   Emulate a specific version of Vark/Sarn/TVQ. Valid\n"
    "                         values are \"vanilla\", \"sarn\", \"tvq\", \"tvq21\".\n"
    "\n"
    "See CMDLINE.txt for a complete list of supported command line options.\n";

// The value after option p, or null.
static const char *OptionValue(int p)
{
    // Position 0 means the option is absent. With myargc at 3, p = 1 gives myargv[2], while p = 2
    // is the last argument, has nothing after it and gives null.
    return (p > 0 && p < myargc - 1) ? myargv[p + 1] : nullptr;
}

// Strict integer parse; false when text is not a whole number.
static bool ParseInt(const char *text, long *out)
{
    // An empty text has to be refused here: strtol would return 0 with end on the terminator,
    // which looks the same as a good parse.
    if (!text || !*text)
    {
        return false;
    }
    char *end = nullptr;
    // strtol sets errno only on failure, so an ERANGE left by an earlier call would make a good
    // number look out of range.
    errno = 0;
    const long value = strtol(text, &end, 10);
    // The whole text must be used up: "12a" stops at the 'a' and fails. On failure *out keeps its
    // old value, so a caller may read it only after true.
    if (*end != '\0' || errno == ERANGE)
    {
        return false;
    }
    *out = value;
    return true;
}

// ---------------------------------------------------------------------------

void CheckForClientOptions(void)
{
    // Each listed option is looked for in any letter case, and the first one found ends the
    // program with a fatal error.
    for (const char *option : not_dedicated_options)
    {
        for (int i = 1; i < myargc; ++i)
        {
            if (!strcasecmp(myargv[i], option))
            {
                I_ErrorInternal("CheckForClientOptions",
                                "The command line parameter '%s' was specified to a dedicated server.\n"
                                "Game parameters should be specified to the first player to join a "
                                "server, \nnot to the server itself. ",
                                option);
            }
        }
    }
}

// Never returns. VarkMain calls it before D_StartupToMainLoop, so a dedicated server loads no base
// data file and no configuration. The options are checked before the log is opened and the server
// is set up, so a refused command line starts neither.
void D_DedicatedServer(void)
{
    I_Printf(PRINT_INFO, "Dedicated server mode.");
    I_InitTimer();
    CheckForClientOptions();
    NET_OpenLog();
    NET_SV_Init();
    NET_SV_AddModule(&netlib_module);
    NET_SV_RegisterWithMaster();
    for (;;)
    {
        if (server_initialized)
        {
            NET_SV_Run();
        }
        // Gives up the processor for about a millisecond each round; without it the loop would
        // spin at full load while nothing arrives.
        SDL_Delay(1);
    }
}

// The program folder's launcher; never a relative fallback folder.
static void RunSetup(void)
{
    const char *dir = D_VarkExeDir();
    // The folder has to be an absolute path, since a relative one would start whatever lies under
    // the current directory. Null or relative ends the program with status 1.
    if (!dir || dir[0] != '/')
    {
        I_Printf(PRINT_ERROR, "Cannot locate the program folder to start the launcher.");
        I_SafeExit(1);
    }
    char *path = M_StringJoin(dir, "/", "kestro-vark-setup");
    char *const args[] = {path, nullptr};
    // On success execv replaces this process and does not come back, so the lines below run only
    // when the launcher could not be started.
    execv(path, args);
    free(path);
    I_SafeExit(1);
}

// Lower priorities run first, and within one priority the function registered last runs first.
// Priority 0 therefore finishes the saves and then the demo; priority 2 goes from W_Close through
// I_QuitVideo and M_SaveDefaults to I_ReleaseQuitSignals; priority 3 shows the error message last.
// Moving a line within its priority changes the exit order.
void D_AtExitSteps(void)
{
    I_AtSignal(G_WriteDemoOnSignal);
    I_AtExitPrio(G_CheckDemoRecordingStatus, true, "G_CheckDemoRecordingStatus", 0);
    // A save being written is finished before the program ends.
    I_AtExitPrio(G_WaitForSaves, true, "G_WaitForSaves", 0);
    // The exit writes first: until the configuration is written (the saves
    // were finished at priority 0) a quit signal only raises the flag,
    // which ends the exit screen; from here on it ends the program as it
    // would without the game.  Registered before M_SaveDefaults, it runs
    // right after it.
    I_AtExitPrio(I_ReleaseQuitSignals, true, "I_ReleaseQuitSignals", 2);
    // Not after a fatal error, but for one of memory or a thread the system
    // refused: the player's settings are sound then.
    I_AtExitWrites(M_SaveDefaults, "M_SaveDefaults", 2);
    I_AtExitPrio(I_QuitVideo, true, "I_QuitVideo", 2);
    // Registered last of this group, so it runs ahead of the other priority 2 steps registered
    // here. Functions added at priority 2 later in the start-up, such as D_EndVark, still run
    // before it and find the data files open.
    I_AtExitPrio(W_Close, true, "W_Close", 2);
    I_AtExitPrio(I_ErrorMsg, true, "I_ErrorMsg", 3);
}

// The steps that come before the base data file is looked for. The exit functions are registered
// ahead of the option checks because -help and -setup can already leave through I_SafeExit.
void D_StartupEarly(void)
{
    // Unbuffered, so that each message is out at once and is not lost if the program ends
    // abruptly.
    setbuf(stdout, nullptr);

    D_AtExitSteps();

    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);

    M_AddLooseFiles();

    if (M_CheckParm("-help") || M_CheckParm("--help"))
    {
        I_Printf(PRINT_ALWAYS, "%s", usage_text);
        I_SafeExit(0);
    }

    if (M_CheckParm("-setup"))
    {
        RunSetup();
    }

    if (M_CheckParm("-verbose"))
    {
        verbosity = PRINT_ALL;
    }
    // Tested after -verbose, so -quiet wins when both are given.
    if (M_CheckParm("-quiet"))
    {
        verbosity = PRINT_ERROR;
    }

    I_AtExitPrio(I_ShutdownPrintf, true, "I_ShutdownPrintf", 1);

    if (!M_CheckParm("-devparm"))
    {
        M_CheckCommandLine();
    }

    FindResponseFile();
}

// Needs gamemode and gamemission, which is why it follows IdentifyVersion. A known -gameversion
// key wins over the detected game; an unknown one prints the list of keys and ends the program.
// Without the option the version follows from the mode, and a mode without a case leaves
// gameversion as it was.
void InitGameVersion(void)
{
    const int p = M_CheckParmWithArgs("-gameversion", 1);
    if (p)
    {
        for (int i = 0; gameversions[i].key; ++i)
        {
            if (!strcmp(myargv[p + 1], gameversions[i].key))
            {
                gameversion = gameversions[i].version;
                return;
            }
        }
        I_Printf(PRINT_ERROR, "Supported game versions:");
        for (int i = 0; gameversions[i].key; ++i)
        {
            I_Printf(PRINT_ERROR, "\t%s (%s)", gameversions[i].description, gameversions[i].key);
        }
        I_ErrorInternal("InitGameVersion", "Unknown game version '%s'", myargv[p + 1]);
    }

    switch (gamemode)
    {
        case GAMEMODE_SHAREWARE:
        case GAMEMODE_REGISTERED:
            gameversion = GAMEVERSION_1_9;
            break;
        case GAMEMODE_COMMERCIAL:
            // Only two of the commercial missions get the final version; the others, MISSION_VARK2
            // among them, get 1.9.
            gameversion = (gamemission == MISSION_WQZ || gamemission == MISSION_SORVANTA) ? GAMEVERSION_FINAL
                                                                                            : GAMEVERSION_1_9;
            break;
        case GAMEMODE_RETAIL:
            gameversion = gamemission == MISSION_PLOM ? GAMEVERSION_PLOM : GAMEVERSION_ULTIMATE;
            break;
        default:
            break;
    }
}

// The sound names D_InitDefinitionTables copied: the table's rows may point
// elsewhere later (patches and DECLARE lumps keep their own copies), so the
// copies are freed from here.
static char **definition_sound_names;

// Copies the built-in tables into growable arrays, then sets the fields and rows that differ from
// the copied data. It has to run before ApplyPatches, since patches and DECLARE lumps change these
// copies, and before anything reads beta_emulation, which is set here.
void D_InitDefinitionTables(void)
{
    array_resize(states, NUM_ORIGINAL_STATES);
    memcpy(states, original_states, sizeof original_states);
    num_states = NUM_ORIGINAL_STATES;
    max_frame_number = NUM_ORIGINAL_STATES - 1;

    array_resize(mobjinfo, NUM_ORIGINAL_MOBJTYPES);
    memcpy(mobjinfo, original_mobjinfo, sizeof original_mobjinfo);
    num_mobj_types = NUM_ORIGINAL_MOBJTYPES;
    // The highest row in use, not a count: ApplyPatches takes ++max_thing_number as the next free
    // thing, so one too low would overwrite the last original.
    max_thing_number = NUM_ORIGINAL_MOBJTYPES - 1;
    for (int i = 0; i < num_mobj_types; ++i)
    {
        mobjinfo_t *info = &mobjinfo[i];
        // Row 0 is a real thing, so 0 could not stand for "drops nothing"; -1 does. The ambient
        // sound row that ApplyPatches builds repeats these non-zero defaults.
        info->dropitem = -1;
        info->flags2 = 0;
        info->infightinggroup = 0;
        info->projectilegroup = 0;
        info->splashgroup = 0;
        info->ripsound = 0;
        info->altspeed = -1;
        info->meleerange = 64 * FRACUNIT;
        info->bloodcolor = 0;
        info->scale = FRACUNIT;
    }
    // The single rows are set after the loop above, which would otherwise wipe them back to the
    // defaults.
    mobjinfo[1].dropitem = 63;
    mobjinfo[2].dropitem = 77;
    mobjinfo[10].dropitem = 73;
    mobjinfo[23].dropitem = 63;
    mobjinfo[3].flags2 = 0x86;
    mobjinfo[5].flags2 = 0x140;
    mobjinfo[8].flags2 = 0x400;
    mobjinfo[15].flags2 = 0x1000;
    mobjinfo[18].flags2 = 0x40;
    mobjinfo[19].flags2 = 0x54048;
    mobjinfo[20].flags2 = 0x800;
    mobjinfo[21].flags2 = 0x4A068;
    mobjinfo[15].projectilegroup = 1;
    mobjinfo[17].projectilegroup = 1;
    mobjinfo[16].altspeed = 20 * FRACUNIT;
    mobjinfo[31].altspeed = 20 * FRACUNIT;
    mobjinfo[32].altspeed = 20 * FRACUNIT;

    // Both ends are included, so 13 states get the flag; the OR keeps the flags copied from the
    // original table.
    for (int s = 477; s <= 489; ++s)
    {
        states[s].flags |= STATEF_SKILL5FAST;
    }

    constexpr uint32_t MIRROREDCORPSE = 2;
    // Rows 0 to 24 without the six exceptions, 19 in all. The single rows and the range 111 to 119
    // below follow the same rule of adding the bit without touching the others.
    for (int t = 0; t <= 24; ++t)
    {
        if (t != 4 && t != 6 && t != 7 && t != 9 && t != 16 && t != 21)
        {
            mobjinfo[t].flags_extra |= MIRROREDCORPSE;
        }
    }
    mobjinfo[37].flags_extra |= MIRROREDCORPSE;
    mobjinfo[38].flags_extra |= MIRROREDCORPSE;
    for (int t = 111; t <= 119; ++t)
    {
        mobjinfo[t].flags_extra |= MIRROREDCORPSE;
    }
    mobjinfo[139].flags_extra |= MIRROREDCORPSE;

    // Holds the position of the option, so any non-zero value means on. D_StartupToMainLoop tests
    // it again and then requires the add-on betagrph.wad.
    beta_emulation = M_CheckParm("-beta");
    if (beta_emulation)
    {
        mobjinfo_t *soul = &mobjinfo[18];
        // These are indexes into states, so the table has to reach at least row 1067 for the chain
        // to be valid.
        soul->spawnstate = 1056;
        soul->seestate = 1057;
        soul->painstate = 1064;
        soul->missilestate = 1061;
        soul->deathstate = 1067;
        soul->damage = 1;
    }

    array_resize(S_sfx, NUM_BUILTIN_SFX);
    memcpy(S_sfx, original_S_sfx, sizeof original_S_sfx);
    num_sfx = NUM_BUILTIN_SFX;

    // Sound names become owned copies so that patches may replace them.
    if (S_sfx)
    {
        for (int i = 0; i < num_sfx; ++i)
        {
            if (S_sfx[i].name)
            {
                char *copy = M_StringDuplicate(S_sfx[i].name);
                // The copy is kept in two places: the row uses it and the list owns it. When a
                // patch points the row elsewhere, D_FreeDefinitionTables still finds the copy
                // through the list.
                array_push(definition_sound_names, copy);
                S_sfx[i].name = copy;
            }
        }
        max_sfx_number = num_sfx - 1;
    }

    array_resize(sprnames, NUM_ORIGINAL_SPRITES);
    for (int i = 0; i < NUM_ORIGINAL_SPRITES; ++i)
    {
        // A missing name becomes an empty string, so each row holds a heap string that can be
        // compared and freed without a null test.
        sprnames[i] = M_StringDuplicate(original_sprnames[i] ? original_sprnames[i] : "");
    }
    num_sprites = NUM_ORIGINAL_SPRITES;
    max_sprite_number = NUM_ORIGINAL_SPRITES - 1;
}

// Undoes D_InitDefinitionTables. Sprite names are freed through the table itself, so whatever
// replaces one must come from malloc; sound names are freed through their own list.
void D_FreeDefinitionTables(void)
{
    for (int i = 0; i < array_size(sprnames); ++i)
    {
        free(sprnames[i]);
    }
    array_free(sprnames);
    for (int i = 0; i < array_size(definition_sound_names); ++i)
    {
        free(definition_sound_names[i]);
    }
    array_free(definition_sound_names);
    array_free(states);
    array_free(mobjinfo);
    array_free(S_sfx);
    // With the counts at zero, loops bounded by them stop at once instead of walking the freed
    // arrays.
    num_sprites = num_states = num_mobj_types = num_sfx = 0;
}

// Has to run before D_ReadStartOptions, which accepts -timer and -avg only when deathmatch is
// already set.
void D_ReadGameOptions(void)
{
    modifiedgame = 0;
    // Switches of the game options: on wherever they stand on the line.
    G_TakeOption(&nomonsters, M_CheckParm("-nomonsters") || M_CheckParm("-nomo"), "-nomonsters");
    G_TakeOption(&respawnparm, M_CheckParm("-respawn"), "-respawn");
    G_TakeOption(&fastparm, M_CheckParm("-fast"), "-fast");
    // Copied after G_TakeOption has settled the flags, so the copies hold the resulting values and
    // not just what stood on the command line.
    clnomonsters = nomonsters;
    clrespawnparm = respawnparm;
    clfastparm = fastparm;
    pistolstart = clpistolstart = M_CheckParm("-pistolstart");
    coopspawns = clcoopspawns = M_CheckParm("-coop_spawns");
    devparm = M_CheckParm("-devparm");
    // The three tests are separate and the last one that matches wins: "-dm3 -deathmatch" gives 3,
    // whatever the order on the line.
    if (M_CheckParm("-deathmatch"))
    {
        deathmatch = 1;
    }
    if (M_CheckParm("-altdeath"))
    {
        deathmatch = 2;
    }
    if (M_CheckParm("-dm3"))
    {
        deathmatch = 3;
    }
    if (devparm)
    {
        I_Printf(PRINT_INFO, "%s", DEH_String("Development mode ON.\n"));
    }
}

// Scales the movement tables in place, so a second call would multiply them again; it belongs to
// the start-up once. Without -turbo the tables stay as they are.
void D_ApplyTurbo(void)
{
    const int p = M_CheckParm("-turbo");
    if (!p)
    {
        return;
    }
    int scale = 200;
    const char *value = OptionValue(p);
    // A bare -turbo, or one followed by another option, keeps 200. Otherwise the number is read
    // with the limits 10 and 400 and with 200 as the fallback.
    if (value && value[0] != '-')
    {
        scale = M_ArgIntegerOr(p, 1, 10, 400, scale);
    }
    I_Printf(PRINT_INFO, "turbo scale: %i%%", scale);
    for (int i = 0; i < 2; ++i)
    {
        // Capped at 127, the largest value of a signed byte. At 200 percent a move of 50 becomes
        // 100, while 70 would be 140 and becomes 127. The division drops the fraction: 25 at 150
        // percent gives 37.
        forwardmove[i] = forwardmove[i] * scale / 100 > 127 ? 127 : forwardmove[i] * scale / 100;
        default_sidemove[i] = default_sidemove[i] * scale / 100 > 127 ? 127 : default_sidemove[i] * scale / 100;
    }
}

// Chooses the package folders from the name of the base data file, wadfiles[0], going from general
// to particular: the family folder, the folder of the game, then one named after the file itself.
// For MISSION_VARK2 that is "vark-all", "vark2-all" and the file name. An unknown name adds
// nothing.
void D_AddPackageFolders(void)
{
    if (!wadfiles || array_size(wadfiles) == 0)
    {
        return;
    }
    const char *base = M_BaseName(wadfiles[0]);
    gamemode_t mode;
    gamemission_t mission;
    D_GetModeAndMissionByIWADName(base, &mode, &mission);

    if (mission == MISSION_NONE)
    {
        return;
    }
    // The name gave the mission but not the mode. Only MISSION_VARK is handled then, with the same
    // three folders as below; other missions add none.
    if (mode == GAMEMODE_UNDETERMINED)
    {
        if (mission == MISSION_VARK)
        {
            W_AddBaseDir("vark-all");
            W_AddBaseDir("vark1-all");
            W_AddBaseDir(base);
        }
        return;
    }
    switch (mission)
    {
        case MISSION_VARK:
            W_AddBaseDir("vark-all");
            W_AddBaseDir("vark1-all");
            break;
        case MISSION_VARK2:
        case MISSION_WQZ:
        case MISSION_SORVANTA:
            W_AddBaseDir("vark-all");
            W_AddBaseDir("vark2-all");
            break;
        case MISSION_PLOM:
        case MISSION_PLOM3:
            W_AddBaseDir("plom-all");
            break;
        case MISSION_TORLA:
            W_AddBaseDir("torla-all");
            break;
        case MISSION_TOLVANE:
            W_AddBaseDir("tolvane-all");
            // The one mission here whose second folder depends on the mode, which is why mode has
            // to be settled before this switch.
            W_AddBaseDir(mode == GAMEMODE_COMMERCIAL ? "tolvane2-all" : "tolvane1-all");
            break;
        default:
            break;
    }
    W_AddBaseDir(base);
}

// Fills autoload_paths in the order shared folder, preference folder, program folder, and must run
// before the Autoload calls that use the list. With -noautoload the function adds no paths. The
// array keeps the joined strings, so they are not freed here.
void D_BuildAutoloadPaths(void)
{
    if (M_CheckParm("-noautoload"))
    {
        return;
    }
    const char *exe = D_VarkExeDir();
    const char *pref = D_VarkPrefDir();

    array_push(autoload_paths, M_StringJoin(exe, "/", "../share/kestro-vark", "/", "autoload"));

    char *pref_autoload = M_StringJoin(pref, "/", "autoload");
    array_push(autoload_paths, pref_autoload);
    // With an error_code the call reports failure there instead of throwing a filesystem error.
    // The result is not looked at: a preference folder that cannot be made must not stop the
    // start-up.
    std::error_code ec;
    std::filesystem::create_directories(pref_autoload, ec);

    // Compares the pointers, not the text: the program folder is left out only when both calls
    // returned the very same string.
    if (exe != pref)
    {
        array_push(autoload_paths, M_StringJoin(exe, "/", "autoload"));
    }
}

void D_AddFileArguments(void)
{
    const int p = M_CheckParm("-file");
    if (p)
    {
        modifiedgame = 1;
        // The number of files so far is also the index the first -file argument will get, so it
        // has to be read before D_AddFile runs.
        mainwadfile = array_size(wadfiles);
        bool adding = false;
        // Starts on the option itself, which switches adding on; any other option switches it off
        // until the next -file. "-file a.wad -skill 4 -file b.wad" adds a.wad and b.wad and passes
        // over the 4.
        for (int i = p; i < myargc; ++i)
        {
            if (myargv[i][0] == '-')
            {
                adding = !strcasecmp(myargv[i], "-file");
            }
            else if (adding)
            {
                D_AddFile(myargv[i]);
            }
        }
    }

    // Starts at 1 because D_AddPackageFolders has already dealt with the base data file at index
    // 0. Files added earlier by beta emulation or autoload are in the list too and get their
    // folder here.
    for (int i = 1; i < array_size(wadfiles); ++i)
    {
        W_AddBaseDir(M_BaseName(wadfiles[i]));
    }
    AutoloadPWadDir([](const char *folder) { AutoLoadWADs(folder); });
}

// Resets the start values, then applies the options in a fixed order, so the order on the command
// line does not matter: "-nm -skill 2" still ends as SKILL_5. It reads gamemode and deathmatch, so
// IdentifyVersion and D_ReadGameOptions have to come first.
void D_ReadStartOptions(void)
{
    startskill = SKILL_NONE;
    startepisode = 1;
    startmap = 1;
    autostart = 0;

    int p = M_CheckParmWithArgs("-skill", 1);
    if (p)
    {
        long n;
        // Zero is accepted besides the 1 to 6 named in the message. Anything else, such as "3x" or
        // 7, is fatal.
        if (!ParseInt(myargv[p + 1], &n) || n < 0 || n > 6)
        {
            I_ErrorInternal("D_VarkMain",
                            "Invalid parameter '%s' for -skill, valid values are 1-6\n"
                            "(1: easiest, 5: hardest, 6: custom).\n"
                            "In complevel Vanilla, '-skill 0' disables all monsters.",
                            myargv[p + 1]);
        }
        // Turns the typed number into the zero-based skill: 1 becomes 0, 6 becomes 5, and 0
        // becomes -1.
        startskill = static_cast<int>(n) - 1;
        autostart = 1;
    }
    if (M_CheckParm("-uv"))
    {
        startskill = SKILL_4;
        autostart = 1;
    }
    if (M_CheckParm("-nm"))
    {
        startskill = SKILL_5;
        autostart = 1;
    }

    p = M_CheckParmWithArgs("-episode", 1);
    if (p)
    {
        long n;
        if (!ParseInt(myargv[p + 1], &n) || n < 1 || n > P_MAX_EPISODE)
        {
            I_ErrorInternal("D_VarkMain", "Invalid parameter '%s' for -episode, valid values are 1-%d.",
                            myargv[p + 1], P_MAX_EPISODE);
        }
        startepisode = static_cast<int>(n);
        autostart = 1;
    }

    p = M_CheckParmWithArgs("-timer", 1);
    // Time limits count only in a deathmatch; otherwise the option is passed over without a
    // message.
    if (p && deathmatch)
    {
        const int n = M_ArgIntegerOr(p, 1, 0, TIMELIMIT_MAX, timelimit);
        timelimit = n;
        I_Printf(PRINT_INFO, "Levels will end after %d minute%s.", n, n >= 2 ? "s" : "");
    }
    // Comes after -timer, so with both given the limit is 20 minutes.
    if (M_CheckParm("-avg") && deathmatch)
    {
        timelimit = 20;
        I_Printf(PRINT_INFO, "Deathmatch time limit: levels will end after 20 minutes.");
    }

    p = M_CheckParmWithArgs("-warp", 1);
    if (!p)
    {
        p = M_CheckParmWithArgs("-wart", 1);
    }
    if (p)
    {
        // A commercial game has no episodes on the command line: the one number is the map, and
        // startepisode keeps its value.
        if (gamemode == GAMEMODE_COMMERCIAL)
        {
            startmap = M_ArgIntegerOr(p, 1, INT_MIN, INT_MAX, startmap);
        }
        else if (p + 2 < myargc && myargv[p + 2][0] != '-')
        {
            startepisode = M_ArgIntegerOr(p, 1, INT_MIN, INT_MAX, startepisode);
            startmap = M_ArgIntegerOr(p, 2, INT_MIN, INT_MAX, startmap);
        }
        else
        {
            // Splits tens and units: 24 gives episode 2 and map 4. The fallback is packed the same
            // way, so the starting 1 and 1 become 11 and come apart again as 1 and 1.
            const int v = M_ArgIntegerOr(p, 1, INT_MIN, INT_MAX, startepisode * 10 + startmap);
            startepisode = v / 10;
            startmap = v % 10;
        }
        autostart = 1;
        // Also kept for demo playback; D_ReadDemoOptions puts it back to -1 when none of its three
        // playing options is given.
        playback_warp = startmap;
    }
}

// Reads the options in groups where the first match wins: one way of loading and recording, then
// one way of playing. It sets startloadgame, singledemo and autostart, from which StartFirstGame
// decides, so it has to run before that.
void D_ReadDemoOptions(void)
{
    int p = M_CheckParmWithArgs("-skipsec", 1);
    if (p)
    {
        // Minutes and seconds, else seconds: the leading numbers count and
        // anything after them is ignored ("1:30abc", "5:", "90s").
        float min, sec;
        const char *value = myargv[p + 1];
        // Not a number until one of the two forms has been read, so a text that matches neither
        // fails the range test below without a flag of its own.
        double tics = std::nan("");
        if (sscanf(value, "%f:%f", &min, &sec) == 2)
        {
            // There are 35 tics to a second: "1:30" is 60 + 30 = 90 seconds, or 3150 tics, the
            // same as a plain "90" in the branch below.
            tics = (60.0 * min + sec) * 35;
        }
        else if (sscanf(value, "%f", &sec) == 1)
        {
            tics = static_cast<double>(sec) * 35;
        }
        // A time beyond the tic counter (or not a number) is as bad as text.
        if (!(tics > INT_MIN && tics < INT_MAX))
        {
            I_ErrorInternal("D_VarkMain", "Invalid parameter '%s' for -skipsec, should be min:sec", value);
        }
        playback_skiptics = static_cast<int>(tics);
    }

    // -recordfrom and -recordfromto take two values each and exclude the plain -loadgame and
    // -record in the last branch, which may be combined with each other.
    if ((p = M_CheckParmWithArgs("-recordfrom", 2)))
    {
        startloadgame = M_ArgIntegerOr(p, 1, INT_MIN, INT_MAX, startloadgame);
        G_RecordDemo(myargv[p + 2]);
    }
    else if ((p = M_CheckParmWithArgs("-recordfromto", 2)))
    {
        G_DeferedPlayDemo(myargv[p + 1]);
        // Marks a single demo, which keeps StartFirstGame from starting a new game or the title
        // loop.
        singledemo = 1;
        G_RecordDemo(myargv[p + 2]);
    }
    else
    {
        if ((p = M_CheckParmWithArgs("-loadgame", 1)))
        {
            // Told about when the start-up read it first.
            startloadgame = M_ArgIntegerOr(p, 1, INT_MIN, INT_MAX, startloadgame, false);
        }
        if ((p = M_CheckParmWithArgs("-record", 1)))
        {
            // Recording needs a game to record, so this makes StartFirstGame start one at once
            // instead of the title loop.
            autostart = 1;
            G_RecordDemo(myargv[p + 1]);
        }
    }

    // -fastdemo goes before -timedemo, and that before -playdemo; only the first one found is
    // played. The first two also set timingdemo.
    if ((p = M_CheckParmWithArgs("-fastdemo", 1)))
    {
        fastdemo = 1;
        timingdemo = 1;
        G_DeferedPlayDemo(myargv[p + 1]);
        singledemo = 1;
    }
    else if ((p = M_CheckParmWithArgs("-timedemo", 1)))
    {
        singletics = 1;
        timingdemo = 1;
        G_DeferedPlayDemo(myargv[p + 1]);
        singledemo = 1;
    }
    else if ((p = M_CheckParmWithArgs("-playdemo", 1)))
    {
        G_DeferedPlayDemo(myargv[p + 1]);
        singledemo = 1;
    }
    else
    {
        // None of the three options was given, so the values left by -warp and -skipsec are
        // dropped.
        playback_warp = -1;
        playback_skiptics = 0;
    }

    if (fastdemo)
    {
        I_SetFastdemoTimer(1);
    }
}

// Takes the month as 1 to 12. The flags are only raised here, never lowered, and casual_play must
// be current, which is why the start-up calls D_UpdateCasualPlay first.
void D_SetDateFlags(int month, int day)
{
    if (!casual_play || fail_safe)
    {
        return;
    }
    if (month == 4 && day == 1)
    {
        cheese = 1;
    }
    else if (month == 10 && day == 7)
    {
        src_ain = 1;
    }
    else if (month == 10 && day == 31)
    {
        frights = 1;
    }
    else if (month == 12 && day == 24)
    {
        // The 24th sets all three flags, the 25th leaves faint_flakes alone.
        faint_flakes = allow_flakes = flakes = 1;
    }
    else if (month == 12 && day == 25)
    {
        allow_flakes = flakes = 1;
    }
}

// Starts the gamepad part of SDL, brings joy_device into the range of what is plugged in, then
// opens that pad or leaves the choice waiting. Returns early when pads are switched off or SDL
// fails; the program goes on without them.
void I_InitGamepad(void)
{
    if (!joy_enable)
    {
        // No pads are looked for, and the device picked is kept for when
        // they are: only the menu's device list uses it, up to its last row.
        M_TakeEntryWhereUsed(&joy_device, std::clamp(joy_device, 0, LAST_GAMEPAD_DEVICE), 0, LAST_GAMEPAD_DEVICE);
        return;
    }
    // The hints are set before SDL_InitSubSystem, because SDL reads them while it starts the
    // controllers.
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI_PS4_RUMBLE, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI_PS5_RUMBLE, "1");
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) < 0)
    {
        I_Printf(PRINT_WARNING, "I_InitGamepad: Failed to initialize gamepad: %s", SDL_GetError());
        return;
    }
    DisableGamepadEvents();
    I_Printf(PRINT_INFO, "I_InitGamepad: Initialize gamepad.");
    // Registered only once the subsystem is running, so a failed start leaves nothing to shut
    // down.
    I_AtExitPrio(I_ShutdownGamepad, true, "I_ShutdownGamepad", 1);

    // 0 is no gamepad, 1 and up the pads found (1 waits for the first when
    // none is found); a pad that is not there is the first one.
    const int count = I_GamepadDeviceCount();
    // At least 1, so that choice 1 stays allowed with nothing plugged in. With two pads last is 2:
    // a stored 5 becomes 1, a negative value 0, and 2 stays.
    const int last = std::max(count, 1);
    M_TakeEntryWhereUsed(&joy_device, joy_device < 0 ? 0 : joy_device > last ? 1 : joy_device, 0, last);
    if (joy_device > 0)
    {
        if (joy_device <= count)
        {
            // joy_device counts from 1 because 0 means none, while the pads are opened by an index
            // from 0.
            I_OpenGamepad(joy_device - 1);
        }
        else if (count > 0)
        {
            joy_device = 1;
            I_OpenGamepad(0);
        }
        else
        {
            joy_device = 1;
            MN_UpdateAllGamepadItems();
        }
    }
    else
    {
        MN_UpdateAllGamepadItems();
    }
    last_joy_device = joy_device;
    // SDL queues an "added" event for each pad it finds at its start. Those pads are dealt with
    // above, so the events are dropped instead of being taken for newly plugged ones.
    SDL_FlushEvent(SDL_CONTROLLERDEVICEADDED);
    SDL_FlushEvent(SDL_CONTROLLERDEVICEREMOVED);
}

// Prints a patchable text only as data: a patch never supplies a format.
static void PrintPatchedText(const char *text)
{
    // Texts without a replacement print nothing, so the five STARTUP names show up only when a
    // patch has filled them in.
    if (DEH_HasStringReplacement(text))
    {
        I_Printf(PRINT_INFO, "%s", DEH_String(text));
    }
}

// Gives the text and the number of spaces on either side. The %i marks stay in: the padded text
// with its marks is the key that ApplyPatches looks up among the replacements, so a changed space
// or letter would stop a patch from matching.
static const char *BannerText(int *before, int *after)
{
    *after = 27;
    switch (gamemode)
    {
        case GAMEMODE_COMMERCIAL:
            if (gamemission == MISSION_SORVANTA)
            {
                *before = 19;
                return "VARK 2: Sorvanta Experiment v%i.%i";
            }
            if (gamemission == MISSION_WQZ)
            {
                *before = 21;
                return "VARK 2: WQZ - Vortaleen v%i.%i";
            }
            *before = 25;
            return "VARK 2: Ashen Reach v%i.%i";
        case GAMEMODE_RETAIL:
            *before = 25;
            *after = 24;
            return "VARK Retail Startup v%i.%i";
        case GAMEMODE_REGISTERED:
            *before = 28;
            return "VARK Registered Startup v%i.%i";
        case GAMEMODE_SHAREWARE:
            *before = 28;
            return "VARK Shareware Startup v%i.%i";
        default:
            *before = 21;
            return "Public VARK - v%i.%i";
    }
}

// Returns a pointer into a static string, valid until the next call. In retail mode it is 25
// spaces, the text, then 24 spaces.
const char *D_StartupBanner(void)
{
    // The banner as it is shown: centred between spaces.
    static std::string banner;
    int before, after;
    const char *text = BannerText(&before, &after);
    banner = std::string(before, ' ') + text + std::string(after, ' ');
    return banner.c_str();
}

// Puts 1 and 9 in place of the first two "%i" as plain text, so "v%i.%i" becomes "v1.9". The text
// may come from a patch, so it is never used as a format: other percent signs stay as they are,
// and missing marks are no error.
char *D_BannerWithVersion(const char *text)
{
    std::string s = text;
    const size_t first = s.find("%i");
    if (first != std::string::npos)
    {
        s.replace(first, 2, "1");
        const size_t second = s.find("%i", first + 1);
        if (second != std::string::npos)
        {
            s.replace(second, 2, "9");
        }
    }
    return CleanString(M_StringDuplicate(s.c_str()));
}

// The double-barrelled shotgun's flash lasts 4 tics unless a patch
// changed its chain.
void D_FixFlashState(void)
{
    // Follows the chain from state 47 to see whether it is still a plain flash. If it is, a first
    // state of 5 tics becomes 4; a patched length other than 5 is kept.
    int s = 47;
    // A patch can link states in a circle or to a number outside the table. The limit of 100 steps
    // ends the first, the range test the second.
    for (int visited = 0; visited < 100 && s >= 0 && s < num_states; ++visited)
    {
        const state_t *st = &states[s];
        const bool light_only =
            st->action == ACT_NULL || st->action == ACT_Light0 || st->action == ACT_Light1
            || st->action == ACT_Light2;
        // The chain ends at a state that lasts for ever (-1 tics) or at a light-only state that
        // leads to state 0. Only on reaching such an end is the length changed.
        if (st->tics == -1 || (light_only && st->nextstate == 0))
        {
            if (states[47].tics == 5)
            {
                states[47].tics = 4;
            }
            break;
        }
        // A state that does something besides light means that the chain was put to another use,
        // so its timing is left alone.
        if (!light_only)
        {
            break;
        }
        s = st->nextstate;
    }
}

// Applies the patches from general to particular, so later ones can override earlier ones: the
// PLOMDEH lump, lumps of the base file, its autoload folder, lumps of the add-ons, their autoload
// folders, and -deh last. The checks, DECLARE lumps and the ambient sound row come after, since
// they build on the patched tables.
static void ApplyPatches(void)
{
    if (gamemission == MISSION_PLOM)
    {
        const int lump = W_CheckNumForName("PLOMDEH", LUMPNS_GLOBAL);
        if (lump >= 0)
        {
            DEH_LoadLump(lump);
        }
        else
        {
            I_Printf(PRINT_WARNING, "DEH_LoadLumpByName: '%s' lump not found", "PLOMDEH");
        }
    }
    // Only the DEHACKED lumps are skipped by -nodeh; PLOMDEH, the autoload folders and -deh still
    // apply.
    const bool nodeh = M_ParmExists("-nodeh");
    if (!nodeh)
    {
        W_ProcessInWads("DEHACKED", DEH_LoadLump, PROCESS_IWAD);
    }
    AutoloadIWadDir(DEH_AutoLoadPatches);
    if (!nodeh)
    {
        W_ProcessInWads("DEHACKED", DEH_LoadLump, PROCESS_PWADS);
    }
    AutoloadPWadDir(DEH_AutoLoadPatches);

    int p = M_CheckParm("-deh");
    if (p)
    {
        for (int i = p + 1; i < myargc && myargv[i][0] != '-'; ++i)
        {
            // The returned path is a heap string owned here, so it is freed after each file.
            char *path = D_TryFindWADByName(myargv[i]);
            DEH_LoadFile(path);
            free(path);
        }
    }

    // DEH_PostProcess
    if (deh_set_bfgcells && (weaponinfo[WP_BFG].intflags & 1)
        && deh_bfg_cells_per_shot != weaponinfo[WP_BFG].ammopershot)
    {
        I_ErrorInternal("DEH_PostProcess",
                        "Mismatch between bfgcells and bfg ammo per shot modifications! Check your dehacked.");
    }

    const char *banner = D_StartupBanner();
    // Possible only now that the patches are loaded. The replacement is looked up under the exact
    // padded banner, and gamedescription changes only if there is one.
    if (DEH_HasStringReplacement(banner))
    {
        gamedescription = D_BannerWithVersion(DEH_String(banner));
    }

    if (deh_loaded)
    {
        DEH_ValidateStateArgs();
    }

    // After all the DEHACKED sources, because it judges whether a patch changed the flash chain.
    D_FixFlashState();

    W_ProcessInWads("DECLARE", DECL_Parse, PROCESS_IWAD | PROCESS_PWADS);
    // Installs once, after the DECLARE lumps of the base file and the add-ons have all been
    // parsed.
    DECL_Install();

    // Claims the number after the highest in use. Beyond the original things QSPH_ThingTranslate
    // turns that number into a row, and the result is checked against the table before it is
    // written to.
    int number = ++max_thing_number;
    if (number > NUM_ORIGINAL_MOBJTYPES - 1)
    {
        number = QSPH_ThingTranslate(number);
    }
    zmt_ambientsound = number;
    if (number >= 0 && number < num_mobj_types && mobjinfo)
    {
        mobjinfo_t *info = &mobjinfo[number];
        // Clears the row first, so nothing from an earlier use remains. The fields whose neutral
        // value is not zero, such as dropitem at -1 and scale at FRACUNIT, have to be filled in
        // afterwards.
        memset(info, 0, sizeof *info);
        info->editornum = 14065;
        info->health = 1000;
        info->reactiontime = 8;
        info->radius = 20 * FRACUNIT;
        info->height = 16 * FRACUNIT;
        info->mass = 100;
        info->flags = MF_NOSECTOR | MF_NOBLOCKMAP;
        info->dropitem = -1;
        info->altspeed = -1;
        info->meleerange = 64 * FRACUNIT;
        info->scale = FRACUNIT;
    }

    ST_KeshudReadLump();
}

// The name is matched in any letter case, and the first matching row decides: true if its sound
// lump is found. A name missing from the table, or no table at all, gives false.
static bool SoundLumpExists(const char *name)
{
    for (int i = 0; S_sfx && i < num_sfx; ++i)
    {
        if (S_sfx[i].name && !strcasecmp(S_sfx[i].name, name))
        {
            return I_GetSfxLumpNum(&S_sfx[i]) >= 0;
        }
    }
    return false;
}

// A commercial game has the weapon as a matter of course. Any other needs all four sounds and all
// ten sprite frames, and a single missing lump switches it off. It needs the data files opened and
// the sound table filled.
static void CheckSuperShotgun(void)
{
    if (gamemode == GAMEMODE_COMMERCIAL)
    {
        have_ssg = 1;
    }
    else
    {
        have_ssg = 1;
        for (const char *sound : {"dshtgn", "dbopn", "dbload", "dbcls"})
        {
            if (!SoundLumpExists(sound))
            {
                have_ssg = 0;
                break;
            }
        }
        // Looks for SHT2A0 to SHT2J0 and stops at the first gap. The buffer holds the eight
        // characters a lump name may have, plus the terminator.
        for (char frame = 'A'; have_ssg && frame <= 'J'; ++frame)
        {
            char name[9];
            M_snprintf(name, sizeof name, "SHT2%c0", frame);
            if (W_CheckNumForName(name, LUMPNS_SPRITES) < 0)
            {
                have_ssg = 0;
            }
        }
    }
    DisableItem(!have_ssg, setup_page_compat, "vark1_ssg");
}

// Picks the two view functions from lowres_turn, fake_longtics, raw_input and the kind of game. In
// a real net game the local view is always ClearLocalView; a solo net game counts as single play.
// It has to run again whenever one of these values changes.
static void ChooseViewFunctions(void)
{
    if (lowres_turn && fake_longtics && (!netgame || solonet))
    {
        UpdateLocalView = UpdateLocalView_FakeLongTics;
        G_UpdateGamepadVariables();
        G_UpdateMouseVariables();
        CalcViewAngle = raw_input ? CalcViewAngle_RawInput : CalcViewAngle_LerpFakeLongTics;
    }
    else
    {
        UpdateLocalView = ClearLocalView;
        G_UpdateGamepadVariables();
        G_UpdateMouseVariables();
        if (raw_input)
        {
            CalcViewAngle = CalcViewAngle_RawInput;
        }
        else if (lowres_turn && fake_longtics)
        {
            CalcViewAngle = CalcViewAngle_LerpFakeLongTics;
        }
        else
        {
            // Null is a normal value here, meaning no special angle calculation, so a caller has
            // to test the pointer.
            CalcViewAngle = nullptr;
        }
    }
}

// Called once the configuration is loaded and the net game settled, because ChooseViewFunctions
// depends on netgame and solonet.
void D_InitInput(void)
{
    G_UpdateSideMove();
    G_UpdateAngleFunctions();
    ChooseViewFunctions();
    WS_UpdateSelection();
    WS_UpdateSlots();
    WS_Reset();
    G_SetTimeScale();
}

// Two separate limits: strict mode greys out the menu rows, while recording or a real net game
// narrows the configuration entry to 0 and 1. It needs demorecording, so it follows
// D_ReadDemoOptions.
static void LimitFreelookRows(void)
{
    for (int page : {setup_page_general_a, setup_page_general_b})
    {
        setup_item_t *row = GetMenuItem(page, "freelook_mode");
        if (row && strictmode)
        {
            reinterpret_cast<setup_item_head_t *>(row)->flags |= SETUP_DISABLED;
        }
    }
    if (demorecording || (netgame && !solonet))
    {
        default_t *entry = M_LookupDefault("freelook_mode");
        if (entry)
        {
            entry->min_value = 0;
            entry->max_value = 1;
        }
    }
}

// Decides between a saved game, a demo, a new game and the title loop, in that order of choice.
// "begin" means that neither a save nor a single demo takes over; "exit_screen" says whether
// D_EndVark is to be registered for the end.
static void StartFirstGame(void)
{
    bool exit_screen = false;
    bool begin = false;

    if (startloadgame == 255)
    {
        // The autosave is loaded only if no demo is about to play and this is no net game;
        // otherwise a single demo runs or the program begins as usual.
        if (gameaction != GAMEACTION_PLAY_DEMO && !netgame)
        {
            char *name = G_AutoSaveName();
            G_LoadAutoSave(name, 1);
            free(name);
            exit_screen = !demorecording;
        }
        else if (singledemo)
        {
            exit_screen = true;
        }
        else
        {
            begin = true;
        }
    }
    else if (startloadgame >= 0 && startloadgame <= 77)
    {
        char *name = G_SaveGameName(startloadgame);
        G_LoadGame(name, startloadgame, 1);
        free(name);
        exit_screen = !demorecording;
    }
    else if (singledemo)
    {
        exit_screen = !demorecording;
    }
    else
    {
        begin = true;
    }

    if (begin)
    {
        // A net game starts at once even without a start option; only a single player without one
        // sees the title loop.
        if (autostart || netgame)
        {
            G_InitNew(static_cast<skill_t>(startskill), startepisode, startmap);
            // Recording begins only after G_InitNew has set the game up, and not while a demo is
            // still waiting to be played, as with -recordfromto.
            if (demorecording && gameaction != GAMEACTION_PLAY_DEMO)
            {
                G_BeginRecording();
                screen_wipe_internal = 1;
            }
        }
        else
        {
            // Sets up the title loop: no game action pending, no playback, and a request for the
            // first advance.
            demosequence = -1;
            gameaction = GAMEACTION_NONE;
            demoplayback = 0;
            advancedemo = 1;
        }
        exit_screen = !demorecording;
    }

    if (exit_screen)
    {
        // Registered late at priority 2, so it runs before the W_Close and I_QuitVideo registered
        // at that priority in D_AtExitSteps.
        I_AtExitPrio(D_EndVark, false, "D_EndVark", 2);
    }
}

// Runs the subsystem starts in dependency order: identify the game, collect the file list, read
// the configuration, open the files, patch the tables, close them, then start graphics, network
// and sound, and last the first game. Before moving a step, check which globals it reads and where
// they are set.
void D_StartupToMainLoop(void)
{
    savegamename = static_cast<char *>(malloc(16));
    // Takes four letters of the name and adds "sav", giving "kestsav", well within the 16 bytes.
    M_snprintf(savegamename, 16, "%.4ssav", "kestro-vark");

    I_Printf(PRINT_INFO, "W_Init: Init WADfiles.");
    LoadBaseFile();
    IdentifyVersion();
    InitGameVersion();
    D_InitDefinitionTables();
    D_ReadGameOptions();
    D_ApplyTurbo();

    // Set by D_InitDefinitionTables above. The file has to join the list before
    // W_InitMultipleFiles opens it, and without it the start-up cannot go on.
    if (beta_emulation)
    {
        char *path = D_FindAddonByName("betagrph.wad");
        if (!path)
        {
            I_ErrorInternal("D_VarkMain",
                            "'BETAGRPH.WAD' is required for beta emulation! Place it beside the base data "
                            "file or in a data folder.");
        }
        D_AddFile(path);
        free(path);
    }

    D_AddPackageFolders();
    D_BuildAutoloadPaths();
    // Uses autoload_paths, so it follows D_BuildAutoloadPaths. Coming before D_AddFileArguments,
    // it puts the base game's autoload files ahead of those named with -file.
    AutoloadIWadDir([](const char *folder) { AutoLoadWADs(folder); });
    D_AddFileArguments();
    D_ReadStartOptions();

    if (M_CheckParm("-nosound"))
    {
        nosfxparm = nomusicparm = 1;
    }
    else
    {
        nomusicparm = M_CheckParm("-nomusic") ? 1 : 0;
        nosfxparm = M_CheckParm("-nosfx");
    }
    nodrawers = M_CheckParm("-nodraw");
    noblit = M_CheckParm("-noblit");

    M_InitConfig();
    I_PutChar(PRINT_INFO, '\n');
    M_LoadDefaults();
    ST_KeshudInstallDefaults();

    I_InitThreading();
    bodyquesize = default_bodyquesize;
    AM_TakeConfiguredSettings();
    // Opens what wadfiles lists. Files have to be added before this point, and lump lookups such
    // as the one below work only after it.
    W_InitMultipleFiles();
    hasgrellevels = W_CheckNumForName("map31", LUMPNS_GLOBAL) >= 0;

    ApplyPatches();

    G_ReloadDefaults(false);
    if (!M_ParmExists("-nomapinfo"))
    {
        W_ProcessInWads("UMAPINFO", G_ParseMapInfo, PROCESS_IWAD | PROCESS_PWADS);
    }
    G_ParseCompDatabase();
    D_SetSavegameDirectory();
    V_InitColorTranslation();
    for (const char *text : {"STARTUP1", "STARTUP2", "STARTUP3", "STARTUP4", "STARTUP5"})
    {
        PrintPatchedText(text);
    }
    const int loadgame = M_CheckParmWithArgs("-loadgame", 1);
    // Reads the option here with the message for a bad value; D_ReadDemoOptions reads it again
    // later with the message switched off, so it appears once.
    startloadgame = loadgame ? M_ArgIntegerOr(loadgame, 1, INT_MIN, INT_MAX, -1) : -1;
    pwad_help2 = 0;
    if (gamemode == GAMEMODE_RETAIL)
    {
        const int help2 = W_CheckNumForName("HELP2", LUMPNS_GLOBAL);
        pwad_help2 = help2 >= 0 && lumpinfo[help2].wad_file != nullptr;
    }
    W_ProcessInWads("TRAKINFO", S_ParseTrakInfo, PROCESS_IWAD | PROCESS_PWADS);
    D_SetupDemoLoop();
    // Every reader that adds rows to the definition tables has run; what
    // follows holds their rows and sizes tables of its own by them.
    QSPH_CloseTables();

    I_Printf(PRINT_INFO, "M_Init: Init miscellaneous info.");
    M_Init();
    I_Printf(PRINT_INFO, "R_Init: Init VARK refresh daemon.");
    R_Init();
    I_Printf(PRINT_INFO, "P_Init: Init Playloop state.");
    P_Init();

    I_Printf(PRINT_INFO, "I_Init: Setting up machine state.");
    SDL_SetHint(SDL_HINT_APP_NAME, "Kestro Vark");
    I_InitTimer();
    UpdatePlatform();
    I_InitGamepad();
    // Skipped only when both are off: with just one of effects and music disabled, the sound
    // system is still needed for the other.
    if (!(nosfxparm && nomusicparm))
    {
        I_InitSound();
        I_StartMusicOutput();
    }

    I_Printf(PRINT_INFO, "NET_Init: Init network subsystem.");
    NET_OpenLog();
    if (!net_player_name)
    {
        // A heap copy rather than the literal, so the name can be freed or replaced like one that
        // came from the configuration.
        net_player_name = M_StringDuplicate("Player");
    }
    D_ConnectNetGame();
    D_ValidateStartSkill();
    I_Printf(PRINT_INFO, "D_CheckNetGame: Checking network game status.");
    D_CheckNetGame();

    D_InitInput();

    I_Printf(PRINT_INFO, "S_Init: Setting up sound.");
    S_Init(snd_SfxVolume, snd_MusicVolume);
    I_Printf(PRINT_INFO, "HU_Init: Setting up heads up display.");
    I_Printf(PRINT_INFO, "ST_Init: Init status bar.");
    ST_Init();
    // Measures 31 typical characters; if the menu font makes them wider than 230, letters are set
    // one unit closer together.
    if (MN_StringWidth("abcdefghijklmnopqrstuvwxyz01234") > 230)
    {
        menu_font_kerning = -1;
    }
    I_Printf(PRINT_INFO, "VX_Init: ");
    VX_Init();
    I_PutChar(PRINT_INFO, '\n');

    zomusnum = -1;
    const int statdump = M_CheckParmWithArgs("-statdump", 1);
    if (statdump)
    {
        I_AtExitPrio(StatDump, true, "StatDump", 1);
        I_Printf(PRINT_INFO, "External statistics registered.");
    }

    CheckSuperShotgun();
    D_ReadDemoOptions();

    // Checked a second time because D_ReadDemoOptions may have switched autostart on since the
    // first check.
    D_ValidateStartSkill();
    I_InitGraphics();
    I_UpdateDiscordPresence("Playing", gamedescription);
    SDL_StopTextInput();
    MN_InitMenuStrings();

    LimitFreelookRows();
    StartFirstGame();

    TryRunTics();
    // Start-up took real time. Setting lasttime to the present, in units of ticdup tics, keeps
    // that time from being counted as tics that are due when the main loop begins.
    lasttime = D_AdjustedTime() / ticdup;
    D_UpdateCasualPlay();

    WANL_AnalyzeWeapons();

    // Turns the percentages into the scales the game uses: 100 percent becomes 60000. It happens
    // once here, so a later change of a percentage needs the same step again.
    weapon_inertia_scale = weapon_inertia_scale_pct * 600;
    weapon_inertia_fire_scale = weapon_inertia_fire_scale_pct * 600;

    const time_t now = time(nullptr);
    struct tm local;
    // If the clock or the conversion fails, the date flags stay as they are. tm_mon counts from 0,
    // hence the + 1: December is 11 and goes in as 12.
    if (now != static_cast<time_t>(-1) && localtime_r(&now, &local))
    {
        D_SetDateFlags(local.tm_mon + 1, local.tm_mday);
    }
}

namespace
{

// A thread or memory the system refused, thrown up from where the program
// could not go on without it: the program's own fatal error, whose exit
// writes the configuration.
[[noreturn]] void EndForRefused(const char *what, const char *why)
{
    // Both texts go in as arguments of a fixed format, so a percent sign in a system message is
    // printed as it stands.
    if (why)
    {
        I_ErrorRefused("%s: %s", what, why);
    }
    I_ErrorRefused("%s", what);
}

void VarkMain(void)
{
    D_StartupEarly();
    if (M_CheckParm("-dedicated"))
    {
        // Ended by SIGTERM's default action, as it always was.
        D_DedicatedServer();
    }
    // SIGTERM and SIGINT raise the quit flag, which every step of a tic and
    // a frame looks at; caught before SDL starts, so that SDL leaves them
    // alone instead of queueing a quit event that only the pump would see.
    I_CatchQuitSignals();
    // The window's close is looked for at the steps too, every tenth of a
    // second, so that a long tic or frame does not keep it waiting.
    I_SetQuitPoll(I_WindowCloseWaiting);
    I_ArmQuitAnswer(I_Quit);
    D_StartupToMainLoop();
    D_MainLoop();
}

} // namespace

// Runs the steps and turns whatever leaves them into an orderly end: a quit into the ordinary
// quit, refused memory or threads into a fatal error, a plain return into exit status 0. Other
// exceptions are not caught here.
void D_RunProgram(void (*steps)(void))
{
    // The outer block also covers the quit handler inside it: memory that runs out during
    // I_RunQuitAnswer still reaches the handlers below, which would not happen if all the catches
    // stood side by side.
    try
    {
        // A quit seen at a step of the start-up or of a frame unwinds here,
        // with whatever the steps on the way changed put back, and only
        // then runs the ordinary quit.
        try
        {
            steps();
        }
        catch (const quit_unwind_t &)
        {
            I_RunQuitAnswer();
            I_Quit();
        }
    }
    // The stack has unwound: nothing the exit functions use is in the
    // middle of a change.
    catch (const std::bad_alloc &)
    {
        EndForRefused("Out of memory", nullptr);
    }
    catch (const std::system_error &e)
    {
        // This is the code std::thread reports when the system will not start another thread;
        // other system errors get the general message.
        if (e.code() == std::errc::resource_unavailable_try_again)
        {
            EndForRefused("Could not start a thread", e.what());
        }
        EndForRefused("The system refused a resource", e.what());
    }
    I_SafeExit(0);
}

void D_VarkMain(void)
{
    D_RunProgram(VarkMain);
}

int screen_wipe_internal = -1; // one-shot wipe kind; -1 when none
// Set by ChooseViewFunctions and null when no special calculation applies.
void (*CalcViewAngle)(void);
int lowres_turn;
int default_pistolstart;
int pistolstart;
int vark1_ssg;
// Percentages, turned into weapon_inertia_scale and weapon_inertia_fire_scale at the end of
// D_StartupToMainLoop.
int weapon_inertia_scale_pct;
int weapon_inertia_fire_scale_pct;
