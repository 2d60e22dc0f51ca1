// The level's own node builder, for levels without usable node data or
// when "-bsp" is given.  The map loader makes one build seg per line side,
// linked through `next` with the last one made first, and then drives the
// build:
//   root = BSP_SubdivideSegs(list);
//   numnodes = numsubsectors = numsegs = 0;  BSP_CountStuff(root);
//   allocate nodes, subsectors and segs for those counts (nodes and
//   subsectors cleared);
//   nano_seg_index = 0;  BSP_WriteNode(root, box);
// Subsectors are written without a sector; the loader sets them.
#pragma once

#include "core/kv_types.h"
#include "state/p_records.h"

// Points closer to a partition than this (1/64 map unit), measured along
// one axis, lie on it.
constexpr fixed_t BSP_EPSILON = 1024;

// One node of the tree being built: a leaf (is_leaf, its segs in
// seg_list, possibly none) or an inner node with its partition and two
// subtrees.  Zone blocks of tag TAG_LEVEL, freed when written.
typedef struct bspnode_s
{
    bool is_leaf;
    seg_t *seg_list;
    int index;  // node number of an inner node, subsector number of a leaf
    fixed_t x, y, dx, dy;
    struct bspnode_s *front, *back;
} bspnode_t;

// The next free index of the final seg array while writing.
extern int nano_seg_index;

// Side of (x, y) against the partition from (px, py) in direction
// (pdx, pdy): +1 right (front), -1 left (back), 0 within BSP_EPSILON.
// The direction is taken wide so that the difference of two far-apart
// vertices is exact.
int BSP_PointSide(fixed_t x, fixed_t y, fixed_t px, fixed_t py, int64_t pdx, int64_t pdy);

// Sets the seg's offset: its start's distance from the end of its line it
// runs away from.
void BSP_CalcOffset(seg_t *seg);

// Counts the segs of list behind, in front of and split by the partition
// seg; true when the partition is usable.
bool BSP_EvalPartition(const seg_t *part, const seg_t *list, int *back, int *front, int *splits);

// Turns a seg list into a tree; the list's segs move into its leaves.
bspnode_t *BSP_SubdivideSegs(seg_t *list);

// Numbers the tree's subsectors and inner nodes (back subtrees first, the
// root last) and adds to numnodes, numsubsectors and numsegs.
void BSP_CountStuff(bspnode_t *node);

// Writes the tree into nodes, subsectors and segs, frees it and its build
// segs, fills box (top, bottom, left, right) with the tree's bounds and
// returns the parent's child value: a node number, or a subsector number
// with bit 0x80000000 set.
int BSP_WriteNode(bspnode_t *node, fixed_t box[4]);
