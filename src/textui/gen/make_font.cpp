// Build-time generator of the text screen's font: reads console fonts (PSF
// version 1 or 2, gzip-compressed, with a Unicode table) and writes a C++
// source holding normal_font_data, 256 glyphs of 8 x 18 pixels in code page
// 437 order, one byte a row from the top, bit 0 the leftmost pixel.  Each
// character takes its glyph from the first font (in the order given) that
// maps its Unicode character; a face less than 18 rows high is centred, and
// the line-drawing characters are continued into the added rows so that
// frames still join.  The fonts' licence is in FONT-LICENSE beside this file.
//
//   make_font OUTPUT.cpp FONT.psf.gz ...

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#include "textui/txt_codepage.h"

namespace
{

// Both the rows of an output glyph and the tallest face LoadPsf accepts. The array size in the
// generated source is written out as 256 * 18, so the two must change together.
constexpr unsigned int GLYPH_H = 18;

// One loaded font. The rows of glyph g start at data[glyph_start + g * bytes_per_glyph]; main
// indexes them without a check, relying on the limits LoadPsf has tested.
struct psf_font_t
{
    std::string path;
    unsigned int width = 0, height = 0, bytes_per_glyph = 0;
    std::vector<uint8_t> data; // the whole file
    size_t glyph_start = 0;
    std::map<unsigned int, unsigned int> glyph_of; // Unicode -> glyph
};

// Appends the unpacked file to out. gzread gives 0 at the end and a negative number on an error,
// so the n that ends the loop tells the two apart.
bool ReadGzip(const std::string &path, std::vector<uint8_t> &out)
{
    gzFile f = gzopen(path.c_str(), "rb");
    if (f == nullptr)
    {
        return false;
    }
    uint8_t buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof(buf))) > 0)
    {
        out.insert(out.end(), buf, buf + n);
    }
    const bool ok = n == 0;
    gzclose(f);
    return ok;
}

// Builds the number byte by byte, so the result does not depend on the host's byte order. The
// caller must know that four bytes exist at that offset.
uint32_t Le32(const std::vector<uint8_t> &d, size_t at)
{
    return (uint32_t)d[at] | (uint32_t)d[at + 1] << 8 | (uint32_t)d[at + 2] << 16 | (uint32_t)d[at + 3] << 24;
}

// Returns false in every case, so that a loader can report and give up in one statement.
bool Fail(const std::string &path, const char *why)
{
    std::fprintf(stderr, "make_font: %s: %s\n", path.c_str(), why);
    return false;
}

bool LoadPsf(const std::string &path, psf_font_t &font)
{
    font.path = path;
    std::vector<uint8_t> &d = font.data;
    if (!ReadGzip(path, d))
    {
        return Fail(path, "cannot be read");
    }
    unsigned int count;
    bool has_table, version2;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04)
    {
        // Version 1 has a four-byte header and faces 8 pixels wide, so the height byte is also the
        // size of a glyph.
        version2 = false;
        count = (d[2] & 1) ? 512 : 256;
        has_table = (d[2] & 2) != 0;
        font.width = 8;
        font.height = font.bytes_per_glyph = d[3];
        font.glyph_start = 4;
    }
    else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572u)
    {
        version2 = true;
        // The glyphs start where the header says it ends, so a header longer than 32 bytes is
        // stepped over.
        font.glyph_start = Le32(d, 8);
        has_table = (Le32(d, 12) & 1) != 0;
        count = Le32(d, 16);
        font.bytes_per_glyph = Le32(d, 20);
        font.height = Le32(d, 24);
        font.width = Le32(d, 28);
    }
    else
    {
        return Fail(path, "not a PSF font");
    }
    // One byte a row is what main copies, and a height within GLYPH_H keeps its unsigned centring
    // sum from wrapping.
    if (font.width != 8 || font.height == 0 || font.height > GLYPH_H || font.bytes_per_glyph != font.height ||
        count == 0 || count > 65536)
    {
        return Fail(path, "not a face 8 pixels wide and at most 18 rows high");
    }
    // The Unicode table follows the last glyph: 256 glyphs of 16 rows in version 1 put it at 4 +
    // 4096 = 4100. The test below also proves that all glyph rows lie inside the data.
    size_t at = font.glyph_start + (size_t)count * font.bytes_per_glyph;
    if (at > d.size() || !has_table)
    {
        return Fail(path, "glyphs or Unicode table missing");
    }
    for (unsigned int glyph = 0; glyph < count; glyph++)
    {
        // Entries up to the glyph's terminator; sequences after the
        // sequence mark are skipped.
        bool in_sequence = false;
        for (;;)
        {
            unsigned int c;
            if (!version2)
            {
                if (at + 2 > d.size())
                {
                    return Fail(path, "Unicode table cut short");
                }
                c = d[at] | d[at + 1] << 8;
                at += 2;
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
            else
            {
                if (at >= d.size())
                {
                    return Fail(path, "Unicode table cut short");
                }
                const uint8_t b = d[at];
                // 0xFF and 0xFE never occur in UTF-8, so they can be tested before the bytes are
                // decoded.
                if (b == 0xFF)
                {
                    at++;
                    break;
                }
                if (b == 0xFE)
                {
                    at++;
                    in_sequence = true;
                    continue;
                }
                const size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
                if (at + len > d.size())
                {
                    return Fail(path, "Unicode table cut short");
                }
                // The mask strips the length bits of the lead byte. For E2 94 80, len is 3 and the
                // mask 0x0F, giving 2, then 0x94, then 0x2500.
                c = len == 1 ? b : b & (0x7F >> len);
                for (size_t i = 1; i < len; i++)
                {
                    c = c << 6 | (d[at + i] & 0x3F);
                }
                at += len;
            }
            if (!in_sequence)
            {
                // emplace keeps an existing entry, so when two glyphs claim a character the
                // lower-numbered one wins.
                font.glyph_of.emplace(c, glyph);
            }
        }
    }
    return true;
}

// PSF rows have the leftmost pixel in bit 7, the output in bit 0: 0xC0 becomes 0x03.
uint8_t ReverseBits(uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; i++)
    {
        if (b & (0x80 >> i))
        {
            r |= (uint8_t)(1 << i);
        }
    }
    return r;
}

// Shades, box lines and blocks of code page 437, which must touch their neighbours.
bool IsLineDrawing(int code)
{
    return code >= 0xB0 && code <= 0xDF;
}

} // namespace

// Exit code 2 means wrong usage, 1 any other failure. The output is opened only after all glyphs
// are found, so a bad font leaves an earlier output file as it was.
int main(int argc, char **argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: make_font OUTPUT.cpp FONT.psf.gz ...\n");
        return 2;
    }
    std::vector<psf_font_t> fonts(argc - 2);
    for (int i = 2; i < argc; i++)
    {
        if (!LoadPsf(argv[i], fonts[i - 2]))
        {
            return 1;
        }
    }

    // Starts zeroed, and character 0 is skipped below, so its glyph stays blank.
    std::vector<uint8_t> out(256 * GLYPH_H, 0);
    for (int code = 1; code < 256; code++)
    {
        const psf_font_t *font = nullptr;
        unsigned int glyph = 0;
        for (const psf_font_t &f : fonts)
        {
            auto it = f.glyph_of.find(code_page_to_unicode[code]);
            if (it != f.glyph_of.end())
            {
                font = &f;
                glyph = it->second;
                break;
            }
        }
        if (font == nullptr)
        {
            std::fprintf(stderr, "make_font: no font has U+%04X (character %d)\n", code_page_to_unicode[code],
                         code);
            return 1;
        }
        const uint8_t *rows = &font->data[font->glyph_start + (size_t)glyph * font->bytes_per_glyph];
        // A 16-row face gets one blank row above and one below; with 15 rows the odd one goes
        // below.
        const unsigned int top = (GLYPH_H - font->height) / 2;
        uint8_t *dest = &out[(size_t)code * GLYPH_H];
        for (unsigned int y = 0; y < font->height; y++)
        {
            dest[top + y] = ReverseBits(rows[y]);
        }
        if (IsLineDrawing(code))
        {
            for (unsigned int y = 0; y < top; y++)
            {
                // Repeating the edge row carries a vertical bar on to the cell's border, while a
                // blank edge stays blank.
                dest[y] = dest[top];
            }
            for (unsigned int y = top + font->height; y < GLYPH_H; y++)
            {
                dest[y] = dest[top + font->height - 1];
            }
        }
    }
    for (unsigned int y = 0; y < GLYPH_H; y++)
    {
        if (out[' ' * GLYPH_H + y] != 0)
        {
            std::fprintf(stderr, "make_font: the space is not blank\n");
            return 1;
        }
    }

    FILE *f = std::fopen(argv[1], "w");
    if (f == nullptr)
    {
        std::fprintf(stderr, "make_font: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(f, "// Generated at build time by make_font from console fonts; not edited by hand.\n"
                    "#include \"textui/txt_main.h\"\n\nconst uint8_t normal_font_data[256 * 18] = {\n");
    for (int code = 0; code < 256; code++)
    {
        std::fprintf(f, "   ");
        for (unsigned int y = 0; y < GLYPH_H; y++)
        {
            std::fprintf(f, " 0x%02X,", out[(size_t)code * GLYPH_H + y]);
        }
        std::fprintf(f, " // %d\n", code);
    }
    std::fprintf(f, "};\n");
    // fclose writes out what is still buffered, so a failure there must also fail the build step.
    return std::fclose(f) == 0 ? 0 : 1;
}
