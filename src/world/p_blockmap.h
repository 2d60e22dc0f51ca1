// The blockmap: the level cut into square cells of 128 map units, each with
// the list of lines that pass through it and the head of the list of things
// whose centre lies in it.  Loaded from the BLOCKMAP lump (16-bit classic or
// 32-bit "XBM1") or built from the lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kv_types.h"
#include "core/m_arena.h"
#include "core/m_random.h"
#include "state/p_records.h"

struct mobj_s;

// Where the blockmap of the current level came from (the result of
// P_LoadBlockMap).
enum
{
    BLOCKMAP_CLASSIC = 0,
    BLOCKMAP_XBM1 = 1,
    BLOCKMAP_BUILT = 2,
};

// Display names of the three sources, indexed as above.
extern const char *const bmap_format_names[3];

// Map coordinates of the lower left corner of cell (0, 0).
extern fixed_t bmaporgx, bmaporgy;
// Columns and rows.
extern int bmapwidth, bmapheight;
// Four header values, one list offset per cell, then the lists (zone block
// of tag TAG_LEVEL).
extern int32_t *blockmaplump;
// blockmaplump + 4: blockmap[cell] is the index in blockmaplump at which the
// cell's line list begins; cell = row * bmapwidth + column.
extern int32_t *blockmap;
// 1 when every cell list begins with the 0 entry that stands for no line.
extern int skipblstart;
// Head of each cell's thing list (from world_arena) and its size in bytes.
extern struct mobj_s **blocklinks;
extern size_t blocklinks_size;

// The arena of the level tables, made ready by level set-up.
extern arena_t *world_arena;

// Loads the blockmap from lump (negative: none), or builds it when there is
// no usable lump or "-blockmap" is given.  Sets every global above and
// returns the blockmap source.
int P_LoadBlockMap(int lump);

// The number of cells P_LoadBlockMap gives a level of lines lines whose
// vertices lie within these bounds (fixed point; min above max when there
// are none) and whose BLOCKMAP lump is lump (negative: none): the lump's
// columns x rows when the loader would use it, else the built blockmap's.
// Runs the loader's checks of the lump and installs nothing; -1 for a grid
// larger than an int counts.
int P_BlockMapCells(int lump, int lines, int64_t minx, int64_t miny, int64_t maxx, int64_t maxy);

// Builder step: pushes line at the head of cell's list unless the cell's
// done flag says the current line is there already.  lists[cell] is the
// index of the list's head entry in the builder's entry pool, counts[cell]
// the list's length, done[cell] the number + 1 of the last line added (so
// moving to the next line clears every flag at once).
void AddBlockLine(int32_t *lists, int32_t *counts, int32_t *done, int cell, int line);

// The cell line walk: the index in blockmaplump of the first entry of the
// cell's list that is handed to a per-line step, by the rule of the current
// demo_version (never_skip: the leading entry is always read, as the older
// sight test does).  The entries from there up to the -1 are line numbers.
inline int P_BlockListStart(int cell, bool never_skip)
{
    int start = blockmap[cell];
    // A list that is only its -1 has no leading entry to skip.
    if (!never_skip && blockmaplump[start] != -1 &&
        ((demo_version >= 200 && demo_version <= 220) || (demo_version > 220 && skipblstart)))
    {
        ++start;
    }
    return start;
}

// Walks the line list of cell (x, y) and calls func on each line in order,
// stopping with false when it returns false; true for a cell outside the
// blockmap.  func does its own validcount stamping.
bool P_BlockLinesIterator(int x, int y, bool (*func)(line_t *line));
// The same walk for steps that see each line once per walk: lines already
// stamped with validcount are passed over, the others stamped before func
// sees them.
bool P_BlockLinesWalk(int x, int y, bool never_skip, bool (*func)(line_t *line));
