// Arena allocator over reserved address space.

#include "core/m_arena.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "core/i_system.h"
#include "core/m_array.h"

// The system's page size, asked for once and kept. If sysconf gives no positive answer, 4096 is
// used.
static uintptr_t PageSize(void)
{
    static uintptr_t page_size = 0;
    if (!page_size)
    {
        const long value = sysconf(_SC_PAGESIZE);
        page_size = value > 0 ? static_cast<uintptr_t>(value) : 4096;
    }
    return page_size;
}

// Clears the bits below the page size, which works because a page size is a power of two: with
// 4096-byte pages, 5000 becomes 4096.
static uintptr_t RoundDown(uintptr_t value)
{
    return value & ~(PageSize() - 1);
}

// Adding one byte less than a page first leaves exact multiples alone: with 4096-byte pages, 5000
// becomes 8192 and 8192 stays 8192.
static uintptr_t RoundUp(uintptr_t value)
{
    return RoundDown(value + PageSize() - 1);
}

// Makes the pages covering [start, end) readable and writable.
static void Commit(unsigned char *start, unsigned char *end)
{
    // mprotect needs a start on a page boundary. The first page may already be committed, which
    // does no harm: setting the same protection again leaves its contents alone.
    const uintptr_t first = RoundDown(reinterpret_cast<uintptr_t>(start));
    const uintptr_t last = RoundUp(reinterpret_cast<uintptr_t>(end));
    if (last > first && mprotect(reinterpret_cast<void *>(first), last - first, PROT_READ | PROT_WRITE) != 0)
    {
        I_ErrorRefused("Failed to commit region.");
    }
}

arena_t *M_ArenaInit(int reserve, int commit)
{
    if (reserve <= 0 || commit < 0)
    {
        I_ErrorRefused("Failed to reserve region.");
    }
    const size_t reserved_bytes = RoundUp(static_cast<uintptr_t>(reserve));
    // PROT_NONE only claims the addresses; touching them faults until Commit opens the pages.
    // Claiming the whole range at once means that the arena never has to move as it grows.
    void *base = mmap(nullptr, reserved_bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED)
    {
        I_ErrorRefused("Failed to reserve region.");
    }

    arena_t *arena = static_cast<arena_t *>(I_Realloc(nullptr, sizeof(arena_t)));
    // The zeroes also leave tally_size at 0, a shape no block has, since M_ArenaAlloc raises a
    // size of 0 to 1.
    memset(arena, 0, sizeof(*arena));
    arena->base = static_cast<unsigned char *>(base);
    // The limit is the size asked for, not the rounded one: with 4096-byte pages, a reserve of
    // 5000 maps 8192 bytes but hands out at most 5000.
    arena->reserved = reserve;
    Commit(arena->base, arena->base + commit);
    arena->cursor = arena->base;
    arena->committed_end = arena->base + commit;
    arena->free_lists = nullptr;
    arena->blocks = nullptr;
    return arena;
}

// Appends an address to a free list: a missing list gets room for 32, a
// full one doubles.
static void PushAddress(void **&list, void *block)
{
    if (!list)
    {
        array_grow(list, 32);
    }
    else if (array_size(list) == array_capacity(list))
    {
        array_grow(list, array_capacity(list));
    }
    list[array_ptr(list)->length++] = block;
}

// The free list of blocks of this size and alignment, or null.
static arena_free_list_t *FreedOfShape(const arena_t *arena, size_t size, size_t alignment)
{
    // A record stays here after its list has run empty, so callers must check the list's length as
    // well as the returned pointer.
    array_foreach(record, arena->free_lists)
    {
        if (record->size == static_cast<int32_t>(size) && record->alignment == static_cast<int32_t>(alignment))
        {
            return record;
        }
    }
    return nullptr;
}

// The bytes past the cursor before the next block of this alignment.
static uintptr_t GapBefore(const arena_t *arena, size_t alignment)
{
    const uintptr_t cursor = reinterpret_cast<uintptr_t>(arena->cursor);
    const uintptr_t mask = alignment - 1;
    // The outer mask turns a full step into none. With alignment 8, a cursor at 13 gives 8 - 5 = 3
    // and the block starts at 16; a cursor at 16 gives 8 - 0 = 8, masked to 0. This holds only for
    // powers of two.
    return mask & (alignment - (cursor & mask));
}

// Whether bytes more past the cursor stay within the reservation.
static bool FitsInReservation(const arena_t *arena, uintptr_t bytes)
{
    const uintptr_t used = static_cast<uintptr_t>(arena->cursor - arena->base);
    return used + bytes <= static_cast<uintptr_t>(arena->reserved);
}

void *M_ArenaAlloc(arena_t *arena, size_t size, size_t alignment)
{
    // A block of no bytes still gets an address of its own, so that no two
    // blocks share one.
    if (size == 0)
    {
        size = 1;
    }
    if (alignment == 0)
    {
        alignment = 1;
    }
    // Records keep size and alignment as int32_t, so larger values could not be stored or matched.
    if (size > INT32_MAX || alignment > INT32_MAX)
    {
        I_ErrorRefused("Out of memory");
    }

    arena_free_list_t *freed = FreedOfShape(arena, size, alignment);
    if (freed && array_size(freed->list) > 0)
    {
        // The block freed last goes out first. It is already in the arena's list of blocks, so
        // this path neither records nor tallies it.
        void *block = freed->list[--array_ptr(freed->list)->length];
        memset(block, 0, size);
        return block;
    }

    const uintptr_t gap = GapBefore(arena, alignment);

    // Grow by doubling the committed size, the last step up to the end of
    // the reservation whatever its size.  The new pages are committed in
    // place behind the old ones, which keep their contents.
    if (!FitsInReservation(arena, gap + size))
    {
        I_ErrorRefused("Out of memory");
    }
    // With 4096 bytes committed, the cursor at 4000 and 10000 bytes wanted, the commit grows to
    // 8192 and then 16384, which leaves 12384. The loop must end: the check above guarantees that
    // the request fits once the whole reservation is committed.
    while (static_cast<uintptr_t>(arena->committed_end - arena->cursor) < gap + size)
    {
        const uintptr_t n = static_cast<uintptr_t>(arena->committed_end - arena->base);
        // An arena created with nothing committed starts from one page, as doubling 0 would get
        // nowhere.
        uintptr_t grown = n > 0 ? 2 * n : PageSize();
        if (grown > static_cast<uintptr_t>(arena->reserved))
        {
            grown = static_cast<uintptr_t>(arena->reserved);
        }
        Commit(arena->committed_end, arena->base + grown);
        arena->committed_end = arena->base + grown;
    }

    unsigned char *block = arena->cursor + gap;
    arena->cursor = block + size;
    if (arena->tally_size == static_cast<int32_t>(size) && arena->tally_alignment == static_cast<int32_t>(alignment))
    {
        ++arena->tallied;
    }

    // Must stay an append: M_ArenaFindBlock's binary search relies on rising offsets.
    array_push(arena->blocks, arena_block_t{static_cast<uint32_t>(block - arena->base), static_cast<int32_t>(size),
                                            static_cast<int32_t>(alignment)});

    // Needed for fresh blocks too, because after M_ArenaClear or M_ArenaRestore the pages past the
    // cursor may hold old bytes.
    memset(block, 0, size);
    return block;
}

bool M_ArenaHasRoom(const arena_t *arena, size_t size, size_t alignment)
{
    // Raises zeroes to 1 as M_ArenaAlloc does, so that both look for the same shape and reach the
    // same answer.
    size = size == 0 ? 1 : size;
    alignment = alignment == 0 ? 1 : alignment;
    const arena_free_list_t *freed = FreedOfShape(arena, size, alignment);
    return (freed && array_size(freed->list) > 0) || FitsInReservation(arena, GapBefore(arena, alignment) + size);
}

int M_ArenaFreeBlocks(const arena_t *arena, size_t size, size_t alignment)
{
    const arena_free_list_t *freed = FreedOfShape(arena, size == 0 ? 1 : size, alignment == 0 ? 1 : alignment);
    return freed ? array_size(freed->list) : 0;
}

void M_ArenaTallyShape(arena_t *arena, size_t size, size_t alignment)
{
    // Stored in the form M_ArenaAlloc compares against. The running count is not reset here;
    // M_ArenaClear does that.
    arena->tally_size = static_cast<int32_t>(size == 0 ? 1 : size);
    arena->tally_alignment = static_cast<int32_t>(alignment == 0 ? 1 : alignment);
}

int M_ArenaTallied(const arena_t *arena)
{
    return arena->tallied;
}

int M_ArenaBlockCount(const arena_t *arena)
{
    return array_size(arena->blocks);
}

const arena_block_t *M_ArenaFindBlock(const arena_t *arena, const void *block)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    const uintptr_t base = reinterpret_cast<uintptr_t>(arena->base);
    // Ruling out addresses outside the used range keeps the offset below from wrapping. An empty
    // arena also ends here, since its cursor equals its base.
    if (at < base || at >= reinterpret_cast<uintptr_t>(arena->cursor))
    {
        return nullptr;
    }
    const uint32_t offset = static_cast<uint32_t>(at - base);
    const arena_block_t *first = arena->blocks;
    const arena_block_t *last = array_end(arena->blocks);
    // Finds the first block at or past the offset, so a pointer into the middle of a block fails
    // the equality test. With blocks at 0, 24 and 64, offset 24 matches, while 30 lands on 64 and
    // gives null.
    const arena_block_t *found =
        std::lower_bound(first, last, offset, [](const arena_block_t &b, uint32_t o) { return b.offset < o; });
    return found != last && found->offset == offset ? found : nullptr;
}

void arena_free(arena_t *arena, void *block)
{
    const arena_block_t *found = M_ArenaFindBlock(arena, block);
    if (!found)
    {
        I_Error("Freed a pointer not from arena");
    }
    // The shape comes from the arena's own record, so callers need not pass it. The block keeps
    // its entry there and its bytes; they are zeroed on reuse.
    const arena_block_t info = *found;

    array_foreach(record, arena->free_lists)
    {
        if (record->size == info.size && record->alignment == info.alignment)
        {
            PushAddress(record->list, block);
            return;
        }
    }

    // First block freed of this shape: start a list for it and add a record, which takes over the
    // list's pointer.
    arena_free_list_t record = {nullptr, info.size, info.alignment};
    PushAddress(record.list, block);
    if (!arena->free_lists)
    {
        array_grow(arena->free_lists, 32);
    }
    else if (array_size(arena->free_lists) == array_capacity(arena->free_lists))
    {
        array_grow(arena->free_lists, array_capacity(arena->free_lists));
    }
    arena->free_lists[array_ptr(arena->free_lists)->length++] = record;
}

static void FreeFreeLists(arena_free_list_t *&free_lists)
{
    // The inner lists go first, as their pointers are held only in the outer array.
    array_foreach(record, free_lists)
    {
        array_free(record->list);
    }
    array_free(free_lists);
}

void M_ArenaClear(arena_t *arena)
{
    // Committed pages stay committed, so refilling the arena needs no new mprotect calls until it
    // outgrows them. The tallied shape is kept too.
    arena->cursor = arena->base;
    arena->tallied = 0;
    FreeFreeLists(arena->free_lists);
    array_free(arena->blocks);
}

void **M_ArenaTable(arena_t *arena)
{
    const int count = array_size(arena->blocks);
    // Asks for at least one entry, so that a null result always means failure, even for an arena
    // without blocks.
    void **table = static_cast<void **>(calloc(count > 0 ? static_cast<size_t>(count) : 1, sizeof(void *)));
    if (!table)
    {
        I_ErrorRefused("failed on reallocation");
    }
    for (int i = 0; i < count; ++i)
    {
        table[i] = arena->base + arena->blocks[i].offset;
    }
    return table;
}

arena_free_list_t *CopyBlocks(const arena_free_list_t *free_lists)
{
    const int count = array_size(free_lists);
    if (count == 0)
    {
        return nullptr;
    }
    arena_free_list_t *copy = nullptr;
    array_grow(copy, count);
    // array_grow only makes room; the length is set by hand before the records are filled in.
    array_ptr(copy)->length = count;
    for (int i = 0; i < count; ++i)
    {
        copy[i].size = free_lists[i].size;
        copy[i].alignment = free_lists[i].alignment;
        // A shape whose list is empty keeps its record, with a null list.
        copy[i].list = nullptr;
        const int length = array_size(free_lists[i].list);
        if (length > 0)
        {
            // Capacity 16, or the first of 32, 64, ... that holds them.
            array_resize(copy[i].list, length);
            memcpy(copy[i].list, free_lists[i].list, sizeof(void *) * static_cast<size_t>(length));
        }
    }
    return copy;
}

// A copy of a list of blocks (null for an empty one).
static arena_block_t *CopyList(const arena_block_t *blocks)
{
    const int count = array_size(blocks);
    arena_block_t *copy = nullptr;
    if (count > 0)
    {
        array_resize(copy, count);
        memcpy(copy, blocks, sizeof(arena_block_t) * static_cast<size_t>(count));
    }
    return copy;
}

void M_ArenaSnapshot(const arena_t *arena, arena_copy_t *copy)
{
    // The image runs from base to cursor, so it includes alignment gaps and freed blocks.
    copy->length = static_cast<size_t>(arena->cursor - arena->base);
    copy->image = nullptr;
    if (copy->length > 0)
    {
        copy->image = I_Realloc(nullptr, copy->length);
        memcpy(copy->image, arena->base, copy->length);
    }
    copy->free_lists = CopyBlocks(arena->free_lists);
    copy->blocks = CopyList(arena->blocks);
    copy->tallied = arena->tallied;
}

void M_ArenaRestore(arena_t *arena, const arena_copy_t *copy)
{
    // The committed range only grows, so it holds any image of this arena.
    if (copy->length > 0)
    {
        // Copying back to the same base is what keeps stored pointers valid, so the snapshot must
        // come from this very arena.
        memcpy(arena->base, copy->image, copy->length);
    }
    arena->cursor = arena->base + copy->length;

    FreeFreeLists(arena->free_lists);
    // Copied again rather than handed over, so that later allocations and frees leave the snapshot
    // untouched and it can be restored repeatedly.
    arena->free_lists = CopyBlocks(copy->free_lists);

    array_free(arena->blocks);
    arena->blocks = CopyList(copy->blocks);
    arena->tallied = copy->tallied;
}

void M_ArenaFreeCopy(arena_copy_t *copy)
{
    // The image is null for a snapshot of an empty arena, which free accepts.
    free(copy->image);
    copy->image = nullptr;
    copy->length = 0;
    FreeFreeLists(copy->free_lists);
    array_free(copy->blocks);
    copy->tallied = 0;
}
