// The play code's point location: a grid over the level that remembers, for
// each small square, the deepest node of the BSP tree every point of the
// square reaches (or the subsector they all end in), so that a move looks a
// point up in a step or two instead of walking the tree from the root.  The
// answer is always the one R_PointInSubsector gives.
#pragma once

#include "core/kv_types.h"
#include "state/p_records.h"

// The subsector of (x, y), as R_PointInSubsector finds it.
subsector_t *P_PointInSubsector(fixed_t x, fixed_t y);

// Drops the grid; the next look-up builds it again for the tree then in
// place.  Called wherever a level's nodes are replaced.
void P_ForgetSubsectorGrid(void);
