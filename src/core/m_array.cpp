// Growable arrays: the header and the elements are one malloc block that
// starts at the header; the array variable points at element 0.

#include "core/m_array.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/i_system.h"

static array_header_t *HeaderOf(void *array)
{
    return static_cast<array_header_t *>(array) - 1;
}

// Byte size of a block of `capacity` elements, or fatal when it cannot be
// represented (the element count is a 32-bit int).
static size_t BlockSize(size_t element_size, int64_t capacity)
{
    if (capacity < 0 || capacity > INT_MAX
        || (element_size != 0 && static_cast<uint64_t>(capacity) > (SIZE_MAX - sizeof(array_header_t)) / element_size))
    {
        I_ErrorRefusedInternal("I_Realloc", "failed on reallocation");
    }
    return sizeof(array_header_t) + static_cast<size_t>(capacity) * element_size;
}

// Reallocates the block behind `array` (or a new one) to hold `capacity`
// elements; returns the header.
static array_header_t *Reallocate(void *array, size_t element_size, int64_t capacity)
{
    size_t size = BlockSize(element_size, capacity);
    void *block = array ? static_cast<void *>(HeaderOf(array)) : nullptr;
    auto *header = static_cast<array_header_t *>(I_Realloc(block, size));
    if (!array)
    {
        header->length = 0;
    }
    header->capacity = static_cast<int>(capacity);
    return header;
}

void *M_ArrayGrow(void *array, size_t element_size, int n)
{
    int64_t capacity = array ? HeaderOf(array)->capacity : 0;
    array_header_t *header = Reallocate(array, element_size, capacity + n);
    return header + 1;
}

void *M_ArrayResize(void *array, size_t element_size, int n)
{
    if (array && HeaderOf(array)->capacity >= n)
    {
        array_header_t *header = HeaderOf(array);
        if (header->length < n)
        {
            memset(static_cast<char *>(array) + static_cast<size_t>(header->length) * element_size, 0,
                   static_cast<size_t>(n - header->length) * element_size);
        }
        header->length = n < 0 ? 0 : n;
        return array;
    }

    if (!array && n < 1)
    {
        return nullptr;
    }

    int64_t capacity = 16;
    while (capacity < n)
    {
        capacity *= 2;
    }
    if (capacity > INT_MAX)
    {
        capacity = INT_MAX;
    }

    array_header_t *header = Reallocate(array, element_size, capacity);
    char *data = reinterpret_cast<char *>(header + 1);
    memset(data + static_cast<size_t>(header->length) * element_size, 0,
           static_cast<size_t>(n - header->length) * element_size);
    header->length = n;
    return data;
}

void M_ArrayFree(void *array)
{
    if (array)
    {
        free(HeaderOf(array));
    }
}
