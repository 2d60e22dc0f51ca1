// Open-addressing hash map with linear probing.

#include "core/m_hashmap.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/i_system.h"

// Keeps entries in a power-of-two array of buckets, so a hash is turned into a slot by masking its
// low bits. Stores and lookups share one probe, which walks forward from that slot to the matching
// key or the first free bucket. Entries are never removed singly, so a free bucket proves that a
// key is absent, and side array places stay dense from 0 to count - 1. A store may enlarge the
// table and move every bucket, while a lookup changes nothing. The map owns its tables and key
// strings until it is freed.
static constexpr int MIN_CAPACITY = 16;

// Each step (adding, xor with a right shift, multiplying by an odd number) can be undone in 64
// bits, so different keys never share a full hash. The shifts bring high bits down into the low
// ones, which alone choose the slot.
uint64_t hashmap_hash_int(uint64_t key)
{
    uint64_t h = key + 0x9E3779B97F4A7C15ull;
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 31;
    return h;
}

uint64_t hashmap_hash_str(const char *str)
{
    uint64_t h = 5381;
    for (const char *p = str; *p; ++p)
    {
        // Bytes 128..255 count as negative characters.
        int64_t c = static_cast<signed char>(*p);
        // Arithmetic wraps modulo 2^64. "a" gives 5381 * 33 + 97 = 177670, and a byte of 255
        // counts as -1, so it lowers the sum by one.
        h = h * 33 + static_cast<uint64_t>(c);
    }
    return h;
}

static void *CheckedCalloc(size_t count, size_t size)
{
    // Zero counts and sizes are raised to 1, as calloc may return null for an empty request and
    // null here must mean failure. The zeroed memory matters too: used = 0 is what marks a bucket
    // free.
    void *block = calloc(count ? count : 1, size ? size : 1);
    if (!block)
    {
        I_ErrorRefusedInternal("I_Realloc", "failed on reallocation");
    }
    return block;
}

static char *CopyKey(const char *key)
{
    size_t len = strlen(key);
    char *copy = static_cast<char *>(malloc(len + 1));
    if (!copy)
    {
        I_ErrorInternal("M_StringDuplicate", "Failed to duplicate string (length %ld)\n", static_cast<long>(len));
    }
    memcpy(copy, key, len + 1);
    return copy;
}

static int BucketCount(int request)
{
    if (request == MIN_CAPACITY)
    {
        return MIN_CAPACITY;
    }
    // Starts at 32, so zero, negative and small requests other than 16 all get 32, while 33 gets
    // 64. The 64-bit type lets the doubling pass the int range before the limit of 2^30 is tested.
    int64_t capacity = MIN_CAPACITY * 2;
    while (capacity < request)
    {
        capacity *= 2;
    }
    if (capacity > (INT_MAX / 2 + 1))
    {
        I_ErrorRefusedInternal("I_Realloc", "failed on reallocation");
    }
    return static_cast<int>(capacity);
}

static hashmap_t *NewMap(int request, uint32_t value_size, uint32_t key_kind)
{
    auto *map = static_cast<hashmap_t *>(CheckedCalloc(1, sizeof(hashmap_t)));
    map->key_kind = key_kind;
    map->capacity = BucketCount(request);
    map->value_size = value_size;
    map->buckets = static_cast<hashmap_bucket_t *>(CheckedCalloc(map->capacity, sizeof(hashmap_bucket_t)));
    if (value_size > sizeof(map->buckets->value))
    {
        map->uses_side_array = 1;
        map->side_capacity = map->capacity;
        map->side_values = static_cast<unsigned char *>(CheckedCalloc(map->side_capacity, value_size));
    }
    return map;
}

hashmap_t *hashmap_init(int capacity, uint32_t value_size)
{
    return NewMap(capacity, value_size, HASHMAP_KEY_INT);
}

hashmap_t *hashmap_init_str(int capacity, uint32_t value_size)
{
    return NewMap(capacity, value_size, HASHMAP_KEY_STR);
}

static uint64_t HomeHash(const hashmap_t *map, const hashmap_bucket_t *bucket)
{
    // A string bucket already holds its full hash in key, so growing the table never reads the
    // strings again.
    return map->key_kind == HASHMAP_KEY_STR ? bucket->key : hashmap_hash_int(bucket->key);
}

static void *ValueOf(const hashmap_t *map, hashmap_bucket_t *bucket)
{
    if (map->uses_side_array)
    {
        return map->side_values + static_cast<size_t>(bucket->index) * map->value_size;
    }
    return bucket->value;
}

// The new capacity must be a power of two, for the mask, and larger than the number of entries, or
// the search for a free slot would not end.
static void Rehash(hashmap_t *map, int new_capacity)
{
    auto *buckets = static_cast<hashmap_bucket_t *>(CheckedCalloc(new_capacity, sizeof(hashmap_bucket_t)));
    uint64_t mask = static_cast<uint64_t>(new_capacity) - 1;

    for (int i = 0; i < map->capacity; ++i)
    {
        const hashmap_bucket_t *old = &map->buckets[i];
        if (!old->used)
        {
            continue;
        }
        uint64_t slot = HomeHash(map, old) & mask;
        while (buckets[slot].used)
        {
            slot = (slot + 1) & mask;
        }
        // Keys are already distinct, so no comparison is needed. The record moves whole: the key
        // string changes tables without being copied, and a side array index stays right because
        // that array is not touched.
        buckets[slot] = *old;
    }

    free(map->buckets);
    map->buckets = buckets;
    map->capacity = new_capacity;
}

// Finds the bucket of the key, or the free bucket where it would go, or null
// when the whole table was probed without either.
static hashmap_bucket_t *Probe(const hashmap_t *map, uint64_t hash, uint64_t key, const char *key_str)
{
    if (!map->buckets || map->capacity <= 0)
    {
        return nullptr;
    }
    uint64_t mask = static_cast<uint64_t>(map->capacity) - 1;
    uint64_t slot = hash & mask;
    for (int i = 0; i < map->capacity; ++i)
    {
        hashmap_bucket_t *bucket = &map->buckets[slot];
        if (!bucket->used)
        {
            return bucket;
        }
        // The stored hash is compared first, so strcmp runs only on strings whose 64-bit hashes
        // agree; it still decides, since different strings can share a hash.
        if (key_str ? (bucket->key == hash && bucket->key_str && strcmp(bucket->key_str, key_str) == 0)
                    : bucket->key == key)
        {
            return bucket;
        }
        slot = (slot + 1) & mask;
    }
    return nullptr;
}

static void *Put(hashmap_t *map, uint64_t hash, uint64_t key, const char *key_str, const void *value)
{
    // The value may have been read from this very map (a pointer from an
    // earlier get), which the growth below would move: copy it first.
    unsigned char small[64];
    std::vector<unsigned char> large;
    unsigned char *saved = small;
    if (map->value_size > sizeof(small))
    {
        large.resize(map->value_size);
        saved = large.data();
    }
    memcpy(saved, value, map->value_size);
    value = saved;

    // Tested before the key is looked up, so replacing an existing value can also grow the table.
    // With 16 buckets and 8 entries, the next put of any key doubles it to 32.
    if (map->count >= map->capacity / 2)
    {
        int64_t doubled = static_cast<int64_t>(map->capacity) * 2;
        if (doubled < MIN_CAPACITY)
        {
            doubled = MIN_CAPACITY;
        }
        if (doubled > INT_MAX / 2 + 1)
        {
            I_ErrorRefusedInternal("I_Realloc", "failed on reallocation");
        }
        Rehash(map, static_cast<int>(doubled));
    }

    // The table is at most half full here, so a bucket is always found.
    hashmap_bucket_t *bucket = Probe(map, hash, key, key_str);

    if (!bucket->used)
    {
        bucket->used = 1;
        bucket->key = key_str ? hash : key;
        bucket->key_str = key_str ? CopyKey(key_str) : nullptr;
        if (map->uses_side_array)
        {
            // The side array grows separately from the buckets. One made for 16 values is still
            // large enough when the buckets double at 8 entries, and is itself doubled only when a
            // 17th key arrives.
            if (map->count >= map->side_capacity)
            {
                int64_t grown = static_cast<int64_t>(map->side_capacity) * 2;
                if (grown <= map->count)
                {
                    grown = map->count + 1;
                }
                // Dividing SIZE_MAX by the value size tests the byte count without the
                // multiplication overflowing; a value size of zero is replaced by 1 to keep the
                // division valid.
                if (grown > INT_MAX
                    || static_cast<uint64_t>(grown) > SIZE_MAX / (map->value_size ? map->value_size : 1))
                {
                    I_ErrorRefusedInternal("I_Realloc", "failed on reallocation");
                }
                map->side_values = static_cast<unsigned char *>(
                    I_Realloc(map->side_values, static_cast<size_t>(grown) * map->value_size));
                map->side_capacity = static_cast<int>(grown);
            }
            bucket->index = map->count;
        }
        map->count++;
    }

    // The address is taken only now, because the reallocation above may have moved the side array.
    void *dest = ValueOf(map, bucket);
    memcpy(dest, value, map->value_size);
    return dest;
}

void *hashmap_put(hashmap_t *map, uint64_t key, const void *value)
{
    return Put(map, hashmap_hash_int(key), key, nullptr, value);
}

void *hashmap_get(const hashmap_t *map, uint64_t key)
{
    if (!map)
    {
        return nullptr;
    }
    hashmap_bucket_t *bucket = Probe(map, hashmap_hash_int(key), key, nullptr);
    // On a miss the probe usually returns the free bucket where the key would go, so used must be
    // tested before its value is handed out.
    return bucket && bucket->used ? ValueOf(map, bucket) : nullptr;
}

void *hashmap_put_str(hashmap_t *map, const char *key, const void *value)
{
    if (map->key_kind != HASHMAP_KEY_STR)
    {
        I_ErrorInternal("hashmap_put_str", "This hashmap was not initialized for string keys.");
    }
    // The 0 is a placeholder: with a key string given, matching uses the hash and the text.
    return Put(map, hashmap_hash_str(key), 0, key, value);
}

void *hashmap_get_str(const hashmap_t *map, const char *key)
{
    if (!map)
    {
        return nullptr;
    }
    if (map->key_kind != HASHMAP_KEY_STR)
    {
        I_ErrorInternal("hashmap_get_str", "This hashmap was not initialized for string keys.");
    }
    hashmap_bucket_t *bucket = Probe(map, hashmap_hash_str(key), 0, key);
    return bucket && bucket->used ? ValueOf(map, bucket) : nullptr;
}

hashmap_t *M_HashMapCopy(const hashmap_t *map)
{
    auto *copy = static_cast<hashmap_t *>(CheckedCalloc(1, sizeof(hashmap_t)));
    *copy = *map;
    // The struct assignment copied the source's pointers. They are cleared so that the copy never
    // shares a table with the source.
    copy->buckets = nullptr;
    copy->side_values = nullptr;

    if (map->buckets && map->capacity > 0)
    {
        copy->buckets = static_cast<hashmap_bucket_t *>(CheckedCalloc(map->capacity, sizeof(hashmap_bucket_t)));
        memcpy(copy->buckets, map->buckets, static_cast<size_t>(map->capacity) * sizeof(hashmap_bucket_t));
        if (map->key_kind == HASHMAP_KEY_STR)
        {
            for (int i = 0; i < map->capacity; ++i)
            {
                if (copy->buckets[i].used && copy->buckets[i].key_str)
                {
                    // The bucket memcpy left the source's string pointer here. Without a string of
                    // its own, freeing both maps would free the same key twice.
                    copy->buckets[i].key_str = CopyKey(map->buckets[i].key_str);
                }
            }
        }
    }

    if (map->uses_side_array && map->side_values)
    {
        copy->side_values = static_cast<unsigned char *>(CheckedCalloc(map->side_capacity, map->value_size));
        // Only the first count places hold values. The allocation still has the full
        // side_capacity, which later puts into the copy rely on.
        memcpy(copy->side_values, map->side_values, static_cast<size_t>(map->count) * map->value_size);
    }
    return copy;
}

void hashmap_free(hashmap_t *map)
{
    if (!map)
    {
        return;
    }
    // Only string maps own key strings. Values are released as plain bytes, so whatever a stored
    // pointer refers to remains the caller's to free.
    if (map->key_kind == HASHMAP_KEY_STR && map->buckets)
    {
        for (int i = 0; i < map->capacity; ++i)
        {
            if (map->buckets[i].used)
            {
                free(map->buckets[i].key_str);
            }
        }
    }
    free(map->buckets);
    free(map->side_values);
    free(map);
}

hashmap_iterator_t hashmap_iterator(const hashmap_t *map)
{
    hashmap_iterator_t it = {};
    it.map = map;
    // hashmap_next advances before it looks, so starting at -1 makes slot 0 the first one
    // examined.
    it.slot = -1;
    return it;
}

// The value pointer leads into the map itself, not to a copy. A put during the walk may rehash the
// table, after which entries can be met twice or missed.
bool hashmap_next(hashmap_iterator_t *it)
{
    const hashmap_t *map = it->map;
    if (!map || !map->buckets)
    {
        return false;
    }
    while (++it->slot < map->capacity)
    {
        hashmap_bucket_t *bucket = &map->buckets[it->slot];
        if (bucket->used)
        {
            it->key = bucket->key;
            it->key_str = bucket->key_str;
            it->value = ValueOf(map, bucket);
            return true;
        }
    }
    // Resets the slot so that further calls after the end keep returning false without the counter
    // climbing.
    it->slot = map->capacity;
    return false;
}
