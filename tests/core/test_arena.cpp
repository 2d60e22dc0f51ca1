// The arena allocator: layout, growth inside the reservation, free-list
// reuse, clearing, the block table, snapshot/restore and the tally of one
// shape.

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/i_system.h"
#include "core/m_arena.h"
#include "core/m_array.h"
#include "support/own_arena.h"

namespace
{

constexpr int KiB = 1024;
constexpr int MiB = 1024 * 1024;

using kvtest::ReleaseArena;

std::vector<void *> Table(arena_t *arena)
{
    void **table = M_ArenaTable(arena);
    std::vector<void *> out(table, table + M_ArenaBlockCount(arena));
    free(table);
    return out;
}

bool AllZero(const void *block, size_t size)
{
    const auto *p = static_cast<const unsigned char *>(block);
    for (size_t i = 0; i < size; ++i)
    {
        if (p[i] != 0)
        {
            return false;
        }
    }
    return true;
}

TEST(Arena, LayoutAlignmentAndReuse)
{
    arena_t *arena = M_ArenaInit(1 * MiB, 64 * KiB);
    auto *a = static_cast<unsigned char *>(M_ArenaAlloc(arena, 12, 8));
    auto *b = static_cast<unsigned char *>(M_ArenaAlloc(arena, 12, 8));
    EXPECT_EQ(a, arena->base);
    EXPECT_EQ(b, a + 16);
    auto *c = static_cast<unsigned char *>(M_ArenaAlloc(arena, 3, 64));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 64, 0u);
    EXPECT_EQ(c, a + 64);
    auto *d = static_cast<unsigned char *>(M_ArenaAlloc(arena, 0, 1));
    auto *e = static_cast<unsigned char *>(M_ArenaAlloc(arena, 0, 1));
    EXPECT_NE(d, e); // even empty blocks have addresses of their own

    // A freed block comes back zeroed for the same size and alignment only.
    memset(b, 0xAB, 12);
    arena_free(arena, b);
    auto *other_size = M_ArenaAlloc(arena, 16, 8);
    auto *other_align = M_ArenaAlloc(arena, 12, 4);
    EXPECT_NE(other_size, b);
    EXPECT_NE(other_align, b);
    EXPECT_EQ(M_ArenaAlloc(arena, 12, 8), b);
    EXPECT_TRUE(AllZero(b, 12));
    EXPECT_NE(M_ArenaAlloc(arena, 12, 8), b); // the list is empty again

    // Freed and reused blocks keep their allocation number.
    arena_free(arena, a);
    const std::vector<void *> table = Table(arena);
    ASSERT_EQ(table.size(), 8u);
    EXPECT_EQ(table[0], a);
    EXPECT_EQ(table[1], b);
    EXPECT_EQ(table[2], c);
    EXPECT_EQ(table[5], other_size);
    // So the allocation numbers run in the order of the addresses.
    for (size_t i = 1; i < table.size(); ++i)
    {
        EXPECT_LT(table[i - 1], table[i]) << i;
    }

    // Clearing starts over at the base with number 0.
    M_ArenaClear(arena);
    EXPECT_EQ(arena->free_lists, nullptr);
    EXPECT_EQ(M_ArenaAlloc(arena, 40, 8), arena->base);
    EXPECT_EQ(Table(arena), std::vector<void *>{arena->base});
    ReleaseArena(arena);
}

TEST(Arena, GrowthKeepsBlocksAndDoublesTheCommit)
{
    arena_t *arena = M_ArenaInit(1 * MiB, 64 * KiB);
    std::vector<unsigned char *> blocks;
    std::vector<ptrdiff_t> commits;
    for (int i = 0; i < 1000; ++i)
    {
        auto *block = static_cast<unsigned char *>(M_ArenaAlloc(arena, 1000, 8));
        memset(block, i & 0xFF, 1000);
        blocks.push_back(block);
        const ptrdiff_t committed = arena->committed_end - arena->base;
        if (commits.empty() || commits.back() != committed)
        {
            commits.push_back(committed);
        }
    }
    EXPECT_EQ(commits, (std::vector<ptrdiff_t>{64 * KiB, 128 * KiB, 256 * KiB, 512 * KiB, 1 * MiB}));
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ(blocks[i][0], i & 0xFF) << i;
        ASSERT_EQ(blocks[i][999], i & 0xFF) << i;
    }
    ReleaseArena(arena);
}

void FillBeyondTheReserve()
{
    static char prog[] = "prog", nogui[] = "-nogui";
    static char *args[] = {prog, nogui, nullptr};
    myargc = 2;
    myargv = args;
    arena_t *arena = M_ArenaInit(1 * MiB, 64 * KiB);
    M_ArenaAlloc(arena, 600 * KiB, 8);
    M_ArenaAlloc(arena, 600 * KiB, 8);
}

void FreeAForeignPointer()
{
    static char prog[] = "prog", nogui[] = "-nogui";
    static char *args[] = {prog, nogui, nullptr};
    myargc = 2;
    myargv = args;
    static int not_from_arena;
    arena_t *arena = M_ArenaInit(1 * MiB, 64 * KiB);
    M_ArenaAlloc(arena, 8, 8);
    arena_free(arena, &not_from_arena);
}

TEST(ArenaDeathTest, Failures)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(FillBeyondTheReserve(), testing::ExitedWithCode(255), "Out of memory");
    EXPECT_EXIT(FreeAForeignPointer(), testing::ExitedWithCode(255), "Freed a pointer not from arena");
}

// Everything a restore must bring back.
struct ArenaState
{
    std::vector<unsigned char> image;
    std::vector<void *> table;
    std::vector<std::vector<void *>> free_lists;

    bool operator==(const ArenaState &) const = default;
};

ArenaState StateOf(arena_t *arena)
{
    ArenaState s;
    s.image.assign(arena->base, arena->cursor);
    s.table = Table(arena);
    for (int i = 0; arena->free_lists && i < array_size(arena->free_lists); ++i)
    {
        const arena_free_list_t &r = arena->free_lists[i];
        std::vector<void *> list(r.list, r.list + array_size(r.list));
        list.insert(list.begin(), reinterpret_cast<void *>(static_cast<intptr_t>(r.size * 1000 + r.alignment)));
        s.free_lists.push_back(list);
    }
    return s;
}

TEST(Arena, SnapshotRestoresTheSameArenaTwice)
{
    arena_t *arena = M_ArenaInit(4 * MiB, 64 * KiB);
    std::vector<unsigned char *> blocks;
    for (int i = 0; i < 40; ++i)
    {
        const size_t size = 24 + 8 * (i % 3);
        auto *block = static_cast<unsigned char *>(M_ArenaAlloc(arena, size, 8));
        memset(block, 0x10 + i, size);
        blocks.push_back(block);
    }
    arena_free(arena, blocks[3]);
    arena_free(arena, blocks[7]);
    arena_free(arena, blocks[5]);

    arena_copy_t snapshot;
    M_ArenaSnapshot(arena, &snapshot);
    const ArenaState saved = StateOf(arena);

    for (int round = 0; round < 2; ++round)
    {
        // Changes: reuse, free, new blocks (enough to grow the commit), writes.
        EXPECT_EQ(M_ArenaAlloc(arena, 24, 8), blocks[3]);
        arena_free(arena, blocks[10]);
        arena_free(arena, blocks[11]);
        for (int i = 0; i < 200; ++i)
        {
            memset(M_ArenaAlloc(arena, 1000, 16), 0xEE, 1000);
        }
        memset(blocks[0], 0x77, 24);
        ASSERT_NE(StateOf(arena), saved);

        M_ArenaRestore(arena, &snapshot);
        EXPECT_EQ(StateOf(arena), saved) << "round " << round;
        EXPECT_EQ(arena->cursor, arena->base + snapshot.length);
    }

    // The free lists of the snapshot time are used again.
    EXPECT_EQ(M_ArenaAlloc(arena, 24, 8), blocks[3]);
    EXPECT_TRUE(AllZero(blocks[3], 24));

    M_ArenaFreeCopy(&snapshot);
    ReleaseArena(arena);
}

TEST(Arena, CopyBlocksCapacities)
{
    EXPECT_EQ(CopyBlocks(nullptr), nullptr);

    arena_t *arena = M_ArenaInit(1 * MiB, 64 * KiB);
    std::vector<void *> small, large;
    for (int i = 0; i < 40; ++i)
    {
        large.push_back(M_ArenaAlloc(arena, 8, 8));
    }
    for (int i = 0; i < 3; ++i)
    {
        small.push_back(M_ArenaAlloc(arena, 16, 8));
    }
    for (void *p : large)
    {
        arena_free(arena, p);
    }
    for (void *p : small)
    {
        arena_free(arena, p);
    }
    // A record whose list has been emptied copies as a null list.
    M_ArenaAlloc(arena, 16, 8);
    M_ArenaAlloc(arena, 16, 8);
    M_ArenaAlloc(arena, 16, 8);

    arena_free_list_t *copy = CopyBlocks(arena->free_lists);
    ASSERT_EQ(array_size(copy), 2);
    EXPECT_EQ(array_capacity(copy), 2);
    EXPECT_EQ(array_size(copy[0].list), 40);
    EXPECT_EQ(array_capacity(copy[0].list), 64);
    EXPECT_EQ(std::vector<void *>(copy[0].list, copy[0].list + 40), large);
    EXPECT_EQ(copy[1].size, 16);
    EXPECT_EQ(copy[1].list, nullptr);
    array_free(copy[0].list);
    array_free(copy);
    ReleaseArena(arena);
}

// An arena tallies the blocks of one shape it carves: blocks of other
// sizes or alignments are not counted, nor is a freed block used again;
// the free blocks of a shape are counted by shape; a snapshot and its
// restore keep the tally, a clear starts it again.
TEST(Arena, TalliesTheBlocksOfOneShapeItCarves)
{
    arena_t *arena = M_ArenaInit(1 * MiB, 64 * KiB);
    M_ArenaTallyShape(arena, 40, 8);
    void *a = M_ArenaAlloc(arena, 40, 8);
    M_ArenaAlloc(arena, 32, 8);
    M_ArenaAlloc(arena, 40, 16);
    void *b = M_ArenaAlloc(arena, 40, 8);
    EXPECT_EQ(M_ArenaTallied(arena), 2);
    arena_free(arena, a);
    arena_free(arena, b);
    EXPECT_EQ(M_ArenaFreeBlocks(arena, 40, 8), 2);
    EXPECT_EQ(M_ArenaFreeBlocks(arena, 40, 16), 0);
    EXPECT_EQ(M_ArenaAlloc(arena, 40, 8), b);
    EXPECT_EQ(M_ArenaTallied(arena), 2) << "a block used again is not carved again";
    EXPECT_EQ(M_ArenaFreeBlocks(arena, 40, 8), 1);

    arena_copy_t snapshot;
    M_ArenaSnapshot(arena, &snapshot);
    M_ArenaAlloc(arena, 40, 8);
    M_ArenaAlloc(arena, 40, 8);
    EXPECT_EQ(M_ArenaTallied(arena), 3);
    M_ArenaRestore(arena, &snapshot);
    EXPECT_EQ(M_ArenaTallied(arena), 2);
    M_ArenaFreeCopy(&snapshot);

    M_ArenaClear(arena);
    EXPECT_EQ(M_ArenaTallied(arena), 0);
    M_ArenaAlloc(arena, 40, 8);
    EXPECT_EQ(M_ArenaTallied(arena), 1);
    ReleaseArena(arena);
}

} // namespace
