// Build-time maker of the resource package kestro-vark.pk3.  Some lumps of
// the package are computed rather than kept in the source tree; this host
// program writes them into a folder of the build tree, then zips the files
// of both trees into the package.  The package is byte-identical from build
// to build, on any machine: entries in sorted path order, one fixed time
// stamp (the zip keeps local times, so the maker writes it in UTC whatever
// the builder's time zone), fixed attributes and compression.
//
//   kv_resgen <tree files folder> <generated folder> <package path> [<console font>]
//
// To add a computed lump, add a row to generated_lumps below (the HUD's
// pictures drawn in code have their own table in kv_hudpics.cpp, and the
// alternative HUD's text font is rasterised by kv_digfont.cpp from the
// console font named by the fourth argument, by default the one the build
// was configured with).

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <zip.h>

#include "kv_digfont.h"
#include "kv_hudpics.h"

namespace fs = std::filesystem;

namespace
{

typedef std::vector<uint8_t> (*lump_maker_t)(void);

// A translation table mapping every palette index to itself.  The colour
// ranges are computed from the palette at start-up; the package's range
// lumps only have to exist.
std::vector<uint8_t> IdentityTable(void)
{
    std::vector<uint8_t> table(256);
    for (int i = 0; i < 256; i++)
    {
        table[i] = (uint8_t)i;
    }
    return table;
}

// --- PNG pictures ------------------------------------------------------------
// A small RGBA PNG writer: the image data goes into stored (uncompressed)
// deflate blocks, so no compressor is needed.

struct rgba_t
{
    uint8_t r, g, b, a;
};

uint32_t Crc32(const uint8_t *data, size_t length, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < length; i++)
    {
        crc ^= data[i];
        for (int k = 0; k < 8; k++)
        {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void PutBE32(std::vector<uint8_t> &out, uint32_t value)
{
    out.push_back((uint8_t)(value >> 24));
    out.push_back((uint8_t)(value >> 16));
    out.push_back((uint8_t)(value >> 8));
    out.push_back((uint8_t)value);
}

void PutChunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data)
{
    PutBE32(out, (uint32_t)data.size());
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBE32(out, Crc32(body.data(), body.size()));
}

std::vector<uint8_t> EncodePNG(const std::vector<rgba_t> &pixels, int width, int height)
{
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; y++)
    {
        raw.push_back(0); // no filter
        for (int x = 0; x < width; x++)
        {
            const rgba_t &p = pixels[(size_t)y * width + x];
            raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
        }
    }
    std::vector<uint8_t> zdata = {0x78, 0x01};
    size_t pos = 0;
    do
    {
        const size_t n = std::min<size_t>(raw.size() - pos, 65535);
        const bool last = pos + n == raw.size();
        zdata.push_back(last ? 1 : 0);
        zdata.push_back((uint8_t)n);
        zdata.push_back((uint8_t)(n >> 8));
        zdata.push_back((uint8_t)~n);
        zdata.push_back((uint8_t)(~n >> 8));
        zdata.insert(zdata.end(), raw.begin() + (long)pos, raw.begin() + (long)(pos + n));
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw)
    {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBE32(zdata, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    PutBE32(ihdr, (uint32_t)width);
    PutBE32(ihdr, (uint32_t)height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA
    PutChunk(png, "IHDR", ihdr);
    PutChunk(png, "IDAT", zdata);
    PutChunk(png, "IEND", {});
    return png;
}

// The notification box: a dark bevelled panel for one line of small text.
std::vector<uint8_t> NotificationBox(void)
{
    constexpr int width = 280, height = 28;
    std::vector<rgba_t> pixels((size_t)width * height, rgba_t{22, 22, 28, 255});
    for (int y = 0; y < height; y++)
    {
        for (int x = 0; x < width; x++)
        {
            rgba_t &p = pixels[(size_t)y * width + x];
            if (x < 2 || y < 2)
            {
                p = {96, 96, 108, 255};
            }
            if (x >= width - 2 || y >= height - 2)
            {
                p = {6, 6, 8, 255};
            }
        }
    }
    return EncodePNG(pixels, width, height);
}

// The options screens' restore-defaults button: a framed 16 x 16 square
// holding a turning arrow; lit is its bright blink phase.
std::vector<uint8_t> ResetButton(bool lit)
{
    constexpr int size = 16;
    static const char *const arrow[10] = {
        "...XXXX...", "..X....X..", ".X......X.", ".X......XX", ".X.....XXX",
        ".X........", ".X......X.", "..X....X..", "...XXXX...", "..........",
    };
    const rgba_t face = lit ? rgba_t{150, 150, 170, 255} : rgba_t{70, 70, 84, 255};
    const rgba_t mark = lit ? rgba_t{255, 240, 120, 255} : rgba_t{200, 180, 90, 255};
    std::vector<rgba_t> pixels((size_t)size * size, face);
    for (int y = 0; y < size; y++)
    {
        for (int x = 0; x < size; x++)
        {
            rgba_t &p = pixels[(size_t)y * size + x];
            if (x == 0 || y == 0)
            {
                p = {200, 200, 214, 255};
            }
            else if (x == size - 1 || y == size - 1)
            {
                p = {10, 10, 14, 255};
            }
            else if (x >= 3 && x < 13 && y >= 3 && y < 13 && arrow[y - 3][x - 3] == 'X')
            {
                p = mark;
            }
        }
    }
    return EncodePNG(pixels, size, size);
}

std::vector<uint8_t> ResetButtonDark(void)
{
    return ResetButton(false);
}

std::vector<uint8_t> ResetButtonLit(void)
{
    return ResetButton(true);
}

// The dark panel under the palette preview, 88 x 88.
std::vector<uint8_t> PalettePanel(void)
{
    constexpr int size = 88;
    std::vector<rgba_t> pixels((size_t)size * size, rgba_t{16, 16, 20, 255});
    for (int y = 0; y < size; y++)
    {
        for (int x = 0; x < size; x++)
        {
            if (x == 0 || y == 0 || x == size - 1 || y == size - 1)
            {
                pixels[(size_t)y * size + x] = {70, 70, 80, 255};
            }
        }
    }
    return EncodePNG(pixels, size, size);
}

// The palette preview: 16 x 16 cells of 5 x 5 pixels where cell i holds
// palette index i.  Written as a patch lump of palette indices (a PNG's
// colours would be mapped to their nearest palette entries); its offsets
// place it 4 pixels inside the 88 x 88 panel.
std::vector<uint8_t> PaletteGrid(void)
{
    constexpr int cell = 5, size = 16 * cell;
    std::vector<uint8_t> out;
    auto put16 = [&out](int v) {
        out.push_back((uint8_t)(v & 0xff));
        out.push_back((uint8_t)((v >> 8) & 0xff));
    };
    put16(size);
    put16(size);
    put16(-4);
    put16(-4);
    const size_t table = out.size();
    out.resize(table + 4 * size);
    for (int x = 0; x < size; x++)
    {
        const uint32_t offset = (uint32_t)out.size();
        for (int b = 0; b < 4; b++)
        {
            out[table + 4 * x + b] = (uint8_t)(offset >> (8 * b));
        }
        out.push_back(0);          // top
        out.push_back((uint8_t)size); // length
        out.push_back(0);          // padding
        for (int y = 0; y < size; y++)
        {
            out.push_back((uint8_t)((y / cell) * 16 + x / cell));
        }
        out.push_back(0);    // padding
        out.push_back(0xff); // end of column
    }
    return out;
}

// The title picture: the program's name in block letters of 5 x 7 cells,
// two lines, shaded from yellow to red with a dark rim.
std::vector<uint8_t> TitleLogo(void)
{
    static const std::map<char, std::array<const char *, 7>> glyphs = {
        {'K', {"X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"}},
        {'E', {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"}},
        {'S', {".XXXX", "X....", "X....", ".XXX.", "....X", "....X", "XXXX."}},
        {'T', {"XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."}},
        {'R', {"XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"}},
        {'O', {".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
        {'V', {"X...X", "X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."}},
        {'A', {".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"}},
    };
    constexpr int sx = 6, sy = 4, width = 6 * 6 * sx - sx + 2, height = 2 * (7 * sy + 2);
    static const char *const lines[2] = {"KESTRO", "VARK"};
    std::vector<bool> on((size_t)width * height, false);
    for (int line = 0; line < 2; line++)
    {
        const int len = (int)std::string(lines[line]).size();
        const int left = (width - 2 - (len * 6 - 1) * sx) / 2;
        const int top = line * (7 * sy + 2);
        for (int c = 0; c < len; c++)
        {
            const auto &rows = glyphs.at(lines[line][c]);
            for (int gy = 0; gy < 7; gy++)
            {
                for (int gx = 0; gx < 5; gx++)
                {
                    if (rows[gy][gx] != 'X')
                    {
                        continue;
                    }
                    for (int y = 0; y < sy; y++)
                    {
                        for (int x = 0; x < sx; x++)
                        {
                            on[(size_t)(top + gy * sy + y) * width + left + (c * 6 + gx) * sx + x] = true;
                        }
                    }
                }
            }
        }
    }
    std::vector<rgba_t> pixels((size_t)width * height, rgba_t{0, 0, 0, 0});
    for (int y = 0; y < height; y++)
    {
        for (int x = 0; x < width; x++)
        {
            if (on[(size_t)y * width + x])
            {
                const int row = y % (7 * sy + 2);
                pixels[(size_t)y * width + x] = {255, (uint8_t)(230 - row * 6), (uint8_t)(60 - row), 255};
            }
            else
            {
                // The rim: one pixel right and below the letters.
                const bool left = x > 0 && on[(size_t)y * width + x - 1];
                const bool up = y > 0 && on[(size_t)(y - 1) * width + x];
                if (left || up)
                {
                    pixels[(size_t)y * width + x] = {40, 8, 4, 255};
                }
            }
        }
    }
    return EncodePNG(pixels, width, height);
}

struct generated_lump_t
{
    const char *path; // inside the package
    lump_maker_t make;
};

const generated_lump_t generated_lumps[] = {
    {"all-all/crbrick.lmp", IdentityTable},  {"all-all/crtan.lmp", IdentityTable},
    {"all-all/crgray.lmp", IdentityTable},   {"all-all/crgreen.lmp", IdentityTable},
    {"all-all/crbrown.lmp", IdentityTable},  {"all-all/crgold.lmp", IdentityTable},
    {"all-all/crred.lmp", IdentityTable},    {"all-all/crblue.lmp", IdentityTable},
    {"all-all/crorange.lmp", IdentityTable}, {"all-all/cryellow.lmp", IdentityTable},
    {"all-all/crblue2.lmp", IdentityTable},  {"all-all/crblack.lmp", IdentityTable},
    {"all-all/crpurple.lmp", IdentityTable}, {"all-all/crwhite.lmp", IdentityTable},
    {"all-all/m_vbox.png", NotificationBox},
    {"all-all/m_butt1.png", ResetButtonDark},
    {"all-all/m_butt2.png", ResetButtonLit},
    {"all-all/kt_palbg.png", PalettePanel},
    {"all-all/kt_palet.lmp", PaletteGrid},
    {"all-all/m_vark.png", TitleLogo},
};

// 2000-01-01 00:00:00 UTC.
constexpr time_t package_time = 946684800;

[[noreturn]] void Fail(const std::string &message)
{
    std::fprintf(stderr, "kv_resgen: %s\n", message.c_str());
    std::exit(1);
}

std::vector<uint8_t> ReadWhole(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        Fail("cannot read " + path.string());
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes through a temporary file renamed over the target.
void WriteWhole(const fs::path &path, const std::vector<uint8_t> &data)
{
    fs::create_directories(path.parent_path());
    const fs::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data.data()), (std::streamsize)data.size());
        if (!out)
        {
            Fail("cannot write " + temp.string());
        }
    }
    fs::rename(temp, path);
}

// Every regular file below root, by path relative to it ('/' separators).
void Collect(const fs::path &root, std::map<std::string, fs::path> &files, const char *tree)
{
    if (!fs::is_directory(root))
    {
        return;
    }
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root))
    {
        if (!entry.is_regular_file())
        {
            continue;
        }
        const std::string relative = fs::relative(entry.path(), root).generic_string();
        if (!files.emplace(relative, entry.path()).second)
        {
            Fail(relative + " is both a kept and a generated file (" + tree + ")");
        }
    }
}

void WritePackage(const fs::path &output, const std::map<std::string, fs::path> &files)
{
    fs::create_directories(output.parent_path());
    std::error_code ec;
    fs::remove(output, ec);
    int error = 0;
    zip_t *zip = zip_open(output.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr)
    {
        Fail("cannot create " + output.string());
    }
    // The buffers live until zip_close writes them.
    std::vector<std::vector<uint8_t>> contents;
    contents.reserve(files.size());
    for (const auto &[name, path] : files)
    {
        contents.push_back(ReadWhole(path));
        const std::vector<uint8_t> &data = contents.back();
        zip_source_t *source = zip_source_buffer(zip, data.empty() ? nullptr : data.data(), data.size(), 0);
        if (source == nullptr)
        {
            Fail("cannot add " + name);
        }
        const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
        {
            zip_source_free(source);
            Fail("cannot add " + name);
        }
        const zip_uint64_t i = (zip_uint64_t)index;
        if (zip_file_set_mtime(zip, i, package_time, 0) != 0
            || zip_set_file_compression(zip, i, ZIP_CM_DEFLATE, 9) != 0
            || zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16) != 0)
        {
            Fail("cannot set the attributes of " + name);
        }
    }
    if (zip_close(zip) != 0)
    {
        Fail("cannot write " + output.string() + ": " + zip_strerror(zip));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The zip's time stamps are local times: UTC's, on any machine.
    setenv("TZ", "UTC0", 1);
    tzset();
    if (argc != 4 && argc != 5)
    {
        std::fprintf(stderr,
                     "usage: kv_resgen <tree files folder> <generated folder> <package path> [<console font>]\n");
        return 2;
    }
    const fs::path tree = argv[1], generated = argv[2], output = argv[3];
    std::string font_error;
    const std::vector<digfont_glyph_t> digits = MakeDigitFont(argc == 5 ? argv[4] : KV_DIGIT_FONT, &font_error);
    if (digits.empty())
    {
        Fail(font_error + " (the alternative HUD's font is made from it: install console-setup-linux)");
    }

    // Only the lumps of the table: files left by an older table go.
    std::error_code ec;
    fs::remove_all(generated, ec);
    for (const generated_lump_t &lump : generated_lumps)
    {
        WriteWhole(generated / lump.path, lump.make());
    }
    for (int i = 0; i < num_hud_pictures; i++)
    {
        WriteWhole(generated / hud_pictures[i].path, hud_pictures[i].make());
    }
    for (const digfont_glyph_t &glyph : digits)
    {
        WriteWhole(generated / glyph.path, glyph.png);
    }

    std::map<std::string, fs::path> files;
    Collect(tree, files, "kept");
    Collect(generated, files, "generated");
    WritePackage(output, files);
    return 0;
}
