// Brightmaps: BRGHTMPS text lumps name 256-entry masks of palette indices
// that glow, and assign them to wall textures, flats, sprites and single
// states.  Masks are kept for the whole run.  After every lump the lookup
// tables the drawers read (flats_bm, sprites_bm, states_bm: one mask pointer
// per flat, sprite and state, null for none) are rebuilt from the
// assignments, so later lumps override earlier ones and NOBRIGHTMAP (entry 0,
// all zero) cancels an earlier assignment.
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>

#include "actors/p_deh.h"
#include "state/p_info.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/sc_scanner.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "menus/m_menu.h"
#include "render/r_brightmap.h"
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_segs.h"
#include "render/r_things.h"
#include "render/r_settings.h"

// Turns brightmap text into masks and into the mask pointers looked up by item. The loop in
// R_ParseBrightmapsText appends masks to allbrightmaps and records assignments as indexes, which
// stay good when the array is reallocated. BuildLookupTables then resolves the indexes to pointers
// for flats, sprites and states, while R_TextureBrightmap resolves a texture by name on request. A
// brightmap must be defined before a statement names it, and definitions and assignments carry
// over from lump to lump until R_ResetBrightmaps.
brightmap_t *allbrightmaps;
int num_brightmaps;
static int max_brightmaps;

// Returned for a texture without a mask, where the flat, sprite and state tables hold null
// instead.
const byte nobrightmap[256] = {};
int force_brightmaps;
const byte **flats_bm;
const byte **sprites_bm;
const byte **states_bm;

// Assignments: key -> index into allbrightmaps.
static std::unordered_map<std::string, int> textures_bm;
static std::unordered_map<int, int> flat_assign;
static std::unordered_map<int, int> sprite_assign;
static std::unordered_map<int, int> state_assign;

// Appends copies of the name and the mask without looking for an entry of the same name. Capacity
// goes 8, 16, 32, and growing can move the array.
static void AddBrightmap(const char *name, const byte *mask)
{
    if (num_brightmaps == max_brightmaps)
    {
        max_brightmaps = max_brightmaps ? max_brightmaps * 2 : 8;
        allbrightmaps = static_cast<brightmap_t *>(
            Z_Realloc(allbrightmaps, max_brightmaps * sizeof(*allbrightmaps), TAG_STATIC));
    }
    brightmap_t *bm = &allbrightmaps[num_brightmaps++];
    const size_t len = strlen(name);
    char *copy = static_cast<char *>(Z_Malloc(len + 1, TAG_STATIC, nullptr));
    memcpy(copy, name, len + 1);
    bm->name = copy;
    memcpy(bm->mask, mask, sizeof(bm->mask));
}

static void InitBrightmaps(void)
{
    // Entry 0 has to be in place before another brightmap is added, because MaskOf reads index 0
    // as no mask.
    if (allbrightmaps == nullptr)
    {
        const byte zero[256] = {};
        AddBrightmap("NOBRIGHTMAP", zero);
    }
}

// Index of the newest brightmap of that name, or -1.
static int FindBrightmap(const char *name)
{
    // Searched from the end, so a redefined name gives the newer mask, while assignments made
    // earlier keep the index they had.
    for (int i = num_brightmaps - 1; i >= 0; --i)
    {
        if (!strcasecmp(allbrightmaps[i].name, name))
        {
            return i;
        }
    }
    return -1;
}

static bool IsKeyword(const scanner_t *s, const char *word)
{
    return s->current.token == TOKEN_IDENTIFIER && !strcasecmp(s->current.string, word);
}

// The brightmap name of an assignment and its optional mission filter:
// the brightmap's index, or -1 when the filter leaves the current game out.
static int ParseProperty(scanner_t *s)
{
    SC_MustGetToken(s, TOKEN_IDENTIFIER);
    const int index = FindBrightmap(s->current.string);
    if (index < 0)
    {
        SC_Error(s, "brightmap '%s' not found", s->current.string);
    }

    bool keep = true;
    if (SC_CheckToken(s, TOKEN_IDENTIFIER))
    {
        // VARK2 drops the assignment when the mission is MISSION_VARK, and VARK or VARK1 when it
        // is MISSION_VARK2; another mission passes either filter. VARK|VARK2 leaves keep true.
        if (IsKeyword(s, "VARK2"))
        {
            keep = gamemission != MISSION_VARK;
        }
        else if (IsKeyword(s, "VARK") || IsKeyword(s, "VARK1"))
        {
            if (SC_CheckToken(s, '|'))
            {
                SC_MustGetToken(s, TOKEN_IDENTIFIER);
                if (!IsKeyword(s, "VARK2"))
                {
                    SC_Error(s, "Expected 'VARK2' but got '%s' instead.", s->current.string);
                }
            }
            else
            {
                keep = gamemission != MISSION_VARK2;
            }
        }
        else
        {
            // Not a filter: the next statement's keyword.
            SC_Rewind(s);
        }
    }
    return keep ? index : -1;
}

static void ParseBrightmapDefinition(scanner_t *s)
{
    SC_MustGetToken(s, TOKEN_IDENTIFIER);
    // Copied because reading the numbers replaces the current token.
    const std::string name = s->current.string;
    byte mask[256] = {};
    // Reads a comma-separated list of indices and ranges, both ends included: 3,10-12 marks 3, 10,
    // 11 and 12.
    do
    {
        SC_MustGetToken(s, TOKEN_INTEGER_CONSTANT);
        const int first = s->current.number;
        if (first >= 0 && first < 256)
        {
            mask[first] = 1;
        }
        if (SC_CheckToken(s, '-'))
        {
            SC_MustGetToken(s, TOKEN_INTEGER_CONSTANT);
            const int last = s->current.number;
            // The first index is marked already. A range that ends past 255 or not above its start
            // adds nothing, so 200-300 marks just 200.
            if (first >= 0 && first < 256 && last < 256 && last > first)
            {
                for (int i = first + 1; i <= last; ++i)
                {
                    mask[i] = 1;
                }
            }
        }
    } while (SC_CheckToken(s, ','));
    AddBrightmap(name.c_str(), mask);
}

// Folds the stored key and the name looked up to the same case. The range test on a to z keeps the
// result independent of the locale.
static std::string UpperName(const char *name)
{
    std::string upper = name;
    for (char &c : upper)
    {
        if (c >= 'a' && c <= 'z')
        {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

static int FindSprite(const char *name)
{
    for (int i = 0; i < num_sprites; ++i)
    {
        if (sprnames[i] != nullptr && !strcasecmp(sprnames[i], name))
        {
            return i;
        }
    }
    return -1;
}

// The pointer aims into allbrightmaps, so it lasts until that array grows or is reset.
static const byte *MaskOf(int index)
{
    return index > 0 && index < num_brightmaps ? allbrightmaps[index].mask : nullptr;
}

// Replaces the table by a new one of count pointers, zeroed so that a key without an assignment
// reads as null. A count of zero or less gives null, and keys outside the table are skipped rather
// than written past its end.
static const byte **BuildTable(const byte **table, int count, const std::unordered_map<int, int> &assign)
{
    if (table != nullptr)
    {
        Z_Free(table);
    }
    if (count <= 0)
    {
        return nullptr;
    }
    table = static_cast<const byte **>(Z_Calloc(count, sizeof(*table), TAG_STATIC));
    for (const auto &[key, index] : assign)
    {
        if (key >= 0 && key < count)
        {
            table[key] = MaskOf(index);
        }
    }
    return table;
}

// Mask pointers move when allbrightmaps grows: every lump rebuilds them.
static void BuildLookupTables(void)
{
    flats_bm = BuildTable(flats_bm, numflats, flat_assign);
    sprites_bm = BuildTable(sprites_bm, num_sprites, sprite_assign);
    states_bm = BuildTable(states_bm, num_states, state_assign);
}

void R_ParseBrightmapsText(const char *text, int length, bool from_wad, const char *source)
{
    force_brightmaps = from_wad;
    InitBrightmaps();

    scanner_t *s = SC_Open(text, length, source);
    while (SC_GetNextToken(s, 1))
    {
        if (s->current.token != TOKEN_IDENTIFIER)
        {
            continue;
        }
        if (IsKeyword(s, "BRIGHTMAP"))
        {
            ParseBrightmapDefinition(s);
        }
        else if (IsKeyword(s, "TEXTURE"))
        {
            SC_GetNextRawString(s);
            // Taken before ParseProperty, which moves the scanner on to other tokens.
            const std::string name = UpperName(s->current.string);
            const int index = ParseProperty(s);
            if (index >= 0)
            {
                textures_bm[name] = index;
            }
        }
        else if (IsKeyword(s, "FLAT"))
        {
            SC_GetNextRawString(s);
            const int flat = R_FlatNumForName(s->current.string);
            // Parsed even when the flat was not found, so that the scanner still ends up past the
            // statement.
            const int index = ParseProperty(s);
            if (index >= 0 && flat >= 0)
            {
                flat_assign[flat] = index;
            }
        }
        else if (IsKeyword(s, "SPRITE"))
        {
            SC_MustGetToken(s, TOKEN_IDENTIFIER);
            const int sprite = FindSprite(s->current.string);
            const int index = ParseProperty(s);
            if (index >= 0 && sprite >= 0)
            {
                sprite_assign[sprite] = index;
            }
        }
        else if (IsKeyword(s, "STATE"))
        {
            SC_MustGetToken(s, TOKEN_INTEGER_CONSTANT);
            // A state by its number, as patches name it: the row that
            // number took, which is not the number past the built-in ones.
            const int number = s->current.number;
            const int state = QSPH_StateFind(number);
            // A state without a row is an error, while an unknown sprite name is passed over. This
            // statement reads no mission filter.
            if (state < 0 || state >= num_states)
            {
                SC_Error(s, "state '%d' not found", number);
            }
            SC_MustGetToken(s, TOKEN_IDENTIFIER);
            const int index = FindBrightmap(s->current.string);
            if (index < 0)
            {
                SC_Error(s, "brightmap '%s' not found", s->current.string);
            }
            state_assign[state] = index;
        }
    }
    SC_Close(s);

    // Runs once the text is used up, when no further definition in it can move the masks under the
    // new pointers.
    BuildLookupTables();

    // A count of 1 means that just NOBRIGHTMAP exists, which leaves the menu item nothing to
    // switch; with brightmaps forced on it has no choice to offer either.
    if (force_brightmaps || num_brightmaps == 1)
    {
        DisableItem(1, setup_page_general_display, "brightmaps");
    }
}

void R_ParseBrightmaps(int lump)
{
    const char *text = static_cast<const char *>(W_CacheLumpNum(lump, TAG_CACHE));
    char name[9] = {};
    // A lump name of eight characters has no terminator; the zeroed ninth byte supplies it.
    memcpy(name, lumpinfo[lump].name, 8);
    char source[300];
    SC_LumpSource(source, sizeof(source), lump, name);
    R_ParseBrightmapsText(text, W_LumpLength(lump), lumpinfo[lump].wad_file != nullptr, source);
}

// The result is not null: it is a mask inside allbrightmaps or nobrightmap. A pointer kept across
// another parse can go stale.
const byte *R_TextureBrightmap(const char *name)
{
    std::string key = UpperName(name);
    if (key.size() > 8)
    {
        key.resize(8);
    }
    const auto it = textures_bm.find(key);
    if (it == textures_bm.end())
    {
        return nobrightmap;
    }
    const byte *mask = MaskOf(it->second);
    return mask ? mask : nobrightmap;
}

// Assignments go together with the masks, since their indexes would otherwise pick entries of a
// later set. With allbrightmaps null again, the next parse recreates entry 0.
void R_ResetBrightmaps(void)
{
    textures_bm.clear();
    flat_assign.clear();
    sprite_assign.clear();
    state_assign.clear();
    for (int i = 0; i < num_brightmaps; ++i)
    {
        Z_Free(const_cast<char *>(allbrightmaps[i].name));
    }
    Z_Free(allbrightmaps);
    allbrightmaps = nullptr;
    num_brightmaps = max_brightmaps = 0;
    for (const byte ***table : {&flats_bm, &sprites_bm, &states_bm})
    {
        if (*table != nullptr)
        {
            Z_Free(*table);
            *table = nullptr;
        }
    }
    force_brightmaps = 0;
}
