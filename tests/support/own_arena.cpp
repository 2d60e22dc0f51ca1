// Arenas a test or a benchmark makes for itself (see own_arena.h).
#include "support/own_arena.h"

#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

#include "core/m_array.h"

namespace kvtest
{

void ReleaseArena(arena_t *arena)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    M_ArenaClear(arena);
    array_free(arena->blocks);
    munmap(arena->base, (static_cast<size_t>(arena->reserved) + page - 1) / page * page);
    free(arena);
}

} // namespace kvtest
