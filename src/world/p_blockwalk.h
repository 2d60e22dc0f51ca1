// The walks of one blockmap cell, in a header so that the hot callers (the
// position check, the touched-sector links) get their per-line and
// per-thing step inlined; every other user goes through the iterators of
// p_blockmap.h and p_maputl.h, which are these same walks.  Each walk draws
// from the tic's budget (p_ticcost.h) for the cell and each line or thing
// it passes, whoever asked: counted as it goes, drawn as it ends.
#pragma once

#include <cstdint>

#include "state/p_records.h"
#include "actors/p_mobj.h"
#include "actors/p_ticcost.h"
#include "world/p_blockmap.h"
#include "world/p_maputl.h"
#include "world/p_trace.h"

// The one walk of a cell's line list, with func called on each line (in
// the header so that a hot caller's func is inlined).  Cells outside the
// blockmap, or outside the arrays allocated for the level, are empty;
// entries that name no line of the level are passed over.  With stamp, a
// line already stamped with validcount is skipped and the others stamped.
template <typename Func>
inline bool P_WalkCellLines(int x, int y, bool never_skip, bool stamp, Func &&func)
{
    const int cell = P_BlockCellIndex(x, y);
    if (cell < 0 || !blockmaplump || !blockmap)
    {
        return true;
    }
    line_t *const all = lines;
    const int count = numlines;
    int64_t passed = 0;
    for (const int32_t *list = blockmaplump + P_BlockListStart(cell, never_skip); *list != -1; ++list)
    {
        ++passed;
        if (*list < 0 || *list >= count)
        {
            continue;
        }
        line_t *ld = &all[*list];
        if (stamp)
        {
            if (ld->validcount == validcount)
            {
                continue;
            }
            ld->validcount = validcount;
        }
        if (!func(ld))
        {
            P_TicCost(P_COST_CELL + passed * P_COST_LINE);
            return false;
        }
    }
    P_TicCost(P_COST_CELL + passed * P_COST_LINE);
    return true;
}


// The walk of P_BlockThingsIterator: func on the things linked in the cell
// (inlined), then, when neighbours (P_BlockThingsFixApplies), the neighbour
// fix's things with the same function as a pointer.
template <typename Func>
inline bool P_WalkCellThings(int col, int row, Func &&func, bool neighbours, bool (*func_ptr)(mobj_t *))
{
    const int cell = P_BlockCellIndex(col, row);
    if (cell < 0 || !blocklinks)
    {
        return true;
    }
    int64_t met = 0;
    for (mobj_t *mo = blocklinks[cell]; mo; mo = mo->block_next)
    {
        ++met;
        if (!func(mo))
        {
            P_TicCost(P_COST_CELL + met * P_COST_TOUCH);
            return false;
        }
    }
    P_TicCost(P_COST_CELL + met * P_COST_TOUCH);
    return !neighbours || P_BlockThingsNeighbours(col, row, func_ptr);
}
