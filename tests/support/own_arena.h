// Arenas a test or a benchmark makes for itself.  The program keeps its
// arenas for the whole run; these give theirs back (blocks, lists and the
// reserved address space) when they are done.
#pragma once

#include "core/m_arena.h"

namespace kvtest
{

// Frees all the arena holds and the arena itself.
void ReleaseArena(arena_t *arena);

} // namespace kvtest
