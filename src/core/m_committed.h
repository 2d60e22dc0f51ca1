// Blocks of memory mapped from the system, aligned to a huge page, asked to
// be backed by huge pages and committed at once.  The save writer fills
// tens of MB in one frame of the main loop (a save's text, the thinkers'
// values held whole): faulted in page by page as they are first written
// they would cost the frame more than the work itself.  Both requests are
// hints; without them the pages come as they are written.
#pragma once

#include <cstddef>

constexpr size_t M_HUGE_PAGE = size_t{2} << 20;

// A mapped block: data and size (a whole number of huge pages) are what
// its user may touch; the mapping around them is returned with the block.
struct m_committed_t
{
    void *mapping = nullptr;
    size_t mapped = 0;
    char *data = nullptr;
    size_t size = 0;
    m_committed_t() = default;
    ~m_committed_t();
    m_committed_t(const m_committed_t &) = delete;
    m_committed_t &operator=(const m_committed_t &) = delete;
};

// Maps a block of at least n bytes into an empty block; false, the block
// left empty, when none can be mapped.
bool M_MapCommitted(m_committed_t *block, size_t n);
