// Builder for big-font lumps (FON2) made in code: header, kerning, widths
// (one per character or one shared), palette and run-length coded glyphs,
// so that the font loader's tests and the fuzz seeds start from fonts laid
// out as the loader reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kvtest
{

struct Fon2Font
{
    int first = 'A';
    int last = 'Z';
    int16_t height = 4;
    // One width per character first..last; with constant set, the first is
    // the only one written and every glyph has it.
    std::vector<uint16_t> widths;
    bool constant = false;
    std::optional<int16_t> kerning; // written (flags byte 1) when set
    // R G B per palette entry, entry 0 the transparent colour; at least one
    // entry and at most 256.
    std::vector<uint8_t> palette = {0, 0, 0, 255, 255, 255};
    // Glyph c's pixels, width x height palette entries row after row; when
    // empty, every pixel of every glyph is entry 1.
    std::vector<std::vector<uint8_t>> pixels;
};

// Run-length code of pixels: runs of three or more equal pixels as repeats,
// the rest as literals, every code of at most 128 pixels.
std::vector<uint8_t> Fon2Runs(const std::vector<uint8_t> &pixels);

std::vector<uint8_t> MakeFon2(const Fon2Font &font);

} // namespace kvtest
