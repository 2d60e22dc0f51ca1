// Blocks of memory committed at once on huge pages: see m_committed.h.
#include "core/m_committed.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

m_committed_t::~m_committed_t()
{
    if (mapping)
    {
        munmap(mapping, mapped);
    }
}

bool M_MapCommitted(m_committed_t *block, size_t n)
{
    const size_t size = (std::max<size_t>(n, 1) + M_HUGE_PAGE - 1) / M_HUGE_PAGE * M_HUGE_PAGE;
    // Room to align the block to a huge page; what lies outside it is never
    // touched.
    const size_t mapped = size + M_HUGE_PAGE;
    void *mapping = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
    {
        return false;
    }
    block->mapping = mapping;
    block->mapped = mapped;
    const uintptr_t at = reinterpret_cast<uintptr_t>(mapping);
    block->data = static_cast<char *>(mapping) + ((M_HUGE_PAGE - at % M_HUGE_PAGE) % M_HUGE_PAGE);
    block->size = size;
#ifdef MADV_HUGEPAGE
    madvise(block->data, size, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    madvise(block->data, size, MADV_POPULATE_WRITE);
#endif
    return true;
}
