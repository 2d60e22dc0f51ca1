// The renderer's blending tables (palette colour scaled by weight, and
// 15-bit colour to nearest palette index) made from a test palette, for the
// fixtures whose drawers blend.
#pragma once

#include "core/kv_types.h"

namespace kvtest
{

// Fills Col2RGB8 and RGB32k from 256 RGB triples.
void FillBlendTables(const byte *playpal);

} // namespace kvtest
