// The automap's line drawing: clipping to the window, the one-pixel and the
// smooth drawers at every thickness, the pixel primitives of both depths,
// colour -1 and 247, and the mirror of flipped levels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "core/i_threads.h"
#include "core/m_array.h"
#include "core/m_scope.h"
#include "render/r_main.h"
#include "screens/am_map.h"
#include "state/d_state.h"
#include "state/v_palette.h"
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

// A frame of the given height with rows extra_pitch pixels wider, and the
// automap window x, y, w, h in it.
struct WindowCase
{
    int height, extra_pitch;
    int x, y, w, h;
};

// Random palette colours over the whole frame, from the stream.
void FillRandomly(AutomapFrame &frame, bool tc, std::mt19937 &rng)
{
    std::uniform_int_distribution<int> index(0, 255);
    if (tc)
    {
        for (pixel32_t &p : frame.buf32)
            p = frame.colors[index(rng)];
    }
    else
    {
        for (byte &p : frame.buf8)
            p = byte(index(rng));
    }
}

// A random line with its ends up to 8 pixels around the window: many along
// an axis, one pixel off one, or a single point.
frameline_t RandomLine(const WindowCase &c, std::mt19937 &rng)
{
    std::uniform_int_distribution<int> px(c.x - 8, c.x + c.w + 8), py(c.y - 8, c.y + c.h + 8), kind(0, 5),
        near(-2, 2);
    frameline_t l = {{px(rng), py(rng)}, {px(rng), py(rng)}};
    switch (kind(rng))
    {
    case 0: // horizontal
        l.b.y = l.a.y;
        break;
    case 1: // vertical
        l.b.x = l.a.x;
        break;
    case 2: // one pixel off an axis
        l.b.y = l.a.y + near(rng);
        break;
    case 3: // a point
        l.b = l.a;
        break;
    default:
        break;
    }
    return l;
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
    const WindowCase cases[] = {
        {400, 0, 0, 0, 640, 400},
        {480, 64, 37, 51, 201, 97},
        {800, 0, 0, 700, 96, 100},
        {800, 16, -96, 0, 96, 96}, // x < 0: from the right edge
    };
    for (const WindowCase &c : cases)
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

// The smooth line drawn the plain way, one column at a time through the
// one-pixel primitives, with the same single-precision steps.
void PlainSmoothColumn(bool steep, int main, int ib, int w, float v0, float v1, int color)
{
    const int main_lo = steep ? f_y : f_x, main_hi = steep ? f_y + f_h : f_x + f_w;
    const int minor_lo = steep ? f_x : f_y, minor_hi = steep ? f_x + f_w : f_y + f_h;
    if (main < main_lo || main >= main_hi || ib < minor_lo || ib >= minor_hi)
    {
        return;
    }
    auto weight = [](float value) { return std::clamp(int(value * 64), 0, 64); };
    auto put = [&](int minor, int blend) {
        if (minor < minor_lo || minor >= minor_hi)
        {
            return;
        }
        const int x = steep ? minor : main, y = steep ? main : minor;
        if (blend < 0)
        {
            PutDot(x, y, color);
        }
        else
        {
            PutWuDot(x, y, color, blend);
        }
    };
    put(ib, weight(v0));
    for (int m = ib + 1; m <= ib + w - 1; m++)
    {
        put(m, -1);
    }
    put(ib + w, weight(v1));
}

void PlainSmoothLine(const frameline_t *l, int color)
{
    const bool steep = std::abs(l->b.y - l->a.y) > std::abs(l->b.x - l->a.x);
    float p0 = float(steep ? l->a.y : l->a.x), q0 = float(steep ? l->a.x : l->a.y);
    float p1 = float(steep ? l->b.y : l->b.x), q1 = float(steep ? l->b.x : l->b.y);
    if (p1 < p0)
    {
        std::swap(p0, p1);
        std::swap(q0, q1);
    }
    const float dp = p1 - p0, dq = q1 - q0;
    const float g = dp == 0.0f ? 1.0f : dq / dp;
    const float k = dp == 0.0f ? 1.4142135f : std::sqrt(g * g + 1.0f);
    const int w = int(float(thickness) * k);
    const float o = (float(thickness) * k - 1.0f) * 0.5f;

    const int i0 = int(p0);
    const float gap0 = 1.0f - ((p0 + 0.5f) - float(i0));
    const float e0 = (float(i0) - p0) * g + (q0 - o);
    int ib = int(std::floor(e0));
    float f = e0 - float(ib);
    PlainSmoothColumn(steep, i0, ib, w, (1.0f - f) * gap0, gap0 * f, color);
    float t = e0 + g;

    const int i1 = int(p1);
    const float gap1 = 1.0f - ((p1 + 0.5f) - float(i1));
    const float e1 = (q1 - o) + (float(i1) - p1) * g;
    ib = int(std::floor(e1));
    f = e1 - float(ib);
    PlainSmoothColumn(steep, i1, ib, w, (1.0f - f) * gap1, gap1 * f, color);

    for (int i = i0 + 1; i < i1; i++)
    {
        ib = int(std::floor(t));
        f = t - float(ib);
        PlainSmoothColumn(steep, i, ib, w, 1.0f - f, f, color);
        t += g;
    }
}

// A cross-section drawer of the depth reached through the pointer, as one
// put in the depth table by someone else would be.
void ForwardedSmooth(bool steep, int main, int ib, int w, int weight0, int weight1, int color, int lo, int hi)
{
    (truecolor_rendering ? PutSmooth32 : PutSmooth8)(steep, main, ib, w, weight0, weight1, color, lo, hi);
}

// The smooth drawer's row runs, remembered blends and straight-line
// shortcuts against the plain per-pixel drawing: random lines (half of them
// along an axis, overlapping, reaching past the window) over a frame of
// random pixels, at thicknesses 1-6, both depths, and through the depth's
// own and a forwarded cross-section drawer, give the same frame.
TEST_F(AutomapLines, SmoothDrawerEqualsThePlainPerPixelDrawing)
{
    const WindowCase cases[] = {
        {400, 0, 0, 0, 640, 400},
        {480, 64, 37, 51, 201, 97},
        {800, 16, 300, 20, 96, 700},
    };
    const am_smooth_t saved_smooth = PutSmooth;
    for (const WindowCase &c : cases)
    {
        for (bool tc : {false, true})
        {
            for (int t = 1; t <= 6; t++)
            {
                // Draws the same lines over the same random frame.
                auto draw = [&](AutomapFrame &frame, auto drawer) {
                    std::mt19937 rng(977 + t);
                    std::uniform_int_distribution<int> index(0, 255);
                    FillRandomly(frame, tc, rng);
                    SetWindow(c.x, c.y, c.w, c.h);
                    thickness = t;
                    for (int i = 0; i < 400; i++)
                    {
                        const frameline_t l = RandomLine(c, rng);
                        drawer(&l, index(rng));
                    }
                };
                AutomapFrame plain(c.height, 0, tc, c.extra_pitch, 64);
                draw(plain, PlainSmoothLine);
                for (const am_smooth_t smooth : {tc ? PutSmooth32 : PutSmooth8, ForwardedSmooth})
                {
                    AutomapFrame fast(c.height, 0, tc, c.extra_pitch, 64);
                    PutSmooth = smooth;
                    draw(fast, AM_drawFline_Smooth);
                    PutSmooth = saved_smooth;
                    const bool same = tc ? fast.buf32 == plain.buf32 : fast.buf8 == plain.buf8;
                    ASSERT_TRUE(same) << "height " << c.height << (tc ? " true colour" : " 8-bit") << " thickness "
                                      << t << (smooth == ForwardedSmooth ? " forwarded" : "");
                }
            }
        }
    }
}

// The lines of the batch test: the first ones drawn before the batch's
// job, the middle ones recorded by the job's units into lists of their
// own, the last ones by its sequel.
constexpr int BATCH_FIRST = 20, BATCH_UNITS = 10, BATCH_PER_UNIT = 25, BATCH_LAST = 30;
std::vector<std::pair<frameline_t, int>> batch_test_lines;
batch_list_t batch_test_lists[BATCH_UNITS];

void RecordTestUnit(int u)
{
    AM_ClearBatchList(batch_test_lists[u]);
    for (int i = 0; i < BATCH_PER_UNIT; i++)
    {
        const auto &[l, color] = batch_test_lines[size_t(BATCH_FIRST + u * BATCH_PER_UNIT + i)];
        AM_RecordLine(batch_test_lists[u], &l, color);
    }
}

void RecordTestSequel(void)
{
    for (int u = 0; u < BATCH_UNITS; u++)
    {
        AM_BatchAppend(batch_test_lists[u]);
    }
    for (size_t i = BATCH_FIRST + BATCH_UNITS * BATCH_PER_UNIT; i < batch_test_lines.size(); i++)
    {
        AM_drawFline_Smooth(&batch_test_lines[i].first, batch_test_lines[i].second);
    }
}

// A frame's lines recorded in a batch (before its job, by the job's units
// and by its sequel) and drawn by row shares give the frame of drawing them
// one by one: random lines (long ones crossing many shares, steep and
// shallow, along an axis, points) over random pixels, in a full-screen
// window with its clear and in a minimap window, at both depths, with
// bands of 1, 7 and 32 rows, on this thread alone and on a pool of four.
TEST_F(AutomapLines, BatchedLinesEqualDrawingThemOneByOne)
{
    const WindowCase cases[] = {
        {400, 0, 0, 0, 640, 400},
        {480, 64, 37, 51, 201, 97},
    };
    const int saved_band_rows = am_band_rows;
    bool threading = false;
    // The workers stop and the lists go however the test ends.
    const m_scope_end_t put_back{[saved_band_rows, &threading] {
        if (threading)
        {
            I_ShutdownThreading();
            cvar_worker_threads = -1;
        }
        for (batch_list_t &list : batch_test_lists)
        {
            AM_FreeBatchList(list);
        }
        am_band_rows = saved_band_rows;
    }};
    for (int workers : {0, 3})
    {
        if (workers > 0)
        {
            cvar_worker_threads = workers;
            I_InitThreading();
            threading = true;
        }
        for (const WindowCase &c : cases)
        {
            const bool clear = c.x == 0 && c.y == 0;
            for (bool tc : {false, true})
            {
                for (int t : {1, 4})
                {
                    auto draw = [&](AutomapFrame &frame, bool batched) {
                        std::mt19937 rng(331 + t);
                        std::uniform_int_distribution<int> index(0, 255);
                        FillRandomly(frame, tc, rng);
                        SetWindow(c.x, c.y, c.w, c.h);
                        thickness = t;
                        AM_drawFline = AM_drawFline_Smooth;
                        batch_test_lines.clear();
                        for (int i = 0; i < BATCH_FIRST + BATCH_UNITS * BATCH_PER_UNIT + BATCH_LAST; i++)
                        {
                            const frameline_t l = RandomLine(c, rng);
                            batch_test_lines.push_back({l, index(rng)});
                        }
                        ASSERT_EQ(AM_BeginLineBatch(), batched);
                        if (clear)
                        {
                            AM_ClearWindow(BACK);
                        }
                        if (!batched)
                        {
                            for (const auto &[l, color] : batch_test_lines)
                                AM_drawFline_Smooth(&l, color);
                            return;
                        }
                        for (int i = 0; i < BATCH_FIRST; i++)
                        {
                            AM_drawFline_Smooth(&batch_test_lines[size_t(i)].first, batch_test_lines[size_t(i)].second);
                        }
                        AM_FinishLineBatch(BATCH_UNITS, RecordTestUnit, RecordTestSequel);
                    };
                    AutomapFrame one_by_one(c.height, 0, tc, c.extra_pitch, 64);
                    am_band_rows = 0; // no batch: drawn at once
                    draw(one_by_one, false);
                    for (int rows : {1, 7, 32})
                    {
                        AutomapFrame banded(c.height, 0, tc, c.extra_pitch, 64);
                        am_band_rows = rows;
                        draw(banded, true);
                        const bool same = tc ? banded.buf32 == one_by_one.buf32 : banded.buf8 == one_by_one.buf8;
                        ASSERT_TRUE(same) << "height " << c.height << (tc ? " true colour" : " 8-bit")
                                          << " thickness " << t << " bands of " << rows << " rows, "
                                          << workers << " workers";
                    }
                }
            }
        }
        if (workers > 0)
        {
            I_ShutdownThreading();
            cvar_worker_threads = -1;
            threading = false;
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
