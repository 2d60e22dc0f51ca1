// Fuzzes the big-font loader: the input is the "DBIGFONT" lump (FON2), put
// in a WAD after a palette that its colours are matched against, and loaded
// as the menu start-up loads it.  A font that loads must match its header:
// one entry per character, and for each glyph of a nonzero width a column
// patch of that width and the font's height whose posts stay inside it; a
// font that does not load leaves none.  The font is freed after every input.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/i_system.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "fuzz_checks.h"
#include "fuzz_harness.h"
#include "menus/m_menu.h"

namespace
{

// A palette of distinct colours, for the nearest-colour matching.
std::string Palette()
{
    std::string playpal;
    for (int i = 0; i < 256; i++)
    {
        playpal.push_back(char(i));
        playpal.push_back(char(255 - i));
        playpal.push_back(char(i * 7));
    }
    return playpal;
}

// Walks every post of every column: each is read whole, and no column
// holds more pixels than the glyph is high.
void WalkGlyph(const patch_t *patch, int width, int height)
{
    kvfuzz::Check(uint16_t(patch->width) == width && patch->height == height);
    kvfuzz::Check(patch->leftoffset == 0 && patch->topoffset == 0);
    const byte *base = reinterpret_cast<const byte *>(patch);
    unsigned sum = 0;
    for (int x = 0; x < width; x++)
    {
        const byte *post = base + patch->columnofs[x];
        int pixels = 0;
        while (post[0] != 255)
        {
            const int length = post[1];
            for (int k = 0; k < length; k++)
            {
                sum += post[3 + k];
            }
            pixels += length;
            kvfuzz::Check(pixels <= height);
            post += length + 4;
        }
    }
    (void)sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string playpal = Palette();
    verbosity = PRINT_ALWAYS;

    const std::string wad =
        kvfuzz::LumpsWad({{"PLAYPAL", playpal}, {"DBIGFONT", std::string(reinterpret_cast<const char *>(data), size)}});
    kvfuzz::RunWithWad("bigfont.wad", wad, [&] {
        bigfont_priority = -1;
        MN_LoadBigFont();
        kvfuzz::Check(bigfont_priority >= 0);
        if (numchars == 0)
        {
            kvfuzz::Check(chars == nullptr);
            return;
        }
        // Header: height, first and last character at 4, 6 and 7.
        kvfuzz::Check(size > 11);
        kvfuzz::Check(bigfont_height == int16_t(data[4] | data[5] << 8) && bigfont_height > 0);
        kvfuzz::Check(firstc == data[6] && numchars == data[7] - data[6] + 1);
        kvfuzz::Check(upper == (data[7] < 'z'));
        for (int i = 0; i < numchars; i++)
        {
            kvfuzz::Check((chars[i].width == 0) == (chars[i].patch == nullptr));
            if (chars[i].patch)
            {
                WalkGlyph(chars[i].patch, chars[i].width, bigfont_height);
            }
        }
    });
    MN_FreeBigFont();
    bigfont_priority = -1;
    W_ResetDirectory();
    return 0;
}
