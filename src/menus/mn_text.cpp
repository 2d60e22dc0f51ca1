// Menu text: the small font (the HUD font of the status bar start-up) with
// colour escapes and kerning, the optional big font read from a FON2 lump,
// the title call that picks a picture, big text or small text, and the
// classic volume thermometer.  The big-font loader treats the lump as
// untrusted: every read is bounded by it and a bad lump leaves no font.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/i_system.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "menus/m_menu.h"
#include "screens/hu_stuff.h"
#include "screens/v_colors.h"
#include "screens/v_video.h"
#include "state/v_palette.h"

// Pixels added after a small glyph by MN_DrawStringCR2 and counted by the pixel-width functions.
// WriteTextCR and MN_StringWidth ignore it, so measure with the function that matches the drawing
// call.
int menu_font_kerning;
// Read afresh at each call through the default arguments of SmallGlyph and SmallWidth, so a change
// takes effect with the next text drawn or measured.
int hud_menu_allow_lowercase;

// Owned by this code: a calloc table of numchars entries, where entry 0 stands for character
// firstc. MN_FreeBigFont releases the table and the patches in it.
fon2_char_t *chars;
// Zero means no big font is loaded; the title and big-text calls test this rather than chars.
int numchars;
int firstc;
int upper;
int bigfont_height;
int bigfont_kerning;
// Priority of the DBIGFONT lump. MN_DrawTitle uses a title picture only if its lump ranks at least
// as high; -1 is the value before a big font lump has been found.
int bigfont_priority = -1;

namespace
{

constexpr int BLANK_WIDTH = 4;
constexpr int FON2_BLANK = 12;

// The small-font glyph of a text byte, or null for a blank; a lower-case
// letter takes its capital's glyph unless lowercase.
patch_t *SmallGlyph(unsigned char c, bool lowercase = hud_menu_allow_lowercase != 0)
{
    if (c < 33 || c > 127 || !stcfnt)
    {
        return nullptr;
    }
    int index = c - 33;
    if (c >= 'a' && c <= 'z' && !lowercase)
    {
        // 'a' is 97 and 97 - 65 = 32, the same index as 'A', 65 - 33 = 32.
        index = c - 65;
    }
    // The font's glyphs are checked pictures, or null where there is none.
    return stcfnt->characters[index];
}

void DrawGlyph(int x, int y, patch_t *patch, const byte *table)
{
    V_DrawPatchShadowed(x, y, patch->leftoffset, patch->topoffset, patch, table, no_crop, nullptr, nullptr);
}

// Sum of glyph widths (plus kerning per glyph when kern is set), skipping
// escapes; lower-case letters measured as SmallGlyph draws them.
int SmallWidth(const char *text, int kern, bool lowercase = hud_menu_allow_lowercase != 0)
{
    // Blanks get no kerning here, just as in MN_DrawStringCR2. The two loops must keep the same
    // advances or centred text drifts.
    int width = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++)
    {
        if (*p == 0x1b)
        {
            if (!p[1])
            {
                break;
            }
            // Steps over the colour byte as well, since neither byte of an escape is drawn.
            p++;
            continue;
        }
        patch_t *glyph = SmallGlyph(*p, lowercase);
        width += glyph ? glyph->width + kern : BLANK_WIDTH;
    }
    return width;
}

// The character's big-font entry, or null when it has no picture.
const fon2_char_t *BigGlyph(unsigned char c)
{
    if (upper && c >= 'a' && c <= 'z')
    {
        // Folding must come before the index is taken, because firstc and numchars describe the
        // capitals the font really holds.
        c -= 32;
    }
    const int i = c - firstc;
    if (i < 0 || i >= numchars || !chars[i].width || !chars[i].patch)
    {
        return nullptr;
    }
    return &chars[i];
}

// Bounded reader over the FON2 lump.
struct fon2_reader_t
{
    const byte *data;
    size_t length;
    // Stays at or below length: the readers check first and advance only on success.
    size_t pos;
};

bool ReadByte(fon2_reader_t *r, int *out)
{
    if (r->pos >= r->length)
    {
        return false;
    }
    *out = r->data[r->pos++];
    return true;
}

bool ReadShort(fon2_reader_t *r, int *out)
{
    // The subtraction is unsigned and would wrap if pos were past length; the second test covers
    // that case.
    if (r->length - r->pos < 2 || r->pos > r->length)
    {
        return false;
    }
    *out = r->data[r->pos] | (r->data[r->pos + 1] << 8);
    r->pos += 2;
    return true;
}

// Decodes one glyph's run-length code into width x height pixels.
bool DecodeGlyph(fon2_reader_t *r, const byte *map, int palette_entries, byte *image, size_t pixels)
{
    // Counts pixels across the whole glyph, so a run may cross from one row into the next. A code
    // byte of exactly 128 matches neither branch below and yields nothing.
    size_t made = 0;
    while (made < pixels)
    {
        int code;
        if (!ReadByte(r, &code))
        {
            return false;
        }
        if (code < 128)
        {
            // A code below 128 is followed by code + 1 separate pixels: code 0 copies one, code
            // 127 copies 128.
            for (int i = 0; i <= code; i++)
            {
                int value;
                if (made >= pixels || !ReadByte(r, &value) || value >= palette_entries)
                {
                    return false;
                }
                image[made++] = map[value];
            }
        }
        else if (code > 128)
        {
            int value;
            if (!ReadByte(r, &value) || value >= palette_entries)
            {
                return false;
            }
            // A code above 128 repeats one value 257 - code times: 129 gives 128 pixels, 255 gives
            // 2.
            const size_t count = 257u - (unsigned)code;
            // Compared with the room left rather than by adding to made; a run that would
            // overshoot the glyph fails the whole font.
            if (count > pixels - made)
            {
                return false;
            }
            std::memset(image + made, map[value], count);
            made += count;
        }
    }
    return true;
}

const byte *NearestPalette(void)
{
    // Prefers the palette already set up and goes to the PLAYPAL lump otherwise. On null,
    // MN_LoadFon2 keeps the font's own palette indices as colours.
    if (palettes && palettes[0])
    {
        return palettes[0];
    }
    const int lump = W_CheckNumForName("PLAYPAL", LUMPNS_GLOBAL);
    if (lump >= 0 && W_LumpLength(lump) >= PALETTE_BYTES)
    {
        return static_cast<const byte *>(W_CacheLumpNum(lump, TAG_CACHE));
    }
    return nullptr;
}

} // namespace

int MN_CountLines(const char *text)
{
    // Starts at one, so empty text is one line and "a\nb" is two.
    int lines = 1;
    for (const char *p = text; *p; p++)
    {
        lines += *p == '\n';
    }
    return lines;
}

patch_t *MN_CachePatch(const char *name)
{
    patch_t *patch = V_CachePictureName(name, TAG_CACHE);
    if (patch != nullptr)
    {
        return patch;
    }
    // A lump that is no picture is drawn as a picture without pixels, one
    // column wide, so that the menus place and draw it as any other.
    static void *empty;
    if (empty == nullptr)
    {
        // Built on first need and shared by later failed lookups, so callers must not free or
        // change it.
        Z_Malloc(sizeof empty_patch, TAG_STATIC, &empty);
        std::memcpy(empty, empty_patch, sizeof empty_patch);
    }
    return static_cast<patch_t *>(empty);
}

int MN_LineHeight(void)
{
    // Glyph 0 is '!', whose height stands for the whole font; without a font or that glyph the
    // height is 0.
    patch_t *first = stcfnt ? stcfnt->characters[0] : nullptr;
    return first ? first->height : 0;
}

void MN_DrawStringCR(int x, int y, const byte *table, const char *text)
{
    MN_DrawStringCR2(x, y, table, nullptr, text);
}

void MN_DrawStringCR2(int x, int y, const byte *table, const byte *second, const char *text)
{
    const byte *current = table;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++)
    {
        if (*p == 0x1b)
        {
            const unsigned char e = p[1];
            if (!e)
            {
                x += BLANK_WIDTH;
                break;
            }
            p++;
            if (e >= '0' && e - '0' <= CR_NONE)
            {
                // The digit indexes colrngs directly: '3' selects colrngs[3]. Escape bytes that
                // are neither in range nor '/' are swallowed and leave the colour alone.
                current = colrngs[e - '0'];
            }
            else if (e == '/')
            {
                current = table;
            }
            continue;
        }
        patch_t *glyph = SmallGlyph(*p);
        if (!glyph)
        {
            x += BLANK_WIDTH;
            continue;
        }
        V_DrawPatchShadowed(x, y, glyph->leftoffset, glyph->topoffset, glyph, current, no_crop, second, nullptr);
        x += glyph->width + menu_font_kerning;
    }
}

void WriteTextCR(int x, int y, const byte *table, const char *text)
{
    const int start = x;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++)
    {
        if (*p == '\n')
        {
            x = start;
            y += 12;
            continue;
        }
        patch_t *glyph = SmallGlyph(*p);
        if (!glyph)
        {
            x += BLANK_WIDTH;
            continue;
        }
        // The first glyph that would pass column 320 ends the whole string, including lines after
        // a later newline.
        if (x + glyph->width > 320)
        {
            break;
        }
        DrawGlyph(x, y, glyph, table);
        x += glyph->width;
    }
}

void WriteTextCR(int x, int y, const char *text)
{
    WriteTextCR(x, y, nullptr, text);
}

int MN_GetPixelWidth(const char *text)
{
    // SmallWidth adds kerning after the last glyph too, so one is taken off: two 8-pixel glyphs
    // with kerning 1 give 9 + 9 - 1 = 17.
    return SmallWidth(text, menu_font_kerning) - menu_font_kerning;
}

int MN_GetPixelWidthCapitals(const char *text)
{
    return SmallWidth(text, menu_font_kerning, false) - menu_font_kerning;
}

int MN_StringWidth(const char *text)
{
    return SmallWidth(text, 0);
}

bool MN_DrawFon2String(int x, int y, const byte *table, const char *text)
{
    if (!numchars)
    {
        // Nothing has been drawn at this point, so the caller can fall back to other text.
        return false;
    }
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++)
    {
        const fon2_char_t *glyph = BigGlyph(*p);
        if (!glyph)
        {
            x += FON2_BLANK;
            continue;
        }
        DrawGlyph(x, y, glyph->patch, table);
        x += glyph->width + bigfont_kerning;
    }
    return true;
}

void MN_DrawTitle(int x, int y, const char *patch_name, const char *text)
{
    const int lump = W_CheckNumForName(patch_name, LUMPNS_GLOBAL);
    patch_t *patch =
        lump >= 0 && lumpinfo[lump].handle.priority >= bigfont_priority ? V_CachePicture(lump, TAG_CACHE) : nullptr;
    if (patch)
    {
        // An x of -1 asks for a centred picture. The text fallbacks below ignore x and always
        // centre on the 320-pixel width.
        if (x == -1)
        {
            x = 160 - patch->width / 2;
        }
        DrawGlyph(x, y, patch, nullptr);
        return;
    }
    if (numchars)
    {
        long total = 0;
        for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++)
        {
            const fon2_char_t *glyph = BigGlyph(*p);
            total += glyph ? glyph->width + bigfont_kerning : FON2_BLANK;
        }
        // total holds one kerning too many, which the added bigfont_kerning cancels. Two 20-pixel
        // glyphs with kerning 2 give total 44 and x = (320 + 2 - 44) / 2 = 139, which centres the
        // 42 pixels drawn.
        MN_DrawFon2String(static_cast<int>((320 + bigfont_kerning - total) / 2), y, nullptr, text);
        return;
    }
    // Holds 65 characters and the terminator; longer titles are cut, and the measuring below uses
    // the cut text.
    char buffer[66];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    const int h = MN_LineHeight();
    const int lines = MN_CountLines(buffer);
    // Centres the text vertically on y + 8: one line of height 8 starts at y + 4.
    MN_DrawStringCR((320 - MN_GetPixelWidth(buffer)) / 2, y + 8 - (h * lines) / 2, cr_gold, buffer);
}

void MN_FreeBigFont(void)
{
    // With no font loaded this runs zero times, so repeated calls do no harm. bigfont_priority is
    // left alone because MN_LoadBigFont sets it just before MN_LoadFon2 calls this.
    for (int i = 0; i < numchars; i++)
    {
        if (chars[i].patch)
        {
            Z_Free(chars[i].patch);
        }
    }
    std::free(chars);
    chars = nullptr;
    numchars = 0;
    firstc = 0;
    upper = 0;
    bigfont_height = 0;
    bigfont_kerning = 0;
}

bool MN_LoadFon2(const byte *data, size_t length)
{
    MN_FreeBigFont();
    if (!data || length <= 11 || std::memcmp(data, "FON2", 4) != 0)
    {
        return false;
    }
    // Starts after the four-byte tag. The fixed header ends at byte 12 and the length test
    // guarantees that many, so the reads below need no checks.
    fon2_reader_t r{data, length, 4};
    int height, first, last, constant, palette_size, flags, skip;
    ReadShort(&r, &height);
    ReadByte(&r, &first);
    ReadByte(&r, &last);
    ReadByte(&r, &constant);
    // Read only to move past this byte; its value is not used.
    ReadByte(&r, &skip);
    ReadByte(&r, &palette_size);
    ReadByte(&r, &flags);
    height = static_cast<int16_t>(height);
    if (height <= 0 || last < first)
    {
        return false;
    }
    int kerning = 0;
    // The kerning field is present only when flags is non-zero; otherwise the widths follow
    // directly.
    if (flags)
    {
        if (!ReadShort(&r, &kerning))
        {
            return false;
        }
        kerning = static_cast<int16_t>(kerning);
    }
    const int count = last - first + 1;
    fon2_char_t *table = static_cast<fon2_char_t *>(std::calloc(count, sizeof *table));
    bool ok = table != nullptr;
    // A constant-width font gives one width, read for the first glyph and
    // kept for all the others.
    int w = 0;
    for (int i = 0; ok && i < count; i++)
    {
        if (!constant || i == 0)
        {
            ok = ReadShort(&r, &w);
        }
        table[i].width = static_cast<uint16_t>(w);
    }
    // The stored byte is the last index, so there are 1 to 256 entries, which is what map can
    // hold.
    const int entries = palette_size + 1;
    byte map[256] = {};
    const byte *playpal = NearestPalette();
    for (int i = 0; ok && i < entries; i++)
    {
        int red = 0, green = 0, blue = 0;
        ok = ReadByte(&r, &red) && ReadByte(&r, &green) && ReadByte(&r, &blue);
        if (ok)
        {
            map[i] = playpal ? static_cast<byte>(I_GetNearestColor(playpal, red, green, blue)) : static_cast<byte>(i);
        }
    }
    for (int i = 0; ok && i < count; i++)
    {
        const size_t pixels = static_cast<size_t>(table[i].width) * static_cast<size_t>(height);
        if (!pixels)
        {
            // A character without width has no pixel data in the lump. Its patch stays null and
            // BigGlyph reports it as a blank.
            continue;
        }
        // Every run yields at least one pixel per two bytes, so a glyph
        // larger than twice the rest of the lump cannot be complete.
        if (pixels / 128 > length - r.pos)
        {
            // Refused before the malloc, so the sizes in the header cannot demand a block out of
            // proportion to the lump. With 100 bytes left, 12928 pixels (12928 / 128 = 101) are
            // refused.
            ok = false;
            break;
        }
        byte *image = static_cast<byte *>(std::malloc(pixels));
        ok = image && DecodeGlyph(&r, map, entries, image, pixels);
        if (ok)
        {
            table[i].patch = V_LinearToTransPatch(image, table[i].width, height, nullptr, map[0], TAG_STATIC,
                                                  nullptr);
        }
        std::free(image);
    }
    // Stored before the result is checked, so that when a glyph fails to decode MN_FreeBigFont
    // also releases the patches made before it.
    chars = table;
    numchars = count;
    if (!ok)
    {
        MN_FreeBigFont();
        return false;
    }
    firstc = first;
    // A font ending before 'z' lacks a full lower-case set, so BigGlyph folds lower-case text to
    // capitals.
    upper = last < 'z';
    bigfont_height = height;
    bigfont_kerning = kerning;
    return true;
}

void MN_LoadBigFont(void)
{
    const int lump = W_CheckNumForName("DBIGFONT", LUMPNS_GLOBAL);
    if (lump < 0)
    {
        return;
    }
    bigfont_priority = lumpinfo[lump].handle.priority;
    const byte *data = static_cast<const byte *>(W_CacheLumpNum(lump, TAG_CACHE));
    MN_LoadFon2(data, static_cast<size_t>(W_LumpLength(lump)));
}

void M_DrawThermo(int x, int y, int value, const byte *table)
{
    patch_t *left = MN_CachePatch("M_THERML");
    patch_t *middle = MN_CachePatch("M_THERMM");
    patch_t *right = MN_CachePatch("M_THERMR");
    patch_t *knob = MN_CachePatch("M_THERMO");

    DrawGlyph(x, y, left, table);
    // The middle pieces cover x + 8 to x + 128 in steps of 8, which puts the right end at x + 136
    // and the number at x + 144.
    for (int i = 1; i <= 16; i++)
    {
        DrawGlyph(x + 8 * i, y, middle, table);
    }
    DrawGlyph(x + 136, y, right, table);

    char number[4];
    std::snprintf(number, sizeof number, "%3d", value);
    WriteTextCR(x + 144, y + 3, number);

    // Values above 15 keep the knob on the last middle piece, x + 8 + 120 = x + 128, while the
    // number still comes from value itself.
    const int slot = value < 15 ? value : 15;
    DrawPatchInternal(x + 8 + 8 * slot, y, knob->leftoffset, knob->topoffset, nullptr, table, nullptr, no_crop, knob,
                      0);
}
