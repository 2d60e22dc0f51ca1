// Feeds arbitrary bytes to the picture readers: as a picture lump (PNG
// conversion or a column patch), through the patch check, and as a flat.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/i_system.h"
#include "core/v_patch.h"
#include "core/v_png.h"
#include "core/w_internal.h"
#include "core/w_wad.h"

namespace
{

byte playpal[768];
// A 1 x 1 picture whose only column is empty.
const byte empty_sprite[] = {1, 0, 1, 0, 0, 0, 0, 0, 12, 0, 0, 0, 255};

void AddLump(const char *name, const void *data, size_t size)
{
    lumpinfo_t entry = {};
    memcpy(entry.name, name, strnlen(name, 8));
    entry.size = (int32_t)size;
    entry.data = static_cast<const byte *>(data);
    W_AppendLump(&entry);
}

// Walks the posts of a lump that passed the patch check, within its size.
void WalkPosts(const byte *patch, size_t size)
{
    const int width = (int16_t)(patch[0] | (patch[1] << 8));
    unsigned sum = 0;
    for (int x = 0; x < width; x++)
    {
        const byte *p = patch + 8 + 4 * x;
        size_t at = p[0] | (p[1] << 8) | (p[2] << 16) | ((size_t)p[3] << 24);
        while (at < size && patch[at] != 255 && at + 1 < size)
        {
            const size_t length = patch[at + 1];
            for (size_t k = 0; k < length && at + 3 + k < size; k++)
            {
                sum += patch[at + 3 + k];
            }
            at += length + 4;
        }
    }
    (void)sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool initialised = false;
    if (!initialised)
    {
        verbosity = PRINT_ALWAYS;  // keep decoder messages out of the log
        for (int i = 0; i < 256; i++)
        {
            playpal[i * 3] = (byte)i;
            playpal[i * 3 + 1] = (byte)(255 - i);
            playpal[i * 3 + 2] = (byte)(i * 7);
        }
        initialised = true;
    }
    if (size > (64u << 20))
    {
        return 0;
    }

    W_ResetDirectory();
    AddLump("PLAYPAL", playpal, sizeof(playpal));
    AddLump("S_START", nullptr, 0);
    AddLump("TNT1A0", empty_sprite, sizeof(empty_sprite));
    AddLump("S_END", nullptr, 0);
    AddLump("PIC", data, size);
    AddLump("FLAT", data, size);
    W_InitMultipleFiles();

    const int pic = W_CheckNumForName("PIC", LUMPNS_GLOBAL);
    const int flat = W_CheckNumForName("FLAT", LUMPNS_GLOBAL);

    if (V_LumpIsPatch(pic))
    {
        const byte *patch = reinterpret_cast<const byte *>(V_CachePatchNum(pic, TAG_CACHE));
        const int32_t length = lumpinfo[pic].cache_size ? lumpinfo[pic].cache_size : lumpinfo[pic].size;
        WalkPosts(patch, (size_t)length);
    }

    const byte *pixels = V_CacheFlatNum(flat, TAG_CACHE);
    const int32_t length = lumpinfo[flat].cache_size ? lumpinfo[flat].cache_size : lumpinfo[flat].size;
    unsigned sum = 0;
    for (int32_t i = 0; i < length; i++)
    {
        sum += pixels[i];
    }
    (void)sum;

    W_ResetDirectory();
    return 0;
}
