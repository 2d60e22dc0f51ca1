// Row kernels of the magnified texels: near sprites, masked middle textures
// and skies show one texel over several neighbouring columns, so a row the
// column queue draws across those columns is a few runs of one pixel each.
// The row drawers work out each run's pixel once and write the runs through
// these kernels.  The plain forms work on every
// CPU; wider forms are taken at run time where the CPU has them, and give
// the very same pixels.
#pragma once

#include "core/kv_types.h"

typedef struct
{
    // Run r covers out[start[r]] to out[start[r + 1] - 1] with values[r];
    // starts rise strictly.
    void (*put32)(pixel32_t *out, const pixel32_t *values, const int *start, int runs);
    void (*put8)(byte *out, const byte *values, const int *start, int runs);
} row_runs_t;

extern const row_runs_t row_runs_plain;

// The kernels of a wider instruction set, or null when the CPU lacks it.
const row_runs_t *R_RowRunsAvx2(void);

// The kernels the row drawers use: the fastest the CPU runs.
const row_runs_t *R_RowRuns(void);
