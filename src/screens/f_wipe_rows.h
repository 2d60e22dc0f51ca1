// Row kernels of the true-colour wipes: finished pixels looked up by the
// palette index each captured pixel carries in its top byte, one row at a
// time.  The crossfade and the fade through black each build, once per
// pass, a table of the finished pixel for every index (or pair of indices)
// and write the frame through these kernels, reading the captured pixels or
// (the crossfade) a plane of their index pairs made once per wipe.
// The plain forms work on every CPU; faster forms are taken at run time
// where the CPU has them, and give the very same pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kv_types.h"

typedef struct
{
    // out[i] = table[(index(high[i]) << 8) | index(low[i])]; 65536 entries.
    void (*pairs)(pixel32_t *out, const pixel32_t *high, const pixel32_t *low, size_t n, const pixel32_t *table);
    // out[i] = table[index(in[i])]; 256 entries.
    void (*singles)(pixel32_t *out, const pixel32_t *in, size_t n, const pixel32_t *table);
    // The same from a plane of index pairs (start << 8 | end):
    // out[i] = table[pairs[i]].
    void (*pairs16)(pixel32_t *out, const uint16_t *pairs, size_t n, const pixel32_t *table);
} wipe_rows_t;

// The index pairs of captured pixels: to[i] = the top byte of high[i]
// above the top byte of low[i].
void wipe_IndexPairs(uint16_t *to, const pixel32_t *high, const pixel32_t *low, size_t n);

extern const wipe_rows_t wipe_rows_plain;

// The kernels of a wider instruction set, or null when the CPU lacks it.
const wipe_rows_t *wipe_RowsAvx2(void);
const wipe_rows_t *wipe_RowsAvx512(void);

// The kernels the wipes use: the fastest the CPU runs.
const wipe_rows_t *wipe_Rows(void);
