// Levels filled into the level globals and the loader's node-builder drive,
// for tests and benchmarks that need geometry without a map lump.
#include "support/level_memory.h"

#include <cstring>

#include "core/z_zone.h"
#include "world/p_nodebuild.h"
#include "state/p_records.h"

namespace kvtest
{

// Clears only the pointers and counts; no block is freed here.
void ForgetLevelGeometry(void)
{
    vertexes = nullptr;
    sectors = nullptr;
    sides = nullptr;
    lines = nullptr;
    segs = nullptr;
    subsectors = nullptr;
    nodes = nullptr;
    numvertexes = numsectors = numsides = numlines = numsegs = numsubsectors = numnodes = 0;
}

// The vertex and sector numbers in the lines are used as indexes unchecked, so they must be in
// range. Segs, subsectors and nodes keep what an earlier level left until BuildNodes runs.
void FillLevel(const MemLevel &level)
{
    numvertexes = (int)level.vertices.size();
    // An empty level still gets a block of one record; the count stays 0.
    vertexes = (vertex_t *)Z_Calloc(numvertexes ? numvertexes : 1, sizeof(vertex_t), TAG_LEVEL);
    for (int i = 0; i < numvertexes; ++i)
    {
        vertexes[i].x = vertexes[i].r_x = level.vertices[i].first * FRACUNIT;
        vertexes[i].y = vertexes[i].r_y = level.vertices[i].second * FRACUNIT;
    }
    numsectors = level.sectors;
    sectors = (sector_t *)Z_Calloc(numsectors ? numsectors : 1, sizeof(sector_t), TAG_LEVEL);

    numsides = 0;
    for (const MemLine &l : level.lines)
    {
        // Each comparison adds 0 or 1, so a one-sided line counts one side and a two-sided line
        // two. The total must match the sides handed out in the loop below.
        numsides += (l.front >= 0) + (l.back >= 0);
    }
    sides = (side_t *)Z_Calloc(numsides ? numsides : 1, sizeof(side_t), TAG_LEVEL);
    numlines = (int)level.lines.size();
    lines = (line_t *)Z_Calloc(numlines ? numlines : 1, sizeof(line_t), TAG_LEVEL);
    int side = 0;
    for (int i = 0; i < numlines; ++i)
    {
        const MemLine &l = level.lines[i];
        line_t *ld = &lines[i];
        ld->v1 = &vertexes[l.v1];
        ld->v2 = &vertexes[l.v2];
        ld->dx = ld->v2->x - ld->v1->x;
        ld->dy = ld->v2->y - ld->v1->y;
        // BuildNodes takes -1 as "no side" and makes no seg for it; the zero left by the
        // allocation would name side 0.
        ld->sidenum[0] = ld->sidenum[1] = -1;
        if (l.front >= 0)
        {
            sides[side].sector = &sectors[l.front];
            ld->frontsector = &sectors[l.front];
            ld->sidenum[0] = side++;
        }
        if (l.back >= 0)
        {
            sides[side].sector = &sectors[l.back];
            ld->backsector = &sectors[l.back];
            ld->sidenum[1] = side++;
            ld->flags |= ML_TWOSIDED;
        }
    }
}

// Works on the level globals, so FillLevel must have run first. The order is fixed: the tree is
// counted before the arrays are allocated, and they must exist before BSP_WriteNode fills them.
void BuildNodes(void)
{
    seg_t *list = nullptr;
    auto make = [&](line_t *ld, int side, vertex_t *v1, vertex_t *v2, sector_t *front, sector_t *back) {
        seg_t *seg = (seg_t *)Z_Calloc(1, sizeof(seg_t), TAG_LEVEL);
        seg->v1 = v1;
        seg->v2 = v2;
        seg->sidedef = &sides[side];
        seg->linedef = ld;
        seg->frontsector = front;
        seg->backsector = back;
        // Angles do not shape the tree; the renderer's angle function is
        // not needed here.
        BSP_CalcOffset(seg);
        seg->next = list;
        list = seg;
    };
    for (int i = 0; i < numlines; ++i)
    {
        line_t *ld = &lines[i];
        if (ld->sidenum[0] != -1)
        {
            make(ld, ld->sidenum[0], ld->v1, ld->v2, ld->frontsector, ld->backsector);
        }
        if (ld->sidenum[1] != -1)
        {
            // The back side runs the other way with its sectors swapped, so that its own sector
            // lies on the seg's right, as for the front side.
            make(ld, ld->sidenum[1], ld->v2, ld->v1, ld->backsector, ld->frontsector);
        }
    }

    bspnode_t *root = BSP_SubdivideSegs(list);
    // Cleared first, so that no count of an earlier build enters the array sizes.
    numnodes = numsubsectors = numsegs = 0;
    BSP_CountStuff(root);
    nodes = (node_t *)Z_Calloc(numnodes ? numnodes : 1, sizeof(node_t), TAG_LEVEL);
    subsectors = (subsector_t *)Z_Calloc(numsubsectors, sizeof(subsector_t), TAG_LEVEL);
    segs = (seg_t *)Z_Calloc(numsegs ? numsegs : 1, sizeof(seg_t), TAG_LEVEL);
    // A global that outlives a build, so it is reset before each writing.
    nano_seg_index = 0;
    fixed_t box[4];
    BSP_WriteNode(root, box);

    for (int i = 0; i < numsubsectors; ++i)
    {
        subsector_t *sub = &subsectors[i];
        // Stops at the first seg that yields a sector; segs without a sidedef are passed over.
        for (int j = 0; j < sub->numlines && !sub->sector; ++j)
        {
            if (segs[sub->firstline + j].sidedef)
            {
                sub->sector = segs[sub->firstline + j].sidedef->sector;
            }
        }
    }
}

// Vertices and rooms are numbered row by row from the bottom left. A 2 x 1 grid has 6 vertices, 4
// horizontal and 3 vertical lines and 2 sectors.
MemLevel GridLevel(int cols, int rows, int size, bool pillars)
{
    MemLevel level;
    level.sectors = cols * rows;
    // A row has one corner more than it has rooms: with 2 columns, corner(1, 1) is 1 * 3 + 1 = 4.
    // This must match the order in which the vertices are pushed below.
    auto corner = [&](int i, int j) { return j * (cols + 1) + i; };
    for (int j = 0; j <= rows; ++j)
    {
        for (int i = 0; i <= cols; ++i)
        {
            level.vertices.push_back({i * size, j * size});
        }
    }
    auto room = [&](int i, int j) { return j * cols + i; };
    // Horizontal walls: the room below is in front when there is one.
    for (int j = 0; j <= rows; ++j)
    {
        for (int i = 0; i < cols; ++i)
        {
            if (j == 0)
            {
                // No room lies below the bottom edge, so the line runs right to left, which puts
                // the room above on its right, the front.
                level.lines.push_back({corner(i + 1, j), corner(i, j), room(i, j), -1});
            }
            else
            {
                level.lines.push_back(
                    {corner(i, j), corner(i + 1, j), room(i, j - 1), j < rows ? room(i, j) : -1});
            }
        }
    }
    // Vertical walls: the room to the right is in front when there is one.
    for (int i = 0; i <= cols; ++i)
    {
        for (int j = 0; j < rows; ++j)
        {
            if (i == cols)
            {
                // The right edge has a room only on its left, so the line runs downward to have
                // that room in front.
                level.lines.push_back({corner(i, j + 1), corner(i, j), room(i - 1, j), -1});
            }
            else
            {
                level.lines.push_back(
                    {corner(i, j), corner(i, j + 1), room(i, j), i > 0 ? room(i - 1, j) : -1});
            }
        }
    }
    if (pillars)
    {
        // With size 64 the radius is 16 and the first room's pillar has its corners at (32, 16),
        // (48, 32), (32, 48) and (16, 32).
        const int r = size / 4;
        for (int j = 0; j < rows; ++j)
        {
            for (int i = 0; i < cols; ++i)
            {
                const int cx = i * size + size / 2, cy = j * size + size / 2;
                // Taken before the four pushes, so it is the number of the pillar's first corner.
                const int base = (int)level.vertices.size();
                // Counter-clockwise, so the room is on each line's right.
                level.vertices.push_back({cx, cy - r});
                level.vertices.push_back({cx + r, cy});
                level.vertices.push_back({cx, cy + r});
                level.vertices.push_back({cx - r, cy});
                for (int k = 0; k < 4; ++k)
                {
                    // The remainder closes the diamond: for k = 3 the line returns to base.
                    level.lines.push_back({base + k, base + (k + 1) % 4, room(i, j), -1});
                }
            }
        }
    }
    return level;
}

// The sector count keeps its default of 1, and all four lines face sector 0.
MemLevel SquareRoom(int size)
{
    MemLevel level;
    level.vertices = {{0, 0}, {0, size}, {size, size}, {size, 0}};
    // Clockwise, so the room is on each line's right.
    level.lines = {{0, 1, 0, -1}, {1, 2, 0, -1}, {2, 3, 0, -1}, {3, 0, 0, -1}};
    return level;
}

} // namespace kvtest
