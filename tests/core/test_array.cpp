// Growable arrays: growth by doubling, resizing with zero fill.

#include <gtest/gtest.h>

#include <cstdint>

#include "core/m_array.h"

TEST(Array, PushDoublesFromEight)
{
    int *a = nullptr;
    // A null pointer is a valid empty array, and the first push allocates its storage.
    EXPECT_EQ(array_size(a), 0);
    EXPECT_EQ(array_capacity(a), 0);

    // capacity after the n-th push
    const struct
    {
        int pushes;
        int capacity;
    } steps[] = {{1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}, {33, 64}};

    int pushed = 0;
    for (const auto &step : steps)
    {
        // The counts are totals, not steps: going from {8, 8} to {9, 16} pushes one element, the
        // one that no longer fits.
        while (pushed < step.pushes)
        {
            array_push(a, pushed * 3);
            ++pushed;
        }
        EXPECT_EQ(array_capacity(a), step.capacity) << "after " << pushed << " pushes";
        EXPECT_EQ(array_size(a), pushed);
    }
    for (int i = 0; i < pushed; ++i)
    {
        ASSERT_EQ(a[i], i * 3);
    }

    // Pushing an element of the array itself while it has to grow.
    array_resize(a, 64);
    // Length and capacity are now both 64, so the next push has to reallocate. Without that the
    // check below would prove nothing.
    ASSERT_EQ(array_capacity(a), 64);
    a[0] = 77;
    // The value pushed lives in the block being replaced, so it must survive the move to reach
    // a[64].
    array_push(a, a[0]);
    EXPECT_EQ(array_capacity(a), 128);
    EXPECT_EQ(a[64], 77);

    int count = 0;
    array_foreach(p, a)
    {
        (void)p;
        ++count;
    }
    EXPECT_EQ(count, 65);

    array_clear(a);
    EXPECT_EQ(array_size(a), 0);
    // Clearing drops the length but keeps the storage; only array_free gives it up and sets the
    // pointer to null.
    EXPECT_EQ(array_capacity(a), 128);
    array_free(a);
    EXPECT_EQ(a, nullptr);
}

TEST(Array, GrowKeepsLengthAndContents)
{
    int64_t *a = static_cast<int64_t *>(M_ArrayGrow(nullptr, sizeof(int64_t), 3));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(array_capacity(a), 3);
    EXPECT_EQ(array_size(a), 0);

    // 2^40 does not fit in 32 bits, so storing or moving elements at the wrong width would show.
    array_push(a, int64_t{1} << 40);
    // The argument is added to the capacity, 3 + 5 = 8, and is not a new total; the length stays
    // 1.
    array_grow(a, 5);
    EXPECT_EQ(array_capacity(a), 8);
    EXPECT_EQ(array_size(a), 1);
    EXPECT_EQ(a[0], int64_t{1} << 40);
    array_free(a);

    // A block made with no room gets room on the first push.
    int *empty = nullptr;
    array_grow(empty, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(array_capacity(empty), 0);
    // Doubling a capacity of 0 would never make room, so growth has to start from a fixed size.
    // Nine pushes end at 16, as they do from null.
    for (int i = 0; i < 9; ++i)
    {
        array_push(empty, i);
    }
    EXPECT_EQ(array_capacity(empty), 16);
    EXPECT_EQ(empty[8], 8);
    array_free(empty);
}

TEST(Array, ResizeFromNull)
{
    const struct
    {
        int length;
        // Resizing rounds up to a power of two no smaller than 16, so 1 gives 16 and 100 gives
        // 128, whereas pushing starts at 8.
        int capacity;
    } cases[] = {{1, 16}, {5, 16}, {16, 16}, {17, 32}, {33, 64}, {100, 128}};

    for (const auto &c : cases)
    {
        uint16_t *a = nullptr;
        array_resize(a, c.length);
        ASSERT_NE(a, nullptr) << c.length;
        EXPECT_EQ(array_size(a), c.length);
        EXPECT_EQ(array_capacity(a), c.capacity) << c.length;
        for (int i = 0; i < c.length; ++i)
        {
            EXPECT_EQ(a[i], 0);
        }
        array_free(a);
    }

    // A length of zero or less allocates nothing, so there is nothing to free.
    for (int length : {0, -3})
    {
        char *a = nullptr;
        array_resize(a, length);
        EXPECT_EQ(a, nullptr);
    }
}

TEST(Array, ShrinkKeepsStorageAndRegrowZeroFills)
{
    int *a = nullptr;
    for (int i = 1; i <= 20; ++i)
    {
        array_push(a, i);
    }
    ASSERT_EQ(array_capacity(a), 32);

    int *before = a;
    array_resize(a, 4);
    EXPECT_EQ(a, before);
    EXPECT_EQ(array_size(a), 4);
    EXPECT_EQ(array_capacity(a), 32);
    EXPECT_EQ(a[3], 4);

    // Slots 4 to 9 still held 5 to 10 from the pushes, so the zeros show that regrowing clears
    // them.
    array_resize(a, 10);
    EXPECT_EQ(array_capacity(a), 32);
    EXPECT_EQ(a[3], 4);
    for (int i = 4; i < 10; ++i)
    {
        EXPECT_EQ(a[i], 0) << i;
    }

    // Past the capacity: reallocated to the next power of two from 16.
    array_resize(a, 40);
    EXPECT_EQ(array_capacity(a), 64);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[39], 0);
    array_free(a);
}

TEST(ArrayDeathTest, UnrepresentableSizeIsFatal)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // 2^40 bytes times 2^30 elements is 2^70, past a 64-bit size_t; a wrapped product would be 0
    // and look like a tiny request.
    EXPECT_EXIT(M_ArrayResize(nullptr, size_t{1} << 40, 1 << 30), testing::ExitedWithCode(255),
                "failed on reallocation");
}
