// Zone memory: heap blocks on per-tag lists, with owner pointers that are
// cleared when a block is freed or purged.
#pragma once

#include <cstddef>
#include <cstdint>

typedef enum : unsigned
{
    TAG_STATIC,
    TAG_LEVEL,
    TAG_VIDEO,
    TAG_VISPLANE,
    TAG_CACHE,
    TAG_NUM
} zone_tag_t;

constexpr uint32_t ZONEID = 0x931d4a11;

void *Z_Malloc(size_t size, zone_tag_t tag, void **user);
void *Z_Calloc(size_t count, size_t size, zone_tag_t tag);
void *Z_Realloc(void *ptr, size_t size, zone_tag_t tag);
void Z_Free(void *ptr);
void Z_FreeTag(zone_tag_t tag);
void *Z_ChangeTag(void *ptr, zone_tag_t tag);

// The size that was requested for a live block.
size_t Z_BlockSize(const void *ptr);

// Test hook: the next count heap allocations of the zone fail as if the heap
// were exhausted (0 ends the simulation).
void Z_FailNextMallocs(unsigned count);
