// Fuzzes the KVX reader: the input is decoded as a voxel model against a
// grey-ramp palette; a model that is accepted has every slab of every
// column walked, which must stay inside the model's data.
#include <cstddef>
#include <cstdint>

#include "core/i_system.h"
#include "render/r_voxel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS;
    static byte palette[768];
    for (int i = 0; i < 768; ++i)
    {
        palette[i] = byte(i / 3);
    }
    if (size > (size_t)INT32_MAX)
    {
        return 0;
    }
    voxel_t *v = VX_DecodeWithPalette(data, (int)size, palette);
    if (v != nullptr)
    {
        unsigned sum = 0;
        for (int x = 0; x < v->xsize; ++x)
        {
            for (int y = 0; y < v->ysize; ++y)
            {
                const byte *slab = v->data + v->offsets[y * v->xsize + x];
                const byte *end = v->data + v->offsets[(y + 1) * v->xsize + x];
                while (slab < end)
                {
                    for (int i = 0; i < slab[1]; ++i)
                    {
                        sum += slab[3 + i];
                    }
                    slab += 3 + slab[1];
                }
            }
        }
        (void)sum;
        VX_FreeModel(v);
    }
    return 0;
}
