// Hash map: hashes, capacities, growth, collisions, copies and iteration.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/m_hashmap.h"

namespace
{

struct Big // a value that lives in the side array
{
    int32_t a, b, c;
};

} // namespace

TEST(HashMap, Hashes)
{
    // The first output of the SplitMix64 generator seeded with 0.
    EXPECT_EQ(hashmap_hash_int(0), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(hashmap_hash_str(""), 5381u);
    EXPECT_EQ(hashmap_hash_str("a"), 5381u * 33 + 'a');
    // Bytes above 127 count as negative characters.
    EXPECT_EQ(hashmap_hash_str("\xE9"), 5381u * 33 - 23);
    EXPECT_EQ(hashmap_hash_str("\xFF\xFF"), (5381ull * 33 - 1) * 33 - 1);
}

TEST(HashMap, InitialCapacity)
{
    const struct
    {
        int request, buckets;
    } cases[] = {{16, 16}, {32, 32}, {1024, 1024}, {8, 32}, {1, 32}, {100, 128}, {64, 64}};
    for (const auto &c : cases)
    {
        hashmap_t *map = hashmap_init(c.request, 4);
        EXPECT_EQ(map->capacity, c.buckets) << c.request;
        EXPECT_EQ(map->count, 0);
        EXPECT_EQ(map->side_values, nullptr);
        hashmap_free(map);
    }

    hashmap_t *big = hashmap_init(32, sizeof(Big));
    EXPECT_EQ(big->uses_side_array, 1u);
    EXPECT_EQ(big->side_capacity, 32);
    hashmap_free(big);
}

TEST(HashMap, GrowsAtHalfFullAndKeepsEntries)
{
    hashmap_t *map = hashmap_init(16, sizeof(int32_t));
    for (int32_t k = 0; k < 8; ++k)
    {
        int32_t v = k * 10;
        hashmap_put(map, static_cast<uint64_t>(k) * 1000003, &v);
    }
    EXPECT_EQ(map->capacity, 16);

    // Count 8 reaches 16 / 2: the next put doubles the table before the key
    // is looked up, even when it only replaces a value.
    hashmap_t *replaced = hashmap_init(16, sizeof(int32_t));
    for (int32_t k = 0; k < 8; ++k)
    {
        hashmap_put(replaced, static_cast<uint64_t>(k), &k);
    }
    int32_t zero = 0;
    hashmap_put(replaced, 0, &zero);
    EXPECT_EQ(replaced->capacity, 32);
    EXPECT_EQ(replaced->count, 8);
    hashmap_free(replaced);

    int32_t v = 90;
    hashmap_put(map, 9ull * 1000003, &v);
    EXPECT_EQ(map->capacity, 32);
    EXPECT_EQ(map->count, 9);

    // Large keys and many of them.
    for (uint64_t k = 0; k < 3000; ++k)
    {
        int32_t value = static_cast<int32_t>(k);
        hashmap_put(map, ~k, &value);
    }
    EXPECT_EQ(map->capacity, 8192);
    for (int32_t k = 0; k < 8; ++k)
    {
        auto *found = static_cast<int32_t *>(hashmap_get(map, static_cast<uint64_t>(k) * 1000003));
        ASSERT_NE(found, nullptr) << k;
        EXPECT_EQ(*found, k * 10);
    }
    for (uint64_t k = 0; k < 3000; ++k)
    {
        auto *found = static_cast<int32_t *>(hashmap_get(map, ~k));
        ASSERT_NE(found, nullptr) << k;
        EXPECT_EQ(*found, static_cast<int32_t>(k));
    }
    EXPECT_EQ(hashmap_get(map, 12345), nullptr);
    hashmap_free(map);
}

TEST(HashMap, ReplaceKeepsCountAndSideIndex)
{
    hashmap_t *map = hashmap_init(16, sizeof(Big));
    for (int k = 0; k < 20; ++k)
    {
        Big b = {k, k + 1, k + 2};
        hashmap_put(map, static_cast<uint64_t>(k), &b);
    }
    ASSERT_EQ(map->count, 20);
    EXPECT_GE(map->side_capacity, 20);

    Big replacement = {-1, -2, -3};
    auto *stored = static_cast<Big *>(hashmap_put(map, 3, &replacement));
    EXPECT_EQ(map->count, 20);
    // Values stay in insertion order: key 3 still owns side entry 3.
    EXPECT_EQ(stored, reinterpret_cast<Big *>(map->side_values) + 3);
    EXPECT_EQ(static_cast<Big *>(hashmap_get(map, 3))->b, -2);
    for (int k = 0; k < 20; ++k)
    {
        if (k != 3)
        {
            EXPECT_EQ(static_cast<Big *>(hashmap_get(map, static_cast<uint64_t>(k)))->c, k + 2);
        }
    }

    // A value taken from the map itself while the put makes the map grow.
    for (int k = 100; k < 140; ++k)
    {
        hashmap_put(map, static_cast<uint64_t>(k), hashmap_get(map, 3));
    }
    EXPECT_EQ(static_cast<Big *>(hashmap_get(map, 139))->c, -3);

    // Small values replaced in place.
    hashmap_t *small = hashmap_init(16, sizeof(uint64_t));
    uint64_t one = 1, two = UINT64_MAX;
    hashmap_put(small, 7, &one);
    hashmap_put(small, 7, &two);
    EXPECT_EQ(small->count, 1);
    EXPECT_EQ(*static_cast<uint64_t *>(hashmap_get(small, 7)), UINT64_MAX);
    hashmap_free(small);
    hashmap_free(map);
}

TEST(HashMap, CollidingKeysAreAllFound)
{
    // Integer keys that share one home bucket (the last one, so that the
    // probe wraps to the start of the table).
    std::vector<uint64_t> keys;
    for (uint64_t k = 0; keys.size() < 4; ++k)
    {
        if ((hashmap_hash_int(k) & 31) == 31)
        {
            keys.push_back(k);
        }
    }
    hashmap_t *map = hashmap_init(32, sizeof(uint16_t));
    for (size_t i = 0; i < keys.size(); ++i)
    {
        uint16_t v = static_cast<uint16_t>(100 + i);
        hashmap_put(map, keys[i], &v);
    }
    for (size_t i = 0; i < keys.size(); ++i)
    {
        auto *found = static_cast<uint16_t *>(hashmap_get(map, keys[i]));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found, 100 + i);
    }

    // In slot order the wrapped entries come first: slots 0, 1, 2, then 31.
    std::vector<int> slots;
    std::vector<uint64_t> visited;
    for (hashmap_iterator_t it = hashmap_iterator(map); hashmap_next(&it);)
    {
        slots.push_back(it.slot);
        visited.push_back(it.key);
        EXPECT_EQ(*static_cast<uint16_t *>(it.value), *static_cast<uint16_t *>(hashmap_get(map, it.key)));
    }
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 31}));
    EXPECT_EQ(visited, (std::vector<uint64_t>{keys[1], keys[2], keys[3], keys[0]}));
    hashmap_free(map);
}

TEST(HashMap, StringKeys)
{
    // "aB" and "b!" have the same 64-bit hash; home bucket 8 of 16.
    ASSERT_EQ(hashmap_hash_str("aB"), hashmap_hash_str("b!"));
    ASSERT_EQ(hashmap_hash_str("aB") & 15, 8u);

    hashmap_t *map = hashmap_init_str(16, sizeof(int32_t));
    int32_t first = 1, second = 2, third = 3;
    hashmap_put_str(map, "b!", &first);
    hashmap_put_str(map, "aB", &second);
    hashmap_put_str(map, "\xC3\xA9t\xC3\xA9", &third);

    EXPECT_EQ(*static_cast<int32_t *>(hashmap_get_str(map, "b!")), 1);
    EXPECT_EQ(*static_cast<int32_t *>(hashmap_get_str(map, "aB")), 2);
    EXPECT_EQ(*static_cast<int32_t *>(hashmap_get_str(map, "\xC3\xA9t\xC3\xA9")), 3);
    EXPECT_EQ(hashmap_get_str(map, "ab"), nullptr);
    EXPECT_EQ(hashmap_get_str(map, ""), nullptr);

    // The map keeps its own copy of the key.
    std::string key = "temporary";
    hashmap_put_str(map, key.c_str(), &third);
    key.assign("overwritten");
    EXPECT_NE(hashmap_get_str(map, "temporary"), nullptr);

    std::vector<std::string> order;
    for (hashmap_iterator_t it = hashmap_iterator(map); hashmap_next(&it);)
    {
        if (it.slot == 8 || it.slot == 9)
        {
            order.push_back(it.key_str);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"b!", "aB"}));
    hashmap_free(map);
}

TEST(HashMapDeathTest, StringOperationOnIntegerMap)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    hashmap_t *map = hashmap_init(16, 4);
    int32_t v = 0;
    EXPECT_EXIT(hashmap_put_str(map, "x", &v), testing::ExitedWithCode(255),
                "This hashmap was not initialized for string keys\\.");
    EXPECT_EXIT(hashmap_get_str(map, "x"), testing::ExitedWithCode(255),
                "This hashmap was not initialized for string keys\\.");
    hashmap_free(map);
}

TEST(HashMap, CopyIsIndependent)
{
    hashmap_t *source = hashmap_init_str(16, sizeof(Big));
    Big b1 = {1, 1, 1}, b2 = {2, 2, 2};
    hashmap_put_str(source, "one", &b1);
    hashmap_put_str(source, "two", &b2);

    hashmap_t *copy = M_HashMapCopy(source);
    EXPECT_EQ(copy->count, 2);
    EXPECT_EQ(copy->capacity, source->capacity);
    for (hashmap_iterator_t it = hashmap_iterator(copy); hashmap_next(&it);)
    {
        EXPECT_STREQ(it.key_str, source->buckets[it.slot].key_str);
        EXPECT_NE(it.key_str, source->buckets[it.slot].key_str);
    }

    // Later puts into the source, enough to make it grow.
    Big changed = {9, 9, 9};
    hashmap_put_str(source, "one", &changed);
    for (int i = 0; i < 40; ++i)
    {
        hashmap_put_str(source, std::to_string(i).c_str(), &changed);
    }

    hashmap_free(source);

    // The copy still works on its own after the source is gone.
    EXPECT_EQ(static_cast<Big *>(hashmap_get_str(copy, "one"))->a, 1);
    EXPECT_EQ(static_cast<Big *>(hashmap_get_str(copy, "two"))->a, 2);
    EXPECT_EQ(hashmap_get_str(copy, "5"), nullptr);
    hashmap_put_str(copy, "three", &b1);
    EXPECT_EQ(copy->count, 3);
    hashmap_free(copy);

    // Integer map with small values.
    hashmap_t *ints = hashmap_init(16, sizeof(int32_t));
    int32_t v = 5;
    hashmap_put(ints, 42, &v);
    hashmap_t *ints_copy = M_HashMapCopy(ints);
    v = 6;
    hashmap_put(ints, 42, &v);
    EXPECT_EQ(*static_cast<int32_t *>(hashmap_get(ints_copy, 42)), 5);
    hashmap_free(ints);
    hashmap_free(ints_copy);
}

TEST(HashMap, MapSetUpInPlace)
{
    // A map record filled in by its owner, with no buckets yet.
    hashmap_t map = {};
    map.value_size = sizeof(int32_t);
    EXPECT_EQ(hashmap_get(&map, 1), nullptr);
    hashmap_iterator_t it = hashmap_iterator(&map);
    EXPECT_FALSE(hashmap_next(&it));

    int32_t v = 11;
    hashmap_put(&map, 1, &v);
    EXPECT_EQ(*static_cast<int32_t *>(hashmap_get(&map, 1)), 11);
    free(map.buckets);
}
