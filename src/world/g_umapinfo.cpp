// Map information of add-on files.  Each UMAPINFO lump holds one block per
// map; a block's keys fill one mapinfo_t, which the game flow, intermission,
// finale and menus read through G_LookupMapinfo and gamemapinfo.  Later lumps
// replace earlier entries of the same map in place.  Syntax errors are fatal
// through the scanner.
#include "world/g_umapinfo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "actors/p_deh.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_hold.h"
#include "core/m_misc.h"
#include "core/sc_scanner.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "state/d_gameopts.h"

// The episode menu's own rows, which map-information episodes follow
// outside commercial mode.
constexpr int BUILTIN_EPISODES = 4;

// Each entry owns its strings and its boss action list, which FreeEntry releases; entries move in
// and out by plain struct copy.
mapinfo_t *umapinfo;
// Gains a record for each "nextsecret" whose map lump exists. Replacing a map's entry does not
// remove its record; only G_ClearMapInfo empties the list.
secretlevel_t *secretlevels;
// Borrowed, not owned: G_ClearMapInfo resets it because it may point into the array being freed.
mapinfo_t *gamemapinfo;
// Set by the first episode added, so that the one-time setup in AddEpisode runs once until
// G_ClearMapInfo.
int EpiCustom;
// Also the index of the next row to fill; starting at 4, it puts added episodes after the built-in
// rows.
int EpiDef_count = BUILTIN_EPISODES;
int EpiDef_y = 63;
// The text of a row is owned here and freed when the row is refilled or the map information is
// cleared.
episodeitem_t EpisodeMenu[MAX_EPISODE_ITEMS];
// Runs parallel to EpisodeMenu, as does EpiMenuMap: the same index gives the episode and map that
// the row starts.
int EpiMenuEpi[MAX_EPISODE_ITEMS];
int EpiMenuMap[MAX_EPISODE_ITEMS];
int NewDef_to_episodes;

namespace
{

// The final memset nulls the freed pointers, so freeing an entry again, or one that was never
// filled, does nothing.
void FreeEntry(mapinfo_t *mi)
{
    free(mi->mapname);
    free(mi->levelname);
    free(mi->label);
    free(mi->intertext);
    free(mi->intertextsecret);
    free(mi->author);
    // The list is stored as an untyped pointer and needs its element type back before the array
    // call.
    bossaction_t *ba = static_cast<bossaction_t *>(mi->bossactions);
    array_free(ba);
    std::memset(mi, 0, sizeof(*mi));
}

// Takes ownership of value, which may be null to empty the field. A key repeated in one block
// therefore replaces its text without leaking the first. The new text is parsed before this runs,
// so an error while parsing leaves the old pointer valid for FreeEntry.
void ReplaceString(char *&field, char *value)
{
    free(field);
    field = value;
}

// One string constant, or several separated by commas, joined with "\n".
char *ParseMultiString(scanner_t *s)
{
    // Built in a string, so that an error thrown through the scanner's hook
    // leaves nothing behind.
    SC_MustGetToken(s, TOKEN_STRING_CONSTANT);
    // Copied before the next token is read, as the scanner's current string changes with it. The
    // constants "a", "b" give "a", a line break and "b", and the caller owns the duplicate
    // returned.
    std::string build = s->current.string;
    while (SC_CheckToken(s, ','))
    {
        SC_MustGetToken(s, TOKEN_STRING_CONSTANT);
        build += '\n';
        build += s->current.string;
    }
    return M_StringDuplicate(build.c_str());
}

// A string constant of at most 8 characters, stored upper-case.
void ParseLumpName(scanner_t *s, char *buffer)
{
    SC_MustGetToken(s, TOKEN_STRING_CONSTANT);
    const size_t n = std::strlen(s->current.string);
    // SC_Error does not return, and the copy below depends on that: it includes the terminator, so
    // 8 characters fill 9 bytes of the buffer.
    if (n > 8)
        SC_Error(s, "String too long. Maximum size is 8 characters.");
    for (size_t i = 0; i <= n; ++i)
        buffer[i] = static_cast<char>(toupper(static_cast<unsigned char>(s->current.string[i])));
}

// A string, or the identifier "clear" (returns null and sets the flag).
char *ParseStringOrClear(scanner_t *s, int &flags, int clearflag)
{
    // Only the bare word counts as clear; a quoted "clear" is a string constant and becomes
    // ordinary text.
    if (SC_CheckToken(s, TOKEN_IDENTIFIER))
    {
        if (strcasecmp(s->current.string, "clear") != 0)
            SC_Error(s, "Either 'clear' or string constant expected");
        flags |= clearflag;
        return nullptr;
    }
    // Text given after an earlier clear in the same block lifts the flag, so the last key wins.
    flags &= ~clearflag;
    return ParseMultiString(s);
}

bool ParseBool(scanner_t *s)
{
    SC_MustGetToken(s, TOKEN_BOOLEAN_CONSTANT);
    return s->current.number != 0;
}

// False does more than drop the bit: MI_END_CLEARED also stops CompleteEntry from supplying a
// built-in ending or next map.
void SetEnding(scanner_t *s, int &flags, int bit)
{
    if (ParseBool(s))
        flags |= bit;
    else
        flags = (flags & ~bit) | MI_END_CLEARED;
}

// Fills the next menu row and moves the menu up to fit. The patch and text are copied, so the
// caller's buffers may go; a null text is kept as null.
void AddEpisode(const char *mapname, const char *patch, const char *text, char key)
{
    if (!EpiCustom)
    {
        EpiCustom = 1;
        NewDef_to_episodes = 1;
        // In commercial mode the added episodes replace the built-in rows instead of following
        // them.
        if (gamemode == GAMEMODE_COMMERCIAL)
            EpiDef_count = 0;
    }
    if (EpiDef_count >= MAX_EPISODE_ITEMS)
        return;
    // Reached with the ninth row, which is still added; only rows past MAX_EPISODE_ITEMS are
    // dropped, and those without a message.
    if (EpiDef_count >= 8)
        I_Printf(PRINT_WARNING, "MN_AddEpisode: UMAPINFO spec limit of 8 episodes exceeded!");
    episodeitem_t &item = EpisodeMenu[EpiDef_count];
    std::memcpy(item.patch, patch, sizeof(item.patch));
    // After "clear" the count restarts at 0 while old rows keep their text, so a reused row may
    // still own one.
    free(item.text);
    item.text = text ? M_StringDuplicate(text) : nullptr;
    item.key = key;
    int episode = 0, map = 0;
    G_ValidateMapName(mapname, &episode, &map);
    EpiMenuEpi[EpiDef_count] = episode;
    EpiMenuMap[EpiDef_count] = map;
    ++EpiDef_count;
    // The formula meets 63 at four rows, then rises 8 for each further one: 5 rows give 55, 8 give
    // 31, and 9 would give 23 but are held at 25.
    if (EpiDef_count <= 4)
        EpiDef_y = 63;
    else
        EpiDef_y = std::max(25, 95 - 8 * EpiDef_count);
}

// Reads either the bare word clear or a patch name, then an optional text and an optional key,
// each after a comma. A text must be present for a key to follow.
void ParseEpisode(scanner_t *s, const char *mapname)
{
    if (SC_CheckToken(s, TOKEN_IDENTIFIER))
    {
        if (strcasecmp(s->current.string, "clear") != 0)
            SC_Error(s, "Either 'clear' or string constant expected");
        // Only the count is reset; this also drops the built-in rows, and later episodes fill from
        // row 0.
        EpiDef_count = 0;
        NewDef_to_episodes = 0;
        return;
    }
    char patch[9];
    ParseLumpName(s, patch);
    std::string text;
    // Tells an omitted text from an empty one, since only the omitted one is passed on as null.
    bool has_text = false;
    char key = 0;
    if (SC_CheckToken(s, ','))
    {
        SC_MustGetToken(s, TOKEN_STRING_CONSTANT);
        text = s->current.string;
        has_text = true;
        if (SC_CheckToken(s, ','))
        {
            SC_MustGetToken(s, TOKEN_STRING_CONSTANT);
            // Only the first character is used, in lower case; an empty string yields 0, the same
            // as no key.
            key = static_cast<char>(tolower(static_cast<unsigned char>(s->current.string[0])));
        }
    }
    AddEpisode(mapname, patch, has_text ? text.c_str() : nullptr, key);
}

// An integer read whole and held to low .. high with a line naming the
// place; one past 64 bits is refused with its line (false: the value the
// key would set is left as it was).
bool ReadHeld(scanner_t *s, const char *field, int64_t low, int64_t high, int64_t *value)
{
    SC_MustGetToken(s, TOKEN_INTEGER_CONSTANT);
    // Checked before the number is used: with any other status the wide value is not read and the
    // caller keeps its own.
    if (s->current.wide_status != NUMBER_READ)
    {
        M_RefuseInteger(SC_Place(s), field, s->current.string, s->current.wide_status,
                        "the key is left out");
        return false;
    }
    *value = M_HoldInteger(SC_Place(s), field, s->current.string, s->current.wide, low, high);
    return true;
}

// The specials that ParseBossAction accepts with tag 0: special 11 with tag 0 is kept, special 12
// with tag 0 is dropped.
bool IsExitSpecial(int special)
{
    return special == 11 || special == 51 || special == 52 || special == 124
        || (special >= 2069 && special <= 2074);
}

void ParseBossAction(scanner_t *s, mapinfo_t &mi)
{
    SC_MustGetToken(s, TOKEN_IDENTIFIER);
    bossaction_t *list = static_cast<bossaction_t *>(mi.bossactions);
    if (strcasecmp(s->current.string, "clear") == 0)
    {
        mi.flags |= MI_BOSSACTION_CLEAR;
        // Throws away the actions gathered so far in this block; an action that follows starts a
        // new list and lifts the flag again.
        array_free(list);
        mi.bossactions = nullptr;
        return;
    }
    int index = -1;
    for (int i = 0; i < NUM_ACTOR_NAMES; ++i)
        if (actor_names[i] && strcasecmp(s->current.string, actor_names[i]) == 0)
        {
            index = i;
            break;
        }
    if (index < 0)
        SC_Error(s, "bossaction: unknown thing type '%s'", s->current.string);
    // The line the action runs carries the special and the tag in 16 bits:
    // a special of no line, or a tag of no sector, is held with its line.
    SC_MustGetToken(s, ',');
    int64_t special = 0, tag = 0;
    const bool read_special = ReadHeld(s, "bossaction special", 0, INT16_MAX, &special);
    SC_MustGetToken(s, ',');
    const bool read_tag = ReadHeld(s, "bossaction tag", INT16_MIN, INT16_MAX, &tag);
    // Tested only after both numbers are read, so that a refused special does not leave the comma
    // and tag behind to be taken for the next key.
    if (!read_special || !read_tag)
        return;
    if (tag == 0 && !IsExitSpecial(static_cast<int>(special)))
        return;
    mi.flags &= ~MI_BOSSACTION_CLEAR;
    array_push(list, bossaction_t{QSPH_ThingTranslate(index), static_cast<int>(special), static_cast<int>(tag)});
    // Stored back because the push may have moved the list, or created it when it was null.
    mi.bossactions = list;
}

// Passes over the value of an unknown key: one token, then one more after each comma, so 1, 2, 3
// is skipped whole and parsing resumes at the next key.
void SkipValue(scanner_t *s)
{
    do
    {
        if (!SC_GetNextToken(s, 1))
            SC_Error(s, "Unexpected end of script.");
    } while (SC_CheckToken(s, ','));
}

// Reads one assignment and stores it in the entry. Key names match in any case, and an unknown key
// is skipped, not refused.
void ParseKey(scanner_t *s, mapinfo_t &mi)
{
    SC_MustGetToken(s, TOKEN_IDENTIFIER);
    char key[32];
    // Copied because reading "=" and the value replaces the scanner's current string, while the
    // comparisons and the warning below still need the key.
    std::snprintf(key, sizeof(key), "%s", s->current.string);
    SC_MustGetToken(s, '=');
    auto is = [&](const char *name) { return strcasecmp(key, name) == 0; };

    if (is("levelname"))
        ReplaceString(mi.levelname, ParseMultiString(s));
    else if (is("label"))
        ReplaceString(mi.label, ParseStringOrClear(s, mi.flags, MI_LABEL_CLEAR));
    else if (is("author"))
        ReplaceString(mi.author, ParseMultiString(s));
    else if (is("episode"))
        ParseEpisode(s, mi.mapname);
    else if (is("next") || is("nextsecret"))
    {
        char *dest = is("next") ? mi.nextmap : mi.nextsecret;
        ParseLumpName(s, dest);
        int episode = 0, map = 0;
        // The numbers found here are what a secret level is recorded by, so the check comes before
        // the push.
        if (!G_ValidateMapName(dest, &episode, &map))
            SC_Error(s, is("next") ? "Invalid map name %s." : "Invalid map name %s", dest);
        if (W_CheckNumForName(dest, LUMPNS_GLOBAL) < 0)
        {
            // Left to the level's end, it would stop the game there.
            SC_Warning(s, "%s %s names a map the loaded files lack; the level's end takes the usual next level",
                       key, dest);
            // An empty name lets CompleteEntry supply the usual next map, unless an ending was set
            // or cleared.
            dest[0] = '\0';
        }
        else if (is("nextsecret"))
            array_push(secretlevels, secretlevel_t{episode, map});
    }
    else if (is("levelpic"))
        ParseLumpName(s, mi.levelpic);
    else if (is("skytexture"))
        ParseLumpName(s, mi.skytexture);
    else if (is("music"))
        ParseLumpName(s, mi.music);
    else if (is("endpic"))
    {
        ParseLumpName(s, mi.endpic);
        mi.flags |= MI_END_PIC;
    }
    else if (is("endcast"))
        SetEnding(s, mi.flags, MI_END_CAST);
    else if (is("endbunny"))
        SetEnding(s, mi.flags, MI_END_BUNNY);
    else if (is("endgame"))
        SetEnding(s, mi.flags, MI_END_GAME);
    else if (is("endfinale"))
    {
        ParseLumpName(s, mi.endfinale);
        mi.flags |= MI_END_FINALE;
    }
    else if (is("exitpic"))
        ParseLumpName(s, mi.exitpic);
    else if (is("enterpic"))
        ParseLumpName(s, mi.enterpic);
    else if (is("exitanim"))
        ParseLumpName(s, mi.exitanim);
    else if (is("enteranim"))
        ParseLumpName(s, mi.enteranim);
    else if (is("nointermission"))
    {
        if (ParseBool(s))
            mi.flags |= MI_NO_INTERMISSION;
        else
            mi.flags &= ~MI_NO_INTERMISSION;
    }
    else if (is("partime"))
    {
        // Counted in tics (35 a second) in 32 bits.
        int64_t seconds = 0;
        // The limit is 61356675 seconds, which makes 2147483625 tics and still fits; one second
        // more would not.
        if (ReadHeld(s, "partime", 0, INT32_MAX / 35, &seconds))
            mi.partime = static_cast<int>(seconds);
    }
    else if (is("intertext"))
        ReplaceString(mi.intertext, ParseStringOrClear(s, mi.flags, MI_INTERTEXT_CLEAR));
    else if (is("intertextsecret"))
        ReplaceString(mi.intertextsecret, ParseStringOrClear(s, mi.flags, MI_INTERTEXTSECRET_CLEAR));
    else if (is("interbackdrop"))
        ParseLumpName(s, mi.interbackdrop);
    else if (is("intermusic"))
        ParseLumpName(s, mi.intermusic);
    else if (is("bossaction"))
        ParseBossAction(s, mi);
    else
        SkipValue(s);
}

// The built-in continuation of a map without "next" or an ending.
void CompleteEntry(mapinfo_t &mi)
{
    // An ending beats "next" whatever their order in the block, which is why this runs only once
    // the block is closed.
    if (mi.flags & MI_ENDGAME_MASK)
    {
        mi.nextmap[0] = 0;
        return;
    }
    if (mi.nextmap[0] || (mi.flags & MI_END_CLEARED))
        return;
    const char *name = mi.mapname;
    if (!strcasecmp(name, "MAP30"))
        mi.flags |= MI_END_CAST;
    else if (!strcasecmp(name, "E1M8"))
    {
        mi.flags |= MI_END_PIC;
        std::snprintf(mi.endpic, sizeof(mi.endpic), "%s",
                      gamemode == GAMEMODE_RETAIL && !pwad_help2 ? "CREDIT" : "HELP2");
    }
    else if (!strcasecmp(name, "E2M8"))
    {
        mi.flags |= MI_END_PIC;
        std::snprintf(mi.endpic, sizeof(mi.endpic), "%s", "VICTORY2");
    }
    else if (!strcasecmp(name, "E3M8"))
        mi.flags |= MI_END_BUNNY;
    else if (!strcasecmp(name, "E4M8"))
    {
        mi.flags |= MI_END_PIC;
        std::snprintf(mi.endpic, sizeof(mi.endpic), "%s", "ENDPIC");
    }
    else
    {
        // Other maps go on to the following number: MAP07 to MAP08, or E2M3 to E2M4. Whether that
        // map exists is not checked here.
        int episode = 0, map = 0;
        if (G_ValidateMapName(name, &episode, &map))
        {
            char next[32];
            if (gamemode == GAMEMODE_COMMERCIAL)
                std::snprintf(next, sizeof(next), "MAP%02d", map + 1);
            else
                std::snprintf(next, sizeof(next), "E%dM%d", episode, map + 1);
            std::snprintf(mi.nextmap, sizeof(mi.nextmap), "%.8s", next);
        }
    }
}

// The copy hands the strings and the list over to the array, so the caller must forget its own
// pointers and not free them.
void StoreEntry(mapinfo_t &mi)
{
    for (int i = 0; i < array_size(umapinfo); ++i)
        if (!std::strcmp(umapinfo[i].mapname, mi.mapname))
        {
            // The old strings go first, since the assignment below overwrites the only pointers to
            // them. Nothing is merged: keys the new block lacks are not inherited.
            FreeEntry(&umapinfo[i]);
            umapinfo[i] = mi;
            return;
        }
    if (!umapinfo)
        array_grow(umapinfo, 8);
    array_push(umapinfo, mi);
}

} // namespace

// Accepts a name only if printing its parsed numbers gives the same name back. In commercial mode
// "map01" passes, but "MAP1" fails because it prints as "MAP01", and "MAP01X" fails on its tail.
// The outputs may be null, and can be written even when the result is 0, so callers must test the
// result first.
int G_ValidateMapName(const char *name, int *episode, int *map)
{
    if (!name || std::strlen(name) > 8)
        return 0;
    char upper[8] = {};
    // Stops at 7 characters so that the zeroed last byte still ends the string.
    for (int i = 0; i < 7 && name[i]; ++i)
        upper[i] = static_cast<char>(toupper(static_cast<unsigned char>(name[i])));
    char canonical[32] = {};
    int e = 0, m = 0;
    if (gamemode == GAMEMODE_COMMERCIAL)
    {
        if (std::sscanf(upper, "MAP%d", &m) != 1)
            return 0;
        // Commercial maps have no episode in their name; callers get 1.
        e = 1;
        std::snprintf(canonical, sizeof(canonical), "MAP%02d", m);
    }
    else
    {
        if (std::sscanf(upper, "E%dM%d", &e, &m) != 2)
            return 0;
        std::snprintf(canonical, sizeof(canonical), "E%dM%d", e, m);
    }
    if (episode)
        *episode = e;
    if (map)
        *map = m;
    // MAP00 is a map of its own; episodes and their maps count from 1, and
    // no number is negative.
    if (m < 0 || (gamemode != GAMEMODE_COMMERCIAL && (e < 1 || m < 1)))
        return 0;
    return std::strcmp(upper, canonical) == 0;
}

// Builds the name in the form G_ValidateMapName demands; in commercial mode the episode is
// ignored. The result points into the array, so do not keep it across another parse or
// G_ClearMapInfo. Null means no entry for the map.
mapinfo_t *G_LookupMapinfo(int episode, int map)
{
    char name[32];
    if (gamemode == GAMEMODE_COMMERCIAL)
        std::snprintf(name, sizeof(name), "MAP%02d", map);
    else
        std::snprintf(name, sizeof(name), "E%dM%d", episode, map);
    for (int i = 0; i < array_size(umapinfo); ++i)
        if (!strcasecmp(name, umapinfo[i].mapname))
            return &umapinfo[i];
    return nullptr;
}

int G_MapInfoCount(void)
{
    return array_size(umapinfo);
}

// The name still belongs to the entry; an index out of range gives null, so callers may walk past
// the end.
const char *G_MapInfoMapName(int index)
{
    if (index < 0 || index >= array_size(umapinfo))
        return nullptr;
    return umapinfo[index].mapname;
}

void G_ParseMapInfoText(const char *text, int length, const char *source)
{
    scanner_t *s = SC_Open(text, length, source);
    // Declared outside the try block so that the handler can free whatever the unfinished block
    // had gathered.
    mapinfo_t mi = {};
    // A syntax error ends the program; the hook used by tests and fuzzing
    // throws instead, so the scanner and the partial entry are freed on the way.
    try
    {
        while (SC_GetNextToken(s, 1))
        {
            mi = {};
            if (s->current.token != TOKEN_IDENTIFIER || strcasecmp(s->current.string, "map") != 0)
                SC_Error(s, "Expected 'map' but got '%s' instead", s->current.string ? s->current.string : "");
            SC_MustGetToken(s, TOKEN_IDENTIFIER);
            if (!G_ValidateMapName(s->current.string, nullptr, nullptr))
                SC_Error(s, "Invalid map name %s", s->current.string);
            mi.mapname = M_StringDuplicate(s->current.string);
            SC_MustGetToken(s, '{');
            while (!SC_CheckToken(s, '}'))
                ParseKey(s, mi);
            CompleteEntry(mi);
            StoreEntry(mi);
            // The array owns the pointers now; without this reset, an error at the next token
            // would make the handler free strings still in use.
            mi = {};
        }
    }
    catch (...)
    {
        // Entries stored before the error remain in umapinfo; only the unfinished one is released.
        FreeEntry(&mi);
        SC_Close(s);
        throw;
    }
    SC_Close(s);
}

void G_ParseMapInfo(int lump)
{
    const int length = W_LumpLength(lump);
    // The static tag keeps the zone from purging the text while it is parsed; the cache tag at the
    // end makes it purgeable again.
    void *text = W_CacheLumpNum(lump, TAG_STATIC);
    char name[9] = {};
    // Lump names of 8 characters have no terminator, so the ninth, zeroed byte supplies it.
    memcpy(name, lumpinfo[lump].name, 8);
    char source[300];
    SC_LumpSource(source, sizeof(source), lump, name);
    G_ParseMapInfoText(static_cast<const char *>(text), length, source);
    Z_ChangeTag(text, TAG_CACHE);
}

// Returns the module to its starting state, so that map information can be parsed afresh. The
// entries are freed before the array that holds them.
void G_ClearMapInfo(void)
{
    for (int i = 0; i < array_size(umapinfo); ++i)
        FreeEntry(&umapinfo[i]);
    array_free(umapinfo);
    array_free(secretlevels);
    gamemapinfo = nullptr;
    EpiCustom = 0;
    for (episodeitem_t &item : EpisodeMenu)
    {
        free(item.text);
        item = {};
    }
    EpiDef_count = BUILTIN_EPISODES;
    EpiDef_y = 63;
    NewDef_to_episodes = 0;
}
