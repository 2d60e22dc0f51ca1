// Status bar fonts: number fonts (ten digits, minus and percent sign) and
// HUD fonts (the 95 printable characters), found by name from a stem and
// measured for the drawing code.  HUD-font glyphs taller or wider than 32
// pixels draw but stay out of the font's maxima, and lowercase letters fall
// back to the uppercase glyphs when the lowercase set is incomplete or older
// than the uppercase one.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <string>

#include "core/i_system.h"
#include "core/js_json.h"
#include "core/m_array.h"
#include "core/m_misc.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "screens/st_sbardef.h"

numberfont_t *numberfonts;
hudfont_t *hudfonts;

namespace
{

// The glyph lump of a name already cut to 8 characters, or -1.  A lump
// that is no picture counts as missing; the picture check has said so, and
// *refused (when given) tells the caller that it was there.
int GlyphLump(const char *name, bool *refused = nullptr)
{
    const int lump = W_CheckNumForName(name, LUMPNS_GLOBAL);
    const bool no_picture = lump >= 0 && V_CachePicture(lump, TAG_STATIC) == nullptr;
    if (refused)
    {
        *refused = no_picture;
    }
    return no_picture ? -1 : lump;
}

// stem + suffix, cut to the 8 characters of a lump name.
void GlyphName(char name[9], const char *stem, const char *suffix)
{
    std::string full = std::string(stem) + suffix;
    full.resize(std::min<size_t>(full.size(), 8));
    std::memcpy(name, full.c_str(), full.size() + 1);
}

patch_t *CacheGlyph(int lump)
{
    return V_CachePicture(lump, TAG_STATIC);
}

// The cell width of a font type: the first glyph's, the widest's, or none.
int MonoWidth(int type, const patch_t *first, int widest)
{
    switch (type)
    {
    case SBF_MONO_FIRST:
        // Without a first glyph the cell is empty.
        return first ? first->width : 0;
    case SBF_MONO_WIDEST:
        return widest;
    default:
        return 0;
    }
}

// The three keys every font entry needs; false when one is missing or of
// the wrong type.
bool FontEntryKeys(const json_t *json, const char **name, const char **stem, int *type, js_place_t place)
{
    *name = JS_GetStringValue(json, "name");
    *stem = JS_GetStringValue(json, "stem");
    const json_t *value = JS_GetObject(json, "type");
    if (*name == nullptr || *stem == nullptr || !JS_IsNumber(value))
    {
        return false;
    }
    *type = JS_GetIntegerIn(json, "type", INT_MIN, INT_MAX, place);
    return true;
}

} // namespace

void LoadNumberFont(numberfont_t *font, const char *stem)
{
    char name[9];
    int widest = 0;
    for (int d = 0; d < 10; d++)
    {
        const char suffix[] = {'N', 'U', 'M', char('0' + d), '\0'};
        GlyphName(name, stem, suffix);
        bool refused;
        const int lump = GlyphLump(name, &refused);
        if (lump < 0)
        {
            // A refused lump has had its one warning.
            if (!refused)
            {
                I_Printf(PRINT_ERROR, "SBARDEF: patch \"%s\" not found", name);
            }
            continue;
        }
        patch_t *patch = CacheGlyph(lump);
        font->numbers[d] = patch;
        font->maxheight = std::max<int>(font->maxheight, patch->height);
        widest = std::max<int>(widest, patch->width);
    }

    GlyphName(name, stem, "MINUS");
    int lump = GlyphLump(name);
    if (lump >= 0)
    {
        font->minus = CacheGlyph(lump);
        widest = std::max<int>(widest, font->minus->width);
    }
    GlyphName(name, stem, "PRCNT");
    lump = GlyphLump(name);
    if (lump >= 0)
    {
        font->percent = CacheGlyph(lump);
        widest = std::max<int>(widest, font->percent->width);
    }

    font->monowidth = MonoWidth(font->type, font->numbers[0], widest);
}

void LoadHUDFont(hudfont_t *font)
{
    char name[9];
    int widest = 0;
    int lumps[95];
    for (int i = 0; i < 95; i++)
    {
        const int c = i + 33;
        const char suffix[] = {char('0' + c / 100), char('0' + c / 10 % 10), char('0' + c % 10), '\0'};
        GlyphName(name, font->stem, suffix);
        lumps[i] = GlyphLump(name);
        font->characters[i] = nullptr;
        if (lumps[i] < 0)
        {
            continue;
        }
        patch_t *patch = CacheGlyph(lumps[i]);
        font->characters[i] = patch;
        if (patch->width <= 32)
        {
            widest = std::max<int>(widest, patch->width);
        }
        if (patch->height <= 32)
        {
            font->maxheight = std::max<int>(font->maxheight, patch->height);
        }
    }

    // Lowercase falls back to uppercase when a lowercase glyph is missing,
    // or when "a" comes from a file loaded before the one holding "A".
    // Without an "A" there is nothing to compare, and the set stays.
    bool fallback = false;
    for (int c = 'a'; c <= 'z'; c++)
    {
        if (font->characters[c - 33] == nullptr)
        {
            fallback = true;
        }
    }
    const int lump_a = lumps['a' - 33], lump_A = lumps['A' - 33];
    if (!fallback && lump_a >= 0 && lump_A >= 0 && lumpinfo[lump_a].file_number < lumpinfo[lump_A].file_number)
    {
        fallback = true;
    }
    if (fallback)
    {
        for (int c = 'a'; c <= 'z'; c++)
        {
            font->characters[c - 33] = font->characters[c - 'a' + 'A' - 33];
        }
    }

    font->monowidth = MonoWidth(font->type, font->characters[0], widest);
}

bool ParseHUDFont(const json_t *json, hudfont_t *out, js_place_t place)
{
    const char *name, *stem;
    if (!FontEntryKeys(json, &name, &stem, &out->type, place))
    {
        return false;
    }
    out->name = M_StringDuplicate(name);
    out->stem = M_StringDuplicate(stem);
    LoadHUDFont(out);
    return true;
}

bool ParseNumberFont(const json_t *json, numberfont_t *out, js_place_t place)
{
    const char *name, *stem;
    if (!FontEntryKeys(json, &name, &stem, &out->type, place))
    {
        return false;
    }
    out->name = M_StringDuplicate(name);
    LoadNumberFont(out, stem);
    return true;
}

void ST_FreeFonts(void)
{
    for (int i = 0; i < array_size(numberfonts); i++)
    {
        free(numberfonts[i].name);
    }
    for (int i = 0; i < array_size(hudfonts); i++)
    {
        free(hudfonts[i].name);
        free(hudfonts[i].stem);
    }
    array_free(numberfonts);
    array_free(hudfonts);
}
