// The point-location grid of the play code (see p_subgrid.h).  The grid lies
// over the blockmap's area in squares of 32 map units (larger on very large
// levels), all worked out on the first look-up of a level.  A square keeps
// the subsector when every node on the way sends the whole square the same
// way; a square that some node parts is split once into 4 x 4 squares of 8
// units (one cache line of entries), and a small square that is still
// parted keeps that node to walk on from.  Only the two side tests of the
// node formats are understood; under any other test every look-up is a full
// walk.
//
// A square goes one way at a node when all four of its corners do: both side
// tests compare a product of the x distance with one of the y distance, each
// monotonic in its own coordinate, once the quick sign test is fixed, which
// it is when neither distance changes sign inside the square.  The walk from
// a kept node is the root walk's continuation, with the same handling of
// damaged trees (a cycle or a child that is not a node ends in subsector 0).
#include "world/p_subgrid.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "render/r_geom.h"
#include "state/d_state.h"
#include "world/p_blockmap.h"
#include "world/p_maputl.h"

namespace
{

// A grid entry: a subsector (LEAF and its number), a split square
// (SPLIT_FLAG and its block of fine entries) or the node to walk on from.
constexpr uint32_t LEAF = 0x80000000u;
constexpr uint32_t SPLIT_FLAG = 0x40000000u;
constexpr int SPLIT_SHIFT = 2;
constexpr int64_t SPLIT = int64_t{1} << SPLIT_SHIFT;
constexpr size_t SPLIT_LIMIT = size_t{1} << 16;
constexpr int64_t MAX_CELLS = int64_t{1} << 20;

// The fine entries of one split square, one cache line.
struct alignas(64) FineBlock
{
    uint32_t entries[SPLIT * SPLIT];
};

struct SubsectorGrid
{
    bool built;
    // What the grid was built from; any change makes it stale.
    const node_t *nodes;
    int numnodes;
    const subsector_t *subsectors;
    int numsubsectors;
    int (*side)(fixed_t, fixed_t, const node_t *);
    fixed_t orgx, orgy;
    int bmapwidth, bmapheight;
    // The grid itself; usable is false when it holds nothing.
    bool usable;
    int shift;
    int64_t width, height;
    std::vector<uint32_t> cells;
    std::vector<FineBlock> fine;
};

SubsectorGrid grid;

bool InInt32(int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

// The side every point of the box [x0, x1] x [y0, y1] lies on, or -1 when
// they do not all lie on one.
int BoxSide(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const node_t *node)
{
    if (!InInt32(x0) || !InInt32(x1) || !InInt32(y0) || !InInt32(y1))
    {
        return -1;
    }
    // A partition along an axis parts the points at its own coordinate.
    if (node->dx == 0)
    {
        return (x0 <= node->x) == (x1 <= node->x) ? R_PointOnSide((fixed_t)x0, (fixed_t)y0, node) : -1;
    }
    if (node->dy == 0)
    {
        return (y0 <= node->y) == (y1 <= node->y) ? R_PointOnSide((fixed_t)x0, (fixed_t)y0, node) : -1;
    }
    // Otherwise the quick sign test stays the same over the box while
    // neither distance changes sign, and the products are monotonic in each
    // coordinate: the four corners decide.
    const int64_t px0 = x0 - node->x, px1 = x1 - node->x;
    const int64_t py0 = y0 - node->y, py1 = y1 - node->y;
    if (!InInt32(px0) || !InInt32(px1) || !InInt32(py0) || !InInt32(py1) || (px0 < 0) != (px1 < 0)
        || (py0 < 0) != (py1 < 0))
    {
        return -1;
    }
    const int side = R_PointOnSide((fixed_t)x0, (fixed_t)y0, node);
    if (R_PointOnSide((fixed_t)x1, (fixed_t)y1, node) != side || R_PointOnSide((fixed_t)x1, (fixed_t)y0, node) != side
        || R_PointOnSide((fixed_t)x0, (fixed_t)y1, node) != side)
    {
        return -1;
    }
    return side;
}

// Where Fill writes: a rectangle of squares of 1 << shift fixed units from
// (orgx, orgy), row after row of stride entries.
struct Target
{
    uint32_t *cells;
    int64_t stride;
    int shift;
    int64_t orgx, orgy;
};

void Store(const Target &t, int64_t c0, int64_t r0, int64_t c1, int64_t r1, uint32_t value)
{
    for (int64_t r = r0; r < r1; ++r)
    {
        for (int64_t c = c0; c < c1; ++c)
        {
            t.cells[r * t.stride + c] = value;
        }
    }
}

void FillSquare(int64_t col, int64_t row, uint32_t nodenum, uint32_t steps);

// Fills the squares [c0, c1) x [r0, r1) of t, all of which reach nodenum
// after steps steps from the root.
void Fill(const Target &t, int64_t c0, int64_t r0, int64_t c1, int64_t r1, uint32_t nodenum, uint32_t steps)
{
    const uint32_t count = (uint32_t)numnodes;
    const int64_t x0 = t.orgx + (c0 << t.shift), x1 = t.orgx + (c1 << t.shift) - 1;
    const int64_t y0 = t.orgy + (r0 << t.shift), y1 = t.orgy + (r1 << t.shift) - 1;
    for (; steps < count; ++steps)
    {
        const node_t *node = &nodes[nodenum];
        const int side = BoxSide(x0, y0, x1, y1, node);
        if (side < 0)
        {
            break;
        }
        const uint32_t child = (uint32_t)node->children[side];
        if (child & LEAF)
        {
            if ((child & ~LEAF) < (uint32_t)numsubsectors)
            {
                Store(t, c0, r0, c1, r1, child);
                return;
            }
            break;
        }
        if (child >= count)
        {
            break;
        }
        nodenum = child;
    }
    if (steps >= count)
    {
        Store(t, c0, r0, c1, r1, nodenum);
    }
    else if (c1 - c0 == 1 && r1 - r0 == 1)
    {
        if (t.cells == grid.cells.data())
        {
            FillSquare(c0, r0, nodenum, steps);
        }
        else
        {
            Store(t, c0, r0, c1, r1, nodenum);
        }
    }
    else if (c1 - c0 >= r1 - r0)
    {
        const int64_t mid = c0 + (c1 - c0) / 2;
        Fill(t, c0, r0, mid, r1, nodenum, steps);
        Fill(t, mid, r0, c1, r1, nodenum, steps);
    }
    else
    {
        const int64_t mid = r0 + (r1 - r0) / 2;
        Fill(t, c0, r0, c1, mid, nodenum, steps);
        Fill(t, c0, mid, c1, r1, nodenum, steps);
    }
}

// A square of the grid that two of its points leave by different ways is
// split in SPLIT x SPLIT smaller squares of its own.
void FillSquare(int64_t col, int64_t row, uint32_t nodenum, uint32_t steps)
{
    uint32_t &cell = grid.cells[(size_t)(row * grid.width + col)];
    const size_t block = grid.fine.size();
    if (block >= SPLIT_LIMIT || block >= grid.fine.capacity())
    {
        cell = nodenum;
        return;
    }
    grid.fine.emplace_back();
    cell = SPLIT_FLAG | (uint32_t)block;
    const Target fine = {grid.fine[block].entries, SPLIT, grid.shift - SPLIT_SHIFT,
                         grid.orgx + (col << grid.shift), grid.orgy + (row << grid.shift)};
    // The whole square is known to part at nodenum: its halves go on.
    Fill(fine, 0, 0, SPLIT / 2, SPLIT, nodenum, steps);
    Fill(fine, SPLIT / 2, 0, SPLIT, SPLIT, nodenum, steps);
}

bool GridIsCurrent()
{
    return grid.built && grid.nodes == nodes && grid.numnodes == numnodes && grid.subsectors == subsectors
           && grid.numsubsectors == numsubsectors && grid.side == R_PointOnSide && grid.orgx == bmaporgx
           && grid.orgy == bmaporgy && grid.bmapwidth == bmapwidth && grid.bmapheight == bmapheight;
}

void Build()
{
    grid.built = true;
    grid.nodes = nodes;
    grid.numnodes = numnodes;
    grid.subsectors = subsectors;
    grid.numsubsectors = numsubsectors;
    grid.side = R_PointOnSide;
    grid.orgx = bmaporgx;
    grid.orgy = bmaporgy;
    grid.bmapwidth = bmapwidth;
    grid.bmapheight = bmapheight;
    grid.usable = false;
    if (numnodes <= 0 || !nodes || numsubsectors <= 0 || !subsectors || bmapwidth <= 0 || bmapheight <= 0
        || numnodes >= (int)SPLIT_FLAG
        || (R_PointOnSide != R_PointOnSide_Classic && R_PointOnSide != R_PointOnSide_Precise))
    {
        return;
    }
    // Squares of 32 units, doubled until the grid stays small.
    int shift = FRACBITS + 5;
    int64_t width = 0, height = 0;
    for (;; ++shift)
    {
        const int64_t per_block = int64_t{1} << (MAPBLOCKSHIFT > shift ? MAPBLOCKSHIFT - shift : 0);
        width = (int64_t)bmapwidth * per_block;
        height = (int64_t)bmapheight * per_block;
        if (shift >= MAPBLOCKSHIFT || width * height <= MAX_CELLS)
        {
            break;
        }
    }
    if (width * height > MAX_CELLS)
    {
        return;
    }
    grid.shift = shift;
    grid.width = width;
    grid.height = height;
    grid.cells.assign((size_t)(width * height), 0);
    grid.fine.clear();
    grid.fine.reserve((size_t)std::min<int64_t>(width * height, (int64_t)SPLIT_LIMIT));
    const Target whole = {grid.cells.data(), width, shift, grid.orgx, grid.orgy};
    Fill(whole, 0, 0, width, height, (uint32_t)numnodes - 1, 0);
    grid.usable = true;
}

} // namespace

subsector_t *P_PointInSubsector(fixed_t x, fixed_t y)
{
    if (!GridIsCurrent())
    {
        Build();
    }
    const int64_t gx = (int64_t)x - grid.orgx, gy = (int64_t)y - grid.orgy;
    if (!grid.usable || gx < 0 || gy < 0)
    {
        return R_PointInSubsector(x, y);
    }
    const int64_t col = gx >> grid.shift, row = gy >> grid.shift;
    if (col >= grid.width || row >= grid.height)
    {
        return R_PointInSubsector(x, y);
    }
    uint32_t nodenum = grid.cells[(size_t)(row * grid.width + col)];
    if ((nodenum & (LEAF | SPLIT_FLAG)) == SPLIT_FLAG)
    {
        const int fine_shift = grid.shift - SPLIT_SHIFT;
        const int64_t fc = (gx >> fine_shift) & (SPLIT - 1), fr = (gy >> fine_shift) & (SPLIT - 1);
        nodenum = grid.fine[nodenum & ~SPLIT_FLAG].entries[fr * SPLIT + fc];
    }
    if (nodenum & LEAF)
    {
        return &subsectors[nodenum & ~LEAF];
    }
    const uint32_t count = (uint32_t)numnodes;
    for (uint32_t steps = 0; steps < count; steps++)
    {
        const node_t *node = &nodes[nodenum];
        const uint32_t child = (uint32_t)node->children[R_PointOnSide(x, y, node)];
        if (child & LEAF)
        {
            const uint32_t ss = child & ~LEAF;
            return ss < (uint32_t)numsubsectors ? &subsectors[ss] : subsectors;
        }
        if (child >= count)
        {
            return subsectors;
        }
        nodenum = child;
    }
    return subsectors;
}

void P_ForgetSubsectorGrid(void)
{
    grid.built = false;
}
