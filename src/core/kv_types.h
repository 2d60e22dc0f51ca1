// Basic types shared by every module.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t byte;

// 16.16 fixed-point number: map coordinates, heights, speeds and scales.
typedef int32_t fixed_t;
constexpr int FRACBITS = 16;
constexpr fixed_t FRACUNIT = 1 << FRACBITS;

// Binary angle: a full turn is 2^32.
typedef uint32_t angle_t;

// True-colour pixel: blue, green and red in the low 24 bits and the colour's
// palette index in the top 8 bits.
typedef uint32_t pixel32_t;

// printf-style format checking for the console and error routines.
#if defined(__GNUC__)
#define PRINTF_ATTR(fmt, first) __attribute__((format(printf, fmt, first)))
#define NORETURN __attribute__((noreturn))
#else
#define PRINTF_ATTR(fmt, first)
#define NORETURN
#endif

#define arrlen(array) (sizeof(array) / sizeof(*(array)))

// Holds a count up for the lifetime of a scope, nesting: work that changes
// how a shared step behaves while it runs says so through a count the step
// reads, never by switching a setting the configuration saves and putting
// it back.
template <int *count>
struct count_held_t
{
    count_held_t() { ++*count; }
    ~count_held_t() { --*count; }
    count_held_t(const count_held_t &) = delete;
    count_held_t &operator=(const count_held_t &) = delete;
};
