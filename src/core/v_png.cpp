// PNG pictures and flats.

#include "core/v_png.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "core/i_system.h"
#include "core/v_nearest.h"
#include "core/w_wad.h"

static constexpr size_t PNG_CHUNK_LIMIT = 64u << 20;
static constexpr size_t PALETTE_BYTES = 768;
static constexpr int FLAT_BYTES = 4096;

static constexpr byte png_signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// Nearest game palette colour for every colour with 6 bits per channel,
// indexed by red / 4, green / 4, blue / 4, in the palette that was current
// at the first decoding (kept for the run).  Built a block of 8 x 8 x 8
// colours at a time, when decoding first meets a colour of the block: a
// picture uses few of the 512 blocks, and the whole table would cost more
// than the pictures' decoding.
static constexpr int RGB2PAL_BLOCK = 8;
static byte rgb2pal[64][64][64];
static bool rgb2pal_built[64 / RGB2PAL_BLOCK][64 / RGB2PAL_BLOCK][64 / RGB2PAL_BLOCK];
static byte rgb2pal_palette[PALETTE_BYTES];
static bool rgb2pal_palette_taken;

// The flat shown in place of an undecodable PNG flat (TAG_LEVEL; the zone
// clears the pointer when the level's memory is freed).
static byte *checkerboard;

void (*V_CheckerColors)(byte *dark, byte *light) = nullptr;

void V_ResetPNGColors(void)
{
    memset(rgb2pal_built, 0, sizeof(rgb2pal_built));
    rgb2pal_palette_taken = false;
}

int V_IsPNG(const void *data, size_t size)
{
    return data != nullptr && size >= sizeof(png_signature)
           && memcmp(data, png_signature, sizeof(png_signature)) == 0;
}

// The first palette of "PLAYPAL", cached with TAG_CACHE.
static const byte *CachePlaypal(void)
{
    const int lump = W_GetNumForName("PLAYPAL");
    const int length = W_LumpLength(lump);
    if (length < (int)PALETTE_BYTES)
    {
        I_Error("PLAYPAL is %d bytes long, a palette needs %d", length, (int)PALETTE_BYTES);
    }
    return static_cast<const byte *>(W_CacheLumpNum(lump, TAG_CACHE));
}

// The nearest palette colour of a pixel's red, green and blue bytes, its
// block of the table built first when needed.
static byte RGB2Pal(const byte *pixel)
{
    const int r = pixel[0] >> 2, g = pixel[1] >> 2, b = pixel[2] >> 2;
    bool &built = rgb2pal_built[r / RGB2PAL_BLOCK][g / RGB2PAL_BLOCK][b / RGB2PAL_BLOCK];
    if (!built)
    {
        static constexpr auto values = [] {
            std::array<int, 64> v{};
            for (int i = 0; i < 64; i++)
            {
                v[i] = i * 4;
            }
            return v;
        }();
        const int first[3] = {r - r % RGB2PAL_BLOCK, g - g % RGB2PAL_BLOCK, b - b % RGB2PAL_BLOCK};
        const int end[3] = {first[0] + RGB2PAL_BLOCK, first[1] + RGB2PAL_BLOCK, first[2] + RGB2PAL_BLOCK};
        V_BuildNearestBox(rgb2pal_palette, values, &rgb2pal[0][0][0], first, end);
        built = true;
    }
    return rgb2pal[r][g][b];
}

int InitPNG(png_image_t *image, const void *bytes, size_t size)
{
    memset(image, 0, sizeof(*image));
    image->transparent = -1;
    image->bytes = static_cast<const byte *>(bytes);
    image->bytes_size = size;

    spng_ctx *ctx = spng_ctx_new(0);
    // Damaged CRCs are accepted: the data is used as it is.
    int err = spng_set_crc_action(ctx, SPNG_CRC_USE, SPNG_CRC_USE);
    if (err)
    {
        I_Printf(PRINT_ERROR, "InitPNG: spng_set_crc_action %s\n", spng_strerror(err));
        spng_ctx_free(ctx);
        return 0;
    }

    spng_set_chunk_limits(ctx, PNG_CHUNK_LIMIT, PNG_CHUNK_LIMIT);
    spng_set_image_limits(ctx, PNG_MAX_SIDE, PNG_MAX_SIDE);
    // Keeps chunks the decoder does not know, such as the offsets in "grAb".
    spng_set_option(ctx, SPNG_KEEP_UNKNOWN_CHUNKS, 1);

    err = spng_set_png_buffer(ctx, bytes, size);
    if (err)
    {
        I_Printf(PRINT_ERROR, "InitPNG: spng_set_png_buffer %s\n", spng_strerror(err));
        spng_ctx_free(ctx);
        return 0;
    }

    image->ctx = ctx;
    return 1;
}

void FreePNG(png_image_t *image)
{
    spng_ctx_free(image->ctx);
    free(image->pixels);
    free(image->translation);
    memset(image, 0, sizeof(*image));
    image->transparent = -1;
}

// Unpacks rows of 1, 2 or 4 bits per index (each row starting on a byte
// boundary, most significant bits first) into one index per byte.
static void UnpackIndices(const byte *packed, byte *out, uint32_t width, uint32_t height,
                          int bit_depth)
{
    const size_t row_bytes = ((size_t)width * bit_depth + 7) / 8;
    const unsigned mask = (1u << bit_depth) - 1;
    for (uint32_t y = 0; y < height; y++)
    {
        const byte *row = packed + y * row_bytes;
        for (uint32_t x = 0; x < width; x++)
        {
            const size_t bit = (size_t)x * bit_depth;
            const int shift = 8 - bit_depth - (int)(bit % 8);
            *out++ = (byte)((row[bit / 8] >> shift) & mask);
        }
    }
}

int DecodePNG(png_image_t *image)
{
    struct spng_ihdr ihdr;
    int err = spng_get_ihdr(image->ctx, &ihdr);
    if (err)
    {
        I_Printf(PRINT_ERROR, "DecodePNG: spng_get_ihdr %s\n", spng_strerror(err));
        return 0;
    }
    image->width = ihdr.width;
    image->height = ihdr.height;

    // The context refuses larger pictures already; check again before any
    // buffer is sized from the header.
    if (ihdr.width == 0 || ihdr.height == 0 || ihdr.width > PNG_MAX_SIDE
        || ihdr.height > PNG_MAX_SIDE)
    {
        I_Printf(PRINT_ERROR, "DecodePNG: spng_get_ihdr %s\n", spng_strerror(SPNG_EUSER_WIDTH));
        return 0;
    }

    int fmt;
    switch (ihdr.color_type)
    {
        case SPNG_COLOR_TYPE_TRUECOLOR:
        case SPNG_COLOR_TYPE_GRAYSCALE:
            fmt = SPNG_FMT_RGB8;
            break;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
            fmt = SPNG_FMT_RGBA8;
            break;
        default:
            fmt = SPNG_FMT_PNG;
            break;
    }

    size_t decoded_size;
    err = spng_decoded_image_size(image->ctx, fmt, &decoded_size);
    if (err)
    {
        I_Printf(PRINT_ERROR, "DecodePNG: spng_decoded_image_size %s", spng_strerror(err));
        return 0;
    }

    byte *decoded = static_cast<byte *>(malloc(decoded_size));
    if (decoded == nullptr)
    {
        I_Printf(PRINT_ERROR, "DecodePNG: spng_decode_image %s", spng_strerror(SPNG_EMEM));
        return 0;
    }
    err = spng_decode_image(image->ctx, decoded, decoded_size, fmt, 0);
    if (err)
    {
        I_Printf(PRINT_ERROR, "DecodePNG: spng_decode_image %s", spng_strerror(err));
        free(decoded);
        return 0;
    }

    const byte *playpal = CachePlaypal();
    if (!rgb2pal_palette_taken)
    {
        memcpy(rgb2pal_palette, playpal, PALETTE_BYTES);
        rgb2pal_palette_taken = true;
    }

    const size_t count = (size_t)ihdr.width * ihdr.height;
    byte *pixels = decoded;

    if (fmt == SPNG_FMT_RGB8)
    {
        // In place: pixel i reads bytes 3i..3i+2 and writes byte i.
        for (size_t i = 0; i < count; i++)
        {
            const byte *p = decoded + i * 3;
            pixels[i] = RGB2Pal(p);
        }
    }
    else if (fmt == SPNG_FMT_RGBA8)
    {
        bool used[256] = {};
        bool any_transparent = false;
        for (size_t i = 0; i < count; i++)
        {
            const byte *p = decoded + i * 4;
            if (p[3] == 255)
            {
                const byte index = RGB2Pal(p);
                used[index] = true;
            }
            else
            {
                any_transparent = true;
            }
        }
        int transparent = -1;
        if (any_transparent)
        {
            transparent = 255;
            for (int i = 0; i < 256; i++)
            {
                if (!used[i])
                {
                    transparent = i;
                    break;
                }
            }
        }
        for (size_t i = 0; i < count; i++)
        {
            const byte *p = decoded + i * 4;
            pixels[i] = p[3] == 255 ? RGB2Pal(p) : (byte)transparent;
        }
        image->transparent = transparent;
    }
    else
    {
        struct spng_plte plte;
        err = spng_get_plte(image->ctx, &plte);
        if (!err && plte.n_entries == 0)
        {
            err = SPNG_ECHUNKAVAIL;
        }
        if (err)
        {
            I_Printf(PRINT_ERROR, "DecodePNG: spng_get_plte %s\n", spng_strerror(err));
            free(decoded);
            return 0;
        }

        // A full table, so that indices beyond the picture's palette
        // translate to themselves.
        byte *translation = static_cast<byte *>(malloc(256));
        if (translation == nullptr)
        {
            I_Printf(PRINT_ERROR, "DecodePNG: spng_get_plte %s\n", spng_strerror(SPNG_EMEM));
            free(decoded);
            return 0;
        }
        bool searched = false;
        for (int i = 0; i < 256; i++)
        {
            translation[i] = (byte)i;
        }
        for (uint32_t i = 0; i < plte.n_entries && i < 256; i++)
        {
            const spng_plte_entry &e = plte.entries[i];
            if (e.red == playpal[i * 3] && e.green == playpal[i * 3 + 1]
                && e.blue == playpal[i * 3 + 2])
            {
                continue;
            }
            translation[i] = (byte)I_GetNearestColor(playpal, e.red, e.green, e.blue);
            searched = true;
        }
        if (searched)
        {
            image->translation = translation;
        }
        else
        {
            free(translation);
        }

        if (ihdr.bit_depth < 8)
        {
            pixels = static_cast<byte *>(malloc(count));
            if (pixels == nullptr)
            {
                I_Printf(PRINT_ERROR, "DecodePNG: spng_decode_image %s", spng_strerror(SPNG_EMEM));
                free(decoded);
                free(image->translation);
                image->translation = nullptr;
                return 0;
            }
            UnpackIndices(decoded, pixels, ihdr.width, ihdr.height, ihdr.bit_depth);
            free(decoded);
        }
    }

    if (pixels == decoded && decoded_size != count)
    {
        // Give back the tail of a truecolour buffer that now holds one byte
        // per pixel.
        byte *shrunk = static_cast<byte *>(realloc(decoded, count));
        if (shrunk != nullptr)
        {
            pixels = shrunk;
        }
    }

    image->pixels = pixels;
    image->size = count;
    return 1;
}

int PNG_GetTransparentIndex(png_image_t *image)
{
    struct spng_trns trns;
    const int err = spng_get_trns(image->ctx, &trns);
    image->transparent = -1;
    if (err == SPNG_ECHUNKAVAIL)
    {
        return 1;
    }
    if (err)
    {
        I_Printf(PRINT_ERROR, "V_CachePatchNum: spng_get_trns %s", spng_strerror(err));
        return 0;
    }
    // Only indexed pictures have alpha entries by palette index.
    for (uint32_t i = 0; i < trns.n_type3_entries && i < 256; i++)
    {
        if (trns.type3_alpha[i] < 255)
        {
            image->transparent = (int)i;
            break;
        }
    }
    return 1;
}

static int32_t ReadBE32(const byte *p)
{
    return (int32_t)(((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8)
                     | (uint32_t)p[3]);
}

// The data of the first "grAb" chunk of 8 bytes in a PNG file, or null.
// Chunks are walked from the signature to "IEND" or to the first one that
// does not fit in the file; CRCs are not checked (damaged ones are used).
static const byte *FindGrab(const byte *bytes, size_t size)
{
    if (bytes == nullptr || size < sizeof(png_signature))
    {
        return nullptr;
    }
    size_t at = sizeof(png_signature);
    while (size - at >= 12)
    {
        const uint32_t length = (uint32_t)ReadBE32(bytes + at);
        const byte *type = bytes + at + 4;
        if (length > size - at - 12)
        {
            return nullptr;
        }
        if (memcmp(type, "grAb", 4) == 0 && length == 8)
        {
            return bytes + at + 8;
        }
        if (memcmp(type, "IEND", 4) == 0)
        {
            return nullptr;
        }
        at += 12 + (size_t)length;
    }
    return nullptr;
}

void PNG_FindOffsets(const void *bytes, size_t size, int32_t *leftoffset, int32_t *topoffset)
{
    const byte *grab = FindGrab(static_cast<const byte *>(bytes), size);
    *leftoffset = grab != nullptr ? ReadBE32(grab) : 0;
    *topoffset = grab != nullptr ? ReadBE32(grab + 4) : 0;
}

int PNG_GetOffsets(png_image_t *image, int32_t *leftoffset, int32_t *topoffset)
{
    *leftoffset = 0;
    *topoffset = 0;

    uint32_t n_chunks = 0;
    int err = spng_get_unknown_chunks(image->ctx, nullptr, &n_chunks);
    if (err == SPNG_ECHUNKAVAIL)
    {
        return 1;
    }
    if (err)
    {
        I_Printf(PRINT_ERROR, "V_CachePatchNum: spng_get_unknown_chunks %s", spng_strerror(err));
        return 0;
    }

    // The decoder's list of these chunks holds only the first one intact
    // (the others come back without type or data), so the chunk is looked
    // up in the file itself.
    PNG_FindOffsets(image->bytes, image->bytes_size, leftoffset, topoffset);
    return 1;
}

static void BuildCheckerboard(void)
{
    Z_Malloc(FLAT_BYTES, TAG_LEVEL, reinterpret_cast<void **>(&checkerboard));
    byte dark = 0, light = 4;
    if (V_CheckerColors)
    {
        V_CheckerColors(&dark, &light);
    }
    for (int y = 0; y < 64; y++)
    {
        for (int x = 0; x < 64; x++)
        {
            checkerboard[y * 64 + x] = ((x / 16 + y / 16) & 1) ? light : dark;
        }
    }
}

// Replaces the lump's cached block by a block of size bytes holding data
// (count bytes of it, the rest zero), with the tag and the lump's cache
// entry as owner.  data must not point into the lump's block.
static byte *StoreFlat(int lump, const byte *data, size_t count, size_t size, zone_tag_t tag)
{
    Z_Free(lumpcache[lump]);
    byte *block = static_cast<byte *>(Z_Malloc(size, tag, &lumpcache[lump]));
    if (count > 0)
    {
        memcpy(block, data, count);
    }
    memset(block + count, 0, size - count);
    return block;
}

byte *V_CacheFlatNum(int lump, zone_tag_t tag)
{
    if (lump < 0 || lump >= numlumps)
    {
        I_Error("%d >= numlumps", lump);
    }

    if (lumpcache[lump] != nullptr)
    {
        return static_cast<byte *>(Z_ChangeTag(lumpcache[lump], tag));
    }

    byte *data = static_cast<byte *>(W_CacheLumpNum(lump, tag));
    const int length = lumpinfo[lump].size;

    if (!V_IsPNG(data, (size_t)length))
    {
        if (length < FLAT_BYTES)
        {
            // A short raw flat is padded so that drawers can always read a
            // whole 64 x 64 flat.
            byte copy[FLAT_BYTES];
            if (length > 0)
            {
                memcpy(copy, data, (size_t)length);
            }
            lumpinfo[lump].cache_size = FLAT_BYTES;
            return StoreFlat(lump, copy, (size_t)(length > 0 ? length : 0), FLAT_BYTES, tag);
        }
        return data;
    }

    // The decoder reads the lump's block while palette lumps are cached, so
    // the block must not be purged meanwhile.
    Z_ChangeTag(data, TAG_STATIC);

    png_image_t image;
    if (InitPNG(&image, data, (size_t)length) && DecodePNG(&image))
    {
        if (image.translation != nullptr)
        {
            for (size_t i = 0; i < image.size; i++)
            {
                image.pixels[i] = image.translation[image.pixels[i]];
            }
        }
        const size_t size = image.size < (size_t)FLAT_BYTES ? (size_t)FLAT_BYTES : image.size;
        lumpinfo[lump].cache_size = (int32_t)size;
        StoreFlat(lump, image.pixels, image.size, size, tag);
        FreePNG(&image);
        return static_cast<byte *>(lumpcache[lump]);
    }

    FreePNG(&image);
    if (checkerboard == nullptr)
    {
        BuildCheckerboard();
    }
    lumpinfo[lump].cache_size = FLAT_BYTES;
    StoreFlat(lump, checkerboard, FLAT_BYTES, FLAT_BYTES, tag);
    return static_cast<byte *>(lumpcache[lump]);
}
