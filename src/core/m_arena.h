// Arena allocator: a contiguous region of address space, reserved once and
// committed page by page as it fills, from which level objects are carved.
// Because every block lies inside one range, a snapshot of the used part
// can be copied back in place later and every pointer stored inside it is
// valid again (rewind key frames).  Freed blocks go to free lists by size
// and alignment; every block ever handed out is recorded in the arena's
// list of blocks, from which M_ArenaTable lists all blocks in allocation
// order.  Fresh blocks are carved at growing addresses and a reused block
// keeps its address and place, so the list, in allocation order, is also
// in the order of the blocks' addresses: a block is found by a binary
// search, and a new one is added at the end (no table to rebuild as the
// arena fills).  An arena can tally the blocks it carves of one shape, so
// that an owner who keeps room apart for them knows what they take.
#pragma once

#include <cstddef>
#include <cstdint>


// Blocks of one size and alignment that were freed and not yet reused.
typedef struct
{
    void **list;       // growable array of block addresses (may be null)
    int32_t size;
    int32_t alignment;
} arena_free_list_t;

// A block handed out since the last clear (12 bytes); its allocation
// number is its place in the arena's list.
typedef struct
{
    uint32_t offset; // from the arena's base
    int32_t size;
    int32_t alignment;
} arena_block_t;

typedef struct
{
    unsigned char *base;          // start of the reserved region
    int32_t reserved;             // the reservation asked for (limit for committing)
    unsigned char *cursor;        // first byte not yet handed out
    unsigned char *committed_end; // readable and writable up to here
    arena_free_list_t *free_lists; // growable array, null when there are none
    arena_block_t *blocks;        // growable array, in allocation (and address) order
    int32_t tally_size;           // the shape tallied (size 0: none)
    int32_t tally_alignment;
    int32_t tallied;              // blocks of that shape carved since the last clear
} arena_t;

// A snapshot of an arena; it belongs to whoever made it.
typedef struct
{
    void *image;                   // copy of the bytes from base to cursor
    size_t length;
    arena_free_list_t *free_lists; // CopyBlocks of the arena's free lists
    arena_block_t *blocks;         // copy of the arena's list of blocks
    int32_t tallied;               // the arena's tally
} arena_copy_t;

// A new arena reserving `reserve` bytes with `commit` bytes usable at once.
arena_t *M_ArenaInit(int reserve, int commit);
// A zero-filled block of `size` bytes at a multiple of `alignment` (a power
// of two; most callers use 8).  A freed block of the same size and
// alignment is reused first.  Fatal "Out of memory" past the reservation.
void *M_ArenaAlloc(arena_t *arena, size_t size, size_t alignment);
// Whether M_ArenaAlloc would hand out such a block without running out.
bool M_ArenaHasRoom(const arena_t *arena, size_t size, size_t alignment);
// The freed blocks of this size and alignment waiting to be used again.
int M_ArenaFreeBlocks(const arena_t *arena, size_t size, size_t alignment);
// Tallies the blocks of this shape carved from now on (set it while the
// arena holds none of them); M_ArenaTallied counts those carved since the
// last clear (a freed one used again is not carved again).  Snapshots and
// restores keep the count.
void M_ArenaTallyShape(arena_t *arena, size_t size, size_t alignment);
int M_ArenaTallied(const arena_t *arena);
// Puts a block on the free list of its size and alignment.
void arena_free(arena_t *arena, void *block);
// Forgets every block; the next allocation starts at the base again.
void M_ArenaClear(arena_t *arena);
// A new calloc array with the address of every block ever handed out since
// the last clear (freed ones too), indexed by allocation number; the length
// is M_ArenaBlockCount.  The caller frees it.
void **M_ArenaTable(arena_t *arena);
// The blocks handed out since the last clear, freed ones too.
int M_ArenaBlockCount(const arena_t *arena);
// The block that starts at `block`, or null when no block of the arena
// starts there.
const arena_block_t *M_ArenaFindBlock(const arena_t *arena, const void *block);

// Fills a snapshot of the arena: its used bytes, free lists and blocks.
void M_ArenaSnapshot(const arena_t *arena, arena_copy_t *copy);
// Puts the arena back into the state of the snapshot, which stays usable.
void M_ArenaRestore(arena_t *arena, const arena_copy_t *copy);
// Frees what a snapshot holds (not the record itself).
void M_ArenaFreeCopy(arena_copy_t *copy);

// A deep copy of a free-list array, or null when it is null or empty.
arena_free_list_t *CopyBlocks(const arena_free_list_t *free_lists);
