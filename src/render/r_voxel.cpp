// Voxel models.  At start-up every sprite frame may be replaced by a model
// from the voxel namespace (lump name: sprite name and frame letter, '\'
// written '^'), as long as the model's file is not older than the frame's
// sprite.  Models are read from the first resolution level of KVX lumps and
// checked before use: the tables must fit before the palette, every column
// entry must point into the slab area, entries must not decrease along a
// column, every slab must end inside its column and columns may share only
// whole slabs.  A model that fails is
// skipped (its frame is drawn as the sprite) with a debug message.
#include <algorithm>
#include <cstring>
#include <vector>

#include "state/p_info.h"
#include "core/i_system.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "menus/m_menu.h"
#include "render/r_data.h"
#include "render/r_main.h"
#include "render/r_settings.h"
#include "render/r_things.h"
#include "render/r_voxel.h"

voxel_t ***all_voxels;
int voxels_found;
byte dummy_translation[256];

// The identity is in place before VX_Init for drawing without start-up.
static const bool dummy_translation_ready = [] {
    for (int i = 0; i < 256; ++i)
    {
        dummy_translation[i] = byte(i);
    }
    return true;
}();

namespace
{

constexpr int KVX_HEADER = 28;
constexpr int KVX_PALETTE = 768;

uint32_t ReadLong(const byte *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t ReadShort(const byte *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// Nearest game colour for each KVX colour (6-bit components); on equal
// distances the lower index wins.
void MapPalette(const byte *kvx_palette, const byte *playpal, byte *map)
{
    for (int i = 0; i < 256; ++i)
    {
        const int r = kvx_palette[i * 3] * 4, g = kvx_palette[i * 3 + 1] * 4, b = kvx_palette[i * 3 + 2] * 4;
        int best = 0;
        int best_dist = INT32_MAX;
        for (int k = 0; k < 256; ++k)
        {
            const int dr = r - playpal[k * 3], dg = g - playpal[k * 3 + 1], db = b - playpal[k * 3 + 2];
            const int dist = dr * dr + dg * dg + db * db;
            if (dist < best_dist)
            {
                best_dist = dist;
                best = k;
            }
        }
        map[i] = byte(best);
    }
}

voxel_t *Reject(const char *why)
{
    I_Printf(PRINT_DEBUG, "VX_Decode: bad voxel model (%s)\n", why);
    return nullptr;
}

} // namespace

voxel_t *VX_DecodeWithPalette(const byte *data, int size, const byte *playpal)
{
    if (data == nullptr || size <= 807)
    {
        return Reject("too short");
    }
    const int xsize = int(ReadLong(data + 4) & 0xFF);
    const int ysize = int(ReadLong(data + 8) & 0xFF);
    const int zsize = int(ReadLong(data + 12) & 0xFF);
    if (xsize == 0 || ysize == 0 || zsize == 0)
    {
        return Reject("zero size");
    }

    // Offsets below are relative to KVX_HEADER, like the file's own.
    const int64_t xstarts_size = 4 * int64_t(xsize + 1);
    const int64_t tables_end = xstarts_size + 2 * int64_t(xsize) * (ysize + 1);
    const int64_t slab_end = int64_t(size) - KVX_PALETTE - KVX_HEADER;
    if (tables_end > slab_end)
    {
        return Reject("tables do not fit");
    }

    const byte *xstarts = data + KVX_HEADER;
    const byte *runstarts = xstarts + xstarts_size;
    const int entries = xsize * (ysize + 1);
    std::vector<int64_t> entry(size_t(entries), 0);
    int64_t smallest = INT64_MAX, largest = INT64_MIN;
    for (int x = 0; x < xsize; ++x)
    {
        const int64_t column = ReadLong(xstarts + 4 * x) & 0xFFFFFF;
        for (int y = 0; y <= ysize; ++y)
        {
            const int64_t e = column + ReadShort(runstarts + 2 * (int64_t(x) * (ysize + 1) + y));
            if (e < tables_end || e > slab_end)
            {
                return Reject("column outside the slab data");
            }
            if (y > 0 && e < entry[size_t(y - 1) * xsize + x])
            {
                return Reject("column entries out of order");
            }
            entry[size_t(y) * xsize + x] = e;
            smallest = std::min(smallest, e);
            largest = std::max(largest, e);
        }
    }
    if (largest - smallest <= 0)
    {
        return Reject("no slab data");
    }

    // Every slab must end inside its column.  Columns may share slabs, but
    // a byte one column reads as part of a slab's header must not be read
    // otherwise by another, or recolouring would change the slab framing
    // the walks below and the drawers rely on.  A slab seen before (same
    // start) is the same bytes and is not marked again.
    enum : byte
    {
        UNUSED,
        START,
        HEADER,
        COLOUR
    };
    std::vector<byte> role(size_t(largest - smallest), UNUSED);
    for (int x = 0; x < xsize; ++x)
    {
        for (int y = 0; y < ysize; ++y)
        {
            int64_t p = entry[size_t(y) * xsize + x];
            const int64_t end = entry[size_t(y + 1) * xsize + x];
            while (p < end)
            {
                if (p + 3 > end || p + 3 + xstarts[p + 1] > end)
                {
                    return Reject("slab overruns its column");
                }
                const int64_t next = p + 3 + xstarts[p + 1];
                if (role[size_t(p - smallest)] != START)
                {
                    for (int64_t i = p; i < next; ++i)
                    {
                        byte &r = role[size_t(i - smallest)];
                        if (r != UNUSED)
                        {
                            return Reject("slabs of two columns overlap");
                        }
                        r = i == p ? START : i < p + 3 ? HEADER : COLOUR;
                    }
                }
                p = next;
            }
        }
    }

    byte map[256];
    MapPalette(data + size - KVX_PALETTE, playpal, map);

    voxel_t *v = static_cast<voxel_t *>(Z_Malloc(sizeof(voxel_t), TAG_STATIC, nullptr));
    v->xsize = xsize;
    v->ysize = ysize;
    v->zsize = zsize;
    v->xpivot = fixed_t((ReadLong(data + 16) & 0xFFFF) << 8);
    v->ypivot = fixed_t((ReadLong(data + 20) & 0xFFFF) << 8);
    v->zpivot = fixed_t((ReadLong(data + 24) & 0xFFFF) << 8);
    v->offsets = static_cast<int32_t *>(Z_Malloc(sizeof(int32_t) * size_t(entries), TAG_STATIC, nullptr));
    for (int i = 0; i < entries; ++i)
    {
        v->offsets[i] = int32_t(entry[size_t(i)] - smallest);
    }
    const size_t length = size_t(largest - smallest);
    v->data = static_cast<byte *>(Z_Malloc(length, TAG_STATIC, nullptr));
    memcpy(v->data, xstarts + smallest, length);

    // Each colour once, however many columns share it.
    for (size_t i = 0; i < length; ++i)
    {
        if (role[i] == COLOUR)
        {
            v->data[i] = map[v->data[i]];
        }
    }
    return v;
}

voxel_t *VX_Decode(const byte *data, int size)
{
    const int lump = W_CheckNumForName("PLAYPAL", LUMPNS_GLOBAL);
    if (lump < 0 || W_LumpLength(lump) < KVX_PALETTE)
    {
        I_Error("%.8s not found!", "PLAYPAL");
    }
    const byte *playpal = static_cast<const byte *>(W_CacheLumpNum(lump, TAG_CACHE));
    return VX_DecodeWithPalette(data, size, playpal);
}

void VX_FreeModel(voxel_t *model)
{
    if (model != nullptr)
    {
        Z_Free(model->offsets);
        Z_Free(model->data);
        Z_Free(model);
    }
}

void VX_Init(void)
{
    all_voxels = static_cast<voxel_t ***>(Z_Calloc(size_t(std::max(num_sprites, 1)), sizeof(*all_voxels), TAG_STATIC));
    for (int s = 0; s < num_sprites; ++s)
    {
        all_voxels[s] = static_cast<voxel_t **>(Z_Calloc(VX_MAX_FRAMES, sizeof(voxel_t *), TAG_STATIC));
    }
    I_Printf(PRINT_INFO, "Loading voxels... ");

    for (int s = 0; s < num_sprites; ++s)
    {
        if (sprnames == nullptr || sprnames[s] == nullptr)
        {
            continue;
        }
        for (int f = 0; f < VX_MAX_FRAMES; ++f)
        {
            char name[9] = {};
            strncpy(name, sprnames[s], 7);
            const size_t len = strlen(name);
            const char letter = char('A' + f);
            name[len] = letter == '\\' ? '^' : letter;
            const int lump = W_CheckNumForName(name, LUMPNS_VOXELS);
            if (lump < 0)
            {
                break;
            }
            // A model replaces a sprite only from the sprite's own file or a
            // later one; a frame the sprite lacks has nothing to compare.
            if (sprites != nullptr && f < sprites[s].numframes && sprites[s].spriteframes[f].lump[0] >= 0)
            {
                const int sprite_lump = firstspritelump + sprites[s].spriteframes[f].lump[0];
                if (sprite_lump < numlumps && lumpinfo[lump].file_number < lumpinfo[sprite_lump].file_number)
                {
                    break;
                }
            }
            const byte *data = static_cast<const byte *>(W_CacheLumpNum(lump, TAG_CACHE));
            voxel_t *model = VX_Decode(data, W_LumpLength(lump));
            if (model != nullptr)
            {
                voxels_found = 1;
            }
            else
            {
                I_Printf(PRINT_DEBUG, "VX_Init: voxel model %s skipped\n", name);
            }
            all_voxels[s][f] = model;
        }
    }

    voxels_rendering = default_voxels_rendering;
    VX_SetVoxelRenderingMode();

    if (voxels_found)
    {
        I_Printf(PRINT_INFO, "done.\n");
    }
    else
    {
        voxels_rendering = 0;
        DisableItem(1, setup_page_general_display, "voxels_rendering");
        DisableItem(1, setup_page_general_display, "bounded_voxels_rendering");
        I_Printf(PRINT_INFO, "not found.\n");
    }

    for (int i = 0; i < 256; ++i)
    {
        dummy_translation[i] = byte(i);
    }
}
