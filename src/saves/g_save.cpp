// Writing saved games: the names of the slot and auto-save files (with the
// rotation of the periodic auto-saves), the level signature and the JSON
// document of a save (game, options, world archive, and a thumbnail when
// frames are drawn), built on the main loop at the tic the save is made
// and handed to the writer's thread with its thinkers' values read whole
// when there is room for them, else its text handed in pieces; the thread
// writes the file (saves/g_savewrite.cpp).  Every value goes in under its
// row of the archive's tables, which the loader checks it against: a
// document holding a value outside its row (the program's own fault) is
// not written.  The
// file is written through a temporary file and a rename, so a refused or
// failed save leaves the earlier save of the slot as it was; memory that
// runs out while a save is built or handed fails that save alone, told as
// such.  The build of
// a level of a great many things answers a quit signalled between its
// records (I_QuitStep): that autosave is not made.  A save the player asked
// for is built and written whole first.
#include "saves/g_save.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "actors/p_deh.h"
#include "actors/p_enemy.h"
#include "actors/p_player.h"
#include "actors/p_settings.h"
#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_base64.h"
#include "core/m_misc.h"
#include "core/m_random.h"
#include "core/m_scope.h"
#include "core/w_wad.h"
#include "menus/m_menu.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "saves/g_options.h"
#include "saves/p_archive_tables.h"
#include "saves/p_mapshape.h"
#include "saves/p_saveg.h"
#include "screens/st_settings.h"
#include "screens/st_stuff.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_hooks.h"
#include "state/g_optbind.h"
#include "state/v_screen.h"
#include "actors/p_inter.h"
#include "world/p_mapformat.h"
#include "world/p_setup.h"
#include "render/r_settings.h"

int autoslot = -1;
int last_save_was_periodic;
byte *current_snapshot;
int savegameslot = -1;
char savedescription[32];

namespace
{

constexpr const char *VERSION_NAME = "Kestro Vark 6.1.0";
// The thumbnail is written as Base64 text in lines of this many characters.
constexpr size_t SNAPSHOT_LINE = 72;
// The MUSINFO lump's name.
constexpr size_t MUSINFO_NAME = 8;

// Whether a view can be drawn for the thumbnail: frames are drawn (not so
// with -nodraw, nor while a demo skips ahead), and the player in view has a
// body to see from, as the display asks before it draws one.
bool ThumbnailDrawable()
{
    return !nodrawers && players[displayplayer].mo != nullptr;
}

// The full-screen view of the player in view, sampled at the 320 base
// columns and 200 base rows.  The renderer is brought up to date first, as
// a frame does: a save may come before the first frame is drawn.
void RenderThumbnail(byte *thumbnail)
{
    // The player's view size again however the drawing ends, also when a
    // quit unwinds from one of its steps.
    setblocks = 11;
    setsizeneeded = 1;
    const m_scope_end_t players_size{[] {
        setblocks = screenblocks < 11 ? screenblocks : 11;
        setsizeneeded = 1;
    }};
    R_PrepareView();
    R_RenderGameView(&players[displayplayer]);
    for (int y = 0; y < SNAPSHOT_HEIGHT; ++y)
    {
        const int row = y1lookup[y];
        for (int x = 0; x < SNAPSHOT_WIDTH; ++x)
        {
            const int column = x1lookup[video.wide_delta + x];
            const size_t at = static_cast<size_t>(row) * static_cast<size_t>(video.pitch) + static_cast<size_t>(column);
            thumbnail[y * SNAPSHOT_WIDTH + x] =
                I_VideoBuffer ? I_VideoBuffer[at] : static_cast<byte>(I_VideoBuffer32[at] >> 24);
        }
    }
}

// path with its file name in lower case (A-Z only) unless a file of that
// name exists in one of the case forms M_FileCaseExists tries.
char *CasedPath(char *path)
{
    char *existing = M_FileCaseExists(path);
    if (existing)
    {
        free(path);
        return existing;
    }
    for (char *p = M_BaseName(path); *p; ++p)
    {
        if (*p >= 'A' && *p <= 'Z')
        {
            *p = static_cast<char>(*p - 'A' + 'a');
        }
    }
    return path;
}

char *SavePath(const char *name)
{
    return CasedPath(M_StringJoin(frame_hooks.save_folder(), "/", name));
}

char *RotatingName(int number)
{
    char name[24];
    M_snprintf(name, sizeof(name), "autosav%i.dsg", number);
    return SavePath(name);
}

// An option's row as a row of the archive's tables, to note a value
// outside it as every other value is.
archive_field_t OptionField(const char *key, int low, int high)
{
    return {key, 0, AF_I32, 0, 0, low, high, nullptr, 0};
}

json_mut_t *GameOptions(json_mut_doc_t *doc)
{
    const archive_place_t place = {"gameoptions", -1, nullptr};
    json_mut_t *o = JS_NewObject(doc);
    for (size_t i = 0; i < game_options.size(); ++i)
    {
        if (i == GAME_OPTIONS_BEFORE_SEED)
        {
            JS_SetUInt(doc, o, "rngseed", rngseed);
        }
        // Within what a game carries (a friends' distance a recorded block
        // gave lies past what a user sets), which the loader takes whole.
        const game_option_t &row = game_options[i];
        P_NoteArchiveValue(OptionField(row.key, row.low, row.carried_high), *row.value, &place);
        JS_SetInt(doc, o, row.key, *row.value);
    }
    for (int i = 0; i < COMP_NUM_NAMED; ++i)
    {
        P_NoteArchiveValue(OptionField(comp_names[i], COMP_LOW, COMP_HIGH), comp[i], &place);
        JS_SetInt(doc, o, comp_names[i], comp[i]);
    }
    return o;
}

json_mut_t *CustomSkillOptions(json_mut_doc_t *doc)
{
    json_mut_t *o = JS_NewObject(doc);
    for (const save_member_t &m : custom_skill_members)
    {
        P_SetValue(doc, o, m.key, *m.value);
    }
    for (const save_array_t &a : custom_skill_arrays)
    {
        P_SetValues(doc, o, a.key, a.values, a.count);
    }
    return o;
}

// The name of the lump the MUSINFO changer plays, "" when none.
void MusInfoName(char name[MUSINFO_NAME + 1])
{
    name[0] = '\0';
    const int lump = musinfo.current_item;
    if (lump > 0 && lump < numlumps)
    {
        memcpy(name, lumpinfo[lump].name, MUSINFO_NAME);
        name[MUSINFO_NAME] = '\0';
    }
}

json_mut_t *BuildDocument(json_mut_doc_t *doc, bool periodic)
{
    json_mut_t *root = JS_DocumentRoot(doc);
    JS_SetString(doc, root, "savedescription", savedescription);
    JS_SetString(doc, root, "version_name", VERSION_NAME);
    P_NoteArchiveValue(archive_demo_version_field, demo_version, nullptr);
    JS_SetInt(doc, root, archive_demo_version_field.key, demo_version);
    P_SetValue(doc, root, "compatibility", compatibility);
    P_SetValue(doc, root, "gameskill", gameskill);
    P_SetValue(doc, root, "gameepisode", gameepisode);
    P_SetValue(doc, root, "gamemap", gamemap);
    JS_SetUInt(doc, root, "signature", static_cast<uint64_t>(G_Signature(gameepisode, gamemap)));
    json_mut_t *files = JS_NewArray(doc);
    for (int i = 0; i < array_size(wadfiles); ++i)
    {
        JS_ArrayAddString(doc, files, M_BaseName(wadfiles[i]));
    }
    JS_SetObject(doc, root, "wadfiles", files);
    P_SetValues(doc, root, "playeringame", playeringame, MAXPLAYERS);
    P_SetValue(doc, root, "zomusnum", frame_hooks.music_cheat());
    JS_SetObject(doc, root, "gameoptions", GameOptions(doc));
    JS_SetObject(doc, root, "customskilloptions", CustomSkillOptions(doc));
    P_SetValue(doc, root, "leveltime", leveltime);
    P_SetValue(doc, root, "sarn_basetic", (gametic - sarn_basetic) & 255);
    P_ArchiveKeyframe(doc, root);
    P_SetValue(doc, root, "totalleveltimes", totalleveltimes);
    char name[MUSINFO_NAME + 1];
    MusInfoName(name);
    JS_SetString(doc, root, "musinfo", name);
    P_SetValue(doc, root, "max_kill_requirement", max_kill_requirement);
    P_SetValue(doc, root, "complete_milestones", complete_milestones);
    JS_SetInt(doc, root, "brain_easy", brain.easy);
    JS_SetInt(doc, root, "brain_targeton", brain.targeton);
    // Without frames a save has no picture, as a periodic auto-save has
    // none: the load menu shows its slot without one.
    if (!periodic && ThumbnailDrawable())
    {
        if (!current_snapshot)
        {
            current_snapshot = static_cast<byte *>(malloc(SNAPSHOT_SIZE));
        }
        if (current_snapshot)
        {
            save_thumbnail(current_snapshot);
            char *text = base64_encode_lines(current_snapshot, SNAPSHOT_SIZE, SNAPSHOT_LINE, nullptr);
            if (text)
            {
                JS_SetString(doc, root, "snapshot", text);
                free(text);
            }
        }
    }
    return root;
}

} // namespace

const save_member_t custom_skill_members[17] = {
    {"custom_skill_things", &custom_skill.things},
    {"custom_skill_coopspawns", &custom_skill.coopspawns},
    {"custom_skill_nomonsters", &custom_skill.nomonsters},
    {"custom_skill_doubleammo", &custom_skill.doubleammo},
    {"custom_skill_halfplayerdamage", &custom_skill.halfplayerdamage},
    {"custom_skill_slowbrain", &custom_skill.slowbrain},
    {"custom_skill_fast", &custom_skill.fast},
    {"custom_skill_respawn", &custom_skill.respawn},
    {"custom_skill_aggromonsters", &custom_skill.aggromonsters},
    {"custom_skill_x2monsters", &custom_skill.x2monsters},
    {"initial_loadout_mohealth", &initial_loadout.mohealth},
    {"initial_loadout_health", &initial_loadout.health},
    {"initial_loadout_armorpoints", &initial_loadout.armorpoints},
    {"initial_loadout_armortype", &initial_loadout.armortype},
    {"initial_loadout_backpack", &initial_loadout.backpack},
    {"initial_loadout_readyweapon", &initial_loadout.readyweapon},
    {"initial_loadout_lastweapon", &initial_loadout.lastweapon},
};
const save_array_t custom_skill_arrays[3] = {
    {"initial_loadout_weaponowned", initial_loadout.weaponowned, NUMWEAPONS},
    {"initial_loadout_ammo", initial_loadout.ammo, NUMAMMO},
    {"initial_loadout_maxammo", initial_loadout.maxammo, NUMAMMO},
};

void (*save_thumbnail)(byte *thumbnail) = RenderThumbnail;

js_token_limits_t G_SaveTokenLimits(void)
{
    // The thumbnail's Base64 text with a line feed, written "\n", after
    // each line.
    constexpr size_t base64 = (SNAPSHOT_SIZE + 2) / 3 * 4;
    constexpr size_t thumbnail = base64 + 2 * ((base64 + SNAPSHOT_LINE - 1) / SNAPSHOT_LINE);
    // The other strings at the most bytes the writer gives a byte of their
    // text: the description, a data file's name, the MUSINFO lump's name
    // and the version.  Keys are names in the writer's tables, far shorter.
    constexpr size_t other = JS_WRITTEN_BYTES_PER_BYTE
                             * std::max({sizeof(savedescription) - 1, size_t{NAME_MAX}, MUSINFO_NAME,
                                         std::char_traits<char>::length(VERSION_NAME)});
    js_token_limits_t limits;
    limits.string_bytes = std::max(thumbnail, other);
    limits.number_chars = JS_WRITTEN_NUMBER_CHARS;
    return limits;
}

char *G_SaveGameName(int slot)
{
    char name[16];
    M_snprintf(name, sizeof(name), "%.7s%d.dsg", frame_hooks.savegame_prefix(), slot + 10 * savepage);
    return SavePath(name);
}

char *G_AutoSaveName(void)
{
    if (frame_hooks.saving_periodic_autosave())
    {
        autoslot = (autoslot + 1) % 7;
        last_save_was_periodic = 1;
        return RotatingName(autoslot + 1);
    }
    if (death_use_state == 2)
    {
        return last_save_was_periodic ? RotatingName(autoslot + 1) : SavePath("autosave.dsg");
    }
    if (savepage <= 0 || gameaction == GAMEACTION_SAVE_AUTOSAVE)
    {
        if (gameaction == GAMEACTION_SAVE_AUTOSAVE)
        {
            last_save_was_periodic = 0;
        }
        return SavePath("autosave.dsg");
    }
    return RotatingName(savepage);
}

int64_t G_Signature(int episode, int map)
{
    char name[9];
    P_MapMarkerName(name, sizeof(name), episode, map);
    const int lump = W_CheckNumForName(name, LUMPNS_GLOBAL);
    if (lump < 0 || static_cast<int64_t>(lump) + 10 >= numlumps)
    {
        return 0;
    }
    uint64_t sum = 0;
    for (int k = 1; k <= 10; ++k)
    {
        sum += static_cast<uint64_t>(static_cast<int64_t>(W_LumpLength(lump + k))) << (k - 1);
    }
    return static_cast<int64_t>(sum);
}

namespace
{

// What a save's build holds until its text is handed on: the document
// and the archive's work tables.  Freed as the save is left, also by a quit
// unwinding past it.
struct BuiltSave
{
    json_mut_doc_t *doc = JS_NewDocument();
    ~BuiltSave()
    {
        JS_FreeDocument(doc);
        P_EndArchive();
    }
    BuiltSave() = default;
    BuiltSave(const BuiltSave &) = delete;
    BuiltSave &operator=(const BuiltSave &) = delete;
    // The document, no longer freed here.
    json_mut_doc_t *Release()
    {
        json_mut_doc_t *taken = doc;
        doc = nullptr;
        return taken;
    }
};

// The thinkers' values held whole for a save, until handed with it.
struct HeldThinkers
{
    size_t bytes = 0;
    archive_held_t *held;
    explicit HeldThinkers(size_t room) : held(P_HoldThinkers(room, &bytes)) {}
    ~HeldThinkers() { P_FreeHeldThinkers(held); }
    HeldThinkers(const HeldThinkers &) = delete;
    HeldThinkers &operator=(const HeldThinkers &) = delete;
    archive_held_t *Release()
    {
        archive_held_t *taken = held;
        held = nullptr;
        return taken;
    }
};

// A save begun and not yet ended is given up as it is left, also by a quit
// unwinding past it.
struct BegunSave
{
    save_stream_t *save;
    explicit BegunSave(save_stream_t *begun) : save(begun) {}
    ~BegunSave()
    {
        if (save)
        {
            G_EndSave(save, false);
        }
    }
    BegunSave(const BegunSave &) = delete;
    BegunSave &operator=(const BegunSave &) = delete;
    void End(bool whole)
    {
        G_EndSave(save, whole);
        save = nullptr;
    }
};

// Builds the save's document and hands it to the writer: the fault that
// keeps it from being written ("" once handed; a failed write is told by
// the writer).
std::string BuildAndHand(char *path, bool asked, bool periodic)
{
    BuiltSave built;
    json_mut_doc_t *doc = built.doc;
    if (!doc)
    {
        return "out of memory";
    }
    P_TakeArchiveFault();
    BuildDocument(doc, periodic);
    // A value outside its row would make the loader refuse the save, and a
    // document that lacks a value is no save: neither is written, and the
    // file of the slot stays as it was.  The thinkers' values are read as
    // their text is handed to the writer, which gives the file up when one
    // is outside its row (or as they are held whole, below).
    std::string fault = P_TakeArchiveFault();
    if (fault.empty() && !JS_DocumentWhole(doc))
    {
        fault = "out of memory";
    }
    // With room for them beside the game (the thing arena not near full),
    // the thinkers' values are read whole now, and the document goes with
    // them to the writer's thread, which writes the text there.  Else the
    // text is handed from here, the thinkers read as it is.
    std::optional<HeldThinkers> held;
    if (fault.empty())
    {
        held.emplace(G_SaveRoom());
        if (held->held)
        {
            fault = P_TakeArchiveFault();
        }
    }
    if (fault.empty() && held->held)
    {
        const size_t bytes = held->bytes;
        G_SaveWhole(path, frame_hooks.save_folder(), periodic, asked, built.Release(), held->Release(), bytes);
    }
    else if (fault.empty())
    {
        BegunSave save{G_BeginSave(path, frame_hooks.save_folder(), periodic, asked)};
        // None when the writer could not be had, which is told.
        if (save.save)
        {
            const bool handed = G_SaveDocument(save.save, doc);
            fault = P_TakeArchiveFault();
            // Written on the writer's thread; told once whole on disk.
            save.End(handed && fault.empty());
        }
    }
    return fault;
}

} // namespace

void DoSaveGame(char *path, bool asked)
{
    const bool periodic = frame_hooks.saving_periodic_autosave() != 0;
    // A save the player asked for is made whole before a quit is answered;
    // a quit answered at a step of an autosave's build unwinds past it, and
    // the slot keeps its earlier file.
    std::optional<quit_hold_t> hold;
    if (asked)
    {
        hold.emplace();
    }
    // No more than one save waits behind the one being written.
    G_WaitForSaveRoom();
    S_KeepAmbientOffsets();

    // Memory that runs out while the save is built or handed (its
    // document, the thinkers' values, the writer's records) fails this
    // save alone: what it held goes as the stack unwinds, as for a quit.
    std::string fault;
    try
    {
        fault = BuildAndHand(path, asked, periodic);
    }
    catch (const std::bad_alloc &)
    {
        fault = "out of memory";
    }
    if (!fault.empty())
    {
        I_Printf(PRINT_ERROR, "Couldn't save the game to %s: %s", path, fault.c_str());
        varkprintf(&players[displayplayer], 0, "Could not save game: %s", fault.c_str());
    }

    savedescription[0] = '\0';
    gameaction = GAMEACTION_NONE;
    frame_hooks.save_finished();
}

void ReadOptionsJSON(const json_t *object, const char *source)
{
    // Each number as the game plays it, whatever version wrote it.
    for (const game_option_t &row : game_options)
    {
        G_TakeCarriedOption(row, JS_GetInteger64(JS_GetObject(object, row.key)), source);
    }
    rngseed = JS_GetUInteger64(JS_GetObject(object, "rngseed"));
    for (int i = 0; i < COMP_NUM_NAMED; ++i)
    {
        comp[i] = G_HeldComp(JS_GetInteger64(JS_GetObject(object, comp_names[i])));
    }
}

bool G_CheckOptionsJSON(const json_t *object, std::string *error)
{
    const auto fault = [&](const char *key, const char *what) {
        *error = std::string("gameoptions.") + key + ": " + what;
        return false;
    };
    // Any integer is a value: the reader holds it as the game plays it.
    const auto value = [&](const char *key) {
        const json_t *member = JS_GetObject(object, key);
        return (member && JS_IsInteger(member)) || fault(key, member ? "not an integer" : "missing");
    };
    for (const game_option_t &row : game_options)
    {
        if (!value(row.key))
        {
            return false;
        }
    }
    const json_t *seed = JS_GetObject(object, "rngseed");
    if (!JS_IsUInteger64(seed))
    {
        return fault("rngseed", seed ? "not an integer" : "missing");
    }
    for (int i = 0; i < COMP_NUM_NAMED; ++i)
    {
        if (!value(comp_names[i]))
        {
            return false;
        }
    }
    return true;
}
