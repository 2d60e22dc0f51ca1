// Growable arrays: a plain element pointer with its capacity and length kept
// in a header just in front of element 0.  A null pointer is an empty array.
//
//   mytype_t *list = nullptr;
//   array_push(list, item);
//   for (int i = 0; i < array_size(list); ++i) ... list[i] ...
//   array_free(list);
//
// The block is moved by realloc, so only trivially copyable elements may be
// stored, and pointers into the array are invalid after any growth.
#pragma once

#include <cstddef>
#include <type_traits>

typedef struct
{
    int capacity; // elements allocated
    int length;   // elements in use
} array_header_t;

// Returns the array with its capacity raised by n elements (length kept).
// A null array becomes a new block of capacity n and length 0.  Failure is
// fatal ("failed on reallocation").
void *M_ArrayGrow(void *array, size_t element_size, int n);

// Returns the array with its length set to n, growing it when needed (to 16,
// 32, 64, ...) and zero-filling every element between the old and the new
// length.  Shrinking only lowers the length.  A null array resized to 0 or
// less stays null.
void *M_ArrayResize(void *array, size_t element_size, int n);

template <typename T>
inline array_header_t *array_ptr(T *array)
{
    return reinterpret_cast<array_header_t *>(const_cast<std::remove_cv_t<T> *>(array)) - 1;
}

template <typename T>
inline int array_size(T *array)
{
    return array ? array_ptr(array)->length : 0;
}

template <typename T>
inline int array_capacity(T *array)
{
    return array ? array_ptr(array)->capacity : 0;
}

// Raises the capacity by n elements.
template <typename T>
inline void array_grow(T *&array, int n)
{
    static_assert(std::is_trivially_copyable_v<T>, "growable arrays hold trivially copyable elements");
    array = static_cast<T *>(M_ArrayGrow(array, sizeof(T), n));
}

// Sets the length, zero-filling new elements.
template <typename T>
inline void array_resize(T *&array, int n)
{
    static_assert(std::is_trivially_copyable_v<T>, "growable arrays hold trivially copyable elements");
    array = static_cast<T *>(M_ArrayResize(array, sizeof(T), n));
}

// Appends one element: a null array gets room for 8, a full one doubles.
template <typename T, typename V>
inline void array_push(T *&array, V &&value)
{
    static_assert(std::is_trivially_copyable_v<T>, "growable arrays hold trivially copyable elements");
    // Copied first: the value may live inside the array that is moved below.
    T element = static_cast<V &&>(value);
    if (!array)
    {
        array = static_cast<T *>(M_ArrayGrow(nullptr, sizeof(T), 8));
    }
    else if (array_ptr(array)->length >= array_ptr(array)->capacity)
    {
        // Doubling a block made with no room (array_grow by 0) would leave
        // it without room: such a block gets 8 like a null array.
        const int capacity = array_ptr(array)->capacity;
        array = static_cast<T *>(M_ArrayGrow(array, sizeof(T), capacity > 0 ? capacity : 8));
    }
    array[array_ptr(array)->length] = element;
    array_ptr(array)->length++;
}

// Empties the array, keeping its storage.
template <typename T>
inline void array_clear(T *array)
{
    if (array)
    {
        array_ptr(array)->length = 0;
    }
}

// Releases the array and sets the variable to null.
void M_ArrayFree(void *array);

template <typename T>
inline void array_free(T *&array)
{
    M_ArrayFree(array);
    array = nullptr;
}

// One past the last element in use (null for a null array).
template <typename T>
inline T *array_end(T *array)
{
    return array ? array + array_ptr(array)->length : nullptr;
}

#define array_foreach(ptr, array) for (auto ptr = (array); ptr != array_end(array); ++ptr)
