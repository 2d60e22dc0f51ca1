// The automap's line drawing: clipping to the window, the one-pixel and the
// smooth drawers at every thickness, the pixel primitives of both depths,
// colour -1 and 247, and the mirror of flipped levels.

#include <gtest/gtest.h>

#include <random>

#include "render/r_main.h"
#include "screens/am_map.h"
#include "state/d_state.h"
#include "state/v_screen.h"
#include "support/automap_fixture.h"
#include "render/r_settings.h"

namespace
{

using kvtest::AutomapFrame;

constexpr byte BACK = 3;

// A window and a map view of one automap unit per 1/65536 pixel: map
// point (x, y) << 16 lands on pixel (f_x + x, f_y + f_h - y).
void SetWindow(int x, int y, int w, int h)
{
    f_x = x;
    f_y = y;
    f_w = w;
    f_h = h;
    m_x = m_y = 0;
    scale_mtof = 65536;
    m_w = int64_t(w) << 16;
    m_h = int64_t(h) << 16;
    m_x2 = m_w;
    m_y2 = m_h;
    automaprotate = 0;
    flip_levels = 0;
}

amline_t Line(int x1, int y1, int x2, int y2)
{
    return {{int64_t(x1) * 65536, int64_t(y1) * 65536}, {int64_t(x2) * 65536, int64_t(y2) * 65536}};
}

struct AutomapLines : ::testing::Test
{
    void SetUp() override
    {
        saved_thickness = thickness;
        saved_fline = AM_drawFline;
    }
    void TearDown() override
    {
        thickness = saved_thickness;
        AM_drawFline = saved_fline;
        flip_levels = 0;
        strictmode = 0;
    }
    int saved_thickness;
    void (*saved_fline)(const frameline_t *, int);
};

TEST_F(AutomapLines, VanillaCasesWriteTheExpectedPixels)
{
    AutomapFrame frame(200, 0, false);
    frame.Fill(BACK);
    SetWindow(0, 0, video.width, video.height);
    AM_drawFline = AM_drawFline_Vanilla;

    auto count = [&](int color) {
        int n = 0;
        for (int y = 0; y < video.height; y++)
            for (int x = 0; x < video.width; x++)
                n += frame.Index(x, y) == color;
        return n;
    };

    const frameline_t point = {{10, 10}, {10, 10}};
    AM_drawFline_Vanilla(&point, 40);
    EXPECT_EQ(count(40), 1);
    EXPECT_EQ(frame.Index(10, 10), 40);

    const frameline_t run = {{9, 20}, {5, 20}};
    AM_drawFline_Vanilla(&run, 41);
    EXPECT_EQ(count(41), 5);
    for (int x = 5; x <= 9; x++)
        EXPECT_EQ(frame.Index(x, 20), 41);

    // Colour -1 draws nothing; 247 draws index 0.
    const amline_t l = Line(30, 30, 60, 30);
    AM_drawMline(&l, -1);
    EXPECT_EQ(count(BACK), video.width * video.height - 6);
    AM_drawMline(&l, 247);
    EXPECT_EQ(count(0), 31);
    EXPECT_EQ(frame.Index(30, video.height - 30), 0);
}

TEST_F(AutomapLines, SmoothSinglePointDrawsOneColumnPerEnd)
{
    AutomapFrame frame(400, 0, false);
    frame.Fill(BACK);
    SetWindow(0, 0, video.width, video.height);
    thickness = 1;
    const frameline_t point = {{10, 10}, {10, 10}};
    AM_drawFline_Smooth(&point, 64);
    // g = 1, k = sqrt 2: width 1 (trunc 1.414), offset 0.207; the column
    // at x 10 gets blends at rows 9 and 10 and nothing else changes.
    EXPECT_EQ(frame.WrittenOutside(10, 9, 1, 2, BACK), "");
}

TEST_F(AutomapLines, MirrorFollowsFlippedLevelsOutsideStrictMode)
{
    AutomapFrame frame(200, 0, false);
    SetWindow(0, 0, video.width, video.height);
    AM_drawFline = AM_drawFline_Vanilla;
    const amline_t l = Line(10, 50, 10, 50);
    for (int strict : {0, 1})
    {
        frame.Fill(BACK);
        flip_levels = 1;
        strictmode = strict;
        AM_drawMline(&l, 50);
        const int x = strict ? 10 : video.width - 1 - 10;
        EXPECT_EQ(frame.Index(x, video.height - 50), 50) << "strict " << strict;
    }
}

TEST_F(AutomapLines, LineAcrossTheTopOfALowWindowIsCutAtItsTopRow)
{
    AutomapFrame frame(200, 0, false);
    frame.Fill(BACK);
    SetWindow(100, 120, 80, 60);
    AM_drawFline = AM_drawFline_Vanilla;
    // A vertical line from below the window's bottom to far above the top.
    const amline_t l = Line(20, -10, 20, 200);
    AM_drawMline(&l, 60);
    EXPECT_EQ(frame.Index(120, 120), 60);
    EXPECT_EQ(frame.Index(120, 179), 60);
    EXPECT_EQ(frame.WrittenOutside(100, 120, 80, 60, BACK), "");
}

// Random lines, many leaving the window, through both drawers at every
// thickness and both depths: nothing is written outside the window, and the
// 8-bit and the true-colour frames agree pixel for pixel.
TEST_F(AutomapLines, RandomLinesStayInTheWindowAndAgreeAcrossDepths)
{
    struct Case
    {
        int height, extra_pitch;
        int x, y, w, h;
    };
    const Case cases[] = {
        {400, 0, 0, 0, 640, 400},
        {480, 64, 37, 51, 201, 97},
        {800, 0, 0, 700, 96, 100},
        {800, 16, -96, 0, 96, 96}, // x < 0: from the right edge
    };
    for (const Case &c : cases)
    {
        for (bool smooth : {false, true})
        {
            for (int t = 1; t <= (smooth ? 4 : 1); t++)
            {
                // The same 300 random lines, most of them leaving the window.
                auto draw = [&](int x) {
                    SetWindow(x, c.y, c.w, c.h);
                    thickness = t;
                    AM_drawFline = smooth ? AM_drawFline_Smooth : AM_drawFline_Vanilla;
                    std::mt19937 rng(1234 + t);
                    std::uniform_int_distribution<int> px(-c.w, 2 * c.w), py(-c.h, 2 * c.h), col(0, 255);
                    for (int i = 0; i < 300; i++)
                    {
                        const amline_t l = Line(px(rng), py(rng), px(rng), py(rng));
                        AM_drawMline(&l, col(rng));
                    }
                };
                std::vector<byte> pix8;
                {
                    AutomapFrame f8(c.height, 0, false, c.extra_pitch);
                    const int x = c.x < 0 ? video.width + c.x : c.x;
                    f8.Fill(BACK);
                    draw(x);
                    ASSERT_EQ(f8.WrittenOutside(x, c.y, c.w, c.h, BACK), "")
                        << "8-bit, height " << c.height << (smooth ? " smooth" : " vanilla") << " thickness " << t;
                    pix8 = f8.buf8;
                }
                AutomapFrame f32(c.height, 0, true, c.extra_pitch);
                const int x = c.x < 0 ? video.width + c.x : c.x;
                f32.Fill(BACK);
                draw(x);
                ASSERT_EQ(f32.WrittenOutside(x, c.y, c.w, c.h, BACK), "") << "true colour";
                for (size_t i = 0; i < pix8.size(); i++)
                {
                    ASSERT_EQ(f32.buf32[i], f32.colors[pix8[i]]) << "pixel " << i << " thickness " << t;
                }
            }
        }
    }
}

TEST_F(AutomapLines, WuDotBlendsByWeightAtBothDepths)
{
    for (bool tc : {false, true})
    {
        AutomapFrame frame(200, 0, tc);
        frame.Fill(0); // (0, 255, 0) survives the 15-bit rounding of the blend
        PutWuDot(5, 5, 100, 64);
        PutWuDot(6, 5, 100, 0);
        PutWuDot(7, 5, 100, 32);
        EXPECT_EQ(frame.Index(5, 5), 100);
        EXPECT_EQ(frame.Index(6, 5), 0);
        const int mid = frame.Index(7, 5);
        EXPECT_NE(mid, 100);
        EXPECT_NE(mid, 0);
        if (tc)
        {
            EXPECT_EQ(frame.buf32[size_t(frame.guard) + 5 * size_t(video.pitch) + 7], frame.colors[mid]);
        }
    }
}

TEST_F(AutomapLines, ThicknessAndDrawerFollowTheSettingsAndHeight)
{
    struct Row
    {
        int height, smooth, setting, thickness;
        bool smooth_drawer;
    } rows[] = {
        {399, 1, 0, 1, false}, {400, 1, 0, 1, true}, {1080, 1, 0, 4, true}, {1080, 1, 6, 6, true},
        {1080, 0, 3, 3, false},
    };
    const int saved_smooth = map_smooth_lines, saved_setting = map_line_thickness;
    for (const Row &r : rows)
    {
        AutomapFrame frame(r.height, 0, false, 0, 0);
        map_smooth_lines = r.smooth;
        map_line_thickness = r.setting;
        AM_ResetThickness();
        EXPECT_EQ(thickness, r.thickness) << r.height;
        EXPECT_EQ(AM_drawFline == AM_drawFline_Smooth, r.smooth_drawer) << r.height;
    }
    map_smooth_lines = saved_smooth;
    map_line_thickness = saved_setting;
}

} // namespace
