// The node builder: picks partition segs, splits the seg lists along them
// until no partition separates what is left, then numbers the tree and
// writes the level's nodes, subsectors and segs.  All geometry is 16.16
// fixed point with points within 1/64 map unit of a partition lying on it;
// only seg offsets go through floating point.  The three tree passes keep
// their own stacks, so a deep tree from an awkward level cannot exhaust the
// program's stack.
#include "world/p_nodebuild.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/z_zone.h"
#include "world/p_levelsvc.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"

int nano_seg_index;

namespace
{

// Partitions shorter than this on both axes (1/16 map unit) are never used.
constexpr int64_t MIN_PARTITION_EXTENT = 4095;
// Lists this long first try one axis-aligned partition near their middle.
constexpr int AXIS_CANDIDATE_SEGS = 128;
constexpr int64_t NO_COST = 0x40000000;
// The stored partition direction is doubled until one axis reaches this.
constexpr int64_t MIN_NODE_DELTA = 0x400000;

enum
{
    SEG_FRONT,
    SEG_BACK,
    SEG_SPLIT,
};

// A partition line with what the side rule needs of it worked out once:
// whether distances are measured along x (vertical or steep lines) or
// along y, and the slope factor q of that measure (unused for lines along
// an axis).
typedef struct
{
    fixed_t x, y;
    int64_t dx, dy;
    bool along_x;
    int32_t q;
} partition_t;

partition_t MakePartition(fixed_t x, fixed_t y, int64_t dx, int64_t dy)
{
    partition_t p = {x, y, dx, dy, false, 0};
    p.along_x = dx == 0 || (dy != 0 && std::llabs(dx) < std::llabs(dy));
    if (p.along_x)
    {
        if (dx != 0)
        {
            p.q = (int32_t)(dx * 65536 / dy);
        }
    }
    else if (dy != 0)
    {
        if ((std::llabs(dy) >> 14) >= std::llabs(dx))
        {
            p.q = (dx < 0) != (dy < 0) ? INT32_MIN : INT32_MAX;
        }
        else
        {
            p.q = (int32_t)(dy * 65536 / dx);
        }
    }
    return p;
}

partition_t PartitionOf(const seg_t *seg)
{
    return MakePartition(seg->v1->x, seg->v1->y, (int64_t)seg->v2->x - seg->v1->x,
                         (int64_t)seg->v2->y - seg->v1->y);
}

// Distance of (x, y) from the partition, measured along x or y.
int64_t Distance(const partition_t &p, fixed_t x, fixed_t y)
{
    const int64_t a = (int64_t)x - p.x;
    const int64_t b = (int64_t)y - p.y;
    if (p.along_x)
    {
        return p.dx == 0 ? a : a - ((p.q * b) >> 16);
    }
    return p.dy == 0 ? b : b - ((a * p.q) >> 16);
}

int Side(const partition_t &p, fixed_t x, fixed_t y)
{
    const int64_t d = Distance(p, x, y);
    if (p.along_x)
    {
        if (d > BSP_EPSILON)
        {
            return p.dy > 0 ? 1 : -1;
        }
        if (d < -BSP_EPSILON)
        {
            return p.dy < 0 ? 1 : -1;
        }
        return 0;
    }
    if (d < -BSP_EPSILON)
    {
        return p.dx > 0 ? 1 : -1;
    }
    if (d > BSP_EPSILON)
    {
        return p.dx < 0 ? 1 : -1;
    }
    return 0;
}

int Classify(const partition_t &p, const seg_t *seg)
{
    const int a = Side(p, seg->v1->x, seg->v1->y);
    const int b = Side(p, seg->v2->x, seg->v2->y);
    if (a == 0 && b == 0)
    {
        // On the partition: front when it runs the same way.
        const __int128 dot = (__int128)((int64_t)seg->v2->x - seg->v1->x) * p.dx +
                             (__int128)((int64_t)seg->v2->y - seg->v1->y) * p.dy;
        return dot > 0 ? SEG_FRONT : SEG_BACK;
    }
    if (a != -1 && b != -1)
    {
        return SEG_FRONT;
    }
    if (a != 1 && b != 1)
    {
        return SEG_BACK;
    }
    return SEG_SPLIT;
}

int64_t Cost(int back, int front, int splits)
{
    return (int64_t)std::abs(back - front) * 2 + (int64_t)splits * 11;
}

// Distance of (x, y) from the partition along the axis the side rule uses,
// as an absolute value.
int64_t AxisDistance(const partition_t &p, fixed_t x, fixed_t y)
{
    const int64_t d = Distance(p, x, y);
    return d < 0 ? -d : d;
}

// Where the seg from a to b crosses the partition.
void CrossingPoint(const partition_t &p, const vertex_t *a, const vertex_t *b, fixed_t *x, fixed_t *y)
{
    if (p.dx == 0 && a->y == b->y)
    {
        *x = p.x;
        *y = b->y;
        return;
    }
    if (p.dy == 0 && a->x == b->x)
    {
        *x = b->x;
        *y = p.y;
        return;
    }
    const int64_t da = AxisDistance(p, a->x, a->y);
    const int64_t db = AxisDistance(p, b->x, b->y);
    // A split seg has its ends beyond the epsilon on both sides, so the sum
    // is never 0.
    const int64_t t = (int64_t)(((__int128)da << 30) / (da + db));
    *x = a->x != b->x ? (fixed_t)(a->x + ((((int64_t)b->x - a->x) * t) >> 30)) : b->x;
    *y = a->y != b->y ? (fixed_t)(a->y + ((((int64_t)b->y - a->y) * t) >> 30)) : b->y;
}

int CountSegs(const seg_t *list)
{
    int count = 0;
    for (; list; list = list->next)
    {
        ++count;
    }
    return count;
}

bool Evaluate(const seg_t *part, const seg_t *list, int64_t *cost)
{
    int back, front, splits;
    if (!BSP_EvalPartition(part, list, &back, &front, &splits))
    {
        return false;
    }
    *cost = Cost(back, front, splits);
    return true;
}

// The cost of part as a partition of list (count segs) when it is usable
// and below limit.  Gives up as soon as the segs still to classify can no
// longer bring the cost below limit, so the full search skips most of the
// work for poor candidates and picks exactly the seg a complete evaluation
// of every candidate would.
bool EvaluateBelow(const seg_t *part, const seg_t *list, int count, int64_t limit, int64_t *cost)
{
    const partition_t p = PartitionOf(part);
    if (std::llabs(p.dx) <= MIN_PARTITION_EXTENT && std::llabs(p.dy) <= MIN_PARTITION_EXTENT)
    {
        return false;
    }
    int back = 0, front = 0, splits = 0, left = count;
    for (const seg_t *s = list; s; s = s->next)
    {
        const int kind = s == part ? SEG_FRONT : Classify(p, s);
        if (kind == SEG_FRONT)
        {
            ++front;
        }
        else if (kind == SEG_BACK)
        {
            ++back;
        }
        else
        {
            ++splits;
        }
        --left;
        const int64_t least = (int64_t)std::max(0, std::abs(back - front) - left) * 2 + (int64_t)splits * 11;
        if (least >= limit)
        {
            return false;
        }
    }
    if (splits == 0 && (back == 0 || front == 0))
    {
        return false;
    }
    *cost = Cost(back, front, splits);
    return true;
}

// The partition seg for list, or none when the list is a convex region.
seg_t *ChoosePartition(seg_t *list)
{
    const int count = CountSegs(list);
    if (count >= AXIS_CANDIDATE_SEGS)
    {
        fixed_t minx = INT_MAX, miny = INT_MAX, maxx = INT_MIN, maxy = INT_MIN;
        for (const seg_t *s = list; s; s = s->next)
        {
            for (const vertex_t *v : {s->v1, s->v2})
            {
                minx = std::min(minx, v->x);
                maxx = std::max(maxx, v->x);
                miny = std::min(miny, v->y);
                maxy = std::max(maxy, v->y);
            }
        }
        const int64_t mx = minx / 2 + maxx / 2;
        const int64_t my = miny / 2 + maxy / 2;

        seg_t *vert = nullptr, *horiz = nullptr;
        int64_t vert_dist = NO_COST, horiz_dist = NO_COST;
        for (seg_t *s = list; s; s = s->next)
        {
            if (s->v1->x == s->v2->x)
            {
                const int64_t d = std::llabs(s->v1->x - mx);
                if (d < vert_dist)
                {
                    vert_dist = d;
                    vert = s;
                }
            }
            else if (s->v1->y == s->v2->y)
            {
                const int64_t d = std::llabs(s->v1->y - my);
                if (d < horiz_dist)
                {
                    horiz_dist = d;
                    horiz = s;
                }
            }
        }

        int64_t vert_cost = 0, horiz_cost = 0;
        const bool vert_ok = vert && Evaluate(vert, list, &vert_cost);
        const bool horiz_ok = horiz && Evaluate(horiz, list, &horiz_cost);
        if (vert_ok && horiz_ok)
        {
            return horiz_cost < vert_cost ? horiz : vert;
        }
        if (vert_ok)
        {
            return vert;
        }
        if (horiz_ok)
        {
            return horiz;
        }
    }

    seg_t *best = nullptr;
    int64_t best_cost = NO_COST;
    for (seg_t *s = list; s; s = s->next)
    {
        int64_t cost;
        if (EvaluateBelow(s, list, count, best_cost, &cost))
        {
            best_cost = cost;
            best = s;
        }
    }
    return best;
}

bspnode_t *NewBuildNode(void)
{
    return (bspnode_t *)Z_Calloc(1, sizeof(bspnode_t), TAG_LEVEL);
}

// One step of the subdivision: a leaf for a convex (or empty) list, or an
// inner node with the list split into *front_list and *back_list.
bspnode_t *Divide(seg_t *list, seg_t **front_list, seg_t **back_list)
{
    *front_list = *back_list = nullptr;
    bspnode_t *node = NewBuildNode();
    seg_t *part = list ? ChoosePartition(list) : nullptr;
    if (!part)
    {
        node->is_leaf = true;
        node->seg_list = list;
        return node;
    }

    const partition_t p = PartitionOf(part);
    node->x = p.x;
    node->y = p.y;
    int64_t dx = p.dx, dy = p.dy;
    while (std::llabs(dx) < MIN_NODE_DELTA && std::llabs(dy) < MIN_NODE_DELTA)
    {
        dx *= 2;
        dy *= 2;
    }
    node->dx = (fixed_t)dx;
    node->dy = (fixed_t)dy;

    seg_t *next;
    for (seg_t *s = list; s; s = next)
    {
        next = s->next;
        int kind = s == part ? SEG_FRONT : Classify(p, s);
        if (kind == SEG_SPLIT)
        {
            vertex_t *cut = (vertex_t *)Z_Calloc(1, sizeof(vertex_t), TAG_LEVEL);
            CrossingPoint(p, s->v1, s->v2, &cut->x, &cut->y);
            cut->r_x = cut->x;
            cut->r_y = cut->y;

            seg_t *rest = (seg_t *)Z_Calloc(1, sizeof(seg_t), TAG_LEVEL);
            rest->v1 = cut;
            rest->v2 = s->v2;
            rest->angle = s->angle;
            rest->sidedef = s->sidedef;
            rest->linedef = s->linedef;
            rest->frontsector = s->frontsector;
            rest->backsector = s->backsector;
            s->v2 = cut;
            BSP_CalcOffset(s);
            BSP_CalcOffset(rest);

            seg_t *to_back = s, *to_front = rest;
            if (Side(p, s->v1->x, s->v1->y) != -1)
            {
                to_back = rest;
                to_front = s;
            }
            to_front->next = *front_list;
            *front_list = to_front;
            to_back->next = *back_list;
            *back_list = to_back;
        }
        else if (kind == SEG_FRONT)
        {
            s->next = *front_list;
            *front_list = s;
        }
        else
        {
            s->next = *back_list;
            *back_list = s;
        }
    }
    return node;
}

} // namespace

int BSP_PointSide(fixed_t x, fixed_t y, fixed_t px, fixed_t py, int64_t pdx, int64_t pdy)
{
    return Side(MakePartition(px, py, pdx, pdy), x, y);
}

void BSP_CalcOffset(seg_t *seg)
{
    const line_t *line = seg->linedef;
    bool same_way;
    if (std::abs((int64_t)line->dy) < std::abs((int64_t)line->dx))
    {
        same_way = ((int64_t)seg->v2->x - seg->v1->x < 0) == (line->dx < 0);
    }
    else
    {
        same_way = ((int64_t)seg->v2->y - seg->v1->y < 0) == (line->dy < 0);
    }
    const vertex_t *ref = same_way ? line->v1 : line->v2;

    // Beyond 32768 units the conversion gives the processor's out-of-range
    // value, as the loaded segs' offsets do.
    seg->offset = P_SegOffset(seg, ref);
}

bool BSP_EvalPartition(const seg_t *part, const seg_t *list, int *back, int *front, int *splits)
{
    *back = *front = *splits = 0;
    const partition_t p = PartitionOf(part);
    if ((std::llabs(p.dx) <= MIN_PARTITION_EXTENT && std::llabs(p.dy) <= MIN_PARTITION_EXTENT) || !list)
    {
        return false;
    }
    for (const seg_t *s = list; s; s = s->next)
    {
        const int kind = s == part ? SEG_FRONT : Classify(p, s);
        if (kind == SEG_FRONT)
        {
            ++*front;
        }
        else if (kind == SEG_BACK)
        {
            ++*back;
        }
        else
        {
            ++*splits;
        }
    }
    return *splits > 0 || (*back > 0 && *front > 0);
}

bspnode_t *BSP_SubdivideSegs(seg_t *list)
{
    // Lists still to divide and where their subtree goes; the front subtree
    // is divided before the back one.
    typedef struct
    {
        seg_t *list;
        bspnode_t **slot;
    } job_t;
    bspnode_t *root = nullptr;
    std::vector<job_t> jobs{{list, &root}};
    while (!jobs.empty())
    {
        const job_t job = jobs.back();
        jobs.pop_back();
        seg_t *front_list, *back_list;
        bspnode_t *node = Divide(job.list, &front_list, &back_list);
        *job.slot = node;
        if (!node->is_leaf)
        {
            jobs.push_back({back_list, &node->back});
            jobs.push_back({front_list, &node->front});
        }
    }
    return root;
}

void BSP_CountStuff(bspnode_t *root)
{
    // Back subtree, front subtree, then the node itself.
    typedef struct
    {
        bspnode_t *node;
        bool children_done;
    } visit_t;
    std::vector<visit_t> stack{{root, false}};
    while (!stack.empty())
    {
        visit_t &top = stack.back();
        bspnode_t *node = top.node;
        if (node->is_leaf)
        {
            node->index = numsubsectors++;
            numsegs += CountSegs(node->seg_list);
            stack.pop_back();
        }
        else if (top.children_done)
        {
            node->index = numnodes++;
            stack.pop_back();
        }
        else
        {
            top.children_done = true;
            stack.push_back({node->front, false});
            stack.push_back({node->back, false});
        }
    }
}

int BSP_WriteNode(bspnode_t *root, fixed_t box[4])
{
    // Front subtree into the node's first box and child, back subtree into
    // the second, then the node's own box.
    typedef struct
    {
        bspnode_t *node;
        fixed_t *box;
        int32_t *child;
        int stage;
    } write_t;
    int32_t result = 0;
    std::vector<write_t> stack{{root, box, &result, 0}};
    while (!stack.empty())
    {
        const size_t top = stack.size() - 1;
        bspnode_t *node = stack[top].node;
        if (node->is_leaf)
        {
            fixed_t *out = stack[top].box;
            out[BOXTOP] = INT32_MIN;
            out[BOXBOTTOM] = INT32_MAX;
            out[BOXLEFT] = INT32_MAX;
            out[BOXRIGHT] = INT32_MIN;
            subsector_t *sub = &subsectors[node->index];
            sub->sector = nullptr;
            sub->firstline = nano_seg_index;
            sub->numlines = CountSegs(node->seg_list);
            seg_t *next;
            for (seg_t *s = node->seg_list; s; s = next)
            {
                next = s->next;
                for (const vertex_t *v : {s->v1, s->v2})
                {
                    out[BOXTOP] = std::max(out[BOXTOP], v->y);
                    out[BOXBOTTOM] = std::min(out[BOXBOTTOM], v->y);
                    out[BOXLEFT] = std::min(out[BOXLEFT], v->x);
                    out[BOXRIGHT] = std::max(out[BOXRIGHT], v->x);
                }
                segs[nano_seg_index] = *s;
                segs[nano_seg_index].next = nullptr;
                ++nano_seg_index;
                Z_Free(s);
            }
            *stack[top].child = (int32_t)((uint32_t)node->index | 0x80000000u);
            Z_Free(node);
            stack.pop_back();
            continue;
        }

        node_t *out_node = &nodes[node->index];
        switch (stack[top].stage)
        {
        case 0:
            out_node->x = node->x;
            out_node->y = node->y;
            out_node->dx = node->dx;
            out_node->dy = node->dy;
            stack[top].stage = 1;
            stack.push_back({node->front, out_node->bbox[0], &out_node->children[0], 0});
            break;
        case 1:
            stack[top].stage = 2;
            stack.push_back({node->back, out_node->bbox[1], &out_node->children[1], 0});
            break;
        default:
        {
            fixed_t *out = stack[top].box;
            const fixed_t *f = out_node->bbox[0];
            const fixed_t *b = out_node->bbox[1];
            out[BOXTOP] = std::max(f[BOXTOP], b[BOXTOP]);
            out[BOXBOTTOM] = std::min(f[BOXBOTTOM], b[BOXBOTTOM]);
            out[BOXLEFT] = std::min(f[BOXLEFT], b[BOXLEFT]);
            out[BOXRIGHT] = std::max(f[BOXRIGHT], b[BOXRIGHT]);
            *stack[top].child = node->index;
            Z_Free(node);
            stack.pop_back();
            break;
        }
        }
    }
    return result;
}
