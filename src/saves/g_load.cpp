// Loading a saved game: the request (a slot, the auto-save, or the command
// line), then on the next tic reading the file, taking off its compressed
// envelope, telling a JSON save from an older binary one, comparing it with
// the running game (a mismatch becomes an "are you sure" prompt) and
// rebuilding the game from it.  Every value of a save is checked before
// anything of the game changes: its game values against what a game can
// hold, its level state against its map (the level in play when it is that
// map, else the map read from its lumps).  A JSON save's text is scanned
// first, each member of its root found among the keys the loader knows by
// hashing, and then built only with the members the loader reads, each no
// larger than a save of its map can make it, its thinker records read one
// at a time; a key given twice, a key the writer writes that is missing
// and an array of another length than the writer's are faults of the file.
// A damaged save, or a file that is no save, is refused with one message
// naming the file and the reason; one whose file is damaged, or whose map
// the loaded data cannot give, is refused before any prompt.  The game in
// play is left as it was.  A load answers a quit request (the window's
// close, SIGTERM) between its steps and as it reads its thinker records, as
// the event pump would: an earlier version's save may hold a great many.
#include "saves/g_load.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <zlib.h>

#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/js_json.h"
#include "core/m_argv.h"
#include "core/m_misc.h"
#include "core/m_owned.h"
#include "core/m_scope.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "menus/m_menu.h"
#include "saves/g_demo.h"
#include "saves/g_demoread.h"
#include "saves/g_options.h"
#include "saves/g_save.h"
#include "saves/p_binsave.h"
#include "saves/p_archive_tables.h"
#include "saves/p_binsave_apply.h"
#include "saves/p_mapshape.h"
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
#include "actors/p_enemy.h"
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

// The shape of the level in play, for the parse of a binary save.
void LevelShape(binsave_level_t *level)
{
    level->numsectors = numsectors;
    level->numlines = numlines;
    level->numsides = numsides;
    level->line_sides = P_LevelLineSides();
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
    return static_cast<int64_t>(JS_GetUInteger64(JS_GetObject(root, "signature")));
}

void ReadCustomSkill(const json_t *o)
{
    for (const save_member_t &m : custom_skill_members)
    {
        *m.value = JS_GetIntegerValue(o, m.key);
    }
    for (const save_array_t &a : custom_skill_arrays)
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

void G_AnswerQuitRequest(void)
{
    if (frame_hooks.answer_quit_request)
    {
        frame_hooks.answer_quit_request();
    }
}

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

bool G_HasSaveEnvelope(const byte *file, size_t length)
{
    if (length < 6)
    {
        return false;
    }
    const uint32_t size = static_cast<uint32_t>(file[0]) | static_cast<uint32_t>(file[1]) << 8
                          | static_cast<uint32_t>(file[2]) << 16 | static_cast<uint32_t>(file[3]) << 24;
    return size >= 1 && size <= 268435455u && file[4] == 0x78 && (0x7800 + file[5]) % 31 == 0;
}

namespace
{

// The text without what may follow its closing brace: the NUL the writer
// adds, line breaks and spaces.
size_t TrimmedLength(const byte *data, size_t length)
{
    while (length > 0
           && (data[length - 1] == 0 || data[length - 1] == ' ' || data[length - 1] == '\n' || data[length - 1] == '\r'
               || data[length - 1] == '\t'))
    {
        --length;
    }
    return length;
}

} // namespace

byte *G_UnwrapSave(const byte *file, size_t length, size_t *text_length)
{
    *text_length = TrimmedLength(file, length);
    if (!G_HasSaveEnvelope(file, length))
    {
        return nullptr;
    }
    const uint32_t size = static_cast<uint32_t>(file[0]) | static_cast<uint32_t>(file[1]) << 8
                          | static_cast<uint32_t>(file[2]) << 16 | static_cast<uint32_t>(file[3]) << 24;
    byte *inflated = static_cast<byte *>(std::malloc(size));
    if (!inflated)
    {
        return nullptr;
    }
    // Inflated a piece at a time, answering a quit request between the
    // pieces: the text may be hundreds of MB.  It must end exactly at its
    // length.
    constexpr uint32_t PIECE = 16u << 20;
    z_stream stream{};
    stream.next_in = const_cast<byte *>(file + 4);
    stream.avail_in = static_cast<uInt>(std::min<size_t>(length - 4, UINT32_MAX));
    int result = inflateInit(&stream);
    while (result == Z_OK)
    {
        stream.next_out = inflated + stream.total_out;
        stream.avail_out = std::min<uint32_t>(size - static_cast<uint32_t>(stream.total_out), PIECE);
        result = inflate(&stream, Z_NO_FLUSH);
        try
        {
            G_AnswerQuitRequest();
        }
        catch (...)
        {
            // The quit unwinds past an inflation that holds nothing.
            inflateEnd(&stream);
            std::free(inflated);
            throw;
        }
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END || stream.total_out != size)
    {
        std::free(inflated);
        return nullptr;
    }
    *text_length = TrimmedLength(inflated, size);
    return inflated;
}

namespace
{

// Whether a zlib stream starts at offset 4, after the length of a
// compressed save: its header and a first block that inflates.  The bytes
// there of an older binary save (its description) or of a save's text do
// not.
bool CompressedStream(const byte *file, size_t length)
{
    if (length < 6 || file[4] != 0x78 || (0x7800 + file[5]) % 31 != 0)
    {
        return false;
    }
    byte out[1024];
    z_stream stream{};
    stream.next_in = const_cast<byte *>(file + 4);
    stream.avail_in = static_cast<uInt>(std::min<size_t>(length - 4, UINT32_MAX));
    stream.next_out = out;
    stream.avail_out = sizeof(out);
    if (inflateInit(&stream) != Z_OK)
    {
        return false;
    }
    const int result = inflate(&stream, Z_NO_FLUSH);
    inflateEnd(&stream);
    return result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR;
}

// The data-file list of a prompt, cut to what a prompt can show.
std::string ShownList(const std::string &list)
{
    constexpr size_t MAX_SHOWN = 4096;
    return list.size() <= MAX_SHOWN ? list : list.substr(0, MAX_SHOWN) + "...\n";
}

bool Refused(std::string *error, const char *format, ...) PRINTF_ATTR(2, 3);
bool Refused(std::string *error, const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    *error = text;
    return false;
}

// A member that must be an integer within [low, high].
bool RootInt(const json_t *root, const char *key, int64_t low, int64_t high, std::string *error)
{
    const json_t *member = JS_GetObject(root, key);
    if (!member)
    {
        return Refused(error, "%s: missing", key);
    }
    const int64_t v = JS_IsInteger(member) ? JS_GetInteger64(member) : 0;
    if (!JS_IsInteger(member))
    {
        return Refused(error, "%s: not an integer", key);
    }
    if (v < low || v > high)
    {
        return Refused(error, "%s: %lld is not a value the game has", key, static_cast<long long>(v));
    }
    return true;
}

// The players in the game of a save's root (checked to be 0 or 1 each).
void ReadPlayers(const json_t *root, int playing[MAXPLAYERS])
{
    json_iter_t it = JS_ArrayIterator(JS_GetObject(root, "playeringame"));
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        const json_t *e = JS_IterNext(&it);
        playing[i] = e ? JS_GetInteger(e) : 0;
    }
}

// The game values of a save's root: each within what a game can hold.
bool CheckRootValues(const json_t *root, std::string *error)
{
    // Not read, but checked against the row its writer writes it within.
    const archive_field_t &level = archive_demo_version_field;
    if (JS_GetObject(root, level.key) && !RootInt(root, level.key, level.low, level.high, error))
    {
        return false;
    }
    // The boss brain's cycle: every second spit skipped or not, and the
    // next target.  A save of an earlier version has none, and the brain
    // starts its cycle over.
    if ((JS_GetObject(root, "brain_easy") && !RootInt(root, "brain_easy", 0, 1, error))
        || (JS_GetObject(root, "brain_targeton") && !RootInt(root, "brain_targeton", 0, INT32_MAX, error)))
    {
        return false;
    }
    // The level's signature, any 64-bit integer; the data files it was
    // made with, for the prompt; the music the level played.
    const json_t *signature = JS_GetObject(root, "signature");
    if (!JS_IsUInteger64(signature))
    {
        return Refused(error, "signature: %s", signature ? "not an integer" : "missing");
    }
    const json_t *files = JS_GetObject(root, "wadfiles");
    if (!JS_IsArray(files))
    {
        return Refused(error, "wadfiles: %s", files ? "not an array" : "missing");
    }
    const json_t *music = JS_GetObject(root, "musinfo");
    if (!JS_IsString(music))
    {
        return Refused(error, "musinfo: %s", music ? "not a string" : "missing");
    }
    const json_t *flags = JS_GetObject(root, "playeringame");
    if (!flags)
    {
        return Refused(error, "playeringame: missing");
    }
    if (!JS_IsArray(flags) || JS_ArrayLength(flags) != MAXPLAYERS)
    {
        return Refused(error, "playeringame: not the %d players of a game", MAXPLAYERS);
    }
    json_iter_t it = JS_ArrayIterator(flags);
    bool ok = true;
    for (int i = 0; ok && i < MAXPLAYERS; ++i)
    {
        const json_t *e = JS_IterNext(&it);
        ok = e && JS_IsInteger(e) && (JS_GetInteger64(e) == 0 || JS_GetInteger64(e) == 1);
    }
    if (!ok)
    {
        return Refused(error, "playeringame: not a list of 0 and 1");
    }
    int playing[MAXPLAYERS];
    ReadPlayers(root, playing);
    if (!playing[consoleplayer])
    {
        return Refused(error, "playeringame: player %d, who plays here, is not in the game", consoleplayer + 1);
    }
    const json_t *options = JS_GetObject(root, "gameoptions");
    if (!JS_IsObject(options))
    {
        return Refused(error, "gameoptions: %s", options ? "not an object" : "missing");
    }
    if (!G_CheckOptionsJSON(options, error))
    {
        return false;
    }
    const json_t *skill = JS_GetObject(root, "customskilloptions");
    if (!JS_IsObject(skill))
    {
        return Refused(error, "customskilloptions: %s", skill ? "not an object" : "missing");
    }
    // Every value of the table of values (the custom skill's among them),
    // where the writer puts it, within its range.
    char text[256];
    if (!P_CheckSaveValues(root, text, sizeof(text)))
    {
        *error = text;
        return false;
    }
    return true;
}

// The limits a save of episode and map is checked against before anything
// changes: the level in play when it is that map, else the map's lumps.
bool SaveLimits(int episode, int map, archive_limits_t *limits, std::string *error)
{
    if (gamestate == GAMESTATE_LEVEL && numsectors > 0 && episode == gameepisode && map == gamemap)
    {
        P_LevelLimits(limits);
        return true;
    }
    map_shape_t shape;
    if (!P_ReadMapShape(episode, map, &shape, error))
    {
        return false;
    }
    P_ShapeLimits(&shape, limits);
    return true;
}

} // namespace

bool G_CheckSaveRoot(const save_text_t &save, std::string *error)
{
    if (!save.damaged.empty())
    {
        *error = save.damaged;
        return false;
    }
    return CheckRootValues(save.root, error);
}

bool G_CheckSaveArchive(save_text_t *save, archive_limits_t *checked, std::string *error)
{
    if (!save->have_limits)
    {
        *error = save->map_error;
        return false;
    }
    if (!save->too_large.empty())
    {
        *error = save->too_large;
        return false;
    }
    *checked = save->limits;
    ReadPlayers(save->root, checked->playeringame);
    char text[256];
    if (!P_CheckKeyframe(save->root, checked, text, sizeof(text), save->thinkers_read ? &save->thinkers : nullptr))
    {
        *error = text;
        return false;
    }
    return true;
}

int DoLoadGameJSON(int autosave_load, save_text_t *save)
{
    saveg_compat = SAVEG_JSON;
    const json_t *root = save->root;

    // A save whose file is damaged (a key twice, a key the loader reads
    // missing, a value no game has), or one of a map the loaded data
    // cannot give, is refused at once: no answer to a prompt would load
    // it.
    std::string reason;
    if (!G_CheckSaveRoot(*save, &reason))
    {
        G_RefuseSave(reason.c_str());
        return 0;
    }
    const int compat = JS_GetIntegerValue(root, "compatibility");
    const int skill = JS_GetIntegerValue(root, "gameskill");
    const int episode = JS_GetIntegerValue(root, "gameepisode");
    const int map = JS_GetIntegerValue(root, "gamemap");
    if (!save->have_limits)
    {
        G_RefuseSave(save->map_error.c_str());
        return 0;
    }

    if (!forced_loadgame && Signature(root) != G_Signature(episode, map))
    {
        std::string list;
        json_iter_t it = JS_ArrayIterator(JS_GetObject(root, "wadfiles"));
        while (const json_t *e = JS_IterNext(&it))
        {
            const char *name = JS_GetString(e);
            list.append(name ? name : "?", name ? std::min<size_t>(JS_GetStringLength(e), 255) : 1);
            list += "\n";
            if (list.size() > 4096)
            {
                break;
            }
        }
        std::string text = "Incompatible Savegame!!!\nWads expected:\n\n" + ShownList(list);
        text += "\nAre you sure?";
        AskForcedLoad(text.c_str(), autosave_load);
        return 0;
    }

    // The whole save is checked against its map before anything of the
    // game changes.
    archive_limits_t checked;
    if (!G_CheckSaveArchive(save, &checked, &reason))
    {
        G_RefuseSave(reason.c_str());
        return 0;
    }
    G_AnswerQuitRequest();
    char error[256];

    // From here on the game is replaced.
    const bool from_level = gamestate == GAMESTATE_LEVEL;
    BeginReplacingGame();
    compatibility = compat;
    gameskill = static_cast<skill_t>(skill);
    gameepisode = episode;
    gamemap = map;
    gamemapinfo = G_LookupMapinfo(episode, map);
    ReadPlayers(root, playeringame);
    frame_hooks.set_music_cheat(JS_GetIntegerValue(root, "zomusnum"));
    const json_t *options = JS_GetObject(root, "gameoptions");
    ReadOptionsJSON(options, savename ? savename : "save");
    ReadCustomSkill(JS_GetObject(root, "customskilloptions"));
    frame_hooks.init_new(skill, episode, map);
    ReadOptionsJSON(options, nullptr);
    G_AnswerQuitRequest();

    leveltime = JS_GetIntegerValue(root, "leveltime");
    sarn_basetic = gametic - JS_GetIntegerValue(root, "sarn_basetic");
    // Before the archive, whose end collects the brain's list again and
    // keeps the cycle within it.
    if (JS_GetObject(root, "brain_easy"))
    {
        brain.easy = JS_GetIntegerValue(root, "brain_easy");
    }
    if (JS_GetObject(root, "brain_targeton"))
    {
        brain.targeton = JS_GetIntegerValue(root, "brain_targeton");
    }
    // Checked again only against what the level as set up tells more.
    if (!P_UnArchiveKeyframe(root, error, sizeof(error), &checked, save->thinkers_read ? &save->thinkers : nullptr))
    {
        // Only what the map's lumps could not tell gets here (a map whose
        // nodes or blockmap the level makes as it starts): from the title
        // loop the load goes back there; a level of another map stays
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

// The shape a binary save is parsed against: the level in play when it is
// the save's map, else the map read from its lumps.
bool BinaryShape(int episode, int map, binsave_level_t *level, std::string *error)
{
    level->num_states = num_states;
    level->num_altstates = NUMALTSTATES;
    level->num_mobj_types = num_mobj_types;
    level->num_textures = numtextures;
    if (gamestate == GAMESTATE_LEVEL && numsectors > 0 && episode == gameepisode && map == gamemap)
    {
        LevelShape(level);
        return true;
    }
    map_shape_t shape;
    if (!P_ReadMapShape(episode, map, &shape, error))
    {
        return false;
    }
    level->numsectors = shape.numsectors;
    level->numlines = shape.numlines;
    level->numsides = shape.numsides;
    level->line_sides = shape.line_sides;
    return true;
}

bool ParseBinary(int version, const binsave_level_t &level, binsave_t *save, std::string *error)
{
    return P_ParseBinarySave(savebuffer, savegamesize, version, level, strictmode != 0, sx_fix != 0, save, error)
           && P_CheckBinaryThings(*save, error);
}

// The values of a binary save's header that the game takes as they are.
bool CheckBinaryHeader(const binsave_header_t &h, std::string *error)
{
    // The level a game plays at is a demo version of one of the games the
    // program defines (the oldest demo form, below 100, is none).
    if (h.demo_version < 100 || !G_DemoVersionDefined(h.demo_version))
    {
        return Refused(error, "The file's compatibility level %d is not one the game defines", h.demo_version);
    }
    if (!h.playeringame[consoleplayer])
    {
        return Refused(error, "Player %d, who plays here, is not in the saved game", consoleplayer + 1);
    }
    return true;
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
    // The custom skill's fields 1-10 lead the members of its object.
    for (int i = 0; i < t.custom_skill_count; ++i)
    {
        *custom_skill_members[i].value = t.custom_skill[i];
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
    // A file of values no game has, or of a map the loaded data cannot
    // give, is refused at once: no answer to a prompt would load it.
    binsave_level_t level;
    if (!CheckBinaryHeader(header, &error) || !BinaryShape(header.episode, header.map, &level, &error))
    {
        G_RefuseSave(error.c_str());
        return 0;
    }
    if (!forced_loadgame && static_cast<int64_t>(header.signature) != G_Signature(header.episode, header.map))
    {
        std::string text = "Incompatible Savegame!!!\n";
        if (!header.wadfiles.empty())
        {
            text += "Wads expected:\n\n";
            text += ShownList(header.wadfiles);
        }
        text += "\nAre you sure?";
        AskForcedLoad(text.c_str(), autosave_load);
        return 0;
    }

    // The whole file is checked against its map before anything changes:
    // the level in play when it is that map, else the map's lumps.
    binsave_t save;
    if (!ParseBinary(version, level, &save, &error))
    {
        G_RefuseSave(error.c_str());
        return 0;
    }
    if (header.beta && !M_CheckParm("-beta"))
    {
        G_RefuseSave("The -beta option is required to play back beta emulation demos");
        return 0;
    }
    const bool same_map = gamestate == GAMESTATE_LEVEL && numsectors > 0 && header.episode == gameepisode
                          && header.map == gamemap;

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
    G_ReadGameOptions(options);
    frame_hooks.init_new(header.skill, header.episode, header.map);
    G_ReadGameOptions(options);
    // The level as set up has the shape the file was read against, unless
    // its lumps said less than the level loader does.
    binsave_level_t loaded = level;
    LevelShape(&loaded);
    if (!same_map && (loaded.line_sides != level.line_sides || loaded.numsectors != level.numsectors
                      || loaded.numsides != level.numsides))
    {
        if (!ParseBinary(version, loaded, &save, &error))
        {
            G_RefuseSave(error.c_str());
            if (!from_level && !command_loadgame)
            {
                frame_hooks.start_title();
            }
            return 0;
        }
    }
    leveltime = save.header.leveltime;
    sarn_basetic = gametic - save.header.basetic;
    P_ApplyBinarySave(save);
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

namespace
{

// The keys of a save's root the loader knows besides the world archive's,
// with the most values (as the JSON layer counts them) each may hold; 0
// for one it does not read, which is not built.
struct OwnKey
{
    const char *key;
    uint64_t values;
};
constexpr OwnKey own_keys[] = {
    {"savedescription", 0},       {"version_name", 0},       {"snapshot", 0},          {"demo_version", 256},
    {"compatibility", 256},       {"gameskill", 256},        {"gameepisode", 256},     {"gamemap", 256},
    {"signature", 256},           {"playeringame", 256},     {"zomusnum", 256},        {"leveltime", 256},
    {"sarn_basetic", 256},        {"totalleveltimes", 256},  {"musinfo", 256},         {"max_kill_requirement", 256},
    {"complete_milestones", 256}, {"gameoptions", 1024},     {"customskilloptions", 1024},
    {"wadfiles", 1 + 65536},      {"brain_easy", 256},       {"brain_targeton", 256},
};

// Every key of a save's root the loader knows, the loader's own first, by
// its index; found by hashing, so a save of many keys costs time in
// proportion to their number.
struct KnownKeys
{
    std::vector<const char *> names;
    std::unordered_map<std::string_view, size_t> index;
    size_t thinkers = 0;

    KnownKeys()
    {
        for (const OwnKey &k : own_keys)
        {
            Add(k.key);
        }
        for (const archive_root_key_t &k : archive_root_keys)
        {
            Add(k.key);
        }
        thinkers = index.at("thinkers");
    }
    void Add(const char *key)
    {
        index.emplace(key, names.size());
        names.push_back(key);
    }
    // The index of a key, or -1 for one the loader does not know.
    ptrdiff_t Find(const char *key, size_t length) const
    {
        const auto found = index.find(std::string_view(key, length));
        return found == index.end() ? -1 : static_cast<ptrdiff_t>(found->second);
    }
};

const KnownKeys &Known()
{
    static const KnownKeys keys;
    return keys;
}

// What the member scan found of each key the loader knows: how often the
// root names it, and the first member's values and shape.  Keys the
// loader does not know are passed over whole: nothing of them is kept.
struct SaveScan
{
    struct Seen
    {
        uint32_t times = 0;
        uint64_t values = 0, elements = 0;
        bool array = false;
    };
    std::vector<Seen> seen = std::vector<Seen>(Known().names.size());
    int64_t episode = 0, map = 0;
    std::string twice;   // the first key the root names twice
    const archive_limits_t *limits = nullptr;   // of the save's map, when known
    uint64_t elements = 0;   // of the members, read so far
};

void ScanElement(void *data)
{
    if (++static_cast<SaveScan *>(data)->elements % QUIT_CHECK_RECORDS == 0)
    {
        G_AnswerQuitRequest();
    }
}

void ScanMember(void *data, const js_member_t *m)
{
    SaveScan *scan = static_cast<SaveScan *>(data);
    const ptrdiff_t k = Known().Find(m->key, m->key_length);
    if (k < 0)
    {
        return;
    }
    SaveScan::Seen &seen = scan->seen[static_cast<size_t>(k)];
    if (++seen.times > 1)
    {
        if (scan->twice.empty())
        {
            scan->twice.assign(m->key, m->key_length);
        }
        return;
    }
    seen.values = m->values;
    seen.elements = m->elements;
    seen.array = m->is_array != 0;
    const std::string_view key(m->key, m->key_length);
    if (m->is_integer && key == "gameepisode")
    {
        scan->episode = m->value;
    }
    if (m->is_integer && key == "gamemap")
    {
        scan->map = m->value;
    }
}

// The most values the member of that index may hold: the loader's own by
// what they are, the world archive's by the limits of the save's map (none
// when they are not known: the save is refused for its map before its
// archive is read).
uint64_t MemberBudget(size_t k, const SaveScan &scan)
{
    if (k < std::size(own_keys))
    {
        return own_keys[k].values;
    }
    return scan.limits ? P_ArchiveMemberBudget(Known().names[k], scan.limits) : 0;
}

bool KeepMember(void *data, const char *key, size_t length)
{
    const SaveScan *scan = static_cast<const SaveScan *>(data);
    const ptrdiff_t k = Known().Find(key, length);
    if (k < 0)
    {
        return false;
    }
    const uint64_t budget = MemberBudget(static_cast<size_t>(k), *scan);
    return budget > 0 && scan->seen[static_cast<size_t>(k)].values <= budget;
}

// The thinker records as the build reads them, one at a time.
struct Staging
{
    SaveScan *scan;
    save_text_t *save;
    std::string fault;   // why a record was refused
};

bool StageElement(void *data, size_t index, const json_t *element)
{
    Staging *staging = static_cast<Staging *>(data);
    if (index % QUIT_CHECK_RECORDS == QUIT_CHECK_RECORDS - 1)
    {
        G_AnswerQuitRequest();
    }
    return P_StageThinkerRecord(&staging->save->thinkers, index, element, staging->save->limits.thinker_room,
                                &staging->fault);
}

bool KeepStaged(void *data, const char *key, size_t length)
{
    return KeepMember(static_cast<Staging *>(data)->scan, key, length);
}

bool LoadLimits(void *, int episode, int map, archive_limits_t *limits, std::string *error)
{
    return SaveLimits(episode, map, limits, error);
}

// Why a token longer than any the writer writes is refused, where it lies
// (a member's path, "" for a key of the root).
std::string LongToken(js_read_t why, const char *where, const js_token_limits_t &limits)
{
    char reason[256];
    if (why == JS_READ_LONG_NUMBER)
    {
        std::snprintf(reason, sizeof(reason), "%s: a number longer than any a saved game holds (more than %zu characters)",
                      where, limits.number_chars);
    }
    else
    {
        std::snprintf(reason, sizeof(reason), "%s%sa %s longer than any a saved game holds (more than %zu bytes)", where,
                      *where ? ": " : "", *where ? "string" : "key", limits.string_bytes);
    }
    return reason;
}

} // namespace

bool G_ReadSaveText(const char *text, size_t length, save_map_limits_t map_limits, void *data, save_text_t *save)
{
    // A string or number longer than any the writer writes is refused as
    // the scan meets it, before a reader copies it; the scan reads the
    // text with the parser that builds it, so the reads after it meet none.
    const js_token_limits_t limits = G_SaveTokenLimits();
    SaveScan scan;
    char where[160] = "";
    save->result = JS_ScanMembers(text, length, ScanMember, &scan, &limits, where, sizeof(where), ScanElement);
    G_AnswerQuitRequest();
    if (save->result == JS_READ_LONG_STRING || save->result == JS_READ_LONG_NUMBER)
    {
        save->damaged = LongToken(save->result, where, limits);
        save->result = JS_READ_OK;
        return true;
    }
    if (save->result == JS_READ_INVALID)
    {
        // Read again, building nothing, for the parser to say where.
        js_read_options_t nothing{};
        nothing.keep = [](void *, const char *, size_t) { return false; };
        JS_CloseDocument(JS_OpenStringKeeping(text, length, &nothing, &save->result));
    }
    if (save->result != JS_READ_OK)
    {
        return false;
    }
    if (!scan.twice.empty())
    {
        // Of two members of one key none is read: nothing more is.
        save->damaged = scan.twice + ": the key appears twice";
        return true;
    }
    save->episode = scan.episode;
    save->map = scan.map;
    if (scan.episode >= INT32_MIN && scan.episode <= INT32_MAX && scan.map >= INT32_MIN && scan.map <= INT32_MAX)
    {
        save->have_limits = map_limits(data, static_cast<int>(scan.episode), static_cast<int>(scan.map),
                                       &save->limits, &save->map_error);
    }
    scan.limits = save->have_limits ? &save->limits : nullptr;

    const KnownKeys &known = Known();
    // An array of the world archive the writer gives a length of its own
    // has it; else the file is damaged.
    for (size_t k = std::size(own_keys); k < known.names.size() && save->damaged.empty(); ++k)
    {
        const SaveScan::Seen &seen = scan.seen[k];
        const archive_root_key_t &key = archive_root_keys[k - std::size(own_keys)];
        if (seen.times > 0 && seen.array && key.length > 0 && seen.elements != key.length)
        {
            save->damaged = std::string(key.key) + ": holds " + std::to_string(seen.elements) + " where a save holds "
                            + std::to_string(key.length);
        }
    }
    for (size_t k = 0; k < known.names.size() && save->too_large.empty(); ++k)
    {
        const SaveScan::Seen &seen = scan.seen[k];
        const uint64_t budget = MemberBudget(k, scan);
        if (seen.times > 0 && k >= std::size(own_keys) && budget > 0 && seen.values > budget)
        {
            char reason[256];
            std::snprintf(reason, sizeof(reason), "%s: too large for a saved game of its map (%llu values, at most %llu)",
                          known.names[k], static_cast<unsigned long long>(seen.values),
                          static_cast<unsigned long long>(budget));
            save->too_large = reason;
        }
    }
    // The thinker records are read one at a time as the text is built,
    // each kept in the values of its kind's keys; their number, and the
    // room they take, are bounded by the room the level has for them.
    const SaveScan::Seen &thinkers = scan.seen[known.thinkers];
    if (thinkers.times > 0 && !thinkers.array)
    {
        save->damaged = "thinkers: not an array";
    }
    if (!save->damaged.empty())
    {
        return true;
    }
    const bool staged = thinkers.times > 0 && scan.limits && thinkers.elements <= P_MaxThinkerRecords(scan.limits);
    if (thinkers.times > 0 && scan.limits && !staged && save->too_large.empty())
    {
        save->too_large = "thinkers: " + std::to_string(thinkers.elements) + " records do not fit in the level's memory";
    }
    if (staged)
    {
        // Of a record's values, its object, class and record object are
        // not kept; what is kept takes no more than its kind's room in the
        // arena.
        const uint64_t kept = thinkers.values > 3 * thinkers.elements ? thinkers.values - 3 * thinkers.elements : 0;
        save->thinkers.kinds.reserve(thinkers.elements);
        save->thinkers.starts.reserve(thinkers.elements);
        save->thinkers.values.reserve(std::min<uint64_t>(kept, scan.limits->thinker_room / sizeof(int32_t)));
    }

    Staging staging{&scan, save, {}};
    js_read_options_t options{};
    options.keep = KeepStaged;
    options.data = &staging;
    options.refuse_duplicates = 1;
    options.fault = where;
    options.fault_size = sizeof(where);
    if (staged)
    {
        options.each_key = "thinkers";
        options.each = StageElement;
        options.each_max_values = ARCHIVE_MAX_RECORD_VALUES;
    }
    save->root = JS_OpenStringKeeping(text, length, &options, &save->result);
    G_AnswerQuitRequest();
    switch (save->result)
    {
        case JS_READ_DUPLICATE: save->damaged = std::string(where) + ": the key appears twice"; break;
        case JS_READ_TOO_LARGE: save->damaged = std::string(where) + ": more values than a thinker record holds"; break;
        case JS_READ_REFUSED: save->damaged = staging.fault; break;
        default: break;
    }
    if (!save->damaged.empty())
    {
        save->result = JS_READ_OK;
    }
    save->thinkers_read = staged && save->root;
    return save->result == JS_READ_OK;
}

int DoLoadGame(int autosave_load)
{
    // The file is read once every save under way is whole.
    G_WaitForSaves();
    gameaction = GAMEACTION_NONE;
    // The file is let go however the load ends (every way but a quit lets
    // it go already): a quit that unwinds from one of the load's steps
    // leaves nothing held.
    const m_scope_end_t file_let_go{[] { FreeSaveBuffer(); }};
    byte *file = nullptr;
    const int read = M_ReadFile(savename, &file);
    savebuffer = file;
    savegamesize = read > 0 ? static_cast<size_t>(read) : 0;
    if (savegamesize <= 23)
    {
        char reason[96];
        std::snprintf(reason, sizeof(reason), "The file is too short to be a saved game (%zu bytes)", savegamesize);
        G_RefuseSave(reason);
        return 0;
    }

    // A JSON save, compressed or not, or an older binary save (known by the
    // version string at offset 24, or loaded anyway after a prompt).  A
    // file that is neither but says it is one of the first kind is
    // refused for what is wrong with it.
    size_t length = 0;
    G_AnswerQuitRequest();
    m_owned_t<byte> inflated{G_UnwrapSave(savebuffer, savegamesize, &length)};
    G_AnswerQuitRequest();
    const byte *data = inflated ? inflated.get() : savebuffer;
    const bool binary = P_BinaryVersion(savebuffer, savegamesize) >= 0;
    int loaded;
    if (G_IsJSONSave(data, length))
    {
        save_text_t save;
        // The document built goes however the load ends.
        const m_scope_end_t built_let_go{[&save] { JS_CloseDocument(save.root); }};
        if (G_ReadSaveText(reinterpret_cast<const char *>(data), length, LoadLimits, nullptr, &save))
        {
            // What the load reads is built: the text and the file go.
            inflated.reset();
            FreeSaveBuffer();
            loaded = DoLoadGameJSON(autosave_load, &save);
        }
        else if (save.result == JS_READ_OUT_OF_MEMORY)
        {
            G_RefuseSave("The saved game is too large: the memory ran out while reading it");
            loaded = 0;
        }
        else if (!inflated && binary)
        {
            loaded = DoLoadGameBinary(autosave_load);
        }
        else
        {
            G_RefuseSave("The saved game's text is damaged: it is not valid JSON");
            loaded = 0;
        }
    }
    else if ((inflated || !binary) && length > 0 && data[0] == '{'
             && (inflated || !CompressedStream(savebuffer, savegamesize)))
    {
        // The text of a save, compressed or not, that is not whole (a
        // compressed save that does not unpack may start with '{' too: the
        // low byte of its length).
        G_RefuseSave(data[length - 1] != '}' ? "The saved game's text is cut short or damaged: it does not end with '}'"
                                             : "The saved game's text is damaged: it is not valid JSON");
        loaded = 0;
    }
    else if (inflated)
    {
        G_RefuseSave("The compressed file does not hold a saved game");
        loaded = 0;
    }
    else if (!binary && CompressedStream(savebuffer, savegamesize))
    {
        // A compressed save whose length does not match what it unpacks
        // to, or is none a save has.
        const uint32_t stated = static_cast<uint32_t>(savebuffer[0] | savebuffer[1] << 8 | savebuffer[2] << 16)
                                | static_cast<uint32_t>(savebuffer[3]) << 24;
        char reason[160];
        if (G_HasSaveEnvelope(savebuffer, savegamesize))
        {
            std::snprintf(reason, sizeof(reason),
                          "The compressed saved game is damaged: it does not unpack to its %u bytes", stated);
        }
        else
        {
            std::snprintf(reason, sizeof(reason),
                          "The compressed saved game is damaged: its length %u is not one a saved game has", stated);
        }
        G_RefuseSave(reason);
        loaded = 0;
    }
    else
    {
        loaded = DoLoadGameBinary(autosave_load);
    }
    inflated.reset();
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
