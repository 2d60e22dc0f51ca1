// Builder for big-font lumps (FON2) made in code; see fon2_builder.h.

#include "support/fon2_builder.h"

#include <algorithm>
#include <cstddef>

namespace kvtest
{

// Encodes a font description as a FON2 lump. MakeFon2 writes the header, optional kerning, widths
// and palette, then has Fon2Runs pack each glyph that has any area. Fon2Runs splits pixels into
// repeats of 3 to 128 and literal blocks of 1 to 128. Given pixels are not compared with the
// glyph's width and height, so a wrong length goes into the lump as it is.
std::vector<uint8_t> Fon2Runs(const std::vector<uint8_t> &pixels)
{
    std::vector<uint8_t> out;
    size_t at = 0;
    while (at < pixels.size())
    {
        size_t same = 1;
        while (at + same < pixels.size() && same < 128 && pixels[at + same] == pixels[at])
        {
            same++;
        }
        if (same >= 3)
        {
            // As a signed byte this is 1 - same: three equal pixels give 254 (-2), and 128 give
            // 129 (-127).
            out.push_back(static_cast<uint8_t>(257 - same));
            out.push_back(pixels[at]);
            at += same;
            continue;
        }
        // Literals up to the next run of three, at most 128.
        size_t end = at;
        // Fewer than three equal pixels start here, so the first pass cannot break and the block
        // holds at least one pixel.
        while (end < pixels.size() && end - at < 128)
        {
            if (end + 2 < pixels.size() && pixels[end] == pixels[end + 1] && pixels[end] == pixels[end + 2])
            {
                break;
            }
            end++;
        }
        // The count is stored less one: 5 literals give 4, and 128 give 127, which stays below the
        // repeat codes.
        out.push_back(static_cast<uint8_t>(end - at - 1));
        out.insert(out.end(), pixels.begin() + static_cast<std::ptrdiff_t>(at),
                   pixels.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    return out;
}

std::vector<uint8_t> MakeFon2(const Fon2Font &font)
{
    const uint16_t height = static_cast<uint16_t>(font.height);
    // The palette byte is the last colour's index: six palette bytes are two colours, stored as 1.
    std::vector<uint8_t> d = {'F',
                              'O',
                              'N',
                              '2',
                              static_cast<uint8_t>(height),
                              static_cast<uint8_t>(height >> 8),
                              static_cast<uint8_t>(font.first),
                              static_cast<uint8_t>(font.last),
                              static_cast<uint8_t>(font.constant ? 1 : 0),
                              0,
                              static_cast<uint8_t>(font.palette.size() / 3 - 1),
                              static_cast<uint8_t>(font.kerning ? 1 : 0)};
    if (font.kerning)
    {
        const uint16_t k = static_cast<uint16_t>(*font.kerning);
        d.push_back(static_cast<uint8_t>(k));
        d.push_back(static_cast<uint8_t>(k >> 8));
    }
    const int count = font.last - font.first + 1;
    // A constant font uses its first width for every glyph. A missing width counts as 0.
    auto width_of = [&](int i) -> uint16_t {
        const size_t at = font.constant ? 0 : static_cast<size_t>(i);
        return at < font.widths.size() ? font.widths[at] : 0;
    };
    for (int i = 0; i < (font.constant ? 1 : count); i++)
    {
        d.push_back(static_cast<uint8_t>(width_of(i)));
        d.push_back(static_cast<uint8_t>(width_of(i) >> 8));
    }
    d.insert(d.end(), font.palette.begin(), font.palette.end());
    for (int i = 0; i < count; i++)
    {
        // A negative height counts as 0 here, and a glyph without area adds no bytes.
        const size_t size = static_cast<size_t>(width_of(i)) * std::max<int>(font.height, 0);
        if (size == 0)
        {
            continue;
        }
        const size_t glyph = static_cast<size_t>(i);
        // A glyph with no pixels given is filled with colour 1 at exactly its size.
        const std::vector<uint8_t> runs =
            Fon2Runs(glyph < font.pixels.size() ? font.pixels[glyph] : std::vector<uint8_t>(size, 1));
        d.insert(d.end(), runs.begin(), runs.end());
    }
    return d;
}

} // namespace kvtest
