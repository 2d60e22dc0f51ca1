// Shared between the lump directory and its source modules.
#pragma once

#include <cstdint>

#include "core/w_wad.h"

// Appends one directory entry (copied) and adds one to numlumps.
void W_AppendLump(const lumpinfo_t *entry);

// Appends a copy of a WAD file's base name to wadfiles and returns the copy
// (the pointer that the WAD file's lumps keep in wad_file).
const char *W_AppendWadFile(const char *base_name);

// Fills an entry from a WAD directory record of 16 bytes: position, size
// and the name up to its first zero byte (case kept).  Every other field
// is zero.
void W_ReadWadDirEntry(const byte *record, lumpinfo_t *entry);

// Little-endian signed 32-bit value.
inline int32_t W_ReadLE32(const byte *p)
{
    return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16)
                     | ((uint32_t)p[3] << 24));
}

// 1 when text is longer than 3 characters and ends in one of the
// extensions (each with its dot), compared without regard to case.
int W_HasExtension(const char *text, const char *const *extensions, int count);

// Extensions of files that are never taken as lumps of a folder.
extern const char *const w_skipped_extensions[6];

// The largest lump size: sizes are signed 32-bit numbers, so sources of
// 2 GiB or more are refused.
constexpr int64_t W_MAX_LUMP_SIZE = INT32_MAX;
