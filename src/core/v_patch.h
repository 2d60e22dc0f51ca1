// Column patches: the picture format drawn column by column (wall patches,
// sprites, status bar and menu graphics, fonts).
#pragma once

#include <cstdint>

#include "core/kv_types.h"
#include "core/z_zone.h"

// A column patch, as stored in lumps and in memory; all fields little-endian.
// Each column offset is the byte offset of the column's posts from the start
// of the patch.  A post is: top delta, length, an unused byte, length pixels
// and another unused byte; a top delta of 255 ends the column.  In tall
// pictures a top delta not above the previous post's top is relative to it.
typedef struct
{
    int16_t width;
    int16_t height;
    int16_t leftoffset;  // how far the origin lies right of the left edge
    int16_t topoffset;   // how far the origin lies below the top edge
    uint32_t columnofs[];
} patch_t;

// The lump as a column patch in a zone block of the tag, owned by the lump's
// cache entry.  PNG pictures are converted once; undecodable ones become a
// copy of the empty sprite picture.  Other lumps are returned unchecked.
patch_t *V_CachePatchNum(int lump, zone_tag_t tag);

// 1 when the lump's data is a plausible column patch (header and column
// offsets; the posts are not examined).  A PNG picture not converted yet is
// judged by its header alone (a sound header makes a sound patch).
int V_LumpIsPatch(int lump);

// 1 when size bytes at patch make a plausible column patch, by the checks
// of V_LumpIsPatch: more than 12 bytes, width and height 1 to 16384, width
// below a quarter of the size, every column offset past the offset table
// and inside the data.  The posts are not examined.
int V_IsPatchData(const void *patch, int64_t size);

// The size of the lump's cached data (converted or decoded pictures keep
// their own size), at most its block's; 0 when it is not cached.
int64_t V_CachedPatchSize(int lump);

// The size and offsets of the lump's picture as V_CachePatchNum gives them,
// read from headers: a PNG picture not converted yet is not decoded (its
// IHDR and grAb chunks are read).  0 when the header makes no picture;
// then V_CachePatchNum decides.
int V_PictureHeader(int lump, int *width, int *height, int *leftoffset, int *topoffset);

// Converts width x height palette indices (row by row) into a column patch
// in a new zone block of the tag with the owner.  Pixels equal to
// transparent are left out (-1: every pixel is opaque).  Stores the patch's
// size through size_out when that is given.
patch_t *V_LinearToTransPatch(const byte *pixels, int width, int height, int *size_out,
                              int transparent, zone_tag_t tag, void **owner);

// A 1 x 1 picture whose only column is empty: the empty sprite picture
// "TNT1A0", and what is drawn in place of a picture that must be placed.
constexpr int EMPTY_PATCH_SIZE = 13;
extern const byte empty_patch[EMPTY_PATCH_SIZE];

// Stores a copy of the empty sprite picture "TNT1A0" as the lump's cached
// data and returns it.
patch_t *DummyPatch(int lump, zone_tag_t tag);
