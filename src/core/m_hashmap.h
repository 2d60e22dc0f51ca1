// Open-addressing hash map with linear probing, keyed by 64-bit integers or
// by strings.  Values are fixed-size byte records copied in and out; values
// of more than 8 bytes live in a side array in insertion order and the
// bucket keeps their index.  The table is kept at most half full.
//
// Pointers returned by the put and get calls stay valid only until the next
// put into the same map.
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct
{
    uint64_t key;  // the integer key, or the string's hash
    char *key_str; // the map's own copy of a string key
    uint32_t used; // 1 when the bucket holds an entry
    union
    {
        alignas(8) unsigned char value[8]; // values of at most 8 bytes
        int32_t index;                     // else the index into the side array
    };
} hashmap_bucket_t;

enum : uint32_t
{
    HASHMAP_KEY_INT = 0,
    HASHMAP_KEY_STR = 1,
};

typedef struct
{
    uint32_t key_kind;          // HASHMAP_KEY_INT or HASHMAP_KEY_STR
    hashmap_bucket_t *buckets;
    unsigned char *side_values; // null when values live in the buckets
    int capacity;               // bucket count, a power of two
    int side_capacity;          // values the side array can hold
    int count;                  // keys stored
    uint32_t value_size;
    uint32_t uses_side_array;   // 1 when value_size > 8
} hashmap_t;

// A new empty map with integer keys.  The bucket count is 16 when 16 is
// asked for; any other request gets 16 doubled at least once and then until
// it reaches the request (32 -> 32, 1024 -> 1024, 8 -> 32).
hashmap_t *hashmap_init(int capacity, uint32_t value_size);

// The same for string keys.
hashmap_t *hashmap_init_str(int capacity, uint32_t value_size);

// Stores a copy of value_size bytes under the key, replacing an existing
// value; returns the address of the stored value.
void *hashmap_put(hashmap_t *map, uint64_t key, const void *value);
void *hashmap_get(const hashmap_t *map, uint64_t key);

// String keys (the map keeps its own copy).  Fatal on an integer map.
void *hashmap_put_str(hashmap_t *map, const char *key, const void *value);
void *hashmap_get_str(const hashmap_t *map, const char *key);

// An independent deep copy (string keys and side values copied too).
hashmap_t *M_HashMapCopy(const hashmap_t *map);

// Frees the key strings, the tables and the record (null is ignored).
void hashmap_free(hashmap_t *map);

// Visits the used buckets in slot order:
//   for (hashmap_iterator_t it = hashmap_iterator(map); hashmap_next(&it);)
//       use(it.key, it.key_str, it.value);
typedef struct
{
    const hashmap_t *map;
    int slot;            // the bucket of the current entry
    uint64_t key;        // integer key (or the string's hash)
    const char *key_str; // string key, null for integer maps
    void *value;
} hashmap_iterator_t;

hashmap_iterator_t hashmap_iterator(const hashmap_t *map);
bool hashmap_next(hashmap_iterator_t *it);

// The hash functions (exposed for tests and callers that pick capacities).
uint64_t hashmap_hash_int(uint64_t key);
uint64_t hashmap_hash_str(const char *str);
