// Column patches: conversion of PNG pictures, the patch check and the
// replacement picture for undecodable lumps.

#include "core/v_patch.h"

#include <algorithm>
#include <cstring>

#include "core/i_system.h"
#include "core/v_png.h"
#include "core/w_wad.h"

// Longest run of rows a top delta can express before a step is needed.
static constexpr int POST_STEP = 254;
static constexpr byte COLUMN_END = 255;
static constexpr int PATCH_HEADER = 8;
static constexpr int PATCH_MAX_SIDE = 16384;

static void WriteLE16(byte *p, int value)
{
    p[0] = (byte)(value & 0xff);
    p[1] = (byte)((value >> 8) & 0xff);
}

static void WriteLE32(byte *p, uint32_t value)
{
    p[0] = (byte)value;
    p[1] = (byte)(value >> 8);
    p[2] = (byte)(value >> 16);
    p[3] = (byte)(value >> 24);
}

static int ReadLE16(const byte *p)
{
    return (int16_t)(uint16_t)(p[0] | (p[1] << 8));
}

static uint32_t ReadLE32(const byte *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Writes the posts of column x to out (when not null) and returns their
// size in bytes, the end byte included.
static size_t EmitColumn(const byte *pixels, int x, int width, int height, int transparent,
                         byte *out)
{
    size_t size = 0;
    auto put = [&](byte b) {
        if (out != nullptr)
        {
            out[size] = b;
        }
        size++;
    };

    int counter = 0;       // rows since the base row
    bool stepped = false;  // a step post has been written
    bool open = false;
    int post_top = 0;      // top delta of the open post
    int post_row = 0;      // its first row
    int post_len = 0;

    auto pixel = [&](int y) { return pixels[(size_t)x + (size_t)y * (size_t)width]; };
    auto close = [&]() {
        if (!open)
        {
            return;
        }
        put((byte)post_top);
        put((byte)post_len);
        put(pixel(post_row));
        for (int k = 0; k < post_len; k++)
        {
            put(pixel(post_row + k));
        }
        put(pixel(post_row + post_len - 1));
        open = false;
    };

    for (int y = 0; y < height; y++)
    {
        if (counter == POST_STEP)
        {
            close();
            // An empty post moves the base down by 254 rows.
            put((byte)POST_STEP);
            put(0);
            put(0);
            put(0);
            counter = 0;
            stepped = true;
        }

        if ((int)pixel(y) == transparent)
        {
            close();
        }
        else
        {
            if (!open)
            {
                open = true;
                post_top = counter;
                post_row = y;
                post_len = 0;
                if (stepped)
                {
                    counter = 0;
                }
            }
            post_len++;
        }
        counter++;
    }
    close();
    put(COLUMN_END);
    return size;
}

patch_t *V_LinearToTransPatch(const byte *pixels, int width, int height, int *size_out,
                              int transparent, zone_tag_t tag, void **owner)
{
    const int columns = std::max(width, 0);
    size_t size = PATCH_HEADER + (size_t)columns * 4;
    for (int x = 0; x < columns; x++)
    {
        size += EmitColumn(pixels, x, width, height, transparent, nullptr);
    }

    byte *patch = static_cast<byte *>(Z_Malloc(size, tag, owner));
    WriteLE16(patch, width);
    WriteLE16(patch + 2, height);
    WriteLE16(patch + 4, 0);
    WriteLE16(patch + 6, 0);

    size_t offset = PATCH_HEADER + (size_t)columns * 4;
    for (int x = 0; x < columns; x++)
    {
        WriteLE32(patch + PATCH_HEADER + x * 4, (uint32_t)offset);
        offset += EmitColumn(pixels, x, width, height, transparent, patch + offset);
    }

    if (size_out != nullptr)
    {
        *size_out = (int)size;
    }
    return reinterpret_cast<patch_t *>(patch);
}

// Replaces every pixel of every post of a patch made by
// V_LinearToTransPatch by its translation.
static void TranslatePatch(byte *patch, const byte *translation)
{
    const int width = ReadLE16(patch);
    for (int x = 0; x < width; x++)
    {
        byte *post = patch + ReadLE32(patch + PATCH_HEADER + x * 4);
        while (post[0] != COLUMN_END)
        {
            const int length = post[1];
            for (int k = 0; k < length; k++)
            {
                post[3 + k] = translation[post[3 + k]];
            }
            post += length + 4;
        }
    }
}

patch_t *V_CachePatchNum(int lump, zone_tag_t tag)
{
    if (lump < 0 || lump >= numlumps)
    {
        I_Error("%d >= numlumps", lump);
    }

    if (lumpcache[lump] != nullptr)
    {
        return static_cast<patch_t *>(Z_ChangeTag(lumpcache[lump], tag));
    }

    byte *data = static_cast<byte *>(W_CacheLumpNum(lump, tag));
    const int length = lumpinfo[lump].size;
    if (!V_IsPNG(data, (size_t)std::max(length, 0)))
    {
        return reinterpret_cast<patch_t *>(data);
    }

    png_image_t image;
    int32_t leftoffset = 0;
    int32_t topoffset = 0;
    bool ok = InitPNG(&image, data, (size_t)length) && PNG_GetTransparentIndex(&image);
    if (ok)
    {
        // The decoder reads the lump's block while the palette is cached;
        // keep the block from being purged meanwhile.
        Z_ChangeTag(data, TAG_STATIC);
        ok = DecodePNG(&image) && PNG_GetOffsets(&image, &leftoffset, &topoffset);
    }
    if (!ok)
    {
        FreePNG(&image);
        Z_Free(data);
        return DummyPatch(lump, tag);
    }

    Z_Free(data);
    byte *patch = reinterpret_cast<byte *>(
        V_LinearToTransPatch(image.pixels, (int)image.width, (int)image.height,
                             &lumpinfo[lump].cache_size, image.transparent, tag, &lumpcache[lump]));
    WriteLE16(patch + 4, (int16_t)leftoffset);
    WriteLE16(patch + 6, (int16_t)topoffset);

    // Transparency was decided on the picture's own indices above.
    if (image.translation != nullptr)
    {
        TranslatePatch(patch, image.translation);
    }

    FreePNG(&image);
    return reinterpret_cast<patch_t *>(patch);
}

const byte empty_patch[EMPTY_PATCH_SIZE] = {1, 0, 1, 0, 0, 0, 0, 0, 12, 0, 0, 0, COLUMN_END};

patch_t *DummyPatch(int lump, zone_tag_t tag)
{
    if (lumpcache[lump] != nullptr)
    {
        Z_Free(lumpcache[lump]);
    }

    const int sprite = W_CheckNumForName("TNT1A0", LUMPNS_SPRITES);

    // Without the empty sprite, or when it is the very picture that could
    // not be decoded, a built-in empty picture stands in.
    if (sprite < 0 || sprite == lump)
    {
        void *copy = Z_Malloc(sizeof(empty_patch), tag, &lumpcache[lump]);
        memcpy(copy, empty_patch, sizeof(empty_patch));
        lumpinfo[lump].cache_size = (int32_t)sizeof(empty_patch);
        return static_cast<patch_t *>(copy);
    }

    void *source = V_CachePatchNum(sprite, TAG_CACHE);
    const int length =
        lumpinfo[sprite].cache_size != 0 ? lumpinfo[sprite].cache_size : lumpinfo[sprite].size;

    // The copy is allocated while the source is pinned, so that a purge
    // cannot take it away.
    Z_ChangeTag(source, TAG_STATIC);
    void *copy = Z_Malloc((size_t)std::max(length, 0), tag, &lumpcache[lump]);
    if (length > 0)
    {
        memcpy(copy, source, (size_t)length);
    }
    Z_ChangeTag(source, TAG_CACHE);

    // The lump's cached data is now the copy; its size is the copy's.
    lumpinfo[lump].cache_size = length;
    return static_cast<patch_t *>(copy);
}

// The picture of a PNG lump not converted yet, from its header: 1 with the
// size and offsets when the header is sound (the conversion gives a sound
// patch of that size), 0 when it is not a PNG or its header is not sound.
// The lump's bytes are read and let go again, so that V_CachePatchNum
// still converts it.
static int PngHeader(int lump, int *width, int *height, int *leftoffset, int *topoffset)
{
    if (lump < 0 || lump >= numlumps || lumpcache[lump] != nullptr)
    {
        return 0;
    }
    byte *data = static_cast<byte *>(W_CacheLumpNum(lump, TAG_CACHE));
    const int length = lumpinfo[lump].size;
    int sound = 0;
    if (V_IsPNG(data, (size_t)std::max(length, 0)))
    {
        png_image_t image;
        struct spng_ihdr ihdr;
        if (InitPNG(&image, data, (size_t)length) && PNG_GetTransparentIndex(&image)
            && spng_get_ihdr(image.ctx, &ihdr) == 0 && ihdr.width >= 1 && ihdr.height >= 1
            && ihdr.width <= (uint32_t)PATCH_MAX_SIDE && ihdr.height <= (uint32_t)PATCH_MAX_SIDE)
        {
            int32_t left = 0, top = 0;
            PNG_FindOffsets(data, (size_t)length, &left, &top);
            *width = (int)ihdr.width;
            *height = (int)ihdr.height;
            // As the conversion stores them: 16 bits.
            *leftoffset = (int16_t)left;
            *topoffset = (int16_t)top;
            sound = 1;
        }
        FreePNG(&image);
        Z_Free(data);
    }
    return sound;
}

int V_PictureHeader(int lump, int *width, int *height, int *leftoffset, int *topoffset)
{
    if (PngHeader(lump, width, height, leftoffset, topoffset))
    {
        return 1;
    }
    if (lump < 0 || lump >= numlumps)
    {
        return 0;
    }
    const patch_t *patch = V_CachePatchNum(lump, TAG_CACHE);
    *width = patch->width;
    *height = patch->height;
    *leftoffset = patch->leftoffset;
    *topoffset = patch->topoffset;
    return 1;
}

int V_IsPatchData(const void *patch, int64_t size)
{
    const byte *data = static_cast<const byte *>(patch);
    if (data == nullptr || size <= 12)
    {
        return 0;
    }
    const int width = ReadLE16(data);
    const int height = ReadLE16(data + 2);
    if (height < 1 || height > PATCH_MAX_SIDE || width < 1 || width > PATCH_MAX_SIDE)
    {
        return 0;
    }
    if (width >= size / 4)
    {
        return 0;
    }
    const int64_t first = PATCH_HEADER + (int64_t)width * 4;
    if (first > size)
    {
        return 0;
    }
    for (int x = 0; x < width; x++)
    {
        const uint32_t offset = ReadLE32(data + PATCH_HEADER + x * 4);
        if (offset < first || offset >= size)
        {
            return 0;
        }
    }
    return 1;
}

int V_LumpIsPatch(int lump)
{
    if (lump < 0)
    {
        return 0;
    }
    int header[4];
    if (PngHeader(lump, &header[0], &header[1], &header[2], &header[3]))
    {
        return 1;
    }

    const patch_t *patch = V_CachePatchNum(lump, TAG_CACHE);
    return V_IsPatchData(patch, V_CachedPatchSize(lump));
}

int64_t V_CachedPatchSize(int lump)
{
    const void *data = lumpcache[lump];
    if (data == nullptr)
    {
        return 0;
    }
    const int64_t size = lumpinfo[lump].cache_size != 0 ? lumpinfo[lump].cache_size : lumpinfo[lump].size;
    // Never beyond the cached block, whatever the directory says.
    return std::min(size, (int64_t)Z_BlockSize(data));
}
