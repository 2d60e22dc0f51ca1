// The node builder: the side rule, seg offsets, partition choice, splits
// and the written tree, over levels filled in memory.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <set>
#include <vector>

#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "support/command_line.h"
#include "support/level_memory.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/test_env.h"
#include "world/p_nodebuild.h"
#include "state/p_records.h"

namespace test_nodebuild
{

namespace
{

constexpr fixed_t U = FRACUNIT;

class NodeBuilder : public testing::Test
{
  protected:
    void SetUp() override
    {
        ResetLevel();
    }
    void TearDown() override
    {
        Z_FreeTag(TAG_LEVEL);
        ResetLevel();
    }
    static void ResetLevel()
    {
        kvtest::ForgetLevelGeometry();
        nano_seg_index = 0;
    }

    // A vertex and a one-sided line with a build seg along it (coordinates
    // in fixed point); the seg is pushed at the head of list.
    seg_t *Seg(fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2, seg_t **list = nullptr)
    {
        vertex_t *v = (vertex_t *)Z_Calloc(2, sizeof(vertex_t), TAG_LEVEL);
        v[0].x = x1;
        v[0].y = y1;
        v[1].x = x2;
        v[1].y = y2;
        line_t *line = (line_t *)Z_Calloc(1, sizeof(line_t), TAG_LEVEL);
        line->v1 = &v[0];
        line->v2 = &v[1];
        line->dx = x2 - x1;
        line->dy = y2 - y1;
        seg_t *seg = (seg_t *)Z_Calloc(1, sizeof(seg_t), TAG_LEVEL);
        seg->v1 = &v[0];
        seg->v2 = &v[1];
        seg->linedef = line;
        if (list)
        {
            seg->next = *list;
            *list = seg;
        }
        return seg;
    }
};

// The subsector number of a point, walking the written nodes (0 when the
// tree is a single subsector).
int SubsectorAt(fixed_t x, fixed_t y)
{
    if (numnodes == 0)
    {
        return 0;
    }
    int32_t n = numnodes - 1;
    while (!(n & INT32_MIN))
    {
        const node_t &node = nodes[n];
        const int64_t left = ((int64_t)y - node.y) * node.dx;
        const int64_t right = ((int64_t)x - node.x) * node.dy;
        n = node.children[right > left ? 0 : 1];
    }
    return n & INT32_MAX;
}

TEST_F(NodeBuilder, PointSideRule)
{
    struct Case
    {
        const char *label;
        fixed_t x, y, px, py, pdx, pdy;
        int side;
    };
    const Case cases[] = {
        {"vertical up, right of it", 2 * U, 5 * U, 0, 0, 0, U, 1},
        {"vertical up, left of it", -2 * U, 5 * U, 0, 0, 0, U, -1},
        {"vertical down, right of it is front", -2 * U, 0, 0, 0, 0, -U, 1},
        {"vertical, 1024 off lies on it", 1024, 9 * U, 0, 0, 0, U, 0},
        {"vertical, 1025 off does not", 1025, 9 * U, 0, 0, 0, U, 1},
        {"horizontal right, below is front", 7 * U, -U, 0, 0, U, 0, 1},
        {"horizontal right, above is back", 7 * U, U, 0, 0, U, 0, -1},
        {"horizontal left, above is front", 7 * U, U, 0, 0, -U, 0, 1},
        {"horizontal, -1024 lies on it", 3 * U, -1024, 0, 0, U, 0, 0},
        {"steep, on it", U, 4 * U, 0, 0, U, 4 * U, 0},
        {"steep, right", 2 * U, 4 * U, 0, 0, U, 4 * U, 1},
        {"shallow, left", U, U, 0, 0, 4 * U, U, -1},
        {"shallow down-right, below is front", 4 * U, -2 * U, 0, 0, 4 * U, -U, 1},
        {"nearly vertical uses the saturated slope", 0, 5 * U, 0, 0, 1, 20000 * U, 0},
        {"diagonal, offset origin", 12 * U, 10 * U + 2048, 10 * U, 8 * U, U, U, -1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(BSP_PointSide(c.x, c.y, c.px, c.py, c.pdx, c.pdy), c.side);
    }
}

TEST_F(NodeBuilder, OffsetMeasuresFromTheLineEndTheSegRunsAwayFrom)
{
    seg_t *front = Seg(0, 0, 30 * U, 40 * U);
    BSP_CalcOffset(front);
    EXPECT_EQ(front->offset, 0);

    // The part from the middle onwards, running the line's way: 25 units
    // from the line's start.
    vertex_t mid = {15 * U, 20 * U, 15 * U, 20 * U};
    seg_t tail = *front;
    tail.v1 = &mid;
    BSP_CalcOffset(&tail);
    EXPECT_EQ(tail.offset, 25 * U);

    // The back side's seg runs from the line's end: offset 0 there, and a
    // tail of it starting in the middle is 25 units from the line's end.
    seg_t back = *front;
    back.v1 = front->linedef->v2;
    back.v2 = front->linedef->v1;
    BSP_CalcOffset(&back);
    EXPECT_EQ(back.offset, 0);
    back.v1 = &mid;
    BSP_CalcOffset(&back);
    EXPECT_EQ(back.offset, 25 * U);

    // The distance goes through single precision: 123456789 (about 1884
    // units) comes out as 123456791.
    seg_t *far = Seg(0, 0, 0, 2000 * U);
    vertex_t far_start = {0, 123456789, 0, 123456789};
    far->v1 = &far_start;
    BSP_CalcOffset(far);
    EXPECT_EQ(far->offset, 123456791);

    // About 42425 units does not fit: the out-of-range value, as for
    // loaded segs.
    seg_t *huge = Seg(-15000 * U, -15000 * U, 15000 * U, 15000 * U);
    vertex_t beyond = {14999 * U, 14999 * U, 14999 * U, 14999 * U};
    huge->v1 = &beyond;
    BSP_CalcOffset(huge);
    EXPECT_EQ(huge->offset, INT32_MIN);
}

TEST_F(NodeBuilder, PartitionEvaluation)
{
    struct Case
    {
        const char *label;
        fixed_t part_dx, part_dy;
        fixed_t other_x1, other_y1, other_x2, other_y2;
        bool usable;
        int back, front, splits;
    };
    const Case cases[] = {
        {"seg behind", 64 * U, 0, 0, 10 * U, 64 * U, 10 * U, true, 1, 1, 0},
        {"seg in front only", 64 * U, 0, 0, -10 * U, 64 * U, -10 * U, false, 0, 2, 0},
        {"seg crossing is a split", 64 * U, 0, 10 * U, -10 * U, 10 * U, 10 * U, true, 0, 1, 1},
        {"end within 1024 of it goes front whole", 64 * U, 0, 10 * U, -10 * U, 10 * U, 1000, false, 0, 2, 0},
        {"collinear same way is front", 64 * U, 0, 80 * U, 0, 90 * U, 0, false, 0, 2, 0},
        {"collinear the other way is back", 64 * U, 0, 90 * U, 0, 80 * U, 0, true, 1, 1, 0},
        {"2048 long partition is never used", 2048, 0, 0, 10 * U, 64 * U, 10 * U, false, 0, 0, 0},
        {"4095 on both axes is never used", 4095, 4095, 0, 10 * U, 64 * U, 10 * U, false, 0, 0, 0},
        {"4096 along one axis is used", 4096, 0, 0, 10 * U, 64 * U, 10 * U, true, 1, 1, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        seg_t *list = nullptr;
        Seg(c.other_x1, c.other_y1, c.other_x2, c.other_y2, &list);
        seg_t *part = Seg(0, 0, c.part_dx, c.part_dy, &list);
        int back = -1, front = -1, splits = -1;
        EXPECT_EQ(BSP_EvalPartition(part, list, &back, &front, &splits), c.usable);
        EXPECT_EQ(back, c.back);
        EXPECT_EQ(front, c.front);
        EXPECT_EQ(splits, c.splits);
    }
    int back, front, splits;
    EXPECT_FALSE(BSP_EvalPartition(Seg(0, 0, U, 0), nullptr, &back, &front, &splits));
}

TEST_F(NodeBuilder, FirstOfEqualCandidatesWinsAndShortPartitionsAreStretched)
{
    // Two segs facing each other: either is a partition of cost 0; the
    // first in the list wins.  The one-unit partition is stored 64 units
    // long.
    for (bool a_first : {true, false})
    {
        SCOPED_TRACE(a_first ? "a first" : "b first");
        seg_t *list = nullptr;
        seg_t *a = nullptr, *b = nullptr;
        if (a_first)
        {
            b = Seg(5 * U, 10 * U, 0, 10 * U, &list);
            a = Seg(0, 0, U, 0, &list);
        }
        else
        {
            a = Seg(0, 0, U, 0, &list);
            b = Seg(5 * U, 10 * U, 0, 10 * U, &list);
        }
        (void)a;
        (void)b;
        bspnode_t *root = BSP_SubdivideSegs(list);
        ASSERT_FALSE(root->is_leaf);
        if (a_first)
        {
            EXPECT_EQ(root->x, 0);
            EXPECT_EQ(root->y, 0);
            EXPECT_EQ(root->dx, 64 * U);
            EXPECT_EQ(root->dy, 0);
        }
        else
        {
            EXPECT_EQ(root->x, 5 * U);
            EXPECT_EQ(root->y, 10 * U);
            EXPECT_EQ(root->dx, -5 * 16 * U);
            EXPECT_EQ(root->dy, 0);
        }
        ASSERT_TRUE(root->front->is_leaf && root->back->is_leaf);
        EXPECT_EQ(root->front->seg_list, a_first ? a : b);
        EXPECT_EQ(root->back->seg_list, a_first ? b : a);
    }
}

TEST_F(NodeBuilder, FullSearchTakesTheCheapestPartition)
{
    // Parallel segs at y = 10 .. 80: the one at 40 halves the others (cost
    // 0).  The seg at 50 is met first (cost 4), and the one at 40 sees
    // three of the segs in front before the rest balance them.
    seg_t *list = nullptr;
    for (int y : {80, 70, 60, 40, 30, 20, 10, 50})
    {
        Seg(0, y * U, 64 * U, y * U, &list);
    }
    bspnode_t *root = BSP_SubdivideSegs(list);
    ASSERT_FALSE(root->is_leaf);
    EXPECT_EQ(root->x, 0);
    EXPECT_EQ(root->y, 40 * U);
}

TEST_F(NodeBuilder, LongListsTryTheMiddleAxisSegsAndPreferVerticalOnTies)
{
    // A ring of 128 diagonal segs, symmetric under a quarter turn, crossed by
    // a vertical and a horizontal seg through the middle: their costs are
    // equal and the vertical one wins.  One more seg that the vertical
    // partition splits and the horizontal one does not makes the horizontal
    // one strictly cheaper.
    for (bool tip : {false, true})
    {
        SCOPED_TRACE(tip ? "horizontal cheaper" : "equal costs");
        seg_t *list = nullptr;
        const int n = 128;
        std::vector<std::pair<fixed_t, fixed_t>> ring;
        for (int k = 0; k < n / 4; ++k)
        {
            const double a = (k + 0.25) * 2 * M_PI / n;
            ring.push_back({(fixed_t)(std::cos(a) * 1000) * U, (fixed_t)(std::sin(a) * 1000) * U});
        }
        for (int q = 1; q < 4; ++q)
        {
            for (int k = 0; k < n / 4; ++k)
            {
                const auto [x, y] = ring[(size_t)((q - 1) * n / 4 + k)];
                ring.push_back({-y, x});
            }
        }
        for (int k = 0; k < n; ++k)
        {
            const auto [x1, y1] = ring[(size_t)k];
            const auto [x2, y2] = ring[(size_t)((k + 1) % n)];
            Seg(x1, y1, x2, y2, &list);
        }
        if (tip)
        {
            Seg(-10 * U, 500 * U, 10 * U, 510 * U, &list);
        }
        Seg(-300 * U, 0, 300 * U, 0, &list);
        Seg(0, -300 * U, 0, 300 * U, &list);
        bspnode_t *root = BSP_SubdivideSegs(list);
        ASSERT_FALSE(root->is_leaf);
        if (tip)
        {
            EXPECT_EQ(root->x, -300 * U);
            EXPECT_EQ(root->y, 0);
            EXPECT_EQ(root->dy, 0);
        }
        else
        {
            EXPECT_EQ(root->x, 0);
            EXPECT_EQ(root->y, -300 * U);
            EXPECT_EQ(root->dx, 0);
        }
    }
}

TEST_F(NodeBuilder, SplitSegsAreCutAtTheCrossing)
{
    // The vertical seg's line passes beside the horizontal one, so only
    // the horizontal seg is a partition; it cuts the vertical seg at y = 0.
    seg_t *list = nullptr;
    seg_t *cut = Seg(-10 * U, -30 * U, -10 * U, 10 * U, &list);
    seg_t *part = Seg(0, 0, 64 * U, 0, &list);
    vertex_t *old_end = cut->v2;
    int back, front, splits;
    ASSERT_TRUE(BSP_EvalPartition(part, list, &back, &front, &splits));
    EXPECT_EQ(splits, 1);
    bspnode_t *root = BSP_SubdivideSegs(list);
    ASSERT_FALSE(root->is_leaf);
    EXPECT_EQ(root->y, 0);
    // The old seg starts below (in front), so it keeps the front half.
    ASSERT_TRUE(root->front->is_leaf);
    ASSERT_TRUE(root->back->is_leaf);
    const seg_t *back_half = root->back->seg_list;
    ASSERT_NE(back_half, nullptr);
    EXPECT_EQ(back_half->next, nullptr);
    EXPECT_EQ(back_half->v1->x, -10 * U);
    EXPECT_EQ(back_half->v1->y, 0);
    EXPECT_EQ(back_half->v2, old_end);
    EXPECT_EQ(back_half->offset, 30 * U);
    EXPECT_EQ(back_half->linedef, cut->linedef);
    EXPECT_EQ(cut->v2, back_half->v1);
    bool old_in_front = false;
    for (const seg_t *s = root->front->seg_list; s; s = s->next)
    {
        old_in_front |= s == cut;
    }
    EXPECT_TRUE(old_in_front);
}

TEST_F(NodeBuilder, ConvexRoomIsOneSubsector)
{
    kvtest::FillLevel(kvtest::SquareRoom(256));
    kvtest::BuildNodes();
    EXPECT_EQ(numnodes, 0);
    EXPECT_EQ(numsubsectors, 1);
    EXPECT_EQ(numsegs, 4);
    EXPECT_EQ(subsectors[0].firstline, 0);
    EXPECT_EQ(subsectors[0].numlines, 4);
    EXPECT_EQ(subsectors[0].sector, &sectors[0]);
    std::set<const line_t *> seen;
    for (int i = 0; i < numsegs; ++i)
    {
        seen.insert(segs[i].linedef);
        EXPECT_EQ(segs[i].next, nullptr);
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(NodeBuilder, LineSidesMakeSegs)
{
    // Two rooms side by side: the shared line gives a seg each way.
    kvtest::FillLevel(kvtest::GridLevel(2, 1, 128, false));
    kvtest::BuildNodes();
    EXPECT_EQ(numsegs, 8);
    int shared = 0;
    for (int i = 0; i < numsegs; ++i)
    {
        const seg_t &s = segs[i];
        if (s.linedef->sidenum[1] == -1)
        {
            EXPECT_EQ(s.v1, s.linedef->v1);
            EXPECT_EQ(s.sidedef, &sides[s.linedef->sidenum[0]]);
            continue;
        }
        ++shared;
        const bool front = s.sidedef == &sides[s.linedef->sidenum[0]];
        EXPECT_EQ(s.v1, front ? s.linedef->v1 : s.linedef->v2);
        EXPECT_EQ(s.frontsector, front ? s.linedef->frontsector : s.linedef->backsector);
        EXPECT_EQ(s.backsector, front ? s.linedef->backsector : s.linedef->frontsector);
    }
    EXPECT_EQ(shared, 2);
    // Counting numbers the back subtree first; writing puts the front
    // subtree's segs first.
    ASSERT_EQ(numnodes, 1);
    ASSERT_EQ(numsubsectors, 2);
    EXPECT_EQ((uint32_t)nodes[0].children[0], 0x80000001u);
    EXPECT_EQ((uint32_t)nodes[0].children[1], 0x80000000u);
    EXPECT_EQ(subsectors[1].firstline, 0);
    EXPECT_EQ(subsectors[0].firstline, subsectors[1].numlines);
    EXPECT_EQ(subsectors[0].numlines + subsectors[1].numlines, 8);
}

// Checks the written tree: the root is the last node, every subsector and
// node is reached once, each subsector's segs lie on its side of every
// partition above it and inside the boxes above it, and the segs of the
// subsectors cover the seg array once.
void CheckTree()
{
    ASSERT_GT(numsubsectors, 0);
    std::vector<int> sub_seen((size_t)numsubsectors), node_seen((size_t)numnodes);
    std::vector<int> seg_seen((size_t)numsegs);
    struct Bound
    {
        const node_t *node;
        int side;
    };
    struct Visit
    {
        int32_t child;
        std::vector<Bound> bounds;
    };
    std::vector<Visit> stack;
    stack.push_back({numnodes ? numnodes - 1 : INT32_MIN, {}});
    while (!stack.empty())
    {
        Visit v = stack.back();
        stack.pop_back();
        if (v.child & INT32_MIN)
        {
            const int n = v.child & INT32_MAX;
            ASSERT_LT(n, numsubsectors);
            ASSERT_EQ(sub_seen[(size_t)n]++, 0);
            const subsector_t &sub = subsectors[n];
            ASSERT_GE(sub.firstline, 0);
            ASSERT_LE(sub.firstline + sub.numlines, numsegs);
            for (int i = sub.firstline; i < sub.firstline + sub.numlines; ++i)
            {
                seg_seen[(size_t)i]++;
                for (const Bound &b : v.bounds)
                {
                    const fixed_t *box = b.node->bbox[b.side];
                    for (const vertex_t *p : {segs[i].v1, segs[i].v2})
                    {
                        // Within the epsilon, on the subsector's side.
                        const int side = BSP_PointSide(p->x, p->y, b.node->x, b.node->y, b.node->dx, b.node->dy);
                        ASSERT_NE(side, b.side == 0 ? -1 : 1) << "seg " << i;
                        ASSERT_LE(p->y, box[0]);
                        ASSERT_GE(p->y, box[1]);
                        ASSERT_GE(p->x, box[2]);
                        ASSERT_LE(p->x, box[3]);
                    }
                }
            }
            continue;
        }
        ASSERT_LT(v.child, numnodes);
        ASSERT_EQ(node_seen[(size_t)v.child]++, 0);
        const node_t *node = &nodes[v.child];
        for (int side = 0; side < 2; ++side)
        {
            Visit next{node->children[side], v.bounds};
            next.bounds.push_back({node, side});
            stack.push_back(next);
        }
    }
    for (int n : sub_seen)
    {
        EXPECT_EQ(n, 1);
    }
    for (int n : node_seen)
    {
        EXPECT_EQ(n, 1);
    }
    for (int n : seg_seen)
    {
        EXPECT_EQ(n, 1);
    }
}

TEST_F(NodeBuilder, GridOfRoomsLocatesEveryPointInItsRoom)
{
    struct Case
    {
        const char *label;
        int cols, rows;
        bool pillars;
    };
    const Case cases[] = {
        {"3 x 2 rooms", 3, 2, false},
        {"5 x 4 rooms with pillars", 5, 4, true},
        {"12 x 12 rooms with pillars (long lists)", 12, 12, true},
    };
    const int size = 256;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        Z_FreeTag(TAG_LEVEL);
        kvtest::FillLevel(kvtest::GridLevel(c.cols, c.rows, size, c.pillars));
        kvtest::BuildNodes();
        ASSERT_NO_FATAL_FAILURE(CheckTree());
        EXPECT_EQ(numnodes, numsubsectors - 1);
        // Sample points off every wall; inside a pillar there is no room.
        for (int y = 5; y < c.rows * size; y += 22)
        {
            for (int x = 3; x < c.cols * size; x += 22)
            {
                const int cx = x % size - size / 2, cy = y % size - size / 2;
                if (c.pillars && std::abs(cx) + std::abs(cy) <= size / 4 + 2)
                {
                    continue;
                }
                const int room = (y / size) * c.cols + x / size;
                const subsector_t &sub = subsectors[SubsectorAt(x * U + 7, y * U + 9)];
                ASSERT_EQ(sub.sector, &sectors[room]) << x << "," << y;
            }
        }
    }
}

TEST_F(NodeBuilder, DamagedGeometryStillGivesACompleteTree)
{
    struct Case
    {
        const char *label;
        kvtest::MemLevel level;
    };
    kvtest::MemLevel zero_length = kvtest::SquareRoom(256);
    zero_length.vertices.push_back({100, 100});
    zero_length.lines.push_back({4, 4, 0, -1});
    zero_length.lines.push_back({0, 0, 0, 0});
    kvtest::MemLevel overlapping = kvtest::SquareRoom(256);
    overlapping.vertices.push_back({0, 64});
    overlapping.lines.push_back({0, 1, 0, -1});
    overlapping.lines.push_back({1, 0, 0, -1});
    overlapping.lines.push_back({4, 1, 0, -1});
    kvtest::MemLevel crossing = kvtest::SquareRoom(256);
    crossing.vertices.insert(crossing.vertices.end(), {{10, 10}, {200, 250}, {250, 10}, {10, 249}});
    crossing.lines.push_back({4, 5, 0, 0});
    crossing.lines.push_back({6, 7, 0, 0});
    crossing.lines.push_back({4, 5, 0, -1});
    kvtest::MemLevel tiny = kvtest::SquareRoom(256);
    tiny.vertices.insert(tiny.vertices.end(), {{100, 100}, {100, 100}});
    tiny.lines.push_back({4, 5, 0, 0});
    kvtest::MemLevel no_sides = kvtest::SquareRoom(256);
    for (kvtest::MemLine &l : no_sides.lines)
    {
        l.front = -1;
    }
    // Random lines, crossing each other in every way.
    kvtest::MemLevel scattered;
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (uint32_t)range);
    };
    for (int i = 0; i < 100; ++i)
    {
        scattered.vertices.push_back({next(2000) - 1000, next(2000) - 1000});
        scattered.vertices.push_back({next(2000) - 1000, next(2000) - 1000});
        scattered.lines.push_back({2 * i, 2 * i + 1, 0, next(2) ? 0 : -1});
    }
    const Case cases[] = {
        {"zero-length lines", zero_length},
        {"overlapping lines", overlapping},
        {"crossing lines", crossing},
        {"line shorter than the epsilon", tiny},
        {"no line sides at all", no_sides},
        {"100 random lines", scattered},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        Z_FreeTag(TAG_LEVEL);
        kvtest::FillLevel(c.level);
        kvtest::BuildNodes();
        ASSERT_NO_FATAL_FAILURE(CheckTree());
        EXPECT_EQ(nano_seg_index, numsegs);
        // Every point finds a subsector.
        for (int y = -1000; y <= 1000; y += 97)
        {
            for (int x = -1000; x <= 1000; x += 89)
            {
                EXPECT_LT(SubsectorAt(x * U, y * U), numsubsectors);
            }
        }
    }
}

class NodeBuilderMaps : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_demo_version = demo_version;
        saved_demorecording = demorecording;
        memcpy(saved_overflow, overflow, sizeof(overflow));
        memcpy(saved_comp, comp, sizeof(comp));
        demo_version = 221;
        demorecording = 0;
        for (overflow_t &o : overflow)
        {
            o.enabled = o.triggered = 0;
        }
    }
    void TearDown() override
    {
        W_ResetDirectory();
        Z_FreeTag(TAG_LEVEL);
        demo_version = saved_demo_version;
        demorecording = saved_demorecording;
        memcpy(overflow, saved_overflow, sizeof(overflow));
        memcpy(comp, saved_comp, sizeof(comp));
    }

    kvtest::TempDir dir;
    int saved_demo_version = 0;
    int saved_demorecording = 0;
    overflow_t saved_overflow[EMU_TOTAL];
    int saved_comp[COMP_TOTAL];
};

// An octagonal room holding a diamond sector (two-sided walls) and a
// triangular pillar: walls at many angles.
kvtest::MapData OctagonMap()
{
    kvtest::MapData map;
    const int room = map.AddSector(), inner = map.AddSector();
    map.AddRoom(room, {{334, 900}, {666, 900}, {900, 666}, {900, 334}, {666, 100}, {334, 100}, {100, 334}, {100, 666}});
    const std::pair<int, int> diamond[] = {{500, 700}, {700, 500}, {500, 300}, {300, 500}};
    for (int i = 0; i < 4; ++i)
    {
        const auto [x1, y1] = diamond[i];
        const auto [x2, y2] = diamond[(i + 1) % 4];
        map.AddWall(x1, y1, x2, y2, inner, room);
    }
    map.AddRoom(room, {{150, 450}, {250, 500}, {150, 550}});
    map.AddThing(500, 200, 1);
    return map;
}

// The sector around (x, y) by the wall nearest to it: the sector of the
// side facing the point; -1 behind a one-sided wall (outside the level or
// in a pillar), within a unit of a wall, or when the nearest point of the
// nearest wall is one of its ends (beside a corner the side is unclear).
int NearestWallSector(const kvtest::MapData &map, double x, double y)
{
    double best = 1e18;
    bool at_end = false;
    int sector = -1;
    for (const kvtest::MapLine &l : map.lines)
    {
        const double ax = map.vertices[l.v1].x, ay = map.vertices[l.v1].y;
        const double bx = map.vertices[l.v2].x, by = map.vertices[l.v2].y;
        const double dx = bx - ax, dy = by - ay;
        const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        const double d = std::hypot(x - (ax + t * dx), y - (ay + t * dy));
        if (d < best)
        {
            best = d;
            at_end = t == 0.0 || t == 1.0;
            const bool right = dx * (y - ay) - dy * (x - ax) < 0;
            const uint16_t side = right ? l.front : l.back;
            sector = side == 0xFFFF ? -1 : map.sides[side].sector;
        }
    }
    return best < 1 || at_end ? -1 : sector;
}

TEST_F(NodeBuilderMaps, BuiltTreeLocatesPointsLikeTheLevelsOwnNodes)
{
    struct Case
    {
        const char *label;
        kvtest::MapData map;
    };
    const Case cases[] = {
        {"door rooms", kvtest::DoorRoomsMap()},
        {"stair", kvtest::StairMap("MAP01", 7)},
        {"grid with pillars", kvtest::GridMap("MAP01", 5, 4, 128, true)},
        {"octagon", OctagonMap()},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        kvtest::MapLumpOptions no_nodes;
        no_nodes.nodes = false;
        ASSERT_NO_FATAL_FAILURE(kvtest::LoadLevel(dir.File("level.wad"), c.map, no_nodes));
        ASSERT_NO_FATAL_FAILURE(CheckTree());
        const kvtest::MapBsp lump_bsp = kvtest::BuildMapBsp(c.map);
        int compared = 0;
        for (int y = -3; y < 1000; y += 7)
        {
            for (int x = -5; x < 1000; x += 7)
            {
                const int expected = NearestWallSector(c.map, x, y);
                if (expected < 0)
                {
                    continue;
                }
                ++compared;
                ASSERT_EQ(kvtest::MapBspSectorAt(c.map, lump_bsp, x, y), expected) << x << "," << y;
                ASSERT_EQ(subsectors[SubsectorAt(x * U, y * U)].sector - sectors, expected) << x << "," << y;
            }
        }
        EXPECT_GT(compared, 500);
    }
}

TEST_F(NodeBuilderMaps, DegenerateLevelsLoadWithBuiltNodes)
{
    struct Case
    {
        const char *label;
        kvtest::MapData map;
    };
    kvtest::MapData zero_length = kvtest::SquareRoomMap();
    zero_length.AddWall(100, 100, 100, 100, 0);
    zero_length.AddWall(0, 0, 0, 0, 0, 0);
    kvtest::MapData overlapping = kvtest::SquareRoomMap();
    overlapping.AddWall(0, 0, 0, 256, 0);
    overlapping.AddWall(0, 256, 0, 0, 0);
    overlapping.AddWall(0, 64, 0, 200, 0, 0);
    const Case cases[] = {
        {"one sector", kvtest::SquareRoomMap()},
        {"zero-length lines", zero_length},
        {"overlapping lines", overlapping},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        kvtest::MapLumpOptions no_nodes;
        no_nodes.nodes = false;
        ASSERT_NO_FATAL_FAILURE(kvtest::LoadLevel(dir.File("level.wad"), c.map, no_nodes));
        ASSERT_NO_FATAL_FAILURE(CheckTree());
        EXPECT_EQ(subsectors[SubsectorAt(128 * U, 128 * U)].sector, &sectors[0]);
    }
    // The convex room needs no node at all.
    kvtest::MapLumpOptions no_nodes;
    no_nodes.nodes = false;
    ASSERT_NO_FATAL_FAILURE(kvtest::LoadLevel(dir.File("level.wad"), kvtest::SquareRoomMap(), no_nodes));
    EXPECT_EQ(numnodes, 0);
    EXPECT_EQ(numsubsectors, 1);
}

} // namespace

} // namespace test_nodebuild
