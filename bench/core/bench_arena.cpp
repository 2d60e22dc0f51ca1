// Arena snapshot and restore, as taken and restored for rewind key frames,
// over arenas holding a given number of thing-sized blocks (with some freed).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/m_arena.h"
#include "support/own_arena.h"

namespace
{

// Sizes cycle through 200, 208, 216 and 224 bytes, and every tenth block is freed again: 1000
// blocks leave 900 live. The caller must hand the arena to ReleaseArena.
arena_t *FilledArena(int blocks)
{
    arena_t *arena = M_ArenaInit(128 * 1024 * 1024, 2 * 1024 * 1024);
    std::vector<void *> live;
    for (int i = 0; i < blocks; ++i)
    {
        live.push_back(M_ArenaAlloc(arena, 200 + 8 * (i % 4), 8));
    }
    for (int i = 0; i < blocks; i += 10)
    {
        arena_free(arena, live[i]);
    }
    return arena;
}

using kvtest::ReleaseArena;

void BM_ArenaSnapshot(benchmark::State &state)
{
    arena_t *arena = FilledArena(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        arena_copy_t copy;
        M_ArenaSnapshot(arena, &copy);
        benchmark::DoNotOptimize(copy.image);
        // Freed inside the loop, so the time per run covers releasing the copy as well as taking
        // it.
        M_ArenaFreeCopy(&copy);
    }
    // Needs the arena's pointers, so it comes before ReleaseArena.
    state.SetBytesProcessed(state.iterations() * (arena->cursor - arena->base));
    ReleaseArena(arena);
}

void BM_ArenaRestore(benchmark::State &state)
{
    arena_t *arena = FilledArena(static_cast<int>(state.range(0)));
    arena_copy_t copy;
    // Taken once, untimed; nothing allocates between restores, so every run puts back the same
    // state.
    M_ArenaSnapshot(arena, &copy);
    for (auto _ : state)
    {
        M_ArenaRestore(arena, &copy);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(copy.length));
    M_ArenaFreeCopy(&copy);
    ReleaseArena(arena);
}

void BM_ArenaAllocFree(benchmark::State &state)
{
    arena_t *arena = FilledArena(1000);
    for (auto _ : state)
    {
        // 216 bytes matches blocks FilledArena has freed, such as block 10 (200 + 8 * 2). Freeing
        // at once keeps the live count at 900.
        arena_free(arena, M_ArenaAlloc(arena, 216, 8));
    }
    ReleaseArena(arena);
}

} // namespace

BENCHMARK(BM_ArenaSnapshot)->Arg(1000)->Arg(10000)->Arg(50000);
BENCHMARK(BM_ArenaRestore)->Arg(1000)->Arg(10000)->Arg(50000);
BENCHMARK(BM_ArenaAllocFree);
