// The play code's point location against the full node walk: on a level of
// slanted walls, at points on and beside every partition line and every
// square edge of the grid, under both side tests, outside the grid, after a
// new level replaces the old one, and over a damaged tree.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/r_geom.h"
#include "state/d_state.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/test_env.h"
#include "world/p_blockmap.h"
#include "world/p_subgrid.h"

namespace test_subgrid
{

namespace
{

using kvtest::MapData;

constexpr fixed_t U = FRACUNIT;

// An irregular room with a diamond pillar and a slanted triangular sector:
// partition lines of many slopes.
MapData SlantedRooms()
{
    MapData map;
    const int room = map.AddSector();
    const int raised = map.AddSector({24, 128});
    map.AddRoom(room, {{0, 0}, {100, 600}, {500, 760}, {900, 500}, {820, 60}, {300, -40}});
    map.AddRoom(room, {{400, 300}, {460, 330}, {430, 400}, {370, 350}});
    map.AddWall(600, 200, 700, 263, room, raised);
    map.AddWall(700, 263, 651, 381, room, raised);
    map.AddWall(651, 381, 600, 200, room, raised);
    map.AddThing(200, 200, 1);
    return map;
}

class SubsectorGrid : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_side_ = R_PointOnSide;
    }
    void TearDown() override
    {
        R_PointOnSide = saved_side_;
        P_ForgetSubsectorGrid();
        W_ResetDirectory();
        Z_FreeTag(TAG_LEVEL);
    }

    void Load(const MapData &map)
    {
        kvtest::LoadLevel(dir_.File("level.wad"), map);
        ASSERT_GT(numnodes, 0);
        ASSERT_GT(bmapwidth, 0);
    }

    // Points on a lattice over the level and beyond it, each at a square
    // edge of the grid, one fixed unit either side and in between, and
    // points on and beside every partition line.
    static std::vector<std::pair<fixed_t, fixed_t>> Probes()
    {
        std::vector<fixed_t> axis;
        for (int v = -96; v <= 1000; v += 8)
        {
            for (fixed_t nudge : {0, 1, -1, U / 2 + 3})
            {
                axis.push_back(v * U + nudge);
            }
        }
        std::vector<std::pair<fixed_t, fixed_t>> points;
        for (fixed_t y : axis)
        {
            for (fixed_t x : axis)
            {
                points.emplace_back(x, y);
            }
        }
        for (int n = 0; n < numnodes; ++n)
        {
            const node_t &node = nodes[n];
            for (int k = -16; k <= 16; ++k)
            {
                const fixed_t x = node.x + (fixed_t)((int64_t)node.dx * k / 8);
                const fixed_t y = node.y + (fixed_t)((int64_t)node.dy * k / 8);
                for (fixed_t dx : {0, 1, -1})
                {
                    for (fixed_t dy : {0, 1, -1})
                    {
                        points.emplace_back(x + dx, y + dy);
                    }
                }
            }
        }
        return points;
    }

    // The number of points where the two look-ups disagree (the first few
    // are reported).
    static int Mismatches()
    {
        int bad = 0;
        for (const auto &[x, y] : Probes())
        {
            const subsector_t *fast = P_PointInSubsector(x, y);
            const subsector_t *full = R_PointInSubsector(x, y);
            if (fast != full && ++bad <= 5)
            {
                ADD_FAILURE() << "at (" << x << ", " << y << "): subsector " << fast - subsectors << ", walk gives "
                              << full - subsectors;
            }
        }
        return bad;
    }

    kvtest::TempDir dir_;

  private:
    int (*saved_side_)(fixed_t, fixed_t, const node_t *) = nullptr;
};

TEST_F(SubsectorGrid, AgreesWithTheNodeWalkUnderBothSideTests)
{
    ASSERT_NO_FATAL_FAILURE(Load(SlantedRooms()));
    const struct
    {
        const char *label;
        int (*side)(fixed_t, fixed_t, const node_t *);
    } cases[] = {{"classic", R_PointOnSide_Classic}, {"precise", R_PointOnSide_Precise}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.label);
        R_PointOnSide = c.side;
        EXPECT_EQ(Mismatches(), 0);
    }
}

TEST_F(SubsectorGrid, FollowsANewLevel)
{
    R_PointOnSide = R_PointOnSide_Classic;
    ASSERT_NO_FATAL_FAILURE(Load(kvtest::GridMap("MAP01", 6, 6, 128, true)));
    EXPECT_EQ(Mismatches(), 0);
    ASSERT_NO_FATAL_FAILURE(Load(SlantedRooms()));
    EXPECT_EQ(Mismatches(), 0);
}

// A child naming the root makes a cycle; one past the nodes and one past
// the subsectors name nothing.  Every walk still ends where the full walk
// does.
TEST_F(SubsectorGrid, DamagedTreesEndWhereTheFullWalkEnds)
{
    R_PointOnSide = R_PointOnSide_Classic;
    const struct
    {
        const char *label;
        int32_t child;
    } cases[] = {{"cycle to the root", -1}, {"child past the nodes", -2}, {"subsector past the end", -3}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.label);
        ASSERT_NO_FATAL_FAILURE(Load(SlantedRooms()));
        ASSERT_GT(numnodes, 2);
        const int32_t child = c.child == -1   ? numnodes - 1
                              : c.child == -2 ? numnodes + 5
                                              : (int32_t)(0x80000000u | (uint32_t)(numsubsectors + 2));
        nodes[numnodes / 2].children[1] = child;
        P_ForgetSubsectorGrid();
        EXPECT_EQ(Mismatches(), 0);
    }
}

} // namespace

} // namespace test_subgrid
