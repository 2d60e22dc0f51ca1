// Geometry helpers: partition sides, directions as angles, point location in
// the BSP (including damaged trees), wall scales and the light of a sector as
// things see it.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "state/d_state.h"
#include "render/r_geom.h"
#include "render/r_main.h"
#include "core/r_tables.h"

namespace
{

constexpr fixed_t U = FRACUNIT;

node_t Partition(fixed_t x, fixed_t y, fixed_t dx, fixed_t dy)
{
    node_t n{};
    n.x = x;
    n.y = y;
    n.dx = dx;
    n.dy = dy;
    return n;
}

TEST(GeomTables, PinnedValues)
{
    EXPECT_EQ(tantoangle[0], 0u);
    EXPECT_EQ(tantoangle[2048], ANG45);
    EXPECT_EQ(finetangent[3072], 65586); // fine tangent at 90 + 45 degrees
    EXPECT_EQ(finecosine, finesine + 2048);
    EXPECT_EQ(finesine[0], -finesine[4096]);
    EXPECT_EQ(finesine[2047], finesine[2048]);
    EXPECT_GT(finesine[2048], 65530);
    EXPECT_EQ(finetangent[2047], -finetangent[2048]);
}

struct SideCase
{
    const char *name;
    node_t node;
    fixed_t x, y;
    int classic, precise;
};

TEST(GeomPointOnSide, BothVariants)
{
    const SideCase cases[] = {
        // Vertical partition going up: right of it is the front.
        {"vertical up, right", Partition(0, 0, 0, 10 * U), 5 * U, 3 * U, 0, 0},
        {"vertical up, left", Partition(0, 0, 0, 10 * U), -5 * U, 3 * U, 1, 1},
        {"vertical up, on line", Partition(0, 0, 0, 10 * U), 0, 3 * U, 1, 1},
        {"vertical down, left", Partition(0, 0, 0, -10 * U), -5 * U, 3 * U, 0, 0},
        {"horizontal right, below", Partition(0, 0, 10 * U, 0), 3 * U, -5 * U, 0, 0},
        {"horizontal right, above", Partition(0, 0, 10 * U, 0), 3 * U, 5 * U, 1, 1},
        // On an axis-aligned line the first two rules decide: a vertical line
        // puts it at the back, a line going right at the front.
        {"horizontal right, on line", Partition(0, 0, 10 * U, 0), 3 * U, 0, 0, 0},
        {"horizontal left, on line", Partition(0, 0, -10 * U, 0), 3 * U, 0, 1, 1},
        {"horizontal left, above", Partition(0, 0, -10 * U, 0), 3 * U, 5 * U, 0, 0},
        // Diagonal: signs decide without products.
        {"diagonal, sign shortcut front", Partition(0, 0, 10 * U, 10 * U), 5 * U, -5 * U, 0, 0},
        {"diagonal, sign shortcut back", Partition(0, 0, 10 * U, 10 * U), -5 * U, 5 * U, 1, 1},
        // Products decide.
        {"diagonal, front by product", Partition(0, 0, 10 * U, 10 * U), 6 * U, 5 * U, 0, 0},
        {"diagonal, back by product", Partition(0, 0, 10 * U, 10 * U), 5 * U, 6 * U, 1, 1},
        {"diagonal, exactly on line", Partition(0, 0, 10 * U, 10 * U), 5 * U, 5 * U, 1, 1},
        // The classic test drops the fraction of dx, dy: a partition of slope
        // 1/2.99999 is seen as slope 1/2, and the point above the true line
        // falls below the seen one.
        {"fractional direction", Partition(0, 0, 2 * U + 0xFFFF, 1 * U), 4 * U, 2 * U - 0x1000, 0, 1},
        // Differences wrap in 32 bits: the point lies 11/65536 to the right,
        // which the classic products round to 0 = "on the line".
        {"wrapping difference", Partition(INT32_MAX - 5, 0, 10 * U, 10 * U), INT32_MIN + 5, 0, 1, 0},
    };
    for (const SideCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(R_PointOnSide_Classic(c.x, c.y, &c.node), c.classic);
        EXPECT_EQ(R_PointOnSide_Precise(c.x, c.y, &c.node), c.precise);
    }
}

struct AngleCase
{
    const char *name;
    fixed_t dx, dy;
    angle_t expected;
};

TEST(GeomPointToAngle, Octants)
{
    const angle_t t_half = tantoangle[1024]; // slope 1/2
    const AngleCase cases[] = {
        {"same point", 0, 0, 0},
        {"east", 10 * U, 0, 0},
        {"north", 0, 10 * U, 0x3FFFFFFFu},
        {"west", -10 * U, 0, 0x7FFFFFFFu},
        {"south", 0, -10 * U, ANG270},
        {"north-east diagonal", 10 * U, 10 * U, 0x1FFFFFFFu},
        {"south-west diagonal", -10 * U, -10 * U, 0x9FFFFFFFu},
        {"octant 0", 10 * U, 5 * U, t_half},
        {"octant 1", 5 * U, 10 * U, 0x3FFFFFFFu - t_half},
        {"octant 2", -5 * U, 10 * U, ANG90 + t_half},
        {"octant 3", -10 * U, 5 * U, 0x7FFFFFFFu - t_half},
        {"octant 4", -10 * U, -5 * U, ANG180 + t_half},
        {"octant 5", -5 * U, -10 * U, 0xBFFFFFFFu - t_half},
        {"octant 6", 5 * U, -10 * U, ANG270 + t_half},
        {"octant 7", 10 * U, -5 * U, 0u - t_half},
        {"tiny larger side gives slope 1", 100, 50, tantoangle[2048]},
    };
    for (const AngleCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(R_PointToAngle2(7 * U, -3 * U, 7 * U + c.dx, -3 * U + c.dy), c.expected);
    }
}

TEST(GeomPointToAngle, FollowsTheTrueDirectionAllAround)
{
    // Within one fine angle of the true direction, in every octant.
    for (int k = 0; k < 720; k++)
    {
        const double a = (k + 0.37) * M_PI / 360.0;
        const fixed_t dx = (fixed_t)std::lround(std::cos(a) * 1000 * U);
        const fixed_t dy = (fixed_t)std::lround(std::sin(a) * 1000 * U);
        const double expected = std::atan2((double)dy, (double)dx) / (2 * M_PI) * 4294967296.0;
        const double got = (double)(int32_t)R_PointToAngle2(0, 0, dx, dy);
        double diff = std::fmod(got - expected + 6442450944.0, 4294967296.0) - 2147483648.0;
        ASSERT_LT(std::fabs(diff), (double)(1 << 19)) << "direction " << k;
    }
}

struct GeomView : ::testing::Test
{
    void SetUp() override
    {
        viewx = viewy = viewz = 0;
        viewangle = 0;
        viewplayer = nullptr;
    }
    void TearDown() override { SetUp(); }
};

TEST_F(GeomView, FarPointsWrapClassicButNotFendal)
{
    viewx = -2000000000;
    viewy = -2000000000;
    // Both differences are 4e9 (16.16): north-east at 45 degrees.
    const fixed_t x = 2000000000, y = 2000000000;
    EXPECT_EQ(R_PointToAngleFendal(x, y), 0x1FFFFFFFu);
    // The 32-bit differences wrap negative: the classic answer is the
    // opposite direction.
    EXPECT_EQ(R_PointToAngle(x, y), 0x9FFFFFFFu);

    // A near point gives the same answer from both.
    viewx = viewy = 0;
    EXPECT_EQ(R_PointToAngleFendal(30 * U, 20 * U), R_PointToAngle(30 * U, 20 * U));

    // Long but in range: the 64-bit SlopeDiv numerator does not wrap.
    viewx = viewy = 0;
    const fixed_t far = 0x40000000;
    EXPECT_EQ(R_PointToAngleFendal(far, far - 1), tantoangle[2047]);
}

// A tree of two nodes over three subsectors: root splits at x = 0 (right
// side subsector 0); the left side is split at y = 0 into subsectors 1
// (below) and 2 (above).
struct GeomTree : ::testing::Test
{
    std::vector<node_t> tree;
    std::vector<subsector_t> subs;

    void SetUp() override
    {
        subs.assign(3, subsector_t{});
        tree.assign(2, node_t{});
        tree[0] = Partition(0, 0, -10 * U, 0);
        tree[0].children[0] = (int32_t)(0x80000000u | 2); // front: above (dx < 0, y > 0)
        tree[0].children[1] = (int32_t)(0x80000000u | 1);
        tree[1] = Partition(0, 0, 0, 10 * U);
        tree[1].children[0] = (int32_t)(0x80000000u | 0); // front: right
        tree[1].children[1] = 0;                          // node 0
        Install();
        R_PointOnSide = R_PointOnSide_Classic;
    }
    void Install()
    {
        nodes = tree.data();
        numnodes = (int)tree.size();
        subsectors = subs.data();
        numsubsectors = (int)subs.size();
    }
    void TearDown() override
    {
        nodes = nullptr;
        numnodes = 0;
        subsectors = nullptr;
        numsubsectors = 0;
        R_PointOnSide = R_PointOnSide_Classic;
    }
};

TEST_F(GeomTree, FindsSubsectors)
{
    struct
    {
        const char *name;
        fixed_t x, y;
        int sub;
    } cases[] = {
        {"right", 5 * U, 5 * U, 0},
        {"left below", -5 * U, -5 * U, 1},
        {"left above", -5 * U, 5 * U, 2},
        {"on the root line goes back", 0, 5 * U, 2},
    };
    for (auto precise : {false, true})
    {
        R_PointOnSide = precise ? R_PointOnSide_Precise : R_PointOnSide_Classic;
        for (const auto &c : cases)
        {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(R_PointInSubsector(c.x, c.y) - subsectors, c.sub);
        }
    }
}

TEST_F(GeomTree, NoNodesMeansTheOneSubsector)
{
    numnodes = 0;
    EXPECT_EQ(R_PointInSubsector(123 * U, -77 * U), &subs[0]);
}

TEST_F(GeomTree, DamagedChildrenEndInSubsectorZero)
{
    struct
    {
        const char *name;
        int32_t child;
    } cases[] = {
        {"classic 0xFFFF child", 0xFFFF},
        {"child past the nodes", 5},
        {"subsector past the end", (int32_t)(0x80000000u | 9)},
        {"cycle back to the root", 1},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        tree[1].children[1] = c.child;
        Install();
        EXPECT_EQ(R_PointInSubsector(-5 * U, 5 * U), &subs[0]);
    }
}

TEST_F(GeomView, ScaleFromGlobalAngle)
{
    projection = 160 * U;
    max_rwscale = 64 * U;
    rw_normalangle = 0; // wall faces east; viewer looks east at it
    viewangle = 0;
    struct
    {
        const char *name;
        fixed_t projection, distance;
        angle_t visangle;
        fixed_t expected;
    } cases[] = {
        // Straight ahead at distance 160: scale 1.0 (the sines at the centre
        // of their steps are equal, so they cancel).
        {"ahead at 160", 160 * U, 160 * U, 0, FRACUNIT},
        {"ahead at 80", 160 * U, 80 * U, 0, 2 * FRACUNIT},
        {"edge-on wall", 160 * U, 160 * U, ANG90, 64 * U},
        {"far wall above the floor", 160 * U, 0x7FFF0000, 0, 320},
        {"very distant wall", 100 * U, 0x7FFF0000, 0, 256},
        {"very near wall", 160 * U, 1, 0, 64 * U},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        projection = c.projection;
        rw_distance = c.distance;
        rw_normalangle = c.visangle == ANG90 ? ANG90 : 0;
        EXPECT_EQ(R_ScaleFromGlobalAngle(c.visangle), c.expected);
    }
    projection = 0;
}

struct GeomLight : GeomView
{
    std::vector<sector_t> secs;
    subsector_t viewsub{};
    mobj_t viewmo{};
    player_t player{};
    int saved_demo_version = 0;

    void SetUp() override
    {
        GeomView::SetUp();
        saved_demo_version = demo_version;
        secs.assign(4, sector_t{});
        for (sector_t &s : secs)
        {
            s.heightsec = s.floorlightsec = s.ceilinglightsec = s.tint = -1;
            s.ceilingheight = 128 * U;
        }
        secs[0].lightlevel = 160;
        secs[0].lightfloor = 20;
        secs[0].lightceiling = -40;
        secs[0].tint = 7;
        secs[1].lightlevel = 96;
        secs[1].tint = 9;
        sectors = secs.data();
        numsectors = (int)secs.size();
        viewsub.sector = &secs[3];
        viewmo.subsector = &viewsub;
        player.mo = &viewmo;
        viewplayer = &player;
    }
    void TearDown() override
    {
        demo_version = saved_demo_version;
        sectors = nullptr;
        numsectors = 0;
        GeomView::TearDown();
    }
    int Light(int flags, int *tint = nullptr)
    {
        int light = -1;
        R_GetLightLevelAndTintInSector(&secs[0], flags, &light, tint);
        return light;
    }
};

TEST_F(GeomLight, OlderLevelsUseThePlainLightUnlessForced)
{
    demo_version = 202;
    EXPECT_EQ(Light(0), 160);
    EXPECT_EQ(Light(LIGHT_FORCE_AVERAGE), (180 + 120) / 2);
    demo_version = 203;
    EXPECT_EQ(Light(0), (180 + 120) / 2);
}

TEST_F(GeomLight, TransfersAbsoluteLightsAndTint)
{
    demo_version = 221;
    struct
    {
        const char *name;
        int floorlightsec, ceilinglightsec, flags;
        int light, tint;
    } cases[] = {
        {"own lights", -1, -1, 0, (180 + 120) / 2, 7},
        {"floor light from sector 1", 1, -1, 0, (116 + 120) / 2, 9},
        {"ceiling light from sector 1", -1, 1, 0, (180 + 56) / 2, 7},
        {"absolute floor", -1, -1, SECF_LIGHTFLOORABSOLUTE, (20 + 120) / 2, 7},
        {"absolute both", 1, 1, SECF_LIGHTFLOORABSOLUTE | SECF_LIGHTCEILINGABSOLUTE, (20 - 40) / 2, 9},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        secs[0].floorlightsec = c.floorlightsec;
        secs[0].ceilinglightsec = c.ceilinglightsec;
        secs[0].flags = c.flags;
        int tint = -2;
        EXPECT_EQ(Light(0, &tint), c.light);
        EXPECT_EQ(tint, c.tint);
    }
}

TEST_F(GeomLight, HeightTransferFollowsTheViewer)
{
    demo_version = 221;
    // Sector 0 and the viewer's sector 3 both have control sector 2.
    secs[2].lightlevel = 40;
    secs[2].floorheight = 32 * U;
    secs[2].ceilingheight = 96 * U;
    secs[0].heightsec = 2;
    secs[3].heightsec = 2;
    struct
    {
        const char *name;
        fixed_t viewz;
        int light;
    } cases[] = {
        {"under the water", 16 * U, 40},
        {"between", 64 * U, 150},
        {"above the false ceiling", 100 * U, 40},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        viewz = c.viewz;
        EXPECT_EQ(Light(0), c.light);
    }
    secs[3].heightsec = -1;
    viewz = 16 * U;
    EXPECT_EQ(Light(0), 150);
}

} // namespace
