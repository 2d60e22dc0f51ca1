// Builders for WAD files and the lumps that go in them, so that tests make
// their own data in code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvtest
{

struct Lump
{
    std::string name;           // up to 8 characters
    std::vector<uint8_t> data;
};

// Little-endian numbers, appended to out or written at pos (PutLE16 writes
// the low 16 bits of v).
void PutLE16(std::vector<uint8_t> &out, uint32_t v);
void PutLE32(std::vector<uint8_t> &out, uint32_t v);
void SetLE32(std::vector<uint8_t> &out, size_t pos, uint32_t v);

// A whole WAD: "IWAD" or "PWAD" header, the lump data, then the directory.
std::vector<uint8_t> BuildWad(const std::vector<Lump> &lumps, bool iwad = false);

// A WAD holding empty lumps of the given names.
std::vector<uint8_t> WadWith(const std::vector<std::string> &names, bool iwad = false);

// count palettes of 768 bytes.  Palette 0 is a known, distinct ramp:
// colour i is (i, 255 - i, (i * 7) & 255); palette n > 0 adds n * 16 to
// every component (wrapping).
std::vector<uint8_t> MakePlaypal(int count = 14);

// count colour maps of 256 bytes; map n maps index i to (i + n) & 255.
std::vector<uint8_t> MakeColormap(int count = 34);

// Column patch of w x h; pixels[x + y * w] is a palette index, or -1 for a
// transparent pixel.  Each column is a series of posts of opaque runs.
std::vector<uint8_t> MakePatch(int w, int h, const std::vector<int> &pixels, int leftoffset = 0,
                               int topoffset = 0);

// A w x h patch of one colour, with its offsets.
std::vector<uint8_t> SolidPicture(int w, int h, int colour, int leftoffset = 0, int topoffset = 0);

// Flat of size bytes with the pattern (base + i) & 255.
std::vector<uint8_t> MakeFlat(uint8_t base = 0, int size = 4096);

// What the renderer's start-up needs for wall textures: PNAMES naming one
// patch "KVWALL", that patch (w x h, every pixel index 100 + n % 50 of its
// column n), and TEXTURE1 with a texture "AASTINKY" (number 0, the one that
// means "no texture") followed by one texture per name, each w x h and made
// of the patch.  Three lumps, in that order.
std::vector<Lump> MakeTextureLumps(const std::vector<std::string> &names, int w = 64, int h = 128);

// The pictures the status bar's start-up requires of the base data, in its
// order: 40 faces of five pain levels, "STFGOD0", "STFDEAD0", then the four
// face backgrounds "STFB0" .. "STFB3".
std::vector<std::string> StatusBarFaceNames();

// The bytes of a string, without a terminator.
std::vector<uint8_t> Bytes(std::string_view s);

} // namespace kvtest
