// Blocks of memory committed at once on huge pages, and those kept for
// their next user: see m_committed.h.
#include "core/m_committed.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

m_committed_t::~m_committed_t()
{
    if (mapping)
    {
        munmap(mapping, mapped);
    }
}

m_committed_t::m_committed_t(m_committed_t &&other) noexcept
    : mapping(std::exchange(other.mapping, nullptr)), mapped(std::exchange(other.mapped, 0)),
      data(std::exchange(other.data, nullptr)), size(std::exchange(other.size, 0))
{
}

m_committed_t &m_committed_t::operator=(m_committed_t &&other) noexcept
{
    if (this != &other)
    {
        if (mapping)
        {
            munmap(mapping, mapped);
        }
        mapping = std::exchange(other.mapping, nullptr);
        mapped = std::exchange(other.mapped, 0);
        data = std::exchange(other.data, nullptr);
        size = std::exchange(other.size, 0);
    }
    return *this;
}

void (*m_committed_mapped)(size_t bytes);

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
    if (m_committed_mapped)
    {
        m_committed_mapped(size);
    }
#ifdef MADV_HUGEPAGE
    madvise(block->data, size, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    if (madvise(block->data, size, MADV_POPULATE_WRITE) == 0)
    {
        return true;
    }
#endif
    // Without the request, each page is written once here.
    for (size_t page = 0; page < size; page += 4096)
    {
        block->data[page] = 0;
    }
    return true;
}

namespace
{

// The kept blocks and their bound, for the program's whole run (a writer's
// thread may keep one as the program ends).
struct Kept
{
    std::mutex lock;
    std::vector<m_committed_t> blocks;
    size_t bytes = 0;
    size_t bound = 0;
};

Kept &KeptBlocks()
{
    static Kept *const kept = new Kept;
    return *kept;
}

// Whether a kept block of size bytes serves a request of n: not one far
// larger, which a larger request will want.
bool Serves(size_t size, size_t n)
{
    return size >= n && size <= std::max(2 * n, n + M_HUGE_PAGE);
}

// Moves a block out of the kept ones (the lock held) into gone, to be
// unmapped once the lock is let go; where gone has no room for it (the
// memory run out) it is unmapped here, as it leaves the list.
void Drop(Kept &kept, std::vector<m_committed_t>::iterator it, std::vector<m_committed_t> *gone)
{
    kept.bytes -= it->size;
    try
    {
        gone->push_back(std::move(*it));
    }
    catch (const std::bad_alloc &)
    {
    }
    kept.blocks.erase(it);
}

// Takes out of the kept blocks (the lock held) those past the bound, the
// smallest first, into gone.
void TakeOverBound(Kept &kept, std::vector<m_committed_t> *gone)
{
    std::sort(kept.blocks.begin(), kept.blocks.end(),
              [](const m_committed_t &a, const m_committed_t &b) { return a.size > b.size; });
    while (kept.bytes > kept.bound && !kept.blocks.empty())
    {
        Drop(kept, kept.blocks.end() - 1, gone);
    }
}

// Adds a block to the kept ones (the lock held): false, the block left as
// it was for its owner to unmap, where the list has no room for it.
bool Add(Kept &kept, m_committed_t *block)
{
    try
    {
        kept.blocks.push_back(std::move(*block));
    }
    catch (const std::bad_alloc &)
    {
        return false;
    }
    kept.bytes += kept.blocks.back().size;
    return true;
}

} // namespace

bool M_TakeCommitted(m_committed_t *block, size_t n)
{
    Kept &kept = KeptBlocks();
    {
        std::lock_guard<std::mutex> hold(kept.lock);
        auto best = kept.blocks.end();
        for (auto it = kept.blocks.begin(); it != kept.blocks.end(); ++it)
        {
            if (Serves(it->size, n) && (best == kept.blocks.end() || it->size < best->size))
            {
                best = it;
            }
        }
        if (best != kept.blocks.end())
        {
            kept.bytes -= best->size;
            *block = std::move(*best);
            kept.blocks.erase(best);
            return true;
        }
    }
    return M_MapCommitted(block, n);
}

void M_KeepCommitted(m_committed_t *block)
{
    if (!block->mapping)
    {
        return;
    }
    Kept &kept = KeptBlocks();
    std::vector<m_committed_t> gone; // unmapped once the lock is let go
    std::lock_guard<std::mutex> hold(kept.lock);
    if (Add(kept, block))
    {
        TakeOverBound(kept, &gone);
    }
}

void M_MakeCommittedAhead(size_t n)
{
    Kept &kept = KeptBlocks();
    const size_t size = (std::max<size_t>(n, 1) + M_HUGE_PAGE - 1) / M_HUGE_PAGE * M_HUGE_PAGE;
    {
        std::lock_guard<std::mutex> hold(kept.lock);
        if (size > kept.bound)
        {
            return;
        }
        for (const m_committed_t &block : kept.blocks)
        {
            if (Serves(block.size, n))
            {
                return;
            }
        }
    }
    m_committed_t block;
    if (!M_MapCommitted(&block, n))
    {
        return;
    }
    // The blocks it outgrows go back (not those of a huge page, the pieces
    // of a user that takes them one by one).
    std::vector<m_committed_t> gone;
    std::lock_guard<std::mutex> hold(kept.lock);
    for (auto it = kept.blocks.begin(); it != kept.blocks.end();)
    {
        if (it->size > M_HUGE_PAGE && it->size < block.size)
        {
            const ptrdiff_t at = it - kept.blocks.begin();
            Drop(kept, it, &gone);
            it = kept.blocks.begin() + at;
        }
        else
        {
            ++it;
        }
    }
    if (Add(kept, &block))
    {
        TakeOverBound(kept, &gone);
    }
}

void M_BoundKeptCommitted(size_t bytes)
{
    Kept &kept = KeptBlocks();
    std::vector<m_committed_t> gone;
    std::lock_guard<std::mutex> hold(kept.lock);
    kept.bound = bytes;
    TakeOverBound(kept, &gone);
}

size_t M_KeptCommittedBytes(void)
{
    Kept &kept = KeptBlocks();
    std::lock_guard<std::mutex> hold(kept.lock);
    return kept.bytes;
}
