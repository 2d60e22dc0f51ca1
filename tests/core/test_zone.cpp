// Zone memory: tags, owners, purging of the cache and the block checks.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/z_zone.h"

namespace
{

constexpr zone_tag_t all_tags[] = {TAG_STATIC, TAG_LEVEL, TAG_VIDEO, TAG_VISPLANE, TAG_CACHE};

class Zone : public testing::Test
{
  protected:
    void SetUp() override
    {
        testing::FLAGS_gtest_death_test_style = "threadsafe";
    }
    void TearDown() override
    {
        Z_FailNextMallocs(0);
        for (zone_tag_t tag : all_tags)
        {
            Z_FreeTag(tag);
        }
    }
};

TEST_F(Zone, OwnerHoldsTheBlockUntilItIsFreed)
{
    void *owner = reinterpret_cast<void *>(1);
    void *p = Z_Malloc(100, TAG_STATIC, &owner);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(owner, p);
    EXPECT_EQ(Z_BlockSize(p), 100u);
    memset(p, 0xab, 100);
    Z_Free(p);
    EXPECT_EQ(owner, nullptr);

    Z_Free(nullptr);

    owner = reinterpret_cast<void *>(1);
    EXPECT_EQ(Z_Malloc(0, TAG_LEVEL, &owner), nullptr);
    EXPECT_EQ(owner, nullptr);
}

TEST_F(Zone, DataIsAlignedLikeTheHeap)
{
    for (size_t size : {1, 3, 8, 17, 40, 1000})
    {
        void *p = Z_Malloc(size, TAG_LEVEL, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(max_align_t), 0u) << size;
    }
}

// Frees blocks of one tag in every order, one by one, and checks that the
// list stays intact: the rest of the tag is still freed as a whole, and the
// other tags are untouched.
TEST_F(Zone, FreeingAnyBlockKeepsTheTagListIntact)
{
    const std::vector<std::vector<int>> orders = {
        {}, {0}, {1}, {2}, {0, 1}, {2, 1}, {1, 0}, {0, 2}, {0, 1, 2}, {2, 1, 0}, {1, 2, 0},
    };
    for (const auto &order : orders)
    {
        void *level[3];
        void *other = nullptr;
        for (void *&owner : level)
        {
            Z_Malloc(16, TAG_LEVEL, &owner);
        }
        Z_Malloc(16, TAG_STATIC, &other);

        for (int i : order)
        {
            Z_Free(level[i]);
            EXPECT_EQ(level[i], nullptr);
        }
        // A block added after the frees joins the same list.
        void *late = nullptr;
        Z_Malloc(8, TAG_LEVEL, &late);

        Z_FreeTag(TAG_LEVEL);
        for (void *owner : level)
        {
            EXPECT_EQ(owner, nullptr);
        }
        EXPECT_EQ(late, nullptr);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(Z_BlockSize(other), 16u);

        Z_FreeTag(TAG_LEVEL); // empty now: nothing happens
        Z_Free(other);
    }
}

TEST_F(Zone, ChangeTagMovesTheBlockToTheNewList)
{
    void *a = nullptr;
    void *b = nullptr;
    Z_Malloc(32, TAG_STATIC, &a);
    Z_Malloc(32, TAG_STATIC, &b);

    EXPECT_EQ(Z_ChangeTag(a, TAG_CACHE), a);
    EXPECT_EQ(Z_ChangeTag(b, TAG_STATIC), b); // same tag: unchanged
    EXPECT_EQ(Z_ChangeTag(nullptr, TAG_LEVEL), nullptr);

    Z_FreeTag(TAG_STATIC);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    Z_FreeTag(TAG_CACHE);
    EXPECT_EQ(a, nullptr);

    // A block without an owner may move between the other tags.
    void *plain = Z_Calloc(4, 4, TAG_LEVEL);
    Z_ChangeTag(plain, TAG_VIDEO);
    Z_FreeTag(TAG_LEVEL);
    EXPECT_EQ(Z_BlockSize(plain), 16u);
    Z_FreeTag(TAG_VIDEO);
}

TEST_F(Zone, CallocFillsWithZeros)
{
    // Reuse heap memory that was dirtied first.
    for (int round = 0; round < 3; ++round)
    {
        uint8_t *dirty = static_cast<uint8_t *>(Z_Malloc(400, TAG_LEVEL, nullptr));
        memset(dirty, 0xff, 400);
        Z_Free(dirty);
        uint32_t *p = static_cast<uint32_t *>(Z_Calloc(100, 4, TAG_LEVEL));
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 100; ++i)
        {
            ASSERT_EQ(p[i], 0u);
        }
        Z_Free(p);
    }
    EXPECT_EQ(Z_Calloc(0, 4, TAG_STATIC), nullptr);
    EXPECT_EQ(Z_Calloc(4, 0, TAG_STATIC), nullptr);
}

TEST_F(Zone, ReallocKeepsTheFirstBytes)
{
    struct Case
    {
        size_t from;
        size_t to;
    };
    for (const Case &c : {Case{64, 16}, Case{16, 64}, Case{10, 10}})
    {
        void *owner = nullptr;
        uint8_t *p = static_cast<uint8_t *>(Z_Malloc(c.from, TAG_LEVEL, &owner));
        for (size_t i = 0; i < c.from; ++i)
        {
            p[i] = static_cast<uint8_t>(i * 3 + 1);
        }
        uint8_t *q = static_cast<uint8_t *>(Z_Realloc(p, c.to, TAG_STATIC));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(owner, nullptr); // the old block is gone, its owner cleared
        EXPECT_EQ(Z_BlockSize(q), c.to);
        for (size_t i = 0; i < std::min(c.from, c.to); ++i)
        {
            ASSERT_EQ(q[i], static_cast<uint8_t>(i * 3 + 1)) << i;
        }
        // The new block is on the new tag's list.
        Z_FreeTag(TAG_LEVEL);
        EXPECT_EQ(Z_BlockSize(q), c.to);
        Z_Free(q);
    }

    void *fresh = Z_Realloc(nullptr, 24, TAG_LEVEL);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Z_BlockSize(fresh), 24u);
    EXPECT_EQ(Z_Realloc(fresh, 0, TAG_LEVEL), nullptr);
}

TEST_F(Zone, ExhaustedHeapPurgesTheCacheAndRetries)
{
    void *lumpcache[2] = {};
    Z_Malloc(1000, TAG_CACHE, &lumpcache[0]);
    Z_Malloc(2000, TAG_CACHE, &lumpcache[1]);
    void *kept = nullptr;
    Z_Malloc(10, TAG_STATIC, &kept);

    Z_FailNextMallocs(1);
    void *p = Z_Malloc(500, TAG_LEVEL, nullptr);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(lumpcache[0], nullptr);
    EXPECT_EQ(lumpcache[1], nullptr);
    EXPECT_NE(kept, nullptr);
}

TEST_F(Zone, ReallocOfACachedBlockSurvivesThePurge)
{
    // The purge during the new allocation must not free the block whose data
    // is still to be copied.
    void *cached = nullptr;
    void *other = nullptr;
    uint8_t *p = static_cast<uint8_t *>(Z_Malloc(64, TAG_CACHE, &cached));
    Z_Malloc(64, TAG_CACHE, &other);
    for (int i = 0; i < 64; ++i)
    {
        p[i] = static_cast<uint8_t>(200 - i);
    }

    Z_FailNextMallocs(1);
    uint8_t *q = static_cast<uint8_t *>(Z_Realloc(p, 128, TAG_STATIC));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(cached, nullptr);
    EXPECT_EQ(other, nullptr);
    for (int i = 0; i < 64; ++i)
    {
        ASSERT_EQ(q[i], static_cast<uint8_t>(200 - i)) << i;
    }
}

using ZoneDeath = Zone;

TEST_F(ZoneDeath, FatalErrors)
{
    EXPECT_EXIT(Z_Malloc(16, TAG_CACHE, nullptr), testing::ExitedWithCode(255),
                "^An owner is required for purgable blocks\n$");
    // The owner check comes before the size check.
    EXPECT_EXIT(Z_Malloc(0, TAG_CACHE, nullptr), testing::ExitedWithCode(255),
                "An owner is required for purgable blocks");

    EXPECT_EXIT(
        {
            void *p = Z_Malloc(16, TAG_STATIC, nullptr);
            Z_ChangeTag(p, TAG_CACHE);
        },
        testing::ExitedWithCode(255), "^an owner is required for purgable blocks\n\n$");

    EXPECT_EXIT(
        {
            Z_FailNextMallocs(1);
            Z_Malloc(100, TAG_STATIC, nullptr);
        },
        testing::ExitedWithCode(255), "^Failure trying to allocate 100 bytes\n$");

    // Sizes that cannot be allocated with their header are an allocation
    // failure, not a short block.
    EXPECT_EXIT(Z_Malloc(SIZE_MAX - 8, TAG_STATIC, nullptr), testing::ExitedWithCode(255),
                "Failure trying to allocate 18446744073709551607 bytes");
    EXPECT_EXIT(Z_Realloc(nullptr, SIZE_MAX, TAG_LEVEL), testing::ExitedWithCode(255),
                "Failure trying to allocate");
    EXPECT_EXIT(Z_Calloc(SIZE_MAX / 2, 4, TAG_LEVEL), testing::ExitedWithCode(255), "Failure trying to allocate");
}

TEST_F(ZoneDeath, PointersWithoutZoneIdAreRefused)
{
    // A pointer into plain memory: the bytes where a header would be are not
    // a live block.
    static uint64_t plain[32];
    void *foreign = &plain[16];

    EXPECT_EXIT(Z_Free(foreign), testing::ExitedWithCode(255), "^freed a pointer without ZONEID\n$");
    EXPECT_EXIT(Z_ChangeTag(foreign, TAG_LEVEL), testing::ExitedWithCode(255), "freed a pointer without ZONEID");
    EXPECT_EXIT(Z_Realloc(foreign, 8, TAG_LEVEL), testing::ExitedWithCode(255), "freed a pointer without ZONEID");
}

} // namespace
