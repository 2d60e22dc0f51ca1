// Zone memory: every block is one heap allocation with a header in front
// that keeps it on the circular, doubly linked list of its tag.

#include "core/z_zone.h"

#include <cstdlib>
#include <cstring>

#include "core/i_system.h"

// 16-byte alignment keeps the data behind the header as aligned as malloc's.
struct alignas(16) zone_block_t
{
    zone_block_t *next;
    zone_block_t *prev;
    uint64_t size;
    void **user;
    uint32_t id;
    uint32_t tag;
};

static constexpr size_t HEADER_SIZE = sizeof(zone_block_t);

// Head of each tag's list: the oldest block; new blocks go in front of it,
// that is, at the end.
static zone_block_t *blockbytag[TAG_NUM];

// Number of heap allocations still to fail (test hook).
static unsigned fail_mallocs;

void Z_FailNextMallocs(unsigned count)
{
    fail_mallocs = count;
}

// Cleared blocks come from calloc, which leaves out the clearing where the
// memory is fresh from the system (and so already zero): a large table is
// then not touched page by page before its first use.
static void *ZoneHeapAlloc(size_t bytes, bool zeroed)
{
    if (fail_mallocs > 0)
    {
        --fail_mallocs;
        return nullptr;
    }
    return zeroed ? calloc(1, bytes) : malloc(bytes);
}

static zone_block_t *HeaderOf(const void *ptr)
{
    return reinterpret_cast<zone_block_t *>(static_cast<uint8_t *>(const_cast<void *>(ptr)) - HEADER_SIZE);
}

static void *DataOf(zone_block_t *block)
{
    return reinterpret_cast<uint8_t *>(block) + HEADER_SIZE;
}

static void LinkBlock(zone_block_t *block, zone_tag_t tag)
{
    zone_block_t *&head = blockbytag[tag];
    if (head == nullptr)
    {
        block->next = block;
        block->prev = block;
        head = block;
    }
    else
    {
        block->next = head;
        block->prev = head->prev;
        head->prev->next = block;
        head->prev = block;
    }
    block->tag = tag;
}

static void UnlinkBlock(zone_block_t *block)
{
    zone_block_t *&head = blockbytag[block->tag];
    if (block->next == block)
    {
        head = nullptr;
    }
    else
    {
        block->prev->next = block->next;
        block->next->prev = block->prev;
        if (head == block)
        {
            head = block->next;
        }
    }
}

static void CheckId(const zone_block_t *block)
{
    if (block->id != ZONEID)
    {
        I_Error("freed a pointer without ZONEID");
    }
}

// Clears the owner and returns the memory of a block already unlinked.
static void ReleaseBlock(zone_block_t *block)
{
    block->id = 0;
    if (block->user != nullptr)
    {
        *block->user = nullptr;
    }
    free(block);
}

// Heap memory for a block of size bytes; when the heap is exhausted the
// purgable cache is dropped and the allocation tried again.
static zone_block_t *AllocBlock(size_t size, bool zeroed)
{
    if (size > SIZE_MAX - HEADER_SIZE)
    {
        I_ErrorRefused("Failure trying to allocate %lu bytes", (unsigned long)size);
    }

    zone_block_t *block;
    while ((block = static_cast<zone_block_t *>(ZoneHeapAlloc(size + HEADER_SIZE, zeroed))) == nullptr)
    {
        if (blockbytag[TAG_CACHE] == nullptr)
        {
            I_ErrorRefused("Failure trying to allocate %lu bytes", (unsigned long)size);
        }
        Z_FreeTag(TAG_CACHE);
    }
    return block;
}

// A new block of size bytes (cleared when zeroed) on the tag's list.
static void *NewBlock(size_t size, zone_tag_t tag, void **user, bool zeroed)
{
    if (tag == TAG_CACHE && user == nullptr)
    {
        I_Error("An owner is required for purgable blocks");
    }

    if (size == 0)
    {
        if (user != nullptr)
        {
            *user = nullptr;
        }
        return nullptr;
    }

    zone_block_t *block = AllocBlock(size, zeroed);
    LinkBlock(block, tag);
    block->size = size;
    block->id = ZONEID;
    block->user = user;

    void *data = DataOf(block);
    if (user != nullptr)
    {
        *user = data;
    }
    return data;
}

void *Z_Malloc(size_t size, zone_tag_t tag, void **user)
{
    return NewBlock(size, tag, user, false);
}

void *Z_Calloc(size_t count, size_t size, zone_tag_t tag)
{
    size_t total;
    if (__builtin_mul_overflow(count, size, &total))
    {
        I_ErrorRefused("Failure trying to allocate %lu bytes", (unsigned long)SIZE_MAX);
    }
    return NewBlock(total, tag, nullptr, true);
}

void Z_Free(void *ptr)
{
    if (ptr == nullptr)
    {
        return;
    }

    zone_block_t *block = HeaderOf(ptr);
    CheckId(block);
    UnlinkBlock(block);
    ReleaseBlock(block);
}

void Z_FreeTag(zone_tag_t tag)
{
    zone_block_t *block = blockbytag[tag];
    if (block == nullptr)
    {
        return;
    }

    zone_block_t *last = block->prev;
    for (;;)
    {
        CheckId(block);
        zone_block_t *next = block->next;
        bool done = (block == last);
        UnlinkBlock(block);
        ReleaseBlock(block);
        if (done)
        {
            break;
        }
        block = next;
    }
}

void *Z_ChangeTag(void *ptr, zone_tag_t tag)
{
    if (ptr == nullptr)
    {
        return nullptr;
    }

    zone_block_t *block = HeaderOf(ptr);
    if (block->tag == tag)
    {
        return ptr;
    }

    CheckId(block);

    if (tag == TAG_CACHE && block->user == nullptr)
    {
        I_Error("an owner is required for purgable blocks\n");
    }

    UnlinkBlock(block);
    LinkBlock(block, tag);
    return ptr;
}

void *Z_Realloc(void *ptr, size_t size, zone_tag_t tag)
{
    zone_block_t *old = nullptr;
    if (ptr != nullptr)
    {
        old = HeaderOf(ptr);
        CheckId(old);
        // Off its list while the new block is allocated, so that a purge of
        // the cache cannot free the data still to be copied.
        UnlinkBlock(old);
    }

    void *data = nullptr;
    if (size != 0)
    {
        data = Z_Malloc(size, tag, nullptr);
    }

    if (old != nullptr)
    {
        if (data != nullptr)
        {
            size_t keep = old->size < size ? (size_t)old->size : size;
            memcpy(data, ptr, keep);
        }
        ReleaseBlock(old);
    }
    return data;
}

size_t Z_BlockSize(const void *ptr)
{
    if (ptr == nullptr)
    {
        return 0;
    }
    const zone_block_t *block = HeaderOf(ptr);
    if (block->id != ZONEID)
    {
        I_Error("a pointer without ZONEID");
    }
    return (size_t)block->size;
}
