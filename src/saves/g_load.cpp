// Loading a saved game: the request (a slot, the auto-save, or the command
// line), then on the next tic reading the file, taking off its compressed
// envelope, telling a JSON save from an older binary one, comparing it with
// the running game (a mismatch becomes an "are you sure" prompt) and
// rebuilding the game from it.  A damaged save is refused with one message
// naming the file and the reason; the game in play is left as it was.
#include "saves/g_load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <zlib.h>

#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/js_json.h"
#include "core/m_argv.h"
#include "core/m_misc.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "menus/m_menu.h"
#include "saves/g_demo.h"
#include "saves/g_options.h"
#include "saves/g_save.h"
#include "saves/p_binsave.h"
#include "saves/p_binsave_apply.h"
#include "saves/p_rewind.h"
#include "saves/p_saveg.h"
#include "audio/s_sound.h"
#include "screens/am_map.h"
#include "screens/st_stuff.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_hooks.h"
#include "world/p_setup.h"
#include "actors/p_mobj.h"
#include "render/r_data.h"
#include "state/g_optbind.h"
#include "state/p_info.h"

char *savename;
int forced_loadgame;
int command_loadgame;
int saveg_compat = SAVEG_JSON;
byte *savebuffer;
size_t savegamesize = SAVEGAMESIZE;

namespace
{

void FreeSaveBuffer(void)
{
    if (savebuffer)
    {
        Z_Free(savebuffer);
    }
    savebuffer = nullptr;
    savegamesize = SAVEGAMESIZE;
}

// Opens a prompt whose yes-answer repeats the load without the checks.
// Behind a prompt for a command-line load the title loop starts.
void AskForcedLoad(const char *text, int autosave_load)
{
    FreeSaveBuffer();
    M_ShowPrompt(text, autosave_load ? M_VerifyForcedLoadAutoSave : M_VerifyForcedLoadGame, 1);
    if (command_loadgame)
    {
        G_CheckDemoStatus();
        gameaction = GAMEACTION_NONE;
        frame_hooks.start_title();
    }
}

// The first step of every load that passed its checks: the fast-demo timer
// restarts and a menu load leaves any net game.
void BeginReplacingGame(void)
{
    if (I_GetTime == I_GetTime_FastDemo)
    {
        I_SetFastdemoTimer(0);
    }
    if (!command_loadgame)
    {
        netdemo = 0;
        netgame = 0;
        solonet = 0;
        deathmatch = 0;
    }
}

void RefuseCommandLoad(void)
{
    if (command_loadgame)
    {
        gameaction = GAMEACTION_NONE;
        frame_hooks.start_title();
    }
}

int64_t Signature(const json_t *root)
{
    const json_t *v = JS_GetObject(root, "signature");
    return v && JS_IsInteger(v) ? JS_GetInteger64(v) : 0;
}

void ReadCustomSkill(const json_t *o)
{
    int *const skill_fields[] = {&custom_skill.things,     &custom_skill.coopspawns, &custom_skill.nomonsters,
                                 &custom_skill.doubleammo, &custom_skill.halfplayerdamage,
                                 &custom_skill.slowbrain,  &custom_skill.fast,       &custom_skill.respawn,
                                 &custom_skill.aggromonsters, &custom_skill.x2monsters};
    const char *const skill_keys[] = {"custom_skill_things",     "custom_skill_coopspawns",
                                      "custom_skill_nomonsters", "custom_skill_doubleammo",
                                      "custom_skill_halfplayerdamage", "custom_skill_slowbrain",
                                      "custom_skill_fast",       "custom_skill_respawn",
                                      "custom_skill_aggromonsters", "custom_skill_x2monsters"};
    for (size_t i = 0; i < std::size(skill_keys); ++i)
    {
        *skill_fields[i] = JS_GetIntegerValue(o, skill_keys[i]);
    }
    int *const loadout_fields[] = {&initial_loadout.mohealth,    &initial_loadout.health,
                                   &initial_loadout.armorpoints, &initial_loadout.armortype,
                                   &initial_loadout.backpack,    &initial_loadout.readyweapon,
                                   &initial_loadout.lastweapon};
    const char *const loadout_keys[] = {"initial_loadout_mohealth",    "initial_loadout_health",
                                        "initial_loadout_armorpoints", "initial_loadout_armortype",
                                        "initial_loadout_backpack",    "initial_loadout_readyweapon",
                                        "initial_loadout_lastweapon"};
    for (size_t i = 0; i < std::size(loadout_keys); ++i)
    {
        *loadout_fields[i] = JS_GetIntegerValue(o, loadout_keys[i]);
    }
    const struct
    {
        const char *key;
        int *values;
        int count;
    } arrays[] = {
        {"initial_loadout_weaponowned", initial_loadout.weaponowned, NUMWEAPONS},
        {"initial_loadout_ammo", initial_loadout.ammo, NUMAMMO},
        {"initial_loadout_maxammo", initial_loadout.maxammo, NUMAMMO},
    };
    for (const auto &a : arrays)
    {
        json_iter_t it = JS_ArrayIterator(JS_GetObject(o, a.key));
        for (int i = 0; i < a.count; ++i)
        {
            const json_t *e = JS_IterNext(&it);
            a.values[i] = e ? JS_GetInteger(e) : 0;
        }
    }
}

void ReadMusInfoLump(const char *name);

void ReadMusInfo(const json_t *root)
{
    const char *name = JS_GetStringValue(root, "musinfo");
    if (name)
    {
        ReadMusInfoLump(name);
    }
}

// The MUSINFO music of a save: the changer starts over with that lump.
void ReadMusInfoLump(const char *name)
{
    if (!name[0])
    {
        return;
    }
    const int lump = W_CheckNumForName(name, LUMPNS_GLOBAL);
    if (lump < 0)
    {
        return;
    }
    musinfo.mapthing = nullptr;
    musinfo.lastmapthing = nullptr;
    musinfo.tics = 0;
    musinfo.current_item = lump;
    const bool skipping = playback_warp >= 0 || playback_skiptics || playback_nextlevel;
    if (!skipping && !nomusicparm && S_MusicPlayingLump() != lump)
    {
        S_ChangeMusInfoMusic(lump, 1);
    }
}

}  // namespace

void G_RefuseSave(const char *reason)
{
    char text[512];
    std::snprintf(text, sizeof(text), "Couldn't load %s:\n%s", M_BaseName(savename ? savename : ""), reason);
    I_Printf(PRINT_ERROR, "Couldn't load %s: %s", savename ? savename : "", reason);
    FreeSaveBuffer();
    M_ShowPrompt(text, nullptr, 0);
    RefuseCommandLoad();
}

bool G_IsJSONSave(const byte *data, size_t length)
{
    if (length < 2 || data[0] != '{' || data[length - 1] != '}')
    {
        return false;
    }
    size_t i = 1;
    while (i < length && (data[i] == ' ' || data[i] == '\n'))
    {
        ++i;
    }
    return i < length && data[i] == '"';
}

byte *G_UnwrapSave(const byte *file, size_t length, size_t *text_length)
{
    *text_length = length > 0 ? length - 1 : 0;
    if (length < 6)
    {
        return nullptr;
    }
    const uint32_t size = static_cast<uint32_t>(file[0]) | static_cast<uint32_t>(file[1]) << 8
                          | static_cast<uint32_t>(file[2]) << 16 | static_cast<uint32_t>(file[3]) << 24;
    if (size < 1 || size > 268435455u || file[4] != 0x78 || (0x7800 + file[5]) % 31 != 0)
    {
        return nullptr;
    }
    byte *inflated = static_cast<byte *>(std::malloc(size));
    if (!inflated)
    {
        return nullptr;
    }
    uLongf out = size;
    if (uncompress(inflated, &out, file + 4, static_cast<uLong>(length - 4)) != Z_OK || out != size)
    {
        std::free(inflated);
        return nullptr;
    }
    *text_length = size;
    return inflated;
}

bool G_CheckSaveArchive(const json_t *root, char *error, size_t size)
{
    // Only a level in play can be checked against; the map is loaded
    // afresh and checked again when the save is of another one.
    if (gamestate != GAMESTATE_LEVEL || numsectors <= 0 || JS_GetIntegerValue(root, "gameepisode") != gameepisode
        || JS_GetIntegerValue(root, "gamemap") != gamemap)
    {
        return true;
    }
    archive_limits_t limits;
    P_LevelLimits(&limits);
    return P_CheckKeyframe(root, &limits, error, size);
}

int DoLoadGameJSON(int autosave_load, const json_t *root)
{
    saveg_compat = SAVEG_JSON;
    const int compat = JS_GetIntegerValue(root, "compatibility");
    const int skill = JS_GetIntegerValue(root, "gameskill");
    const int episode = JS_GetIntegerValue(root, "gameepisode");
    const int map = JS_GetIntegerValue(root, "gamemap");

    if (!forced_loadgame && Signature(root) != G_Signature(episode, map))
    {
        std::string text = "Incompatible Savegame!!!\nWads expected:\n\n";
        json_iter_t it = JS_ArrayIterator(JS_GetObject(root, "wadfiles"));
        while (const json_t *e = JS_IterNext(&it))
        {
            const char *name = JS_GetString(e);
            text += name ? name : "?";
            text += "\n";
        }
        text += "\nAre you sure?";
        AskForcedLoad(text.c_str(), autosave_load);
        return 0;
    }

    // The whole archive is checked before anything of the game changes.
    char error[256];
    if (!G_CheckSaveArchive(root, error, sizeof(error)))
    {
        G_RefuseSave(error);
        return 0;
    }

    // From here on the game is replaced.
    const bool from_level = gamestate == GAMESTATE_LEVEL;
    BeginReplacingGame();
    compatibility = compat;
    gameskill = static_cast<skill_t>(skill);
    gameepisode = episode;
    gamemap = map;
    gamemapinfo = G_LookupMapinfo(episode, map);
    {
        json_iter_t it = JS_ArrayIterator(JS_GetObject(root, "playeringame"));
        for (int i = 0; i < MAXPLAYERS; ++i)
        {
            const json_t *e = JS_IterNext(&it);
            playeringame[i] = e ? JS_GetInteger(e) : 0;
        }
    }
    frame_hooks.set_music_cheat(JS_GetIntegerValue(root, "zomusnum"));
    const json_t *options = JS_GetObject(root, "gameoptions");
    ReadOptionsJSON(options);
    ReadCustomSkill(JS_GetObject(root, "customskilloptions"));
    frame_hooks.init_new(skill, episode, map);
    ReadOptionsJSON(options);

    leveltime = JS_GetIntegerValue(root, "leveltime");
    sarn_basetic = gametic - JS_GetIntegerValue(root, "sarn_basetic");
    if (!P_UnArchiveKeyframe(root, error, sizeof(error)))
    {
        // Only a save of another map than the one in play gets here: from
        // the title loop it goes back there; a level of another map stays
        // loaded afresh.
        G_RefuseSave(error);
        if (!from_level && !command_loadgame)
        {
            frame_hooks.start_title();
        }
        return 0;
    }
    totalleveltimes = JS_GetIntegerValue(root, "totalleveltimes");
    ReadMusInfo(root);
    max_kill_requirement = JS_GetIntegerValue(root, "max_kill_requirement");
    complete_milestones = JS_GetIntegerValue(root, "complete_milestones");
    return 1;
}

namespace
{

// The shape of the level in play, for the parse of a binary save.
binsave_level_t LevelShape(void)
{
    binsave_level_t level;
    level.numsectors = numsectors;
    level.numlines = numlines;
    level.numsides = numsides;
    level.line_sides.resize(static_cast<size_t>(numlines));
    for (int i = 0; i < numlines; ++i)
    {
        level.line_sides[static_cast<size_t>(i)] =
            static_cast<uint8_t>((lines[i].sidenum[0] != -1 ? 1 : 0) | (lines[i].sidenum[1] != -1 ? 2 : 0));
    }
    level.num_states = num_states;
    level.num_altstates = NUMALTSTATES;
    level.num_mobj_types = num_mobj_types;
    level.num_textures = numtextures;
    return level;
}

bool ParseBinary(int version, binsave_t *save, std::string *error)
{
    return P_ParseBinarySave(savebuffer, savegamesize, version, LevelShape(), strictmode != 0, sx_fix != 0, save,
                             error)
           && P_CheckBinaryPushers(*save, error);
}

void ApplyTrailer(const binsave_trailer_t &t, int v)
{
    if (t.has_totalleveltimes)
    {
        totalleveltimes = t.totalleveltimes;
    }
    if (t.has_music)
    {
        ReadMusInfoLump(t.music);
    }
    if (t.has_kill_requirement)
    {
        if (v <= 1)
        {
            max_kill_requirement = totalkills;
        }
        else if (v <= 4)
        {
            max_kill_requirement += t.kill_requirement;
        }
        else
        {
            max_kill_requirement = t.kill_requirement;
        }
    }
    if (t.has_milestones)
    {
        complete_milestones = t.milestones;
    }
    int *const skill_fields[] = {&custom_skill.things,     &custom_skill.coopspawns, &custom_skill.nomonsters,
                                 &custom_skill.doubleammo, &custom_skill.halfplayerdamage,
                                 &custom_skill.slowbrain,  &custom_skill.fast,       &custom_skill.respawn,
                                 &custom_skill.aggromonsters, &custom_skill.x2monsters};
    for (int i = 0; i < t.custom_skill_count; ++i)
    {
        *skill_fields[i] = t.custom_skill[i];
    }
    // A game at the custom skill plays with the settings just read.
    if (t.custom_skill_count > 0 && gameskill == SKILL_CUSTOM && frame_hooks.options_frame)
    {
        frame_hooks.options_frame(OF_SET_SKILL_PARMS, SKILL_CUSTOM);
    }
    int entries[24];
    std::memcpy(entries, &initial_loadout, sizeof(entries));
    std::memcpy(entries, t.loadout, static_cast<size_t>(t.loadout_count) * sizeof(int));
    std::memcpy(&initial_loadout, entries, sizeof(entries));
}

}  // namespace

int DoLoadGameBinary(int autosave_load)
{
    const int version = P_BinaryVersion(savebuffer, savegamesize);
    saveg_compat = -1;
    if (version < 0 && !forced_loadgame)
    {
        AskForcedLoad("Different Savegame Version!!!\n\nAre you sure?", autosave_load);
        return 0;
    }
    binsave_header_t header;
    std::string error;
    if (!P_ReadBinaryHeader(savebuffer, savegamesize, version, &header, &error))
    {
        G_RefuseSave(error.c_str());
        return 0;
    }
    if (header.beta && !M_CheckParm("-beta"))
    {
        G_RefuseSave("The -beta option is required to play back beta emulation demos");
        return 0;
    }
    if (!forced_loadgame && static_cast<int64_t>(header.signature) != G_Signature(header.episode, header.map))
    {
        std::string text = "Incompatible Savegame!!!\n";
        if (!header.wadfiles.empty())
        {
            text += "Wads expected:\n\n";
            text += header.wadfiles;
        }
        text += "\nAre you sure?";
        AskForcedLoad(text.c_str(), autosave_load);
        return 0;
    }

    // When the save is of the map in play the whole file is checked before
    // anything changes; a save of another map is checked once its map is
    // loaded afresh.
    binsave_t save;
    const bool same_map = gamestate == GAMESTATE_LEVEL && numsectors > 0 && header.episode == gameepisode
                          && header.map == gamemap;
    if (same_map && !ParseBinary(version, &save, &error))
    {
        G_RefuseSave(error.c_str());
        return 0;
    }

    // From here on the game is replaced.
    const bool from_level = gamestate == GAMESTATE_LEVEL;
    saveg_compat = version;
    const int v = version < 0 ? 0 : version;
    BeginReplacingGame();
    demo_version = header.demo_version;
    compatibility = header.compatibility;
    gameskill = static_cast<skill_t>(header.skill);
    gameepisode = header.episode;
    gamemap = header.map;
    gamemapinfo = G_LookupMapinfo(header.episode, header.map);
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        playeringame[i] = header.playeringame[i];
    }
    frame_hooks.set_music_cheat(header.zomusnum);
    const byte *options = savebuffer + header.options;
    auto read_options = [&] {
        if (demo_version <= 220)
        {
            G_ReadOptions(options);
        }
        else
        {
            G_ReadOptionsTVQ21(options);
        }
    };
    read_options();
    frame_hooks.init_new(header.skill, header.episode, header.map);
    read_options();
    if (!same_map && !ParseBinary(version, &save, &error))
    {
        G_RefuseSave(error.c_str());
        if (!from_level && !command_loadgame)
        {
            frame_hooks.start_title();
        }
        return 0;
    }
    leveltime = save.header.leveltime;
    sarn_basetic = gametic - save.header.basetic;
    P_ApplyBinarySave(save, &error);
    ApplyTrailer(save.trailer, v);
    return 1;
}

void G_LoadGame(const char *path, int slot, int command)
{
    std::free(savename);
    savename = M_StringDuplicate(path);
    savegameslot = slot;
    command_loadgame = command;
    gameaction = GAMEACTION_LOAD_GAME;
    forced_loadgame = 0;
}

void G_LoadAutoSave(const char *path, int command)
{
    std::free(savename);
    savename = M_StringDuplicate(path);
    command_loadgame = command;
    gameaction = GAMEACTION_LOAD_AUTOSAVE;
    forced_loadgame = 0;
}

int DoLoadGame(int autosave_load)
{
    gameaction = GAMEACTION_NONE;
    byte *file = nullptr;
    const int read = M_ReadFile(savename, &file);
    savebuffer = file;
    savegamesize = read > 0 ? static_cast<size_t>(read) : 0;
    if (savegamesize <= 23)
    {
        FreeSaveBuffer();
        return 0;
    }

    size_t length = 0;
    byte *inflated = G_UnwrapSave(savebuffer, savegamesize, &length);
    const byte *data = inflated ? inflated : savebuffer;
    int loaded;
    json_t *root = G_IsJSONSave(data, length) ? JS_OpenString(reinterpret_cast<const char *>(data), length) : nullptr;
    if (root)
    {
        loaded = DoLoadGameJSON(autosave_load, root);
        JS_CloseOptions(-1);
        std::free(inflated);
    }
    else
    {
        std::free(inflated);
        loaded = DoLoadGameBinary(autosave_load);
    }
    if (!loaded)
    {
        return 0;
    }

    FreeSaveBuffer();
    frame_hooks.save_finished();
    if (!command_loadgame)
    {
        singledemo = 0;
    }
    else if (singledemo)
    {
        gameaction = GAMEACTION_LOAD_GAME;
        G_DoPlayDemo();
    }
    else if (demorecording)
    {
        G_BeginRecording();
    }
    ST_Start();
    if (automapactive)
    {
        minimap_window.active = 0;
        AM_Start();
        SwapScale();
        viewactive = 0;
    }
    return 1;
}
