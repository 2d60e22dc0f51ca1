// PNG pictures and flats: decoding of PNG lumps into indices of the game
// palette, their transparency and offsets, and the flat cache.
#pragma once

#include <cstddef>
#include <cstdint>

#include <spng.h>

#include "core/kv_types.h"
#include "core/z_zone.h"

// Pictures larger than this on either side are refused before anything is
// allocated for them (the same bound as the patch check).
constexpr uint32_t PNG_MAX_SIDE = 16384;

// One picture being decoded.
typedef struct
{
    spng_ctx *ctx;          // decoding context over the lump's bytes
    byte *pixels;           // width x height palette indices, row by row
    byte *translation;      // picture index -> game palette index (256), or null
    size_t size;            // number of pixel bytes
    uint32_t width;
    uint32_t height;
    int transparent;        // transparent index, -1 for none
    const byte *bytes;      // the file's bytes, as given to InitPNG
    size_t bytes_size;
} png_image_t;

// Sets up a decoding context over bytes (which must stay valid while the
// record is in use).  1 on success; 0 after a message.
int InitPNG(png_image_t *image, const void *bytes, size_t size);

// Decodes the whole picture into one palette index per pixel.  1 on
// success; 0 after a message.  The context stays for chunk queries.
int DecodePNG(png_image_t *image);

// Releases the context and the buffers of the record and clears it.
void FreePNG(png_image_t *image);

// Sets the record's transparent index from the "tRNS" chunk, queried before
// decoding: the first palette entry whose alpha is below 255, -1 without
// one.  (Decoding a picture with an alpha channel chooses its own.)  0 after
// a message when the chunk cannot be read.
int PNG_GetTransparentIndex(png_image_t *image);

// Offsets from the first "grAb" chunk of 8 bytes (0 and 0 without one),
// queried after decoding.  0 after a message when the chunks cannot be read.
int PNG_GetOffsets(png_image_t *image, int32_t *leftoffset, int32_t *topoffset);

// Offsets from the first "grAb" chunk of 8 bytes in the file's bytes (0 and
// 0 without one), found without decoding: what PNG_GetOffsets gives after
// decoding a sound picture.
void PNG_FindOffsets(const void *bytes, size_t size, int32_t *leftoffset, int32_t *topoffset);

// Forgets the nearest-colour lookup, so that the next decoding builds it
// again from the PLAYPAL loaded then (for a lump directory that replaces
// the one it was built from).
void V_ResetPNGColors(void);

// 1 when the data begins with the PNG signature (and is at least 8 bytes).
int V_IsPNG(const void *data, size_t size);

// The lump as a flat (palette indices) in a zone block of the tag, owned by
// the lump's cache entry.  Flats shorter than 4096 bytes are padded to 4096;
// larger decoded flats keep their size, given by the lump's cache_size.
byte *V_CacheFlatNum(int lump, zone_tag_t tag);

// The two palette indices of the missing-picture checkerboard (dark and
// light squares).  The colour ranges above core install it; until then the
// squares are 0 and 4.
extern void (*V_CheckerColors)(byte *dark, byte *light);
