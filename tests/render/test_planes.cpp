// Visplanes: plane keys (skies at any height share one plane, a missing flat
// is full bright), split planes keep their own columns, the missing-flat
// checkerboard, and the spans the planes pass emits (never on the horizon).

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/z_zone.h"
#include "frame/i_video.h"
#include "render/r_data.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "render/r_plane.h"
#include "render/r_span.h"
#include "screens/v_colors.h"

namespace test_planes
{

namespace
{

constexpr int WIDTH = 8;
constexpr int HEIGHT = 8;

struct Span
{
    int y, x1, x2;
};
std::vector<Span> spans;

void RecordSpan(void)
{
    spans.push_back({ds_y, ds_x1, ds_x2});
}

struct PlaneKeys : testing::Test
{
    video_t saved_video;
    int saved_viewwidth, saved_viewheight, saved_centery, saved_sky;
    fixed_t saved_viewz;
    drawer_func_t saved_drawplane;
    std::vector<fixed_t> cache = std::vector<fixed_t>(HEIGHT * 5);
    std::vector<angle_t> rotations = std::vector<angle_t>(HEIGHT);
    std::vector<int> starts = std::vector<int>(HEIGHT);
    std::vector<fixed_t> slopes = std::vector<fixed_t>(HEIGHT, FRACUNIT);
    int zrow[128] = {};
    int *zrows[32];
    int saved_levels, saved_maxz;
    int **saved_zlight;

    void ResetPlanes()
    {
        Z_FreeTag(TAG_VISPLANE);
        std::fill(std::begin(visplanes), std::end(visplanes), nullptr);
        freetail = nullptr;
        freehead = &freetail;
    }

    void SetUp() override
    {
        saved_video = video;
        saved_viewwidth = viewwidth;
        saved_viewheight = viewheight;
        saved_centery = centery;
        saved_sky = skyflatnum;
        saved_viewz = viewz;
        saved_drawplane = DrawPlane;
        saved_levels = LIGHTLEVELS;
        saved_maxz = MAXLIGHTZ;
        saved_zlight = zlightoffset;
        video.width = WIDTH;
        video.height = HEIGHT;
        viewwidth = WIDTH;
        viewheight = HEIGHT;
        centery = 4;
        skyflatnum = 7;
        viewz = 0;
        cachedheight = cache.data();
        cacheddistance = cache.data() + HEIGHT;
        cachedxstep = cache.data() + 2 * HEIGHT;
        cachedystep = cache.data() + 3 * HEIGHT;
        cachedrotation = rotations.data();
        spanstart = starts.data();
        yslope = slopes.data();
        for (int *&row : zrows)
        {
            row = zrow;
        }
        zlightoffset = zrows;
        LIGHTLEVELS = 32;
        MAXLIGHTZ = 128;
        DrawPlane = RecordSpan;
        spans.clear();
        ResetPlanes();
    }

    void TearDown() override
    {
        ResetPlanes();
        video = saved_video;
        viewwidth = saved_viewwidth;
        viewheight = saved_viewheight;
        centery = saved_centery;
        skyflatnum = saved_sky;
        viewz = saved_viewz;
        DrawPlane = saved_drawplane;
        LIGHTLEVELS = saved_levels;
        MAXLIGHTZ = saved_maxz;
        zlightoffset = saved_zlight;
        cachedheight = cacheddistance = cachedxstep = cachedystep = nullptr;
        cachedrotation = nullptr;
        spanstart = nullptr;
        yslope = nullptr;
    }
};

TEST_F(PlaneKeys, SkiesShareAPlaneAndMissingFlatsAreFullBright)
{
    visplane_t *low_sky = R_FindPlane(128 * FRACUNIT, skyflatnum, 160, 0, 0, 0, -1);
    visplane_t *high_sky = R_FindPlane(512 * FRACUNIT, skyflatnum, 96, 0, 0, 0, -1);
    EXPECT_EQ(low_sky, high_sky);
    EXPECT_EQ(low_sky->height, 1);
    EXPECT_EQ(low_sky->light_level, 0);

    // A sky floor below the eye is a plane of its own.
    EXPECT_NE(R_FindPlane(-64 * FRACUNIT, skyflatnum, 160, 0, 0, 0, -1), low_sky);
    // Transfer skies are keyed by their number.
    EXPECT_NE(R_FindPlane(128 * FRACUNIT, SKY_PICTURE_BIT | 1, 160, 0, 0, 0, -1), low_sky);

    visplane_t *missing = R_FindPlane(0, -1, 100, 0, 0, 0, -1);
    EXPECT_EQ(missing->light_level, 255);
    EXPECT_EQ(missing->min_x, WIDTH);
    EXPECT_EQ(missing->max_x, -1);
    EXPECT_EQ(missing->top[0], PLANE_FREE);

    visplane_t *flat = R_FindPlane(0, 3, 100, 0, 0, 0, -1);
    EXPECT_NE(flat, R_FindPlane(0, 3, 100, FRACUNIT, 0, 0, -1));
    EXPECT_EQ(flat, R_FindPlane(0, 3, 100, 0, 0, 0, -1));
}

TEST_F(PlaneKeys, DuplicateKeepsTheKeyWithFreshColumns)
{
    visplane_t *pl = R_FindPlane(0, 3, 100, 0, 0, 0, -1);
    pl->min_x = 0;
    pl->max_x = 3;
    pl->top[2] = 1;
    pl->bottom[2] = 5;
    visplane_t *dup = R_DupPlane(pl, 2, 5);
    ASSERT_NE(dup, pl);
    EXPECT_EQ(dup->picture, 3);
    EXPECT_EQ(dup->light_level, 100);
    EXPECT_EQ(dup->min_x, 2);
    EXPECT_EQ(dup->max_x, 5);
    EXPECT_EQ(dup->top[2], PLANE_FREE);
    EXPECT_EQ(pl->top[2], 1);
    // The newer plane is found first for the key.
    EXPECT_EQ(R_FindPlane(0, 3, 100, 0, 0, 0, -1), dup);
}

// Planes come back from the free list the next frame with every column
// free and every bottom row 0, pads included, whatever range their last use
// marked: the whole width, one edge, a middle stretch, or nothing at all.
TEST_F(PlaneKeys, PlanesUsedAgainStartWithEveryColumnFree)
{
    struct Use
    {
        int first, last; // columns marked (first > last: none)
        bool duplicate;  // taken by R_DupPlane rather than R_FindPlane
    };
    const Use uses[] = {{0, WIDTH - 1, false}, {0, 0, false}, {WIDTH - 1, WIDTH - 1, true},
                        {2, 5, true},          {3, 2, false}, {1, 6, false}};
    for (int frame = 0; frame < 3; frame++)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        R_ClearPlanes();
        visplane_t *previous = nullptr;
        for (size_t i = 0; i < std::size(uses); i++)
        {
            const Use &u = uses[(i + size_t(frame)) % std::size(uses)];
            SCOPED_TRACE("plane " + std::to_string(i));
            visplane_t *pl = u.duplicate && previous
                                 ? R_DupPlane(previous, u.first, u.last)
                                 : R_FindPlane(int(i) * FRACUNIT, 3, 100, 0, 0, 0, -1);
            for (int x = -1; x <= WIDTH; x++)
            {
                ASSERT_EQ(pl->top[x], PLANE_FREE) << "column " << x;
                ASSERT_EQ(pl->bottom[x], 0) << "column " << x;
            }
            // Mark the range as the walls do.
            pl->min_x = std::min(pl->min_x, u.first);
            pl->max_x = std::max(pl->max_x, u.last);
            for (int x = u.first; x <= u.last; x++)
            {
                pl->top[x] = uint16_t(1 + x % 3);
                pl->bottom[x] = uint16_t(HEIGHT - 1);
            }
            previous = pl;
        }
    }
}

TEST_F(PlaneKeys, MissingFlatIsADarkAndPurpleCheckerboard)
{
    byte purple[256];
    for (int i = 0; i < 256; i++)
    {
        purple[i] = byte(255 - i);
    }
    byte *saved_range = colrngs[CR_PURPLE];
    const int saved_dark = v_darkest_color, saved_light = v_lightest_color;
    colrngs[CR_PURPLE] = purple;
    // Drawn first in the colours of other data, then in those of this one.
    v_darkest_color = 1;
    v_lightest_color = 2;
    R_MissingFlat();
    v_darkest_color = 9;
    v_lightest_color = 4;
    const byte *flat = R_MissingFlat();
    colrngs[CR_PURPLE] = saved_range;
    v_darkest_color = saved_dark;
    v_lightest_color = saved_light;

    struct Case
    {
        const char *label;
        int x, y;
        byte expected;
    };
    const Case cases[] = {
        {"top left square", 0, 0, 9},     {"inside the first square", 15, 15, 9},
        {"next square across", 16, 0, 251}, {"next square down", 0, 16, 251},
        {"diagonal square", 16, 16, 9},   {"last pixel", 63, 63, 9},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(flat[c.y * 64 + c.x], c.expected);
    }
}

TEST_F(PlaneKeys, PlanesPassEmitsOneSpanPerRowAndSkipsTheHorizon)
{
    visplane_t *pl = R_FindPlane(-32 * FRACUNIT, -1, 100, 0, 0, 0, -1);
    // Columns 1..3 cover rows 2..6 (the horizon is row 4); column 4 rows 5..6.
    pl->min_x = 1;
    pl->max_x = 4;
    for (int x = 1; x <= 3; x++)
    {
        pl->top[x] = 2;
        pl->bottom[x] = 6;
    }
    pl->top[4] = 5;
    pl->bottom[4] = 6;
    R_DrawPlanes();

    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.y < b.y; });
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[0].y, 2);
    EXPECT_EQ(spans[0].x1, 1);
    EXPECT_EQ(spans[0].x2, 3);
    EXPECT_EQ(spans[1].y, 3);
    EXPECT_EQ(spans[2].y, 5);
    EXPECT_EQ(spans[2].x2, 4);
    EXPECT_EQ(spans[3].y, 6);
    EXPECT_EQ(spans[3].x2, 4);
}

// Over many column layouts (repeated stretches, free gaps, single columns,
// either edge), the planes pass emits for every row exactly one span per
// run of neighbouring columns that cover it, and none on the horizon.
TEST_F(PlaneKeys, PlanesPassEmitsEachRowRunOnce)
{
    uint32_t seed = 12345;
    const auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(n));
    };
    for (int layout = 0; layout < 200; layout++)
    {
        SCOPED_TRACE("layout " + std::to_string(layout));
        ResetPlanes();
        spans.clear();
        visplane_t *pl = R_FindPlane(-32 * FRACUNIT, -1, 100, 0, 0, 0, -1);
        pl->min_x = next(WIDTH);
        pl->max_x = pl->min_x + next(WIDTH - pl->min_x);
        int top = 0, bottom = 0;
        bool free = true;
        for (int x = pl->min_x; x <= pl->max_x; x++)
        {
            // Mostly a repeat of the column before, else a new column, often
            // one that keeps its neighbour's top or its bottom.
            if (x == pl->min_x || next(3) == 0)
            {
                free = next(5) == 0;
                const int change = next(3);
                top = change == 1 ? std::min(top, bottom) : next(HEIGHT);
                bottom = change == 2 ? std::max(top, bottom) : top + next(HEIGHT - top);
            }
            pl->top[x] = free ? PLANE_FREE : uint16_t(top);
            pl->bottom[x] = free ? 0 : uint16_t(bottom);
        }
        std::vector<std::vector<bool>> covered(HEIGHT, std::vector<bool>(WIDTH, false));
        for (int x = pl->min_x; x <= pl->max_x; x++)
        {
            for (int y = 0; pl->top[x] != PLANE_FREE && y < HEIGHT; y++)
            {
                covered[size_t(y)][size_t(x)] = y >= pl->top[x] && y <= pl->bottom[x];
            }
        }
        std::vector<Span> expected;
        for (int y = 0; y < HEIGHT; y++)
        {
            for (int x = 0; x < WIDTH; x++)
            {
                if (!covered[size_t(y)][size_t(x)] || y == centery)
                {
                    continue;
                }
                int x2 = x;
                while (x2 + 1 < WIDTH && covered[size_t(y)][size_t(x2 + 1)])
                {
                    x2++;
                }
                expected.push_back({y, x, x2});
                x = x2;
            }
        }
        R_DrawPlanes();
        const auto order = [](const Span &a, const Span &b) { return a.y != b.y ? a.y < b.y : a.x1 < b.x1; };
        std::sort(spans.begin(), spans.end(), order);
        ASSERT_EQ(spans.size(), expected.size());
        for (size_t i = 0; i < spans.size(); i++)
        {
            EXPECT_EQ(spans[i].y, expected[i].y) << "span " << i;
            EXPECT_EQ(spans[i].x1, expected[i].x1) << "span " << i;
            EXPECT_EQ(spans[i].x2, expected[i].x2) << "span " << i;
        }
    }
}

} // namespace

} // namespace test_planes
