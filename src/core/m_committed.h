// Blocks of memory mapped from the system, aligned to a huge page, asked to
// be backed by huge pages and committed at once.  The save writer fills
// tens of MB in one frame of the main loop (a save's text, the thinkers'
// values held whole): faulted in page by page as they are first written
// they would cost the frame more than the work itself.  Both requests are
// hints; without the second, each page is written once as the block is
// mapped.
//
// Committing a block is itself the cost (the kernel clears every page of
// it, and may first gather huge pages), paid by the thread that maps it.
// So a user that fills such blocks again and again keeps them: a block
// given back here stays mapped, its pages in memory, for the next block
// asked for of about its size, on any thread; and a thread with time to
// spare (the save writer's, between saves) makes one ahead.  What is kept
// stays within the bound its user last set: past it, blocks go back to the
// system, the smallest first.
#pragma once

#include <cstddef>

constexpr size_t M_HUGE_PAGE = size_t{2} << 20;

// A mapped block: data and size (a whole number of huge pages) are what
// its user may touch; the mapping around them is returned with the block.
// Moved, the block it leaves is empty.
struct m_committed_t
{
    void *mapping = nullptr;
    size_t mapped = 0;
    char *data = nullptr;
    size_t size = 0;
    m_committed_t() = default;
    ~m_committed_t();
    m_committed_t(m_committed_t &&other) noexcept;
    m_committed_t &operator=(m_committed_t &&other) noexcept;
    m_committed_t(const m_committed_t &) = delete;
    m_committed_t &operator=(const m_committed_t &) = delete;
};

// Maps a block of at least n bytes into an empty block; false, the block
// left empty, when none can be mapped.
bool M_MapCommitted(m_committed_t *block, size_t n);
// Told of each block mapped (its bytes), on the thread that mapped it:
// tests count the memory made where none should be.  Null: none told.
extern void (*m_committed_mapped)(size_t bytes);

// A block of at least n bytes into an empty block: a kept one of at least
// n and at most about twice n bytes (its pages already in memory), else a
// new one mapped here (M_MapCommitted).  False when none can be had.
bool M_TakeCommitted(m_committed_t *block, size_t n);
// Keeps the block for a later M_TakeCommitted (any thread); it is left
// empty, or as it was (its owner's to unmap) where no memory is left to
// list it.  Past the bound, kept blocks go back to the system.
void M_KeepCommitted(m_committed_t *block);
// Makes sure a kept block serves a request of n bytes: else one is mapped
// and committed on the calling thread, unless it alone passes the bound,
// and the kept blocks of more than a huge page it outgrows go back.
void M_MakeCommittedAhead(size_t n);
// The most bytes the kept blocks may hold from now on; those that pass it
// go back to the system at once (the smallest first).
void M_BoundKeptCommitted(size_t bytes);
// The bytes the kept blocks hold.
size_t M_KeptCommittedBytes(void);
