// Nearest palette colours: the one search every colour match of the game
// uses (picture decoding, blend tables, colour settings, sky fill colours),
// and lookup tables of it over a grid of colours, whole or a box at a time,
// built without searching the palette for every entry.
#pragma once

#include <span>

#include "core/kv_types.h"

// Index of the colour of a 768-byte palette nearest to (r, g, b): smallest
// sum of squared differences, the first of equals wins, an exact match ends
// the search.
int I_GetNearestColor(const byte *palette, int r, int g, int b);

// table[(r * n + g) * n + b] = I_GetNearestColor(palette, values[r],
// values[g], values[b]) for every r, g, b below n = values.size() (at most
// 256 levels of 0 .. 255 each, in any order): the same entries as the plain
// search, found by narrowing the colours that can be nearest box by box.
void V_BuildNearestTable(const byte *palette, std::span<const int> values, byte *table);

// The same entries for the box of grid indices first[c] <= i < end[c]
// along red, green and blue (c = 0, 1, 2) only; the rest of the table is
// left as it is.  An empty box or one outside the grid fills nothing.
void V_BuildNearestBox(const byte *palette, std::span<const int> values, byte *table, const int first[3],
                       const int end[3]);
