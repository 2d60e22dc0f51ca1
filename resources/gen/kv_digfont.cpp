// Rasterising of the alternative HUD's text font (see kv_digfont.h).  The
// console font is read whole through zlib (which reads plain files as
// they are), its header checked, and each character found through the
// font's Unicode table when it has one, else by its code.
#include "kv_digfont.h"

#include <algorithm>
#include <cstdio>

#include <zlib.h>

#include "kv_hudpics.h"

namespace
{

// Turns the characters 33 to 127 of a console font into small PNG pictures. MakeDigitFont loads
// the file with ReadAll, lets ParsePsf check it and map character codes to glyph numbers, then
// calls Rasterise for each character, which samples bits through Ink and hands palette indices to
// HudPicturePng. The Font points into the loaded bytes and copies none, so those bytes must stay
// alive and unchanged until the last glyph is drawn. These three constants repeat the first
// palette indices of kv_hudpics.cpp and must keep the same values.
constexpr uint8_t CLEAR = 0, LIGHT = 1, DARK = 2;

struct Font
{
    int count = 0, height = 0, width = 0, bytes_per_glyph = 0;
    const uint8_t *glyphs = nullptr;
    // Glyph number by character code, or -1 where the font has no glyph for it.
    int index_of[128];
};

// Appends the unpacked file to *data. Success means that gzread reported the end with 0: a read
// error leaves n negative and the size cap leaves it positive, so both return false.
bool ReadAll(const std::string &path, std::vector<uint8_t> *data)
{
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        return false;
    }
    uint8_t buffer[16384];
    int n;
    while ((n = gzread(file, buffer, sizeof(buffer))) > 0)
    {
        data->insert(data->end(), buffer, buffer + n);
        // The cap of 64 MiB counts unpacked bytes, so a small compressed file cannot grow without
        // limit in memory.
        if (data->size() > (64u << 20))
        {
            break;
        }
    }
    const bool ok = n == 0;
    gzclose(file);
    return ok;
}

// Built byte by byte, so neither the host's byte order nor the alignment of p matters. The caller
// must make sure that four bytes are there.
uint32_t Le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// One UTF-8 sequence at p (below end); 0 on a malformed one.  *p moves on.
uint32_t NextCodePoint(const uint8_t *&p, const uint8_t *end)
{
    const uint8_t lead = *p++;
    int more = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    // The lead byte is already consumed here, so the caller's loop moves on even over bytes that
    // start no sequence.
    if (more < 0)
    {
        return 0;
    }
    // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for one, two or three
    // following bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    uint32_t c = more == 0 ? lead : lead & (0x3F >> more);
    for (; more > 0; more--)
    {
        // The offending byte is left unread: it may be the 0xFF that ends the glyph's entry, which
        // ParsePsf still has to see.
        if (p >= end || (*p & 0xC0) != 0x80)
        {
            return 0;
        }
        c = c << 6 | (*p++ & 0x3F);
    }
    return c;
}

bool ParsePsf(const std::vector<uint8_t> &data, Font *font, std::string *error)
{
    std::fill(std::begin(font->index_of), std::end(font->index_of), -1);
    const size_t size = data.size();
    const uint8_t *d = data.data();
    size_t table = 0;
    bool has_table = false;
    if (size >= 32 && Le32(d) == 0x864ab572u)
    {
        const uint32_t header = Le32(d + 8), flags = Le32(d + 12), count = Le32(d + 16), charsize = Le32(d + 20);
        font->height = int(Le32(d + 24));
        font->width = int(Le32(d + 28));
        // Sizes above INT_MAX turn negative in the casts and fail the <= 0 tests. The sum is taken
        // in 64 bits so it cannot wrap, and once it fits in the file Ink can read any glyph
        // without a check. A 6x12 font needs (6 + 7) / 8 * 12 = 12 bytes per glyph.
        if (header < 32 || count == 0 || count > 65536 || font->width <= 0 || font->width > 32 || font->height <= 0 ||
            font->height > 32 || charsize != uint32_t((font->width + 7) / 8 * font->height) ||
            header + uint64_t(count) * charsize > size)
        {
            *error = "the font's header does not describe its glyphs";
            return false;
        }
        font->count = int(count);
        font->bytes_per_glyph = int(charsize);
        font->glyphs = d + header;
        has_table = (flags & 1) != 0;
        table = header + size_t(count) * charsize;
    }
    else if (size >= 4 && d[0] == 0x36 && d[1] == 0x04)
    {
        font->count = (d[2] & 1) ? 512 : 256;
        // This older format has glyphs of a fixed width of 8, one byte per row, so the height is
        // also the glyph's size in bytes.
        font->width = 8;
        font->height = d[3];
        font->bytes_per_glyph = d[3];
        if (font->height <= 0 || font->height > 32 || 4 + size_t(font->count) * font->height > size)
        {
            *error = "the font's header does not describe its glyphs";
            return false;
        }
        font->glyphs = d + 4;
        has_table = (d[2] & 0x06) != 0;
        table = 4 + size_t(font->count) * font->height;
    }
    else
    {
        *error = "not a PSF console font";
        return false;
    }

    if (!has_table)
    {
        for (int c = 0; c < 128 && c < font->count; c++)
        {
            font->index_of[c] = c;
        }
        return true;
    }
    // PSF2 table: per glyph, UTF-8 code points, 0xFE sequences, 0xFF end.
    // PSF1 table: per glyph, 16-bit code points, 0xFFFE sequences, 0xFFFF end.
    const bool psf2 = Le32(d) == 0x864ab572u;
    const uint8_t *p = d + table, *end = d + size;
    for (int glyph = 0; glyph < font->count && p < end; glyph++)
    {
        bool in_sequence = false;
        while (p < end)
        {
            uint32_t c;
            if (psf2)
            {
                if (*p == 0xFF)
                {
                    p++;
                    break;
                }
                if (*p == 0xFE)
                {
                    // Stays set until the glyph's end mark: the code points of a sequence stand
                    // for the glyph together, so none of them may claim it alone.
                    in_sequence = true;
                    p++;
                    continue;
                }
                c = NextCodePoint(p, end);
            }
            else
            {
                if (p + 1 >= end)
                {
                    // A lone last byte is no code point; moving to the end stops both loops.
                    p = end;
                    break;
                }
                c = uint32_t(p[0]) | uint32_t(p[1]) << 8;
                p += 2;
                if (c == 0xFFFF)
                {
                    break;
                }
                if (c == 0xFFFE)
                {
                    in_sequence = true;
                    continue;
                }
            }
            // The first glyph that lists a character keeps it. A malformed sequence arrives as
            // code 0 and can at most take slot 0, which MakeDigitFont does not ask for.
            if (!in_sequence && c < 128 && font->index_of[c] < 0)
            {
                font->index_of[c] = glyph;
            }
        }
    }
    return true;
}

bool Ink(const Font &font, int glyph, int x, int y)
{
    const int row_bytes = (font.width + 7) / 8;
    const uint8_t *row = font.glyphs + size_t(glyph) * font.bytes_per_glyph + size_t(y) * row_bytes;
    // The highest bit is the leftmost pixel: x = 9 is in byte 1, shifted right by 6.
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

// The glyph's ink columns with a one-pixel outline around the ink; a glyph
// without ink keeps its cell width.
std::vector<uint8_t> Rasterise(const Font &font, int c)
{
    const int glyph = font.index_of[c];
    // Start values beyond both ends, so the first ink pixel replaces them; last stays -1 when
    // there is no ink or no glyph.
    int first = font.width, last = -1;
    for (int y = 0; glyph >= 0 && y < font.height; y++)
    {
        for (int x = 0; x < font.width; x++)
        {
            if (Ink(font, glyph, x, y))
            {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    if (last < 0)
    {
        first = 0;
        last = font.width - 1;
    }
    // Two more each way for the outline. Ink in columns 1 to 4 of a 6x12 cell gives 6 x 14; the
    // height is not cut, so all characters keep their vertical place.
    const int w = last - first + 1 + 2, h = font.height + 2;
    std::vector<uint8_t> pixels(size_t(w) * h, CLEAR);
    auto at = [&](int x, int y) -> uint8_t & { return pixels[size_t(y) * w + x]; };
    for (int y = 0; glyph >= 0 && y < font.height; y++)
    {
        for (int x = first; x <= last; x++)
        {
            if (!Ink(font, glyph, x, y))
            {
                continue;
            }
            const int px = x - first + 1, py = y + 1;
            for (int dy = -1; dy <= 1; dy++)
            {
                for (int dx = -1; dx <= 1; dx++)
                {
                    if (at(px + dx, py + dy) == CLEAR)
                    {
                        at(px + dx, py + dy) = DARK;
                    }
                }
            }
        }
    }
    // The ink goes on last, because the outline pass darkens the ink pixels as well as their
    // neighbours.
    for (int y = 0; glyph >= 0 && y < font.height; y++)
    {
        for (int x = first; x <= last; x++)
        {
            if (Ink(font, glyph, x, y))
            {
                at(x - first + 1, y + 1) = LIGHT;
            }
        }
    }
    return HudPicturePng(w, h, pixels);
}

} // namespace

std::vector<digfont_glyph_t> MakeDigitFont(const std::string &psf_path, std::string *error)
{
    std::vector<uint8_t> data;
    if (!ReadAll(psf_path, &data))
    {
        *error = "cannot read the console font " + psf_path;
        return {};
    }
    Font font;
    if (!ParsePsf(data, &font, error))
    {
        *error = psf_path + ": " + *error;
        return {};
    }
    std::vector<digfont_glyph_t> glyphs;
    for (int c = 33; c <= 127; c++)
    {
        char path[64];
        std::snprintf(path, sizeof(path), "all-all/graphics/dig%03d.png", c);
        glyphs.push_back({path, Rasterise(font, c)});
    }
    return glyphs;
}
