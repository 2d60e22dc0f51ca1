// The automap's line drawing: the rotation and square-aspect transform of
// points, clipping of map lines to the shown rectangle and the window, the
// optional mirror, the one-pixel and the smooth (anti-aliased, thick) line
// drawers, the pixel primitives of both colour depths, and the batch that
// draws a frame's smooth lines on the worker pool with the same pixels.
// The drawers stay inside the automap's window; the primitives trust their
// callers.

#include <algorithm>
#include <atomic>
#include <climits>
#include <thread>
#include <cmath>
#include <cstring>

#include "core/i_threads.h"
#include "core/m_array.h"
#include "core/r_tables.h"
#include "render/r_main.h"
#include "screens/am_map.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "render/r_settings.h"

int thickness = 1;
void (*AM_drawFline)(const frameline_t *fl, int color) = AM_drawFline_Vanilla;
am_clear_t AM_clearFB = AM_clearFB8;
am_wudot_t PutWuDot = PutWuDot8;
am_dot_t PutDot = PutDot8;
am_run_t PutLine = PutLine8;
am_smooth_t PutSmooth = PutSmooth8;

static frameline_t fl;

bool AM_SquareAspect(void)
{
    return automapsquareaspect && frame_hooks.aspect_corrected && frame_hooks.aspect_corrected();
}

static bool Mirrored(void)
{
    return flip_levels && !strictmode;
}

void AM_transformPoint(mpoint_t *p)
{
    if (automaprotate)
    {
        const uint32_t a = followplayer ? 0x40000000u - viewangle : mapangle;
        const unsigned fine = a >> ANGLETOFINESHIFT;
        const int64_t c = finecosine[fine], s = finesine[fine];
        const int64_t dx = int(uint64_t(p->x - mapcenter.x)), dy = int(uint64_t(p->y - mapcenter.y));
        p->x = mapcenter.x + int((dx * c) >> 16) - int((dy * s) >> 16);
        p->y = mapcenter.y + int((dx * s) >> 16) + int((dy * c) >> 16);
    }
    if (AM_SquareAspect())
    {
        p->y = mapcenter.y + ((p->y - mapcenter.y) * 5) / 6;
    }
}

// Screen outcodes: 8 top, 4 bottom, 1 left, 2 right.
static int OutCode(int x, int y)
{
    int code = 0;
    if (y < f_y)
    {
        code |= 8;
    }
    else if (y >= f_y + f_h)
    {
        code |= 4;
    }
    if (x < f_x)
    {
        code |= 1;
    }
    else if (x >= f_x + f_w)
    {
        code |= 2;
    }
    return code;
}

static int MapOutCode(const mpoint_t &p)
{
    int code = 0;
    if (p.y > m_y2)
    {
        code |= 8;
    }
    else if (p.y < m_y)
    {
        code |= 4;
    }
    if (p.x < m_x)
    {
        code |= 1;
    }
    else if (p.x > m_x2)
    {
        code |= 2;
    }
    return code;
}

static int ToScreenX(int64_t x)
{
    return f_x + int((__int128(x - m_x) * scale_mtof) >> 32);
}

static int ToScreenY(int64_t y)
{
    return f_y + f_h - int((__int128(y - m_y) * scale_mtof) >> 32);
}

// Clips the line to the window (Cohen-Sutherland); false when nothing of it
// is inside.
[[gnu::always_inline]] static inline bool ClipToWindow(frameline_t *l)
{
    int code1 = OutCode(l->a.x, l->a.y), code2 = OutCode(l->b.x, l->b.y);
    if (code1 & code2)
    {
        return false;
    }
    while (code1 | code2)
    {
        const int outside = code1 ? code1 : code2;
        const int64_t ax = l->a.x, ay = l->a.y, bx = l->b.x, by = l->b.y;
        int64_t x, y;
        if (outside & 8)
        {
            const int64_t dx = bx - ax, dy = ay - by;
            x = ax + dx * (ay - f_y) / dy;
            y = f_y;
        }
        else if (outside & 4)
        {
            const int64_t dx = bx - ax, dy = ay - by;
            x = ax + dx * (ay - (f_y + f_h)) / dy;
            y = f_y + f_h - 1;
        }
        else if (outside & 2)
        {
            const int64_t dx = bx - ax, dy = by - ay;
            y = ay + dy * (f_x + f_w - 1 - ax) / dx;
            x = f_x + f_w - 1;
        }
        else
        {
            const int64_t dx = bx - ax, dy = by - ay;
            y = ay + dy * (f_x - ax) / dx;
            x = f_x;
        }
        if (outside == code1)
        {
            l->a.x = int(x);
            l->a.y = int(y);
            code1 = OutCode(l->a.x, l->a.y);
        }
        else
        {
            l->b.x = int(x);
            l->b.y = int(y);
            code2 = OutCode(l->b.x, l->b.y);
        }
        if (code1 & code2)
        {
            return false;
        }
    }
    return true;
}

bool AM_LineOutsideView(const amline_t *ml)
{
    return (MapOutCode(ml->a) & MapOutCode(ml->b)) != 0;
}

[[gnu::always_inline]] static inline bool MapLineToFrame(const amline_t *ml, frameline_t *out, int *color, bool in_view)
{
    if (*color == -1)
    {
        return false;
    }
    if (*color == 247)
    {
        *color = 0;
    }
    if (!in_view && AM_LineOutsideView(ml))
    {
        return false;
    }
    out->a.x = ToScreenX(ml->a.x);
    out->a.y = ToScreenY(ml->a.y);
    out->b.x = ToScreenX(ml->b.x);
    out->b.y = ToScreenY(ml->b.y);
    if (!ClipToWindow(out))
    {
        return false;
    }
    if (Mirrored())
    {
        out->a.x = 2 * f_x + f_w - 1 - out->a.x;
        out->b.x = 2 * f_x + f_w - 1 - out->b.x;
    }
    return true;
}

bool AM_MapLineToFrame(const amline_t *ml, frameline_t *out, int *color, bool in_view)
{
    return MapLineToFrame(ml, out, color, in_view);
}

void AM_drawMline(const amline_t *ml, int color)
{
    if (AM_MapLineToFrame(ml, &fl, &color))
    {
        AM_drawFline(&fl, color);
    }
}

static bool InWindow(int x, int y)
{
    return x >= f_x && x < f_x + f_w && y >= f_y && y < f_y + f_h;
}

void AM_drawFline_Vanilla(const frameline_t *l, int color)
{
    if (!InWindow(l->a.x, l->a.y) || !InWindow(l->b.x, l->b.y))
    {
        return;
    }
    const int dx = l->b.x - l->a.x, dy = l->b.y - l->a.y;
    const int sx = dx < 0 ? -1 : 1;
    if (dy == 0 && dx != 0)
    {
        PutLine(dx < 0 ? l->b.x : l->a.x, l->a.y, std::abs(dx) + 1, color);
        return;
    }
    const int sy = dy < 0 ? -1 : 1;
    const int ax = 2 * std::abs(dx), ay = 2 * std::abs(dy);
    int x = l->a.x, y = l->a.y;
    if (ax > ay)
    {
        int d = ay - ax / 2;
        for (;;)
        {
            PutDot(x, y, color);
            if (x == l->b.x)
            {
                return;
            }
            if (d >= 0)
            {
                y += sy;
                d -= ax;
            }
            x += sx;
            d += ay;
        }
    }
    int d = ax - ay / 2;
    for (;;)
    {
        PutDot(x, y, color);
        if (y == l->b.y)
        {
            return;
        }
        if (d >= 0)
        {
            x += sx;
            d -= ay;
        }
        y += sy;
        d += ax;
    }
}

// --- Pixel addressing, blending and the smooth line's cross-sections --------------

static size_t At(int x, int y)
{
    return size_t(y) * size_t(video.pitch) + size_t(x);
}

static byte Blend(int color, int under, int weight)
{
    uint32_t v = Col2RGB8[weight][color & 255] + Col2RGB8[64 - weight][under & 255];
    v |= 0x1F07C1F;
    v &= v >> 15;
    const byte *nearest = &RGB32k[0][0][0];
    return nearest[v & 0x7FFF];
}

// How a colour depth writes the smooth line: its pixel type and frame, a
// colour's solid pixel, a colour blended over a pixel, and a solid run.
struct IndexedPixels
{
    using Pixel = byte;
    static Pixel *Frame(void)
    {
        return I_VideoBuffer;
    }
    static Pixel Solid(int c)
    {
        return byte(c);
    }
    static Pixel Blended(int c, Pixel under, int weight)
    {
        return Blend(c, under, weight);
    }
    static void Run(Pixel *dest, int n, Pixel p)
    {
        std::memset(dest, p, size_t(n));
    }
};

struct TruePixels
{
    using Pixel = pixel32_t;
    static Pixel *Frame(void)
    {
        return I_VideoBuffer32;
    }
    static Pixel Solid(int c)
    {
        return palcolors[c & 255];
    }
    static Pixel Blended(int c, Pixel under, int weight)
    {
        return palcolors[Blend(c, int(under >> 24), weight)];
    }
    static void Run(Pixel *dest, int n, Pixel p)
    {
        std::fill_n(dest, size_t(n), p);
    }
};

// The window's clear (f_h rows of f_w pixels from the frame's start), cut
// to rows lo..hi - 1.
template <typename D>
static void ClearRows(int lo, int hi, int color)
{
    const typename D::Pixel pixel = D::Solid(color);
    lo = std::max(lo, 0);
    hi = std::min(hi, f_h);
    if (lo < hi && video.pitch == f_w)
    {
        D::Run(D::Frame() + At(0, lo), (hi - lo) * f_w, pixel); // rows that follow on
        return;
    }
    for (int y = lo; y < hi; y++)
    {
        D::Run(D::Frame() + At(0, y), f_w, pixel);
    }
}

// One colour blended at one weight, with the pixel it was last blended
// over and the result: a line mostly crosses the background or lines of
// one colour, so most of its blends repeat the one before.
template <typename D>
struct blend_memo_t
{
    int color, weight;
    bool known;
    typename D::Pixel under, result;
};

template <typename D>
static blend_memo_t<D> BlendMemo(int color, int weight)
{
    return {color, weight, false, {}, {}};
}

// A new weight for the memo (what it remembers is dropped if it changed).
template <typename D>
static inline void Reweigh(blend_memo_t<D> &m, int weight)
{
    if (weight != m.weight)
    {
        m.weight = weight;
        m.known = false;
    }
}

template <typename D>
static inline typename D::Pixel BlendOver(blend_memo_t<D> &m, typename D::Pixel p)
{
    if (!m.known || p != m.under)
    {
        m.under = p;
        m.result = D::Blended(m.color, p, m.weight);
        m.known = true;
    }
    return m.result;
}

// Blends the colour at one weight into n pixels of a row.  A blend depends
// only on the pixel under it, and a row mostly crosses pixels alike, so
// whole groups of pixels equal to the last one blended are written at
// once; any other group goes a pixel at a time.
template <typename D>
static void BlendRow(typename D::Pixel *p, int n, int color, int weight)
{
    using Pixel = typename D::Pixel;
    typedef Pixel group_t __attribute__((vector_size(16)));
    constexpr int N = int(sizeof(group_t) / sizeof(Pixel));
    if (n <= 0)
    {
        return;
    }
    Pixel under = p[0], result = D::Blended(color, under, weight);
    group_t unders = under - group_t{}, results = result - group_t{};
    int i = 0;
    for (; i + N <= n; i += N)
    {
        group_t g;
        std::memcpy(&g, p + i, sizeof(g));
        const group_t differ = g ^ unders;
        uint64_t halves[2];
        std::memcpy(halves, &differ, sizeof(halves));
        if ((halves[0] | halves[1]) == 0)
        {
            std::memcpy(p + i, &results, sizeof(results));
            continue;
        }
        for (int k = i; k < i + N; k++)
        {
            if (p[k] != under)
            {
                under = p[k];
                result = D::Blended(color, under, weight);
            }
            p[k] = result;
        }
        unders = under - group_t{};
        results = result - group_t{};
    }
    for (; i < n; i++)
    {
        if (p[i] != under)
        {
            under = p[i];
            result = D::Blended(color, under, weight);
        }
        p[i] = result;
    }
}

// n (small) solid pixels from p.
template <typename D>
static inline void SolidRun(typename D::Pixel *p, int n, typename D::Pixel pixel)
{
    switch (n)
    {
    case 4:
        p[3] = pixel;
        [[fallthrough]];
    case 3:
        p[2] = pixel;
        [[fallthrough]];
    case 2:
        p[1] = pixel;
        [[fallthrough]];
    case 1:
        p[0] = pixel;
        [[fallthrough]];
    case 0:
        return;
    default:
        D::Run(p, n, pixel);
    }
}

// One cross-section at main-axis coordinate main (a row when steep, else a
// column): blended at the minor coordinate ib, solid from ib + 1 to
// ib + w - 1, blended at ib + w, each only inside [lo, hi).
template <typename D>
static inline void CrossSection(bool steep, int main, int ib, int w, blend_memo_t<D> &blend0, blend_memo_t<D> &blend1, int lo,
                                int hi)
{
    using Pixel = typename D::Pixel;
    // Minor steps are one pixel along a row (steep) or one row down.
    const ptrdiff_t step = steep ? 1 : video.pitch;
    Pixel *base = steep ? D::Frame() + At(0, main) : D::Frame() + At(main, 0);
    if (ib >= lo && ib < hi)
    {
        Pixel &p = base[ptrdiff_t(ib) * step];
        p = BlendOver(blend0, p);
    }
    const int first = std::max(ib + 1, lo), last = std::min(ib + w - 1, hi - 1);
    if (steep && first <= last)
    {
        D::Run(base + first, last - first + 1, D::Solid(blend0.color));
    }
    else if (!steep)
    {
        const Pixel pixel = D::Solid(blend0.color);
        Pixel *dest = base + ptrdiff_t(first) * step;
        for (int m = first; m <= last; m++, dest += step)
        {
            *dest = pixel;
        }
    }
    if (ib + w >= lo && ib + w < hi)
    {
        Pixel &p = base[ptrdiff_t(ib + w) * step];
        p = BlendOver(blend1, p);
    }
}

template <typename D>
static void PutSmoothDepth(bool steep, int main, int ib, int w, int weight0, int weight1, int color, int lo, int hi)
{
    blend_memo_t<D> blend0 = BlendMemo<D>(color, weight0), blend1 = BlendMemo<D>(color, weight1);
    CrossSection<D>(steep, main, ib, w, blend0, blend1, lo, hi);
}

void PutSmooth8(bool steep, int main, int ib, int w, int weight0, int weight1, int color, int lo, int hi)
{
    PutSmoothDepth<IndexedPixels>(steep, main, ib, w, weight0, weight1, color, lo, hi);
}

void PutSmooth32(bool steep, int main, int ib, int w, int weight0, int weight1, int color, int lo, int hi)
{
    PutSmoothDepth<TruePixels>(steep, main, ib, w, weight0, weight1, color, lo, hi);
}

// The smooth line's set-up in single precision: its main axis, gradient,
// width in pixels, and the minor position and end gap of both ends.
struct SmoothSetup
{
    bool steep;
    float g;
    int w;
    int i0, i1;
    float e0, gap0, e1, gap1;
};

static inline SmoothSetup SetUpSmooth(const frameline_t *l)
{
    SmoothSetup s;
    s.steep = std::abs(l->b.y - l->a.y) > std::abs(l->b.x - l->a.x);
    float p0 = float(s.steep ? l->a.y : l->a.x), q0 = float(s.steep ? l->a.x : l->a.y);
    float p1 = float(s.steep ? l->b.y : l->b.x), q1 = float(s.steep ? l->b.x : l->b.y);
    if (p1 < p0)
    {
        std::swap(p0, p1);
        std::swap(q0, q1);
    }
    const float dp = p1 - p0, dq = q1 - q0;
    float k;
    if (dp == 0.0f)
    {
        s.g = 1.0f;
        k = 1.4142135f;
    }
    else if (dq == 0.0f)
    {
        // 0 / dp and the root of 1, exactly.
        s.g = 0.0f;
        k = 1.0f;
    }
    else
    {
        s.g = dq / dp;
        k = std::sqrt(s.g * s.g + 1.0f);
    }
    s.w = int(float(thickness) * k);
    const float o = (float(thickness) * k - 1.0f) * 0.5f;

    s.i0 = int(p0);
    s.gap0 = 1.0f - ((p0 + 0.5f) - float(s.i0));
    s.e0 = (float(s.i0) - p0) * s.g + (q0 - o);
    s.i1 = int(p1);
    s.gap1 = 1.0f - ((p1 + 0.5f) - float(s.i1));
    s.e1 = (q1 - o) + (float(s.i1) - p1) * s.g;
    return s;
}

// int(floor(v)) without a library call: truncation, one less below zero
// when that moved up.  Exact for every v whose floor fits an int.
static inline int FloorToInt(float v)
{
    const int i = int(v);
    return float(i) > v ? i - 1 : i;
}

static int Weight(float value)
{
    return std::clamp(int(value * 64), 0, 64);
}

// The window along the smooth line's main and minor axes.
struct AxisWindow
{
    int main_lo, main_hi, minor_lo, minor_hi;
};

// Where a smooth line draws: the window decides which columns are drawn
// (their first blended pixel inside it); their pixels are written only
// inside `write`, the window cut to the rows row_lo..row_hi - 1 when lines
// are drawn a band of rows at a time.
struct SmoothClip
{
    AxisWindow window, write;
};

static inline SmoothClip ClipOf(bool steep, int row_lo, int row_hi)
{
    const int rows_lo = std::max(f_y, row_lo), rows_hi = std::min(f_y + f_h, row_hi);
    if (steep)
    {
        return {{f_y, f_y + f_h, f_x, f_x + f_w}, {rows_lo, rows_hi, f_x, f_x + f_w}};
    }
    return {{f_x, f_x + f_w, f_y, f_y + f_h}, {f_x, f_x + f_w, rows_lo, rows_hi}};
}

// A smooth line along its main axis (gradient 0): every column has the
// same first blended minor coordinate ib, the two ends their own weights
// and the columns between one pair.  first..last: its columns written.
// Weights are [first blended pixel, last blended pixel].
typedef struct
{
    int i0, i1, first, last, ib;
    int end0[2], middle[2], end1[2];
} straight_t;

// Walks the columns of the line: both ends, then the middle ones from the
// running minor position t, each passed with its main coordinate, first
// blended minor coordinate and two weights.  A column whose first blended
// pixel is outside the window, or that lies outside the written rows, is
// passed over (it still advances t, always from the line's first column).
// A line along its main axis, where t never moves, goes to `straight`
// whole.
template <typename Column, typename Straight>
static void WalkColumns(const SmoothSetup &s, const SmoothClip &clip, Column column, Straight straight)
{
    const AxisWindow &win = clip.window, &out = clip.write;
    auto inside = [&](int main, int ib) {
        return main >= out.main_lo && main < out.main_hi && ib >= win.minor_lo && ib < win.minor_hi;
    };

    const int ib0 = FloorToInt(s.e0), ib1 = FloorToInt(s.e1);
    const float f0 = s.e0 - float(ib0), f1 = s.e1 - float(ib1);
    float t = s.e0 + s.g;
    if (s.g == 0.0f && s.i0 < s.i1 && ib1 == ib0 && FloorToInt(t) == ib0)
    {
        if (ib0 < win.minor_lo || ib0 >= win.minor_hi)
        {
            return;
        }
        const float f = t - float(ib0);
        const straight_t line = {s.i0,
                                 s.i1,
                                 std::max(s.i0, out.main_lo),
                                 std::min(s.i1, out.main_hi - 1),
                                 ib0,
                                 {Weight((1.0f - f0) * s.gap0), Weight(s.gap0 * f0)},
                                 {Weight(1.0f - f), Weight(f)},
                                 {Weight((1.0f - f1) * s.gap1), Weight(s.gap1 * f1)}};
        if (line.first <= line.last)
        {
            straight(line);
        }
        return;
    }

    if (inside(s.i0, ib0))
    {
        column(s.i0, ib0, Weight((1.0f - f0) * s.gap0), Weight(s.gap0 * f0));
    }
    if (inside(s.i1, ib1))
    {
        column(s.i1, ib1, Weight((1.0f - f1) * s.gap1), Weight(s.gap1 * f1));
    }
    // Columns before the written ones only advance t; none after them is
    // walked.
    const int end = std::min(s.i1, out.main_hi);
    int i = s.i0 + 1;
    for (const int start = std::min(std::max(i, out.main_lo), end); i < start; i++)
    {
        t += s.g;
    }
    for (; i < end; i++)
    {
        const int ib = FloorToInt(t);
        if (ib >= win.minor_lo && ib < win.minor_hi)
        {
            const float f = t - float(ib);
            column(i, ib, Weight(1.0f - f), Weight(f));
        }
        t += s.g;
    }
}

// The middle rows of a vertical line wholly inside the written window, N
// solid pixels wide: a blended pixel, N solid ones and a blended one per
// row, each blend remembered for the pixels alike below it.
template <typename D, int N>
static void VerticalRows(typename D::Pixel *p, int rows, ptrdiff_t pitch, int color, int weight0, int weight1)
{
    using Pixel = typename D::Pixel;
    const Pixel solid = D::Solid(color);
    Pixel under0 = p[0], result0 = D::Blended(color, under0, weight0);
    Pixel under1 = p[N + 1], result1 = D::Blended(color, under1, weight1);
    for (int k = 0; k < rows; k++, p += pitch)
    {
        const Pixel a = p[0], b = p[N + 1];
        if (a != under0)
        {
            under0 = a;
            result0 = D::Blended(color, a, weight0);
        }
        if (b != under1)
        {
            under1 = b;
            result1 = D::Blended(color, b, weight1);
        }
        p[0] = result0;
        for (int j = 1; j <= N; j++)
        {
            p[j] = solid;
        }
        p[N + 1] = result1;
    }
}

// A line along its main axis at one depth, a row at a time: a horizontal
// one as a blended row, w - 1 solid rows and a blended row; a vertical one
// row after row with the same cross-section.  Columns are distinct pixels,
// so the order they are drawn in changes nothing.  Each run of blends keeps
// its memo in locals, out of reach of the pixel writes.
template <typename D>
static void StraightLine(const SmoothSetup &s, const straight_t &line, int color, const AxisWindow &out)
{
    using Pixel = typename D::Pixel;
    const Pixel solid = D::Solid(color);
    const int ib = line.ib, w = s.w;
    // Which of a cross-section's pixels are written.
    const bool first_in = ib >= out.minor_lo && ib < out.minor_hi;
    const bool last_in = ib + w >= out.minor_lo && ib + w < out.minor_hi;
    const int solid_lo = std::max(ib + 1, out.minor_lo), solid_hi = std::min(ib + w - 1, out.minor_hi - 1);
    // The middle columns written.
    const int mid_first = line.first == line.i0 ? line.first + 1 : line.first;
    int mid_last = line.last == line.i1 ? line.last - 1 : line.last;
    auto blend = [&](Pixel &p, int weight) { p = D::Blended(color, p, weight); };

    if (s.steep)
    {
        const ptrdiff_t pitch = video.pitch;
        auto end = [&](int y, const int *weights) {
            Pixel *row = D::Frame() + At(0, y);
            if (first_in)
            {
                blend(row[ib], weights[0]);
            }
            for (int m = solid_lo; m <= solid_hi; m++)
            {
                row[m] = solid;
            }
            if (last_in)
            {
                blend(row[ib + w], weights[1]);
            }
        };
        if (line.first == line.i0)
        {
            end(line.i0, line.end0);
        }
        const int solid_n = std::max(solid_hi - solid_lo + 1, 0);
        Pixel *row = D::Frame() + At(0, mid_first);
        const int rows = mid_last - mid_first + 1;
        if (first_in && last_in && solid_n == w - 1 && (solid_n == 3 || solid_n == 4) && rows > 0)
        {
            if (solid_n == 3)
            {
                VerticalRows<D, 3>(row + ib, rows, pitch, color, line.middle[0], line.middle[1]);
            }
            else
            {
                VerticalRows<D, 4>(row + ib, rows, pitch, color, line.middle[0], line.middle[1]);
            }
            row += ptrdiff_t(rows) * pitch;
            mid_last = mid_first - 1;
        }
        blend_memo_t<D> m0 = BlendMemo<D>(color, line.middle[0]), m1 = BlendMemo<D>(color, line.middle[1]);
        for (int y = mid_first; y <= mid_last; y++, row += pitch)
        {
            if (first_in)
            {
                row[ib] = BlendOver(m0, row[ib]);
            }
            SolidRun<D>(row + solid_lo, solid_n, solid);
            if (last_in)
            {
                row[ib + w] = BlendOver(m1, row[ib + w]);
            }
        }
        if (line.last == line.i1)
        {
            end(line.i1, line.end1);
        }
        return;
    }

    auto blend_row = [&](int y, int which) {
        Pixel *row = D::Frame() + At(0, y);
        if (line.first == line.i0)
        {
            blend(row[line.i0], line.end0[which]);
        }
        BlendRow<D>(row + mid_first, mid_last - mid_first + 1, color, line.middle[which]);
        if (line.last == line.i1)
        {
            blend(row[line.i1], line.end1[which]);
        }
    };
    if (first_in)
    {
        blend_row(ib, 0);
    }
    for (int y = solid_lo; y <= solid_hi; y++)
    {
        D::Run(D::Frame() + At(line.first, y), line.last - line.first + 1, solid);
    }
    if (last_in)
    {
        blend_row(ib + w, 1);
    }
}

// The smooth line at one depth, writing only rows row_lo..row_hi - 1.
template <typename D>
static void SmoothLine(const SmoothSetup &s, int color, int row_lo, int row_hi)
{
    const SmoothClip clip = ClipOf(s.steep, row_lo, row_hi);
    blend_memo_t<D> blend0 = BlendMemo<D>(color, 0), blend1 = BlendMemo<D>(color, 0);
    auto column = [&](int main, int ib, int weight0, int weight1) {
        Reweigh(blend0, weight0);
        Reweigh(blend1, weight1);
        CrossSection<D>(s.steep, main, ib, s.w, blend0, blend1, clip.write.minor_lo, clip.write.minor_hi);
    };
    auto straight = [&](const straight_t &line) { StraightLine<D>(s, line, color, clip.write); };
    WalkColumns(s, clip, column, straight);
}

// The line through a cross-section drawer put in the depth table by anyone
// else, one call per column.
static void SmoothLineVia(const frameline_t *l, int color, am_smooth_t put)
{
    const SmoothSetup s = SetUpSmooth(l);
    const SmoothClip clip = ClipOf(s.steep, f_y, f_y + f_h);
    auto column = [&](int main, int ib, int weight0, int weight1) {
        put(s.steep, main, ib, s.w, weight0, weight1, color, clip.write.minor_lo, clip.write.minor_hi);
    };
    auto straight = [&](const straight_t &line) {
        for (int i = line.first; i <= line.last; i++)
        {
            const int *weights = i == line.i0 ? line.end0 : i == line.i1 ? line.end1 : line.middle;
            column(i, line.ib, weights[0], weights[1]);
        }
    };
    WalkColumns(s, clip, column, straight);
}

// --- Line batches ----------------------------------------------------------------
//
// A frame's smooth lines are recorded and then drawn by the worker pool in
// one job.  First the participants take the caller's units of recording
// work (the level lines, in runs) as they come; the one finishing the last
// runs the caller's sequel (what is recorded after the level lines).  Then
// they take shares of the rows as they come, each clearing its rows (the
// first share while the sequel may still run) and drawing into them every
// line that reaches them, in line order.  Each pixel belongs to one share
// and sees the lines' blends in line order, and every line is walked from
// its first column, so the pixels are those of drawing the lines one by
// one, whatever the number of threads.
//
// Shares are handed out every other one first and then those between, so
// that two threads seldom work on neighbouring rows at once: a thread
// streaming down its rows reaches ahead into the next share's, and rows
// written by two cores at once cost far more than rows of one.

int am_band_rows = 32;

namespace
{

// The depth a batch draws at: its own drawers, chosen when it opens.
enum batch_depth_t
{
    BATCH_NONE,
    BATCH_INDEXED,
    BATCH_TRUE,
};

// A run of recorded lines in drawing order: a list given to
// AM_BatchAppend, or (list null) lines first .. first + count - 1 of the
// batch's own; with the rows its lines reach.
typedef struct
{
    const batched_line_t *list;
    int first, count;
    int row_lo, row_hi;
} batch_segment_t;

batch_depth_t batch_depth = BATCH_NONE;
int batch_clear = -1; // colour of the deferred clear, -1 for none
int batch_band_rows;
// Lines recorded through the smooth drawer; its rows are those of the
// lines not in a segment yet.
batch_list_t batch_own = {nullptr, INT_MAX, INT_MIN};
int batch_open_first;            // the first of them not in a segment yet
batch_segment_t *batch_segments; // the drawing order

// The job: the recording units and their sequel, then the shares of rows.
thread_job_t batch_job;
int record_units;
void (*record_unit)(int unit);
void (*record_sequel)(void);
int row_shares, rows_per_share;
std::atomic<int> next_record_unit, record_units_done, next_row_share;
std::atomic<bool> sequel_done;

// Closes the run of the batch's own lines recorded since the last segment.
void CloseOwnSegment(void)
{
    const int n = array_size(batch_own.lines) - batch_open_first;
    if (n > 0)
    {
        array_push(batch_segments, batch_segment_t{nullptr, batch_open_first, n, batch_own.row_lo, batch_own.row_hi});
    }
    batch_open_first = array_size(batch_own.lines);
    batch_own.row_lo = INT_MAX;
    batch_own.row_hi = INT_MIN;
}

} // namespace


// Rows lo..hi - 1 of the batch: cleared when asked.
template <typename D>
static void ClearShare(int lo, int hi)
{
    if (batch_clear >= 0)
    {
        ClearRows<D>(lo, hi, batch_clear);
    }
}

// Every line reaching rows lo..hi - 1 drawn into them.
template <typename D>
static void DrawRows(int lo, int hi)
{
    for (int s = 0; s < array_size(batch_segments); s++)
    {
        const batch_segment_t &seg = batch_segments[s];
        if (seg.row_lo >= hi || seg.row_hi < lo)
        {
            continue;
        }
        const batched_line_t *list = seg.list ? seg.list : batch_own.lines + seg.first;
        for (int i = 0; i < seg.count; i++)
        {
            const batched_line_t &l = list[i];
            if (l.row_lo < hi && l.row_hi >= lo)
            {
                SmoothLine<D>(SetUpSmooth(&l.line), l.color, lo, hi);
            }
        }
    }
}

// The rows of the share taken k-th: the even shares, then the odd ones.
static void ShareRows(int k, int *lo, int *hi)
{
    const int evens = (row_shares + 1) / 2;
    const int share = k < evens ? k * 2 : (k - evens) * 2 + 1;
    *lo = share * rows_per_share;
    *hi = *lo + rows_per_share;
}

template <typename D>
static void DrawShares(void)
{
    int k = next_row_share++;
    int lo = 0, hi = 0;
    if (k < row_shares)
    {
        // The first share is cleared while the sequel may still be running.
        ShareRows(k, &lo, &hi);
        ClearShare<D>(lo, hi);
    }
    while (!sequel_done.load(std::memory_order_acquire))
    {
        std::this_thread::yield();
    }
    if (k >= row_shares)
    {
        return;
    }
    DrawRows<D>(lo, hi);
    for (k = next_row_share++; k < row_shares; k = next_row_share++)
    {
        ShareRows(k, &lo, &hi);
        ClearShare<D>(lo, hi);
        DrawRows<D>(lo, hi);
    }
}

static void BatchJob(void)
{
    unsigned first = 0, count = 0;
    I_TakeJobShare(&batch_job, &first, &count); // the work is taken below, as it comes

    // The recording units; whoever finishes the last one runs the sequel.
    for (int u = next_record_unit++; u < record_units; u = next_record_unit++)
    {
        record_unit(u);
        if (++record_units_done == record_units)
        {
            if (record_sequel != nullptr)
            {
                record_sequel();
            }
            CloseOwnSegment();
            sequel_done.store(true, std::memory_order_release);
        }
    }
    if (batch_depth == BATCH_TRUE)
    {
        DrawShares<TruePixels>();
    }
    else
    {
        DrawShares<IndexedPixels>();
    }
}

bool AM_BeginLineBatch(void)
{
    batch_depth = BATCH_NONE;
    if (AM_drawFline != AM_drawFline_Smooth || am_band_rows < 1)
    {
        return false;
    }
    if (PutSmooth == PutSmooth32)
    {
        batch_depth = BATCH_TRUE;
    }
    else if (PutSmooth == PutSmooth8)
    {
        batch_depth = BATCH_INDEXED;
    }
    else
    {
        return false;
    }
    batch_clear = -1;
    batch_band_rows = am_band_rows;
    AM_ClearBatchList(batch_own);
    array_clear(batch_segments);
    batch_open_first = 0;
    return true;
}

void AM_ClearWindow(int color)
{
    const am_clear_t own = batch_depth == BATCH_TRUE ? AM_clearFB32 : AM_clearFB8;
    if (batch_depth != BATCH_NONE && AM_clearFB == own)
    {
        batch_clear = color;
    }
    else
    {
        AM_clearFB(color);
    }
}

void AM_ClearBatchList(batch_list_t &list)
{
    array_clear(list.lines);
    list.row_lo = INT_MAX;
    list.row_hi = INT_MIN;
}

void AM_FreeBatchList(batch_list_t &list)
{
    array_free(list.lines);
    list.row_lo = INT_MAX;
    list.row_hi = INT_MIN;
}

// Appends a recorded line to a plain list; false, with nothing appended,
// when it reaches no row of the window.  *lo and *hi: the rows its pixels
// can reach, those of its columns when steep; else the rows of its ends
// widened by the thickness of its cross-sections and by what the running
// minor position can drift in single precision over its length.
[[gnu::always_inline]] static inline bool RecordLineInto(batched_line_t *&list, const frameline_t *l, int color, int *lo, int *hi)
{
    const int ax = l->a.x, ay = l->a.y, bx = l->b.x, by = l->b.y;
    const int dx = std::abs(bx - ax), dy = std::abs(by - ay);
    int rlo = std::min(ay, by), rhi = std::max(ay, by);
    if (dy <= dx)
    {
        const int reach = thickness + 3 + dx / 1024;
        rlo -= reach;
        rhi += reach;
    }
    rlo = std::max({rlo, f_y, 0});
    rhi = std::min(rhi, f_y + f_h - 1);
    if (rlo > rhi)
    {
        return false;
    }
    array_push(list, batched_line_t{*l, color, rlo, rhi});
    *lo = rlo;
    *hi = rhi;
    return true;
}

[[gnu::always_inline]] static inline void RecordLine(batch_list_t &list, const frameline_t *l, int color)
{
    int lo, hi;
    if (RecordLineInto(list.lines, l, color, &lo, &hi))
    {
        list.row_lo = std::min(list.row_lo, lo);
        list.row_hi = std::max(list.row_hi, hi);
    }
}

void AM_RecordLine(batch_list_t &list, const frameline_t *l, int color)
{
    RecordLine(list, l, color);
}

// The mapped line stays in registers on its way to the list: read back
// from memory, it would wait for the store queue to drain, and the queue
// holds stores into lists that other cores read in the last frame.
void AM_RecordMapLine(batch_list_t &list, const amline_t *ml, int color, bool in_view)
{
    frameline_t f;
    if (MapLineToFrame(ml, &f, &color, in_view))
    {
        RecordLine(list, &f, color);
    }
}

void AM_BatchAppend(const batch_list_t &list)
{
    CloseOwnSegment();
    if (array_size(list.lines) > 0)
    {
        array_push(batch_segments, batch_segment_t{list.lines, 0, array_size(list.lines), list.row_lo, list.row_hi});
    }
}

void AM_FinishLineBatch(int units, void (*unit)(int), void (*sequel)(void))
{
    if (batch_depth == BATCH_NONE)
    {
        return;
    }
    record_units = std::max(units, 0);
    record_unit = unit;
    record_sequel = sequel;
    next_record_unit = 0;
    record_units_done = 0;
    sequel_done = false;
    if (record_units == 0)
    {
        if (sequel != nullptr)
        {
            sequel();
        }
        CloseOwnSegment();
        sequel_done = true;
    }

    // Shares of whole bands, a few per participant so that one started late
    // takes fewer; the rows in one share on this thread alone.
    const int rows = std::max({video.height, f_h, f_y + f_h, 1});
    const int bands = (rows + batch_band_rows - 1) / batch_band_rows;
    const int wanted = num_threads > 1 ? int(num_threads) * 3 : 1;
    const int bands_per_share = (bands + wanted - 1) / wanted;
    rows_per_share = bands_per_share * batch_band_rows;
    row_shares = (bands + bands_per_share - 1) / bands_per_share;
    next_row_share = 0;

    I_RunJob(&batch_job, unsigned(std::max({record_units, row_shares, 1})), BatchJob);

    AM_ClearBatchList(batch_own);
    array_clear(batch_segments);
    batch_open_first = 0;
    batch_depth = BATCH_NONE;
    batch_clear = -1;
}

void AM_drawFline_Smooth(const frameline_t *l, int color)
{
    if (batch_depth != BATCH_NONE)
    {
        RecordLine(batch_own, l, color);
    }
    else if (PutSmooth == PutSmooth32)
    {
        SmoothLine<TruePixels>(SetUpSmooth(l), color, f_y, f_y + f_h);
    }
    else if (PutSmooth == PutSmooth8)
    {
        SmoothLine<IndexedPixels>(SetUpSmooth(l), color, f_y, f_y + f_h);
    }
    else
    {
        SmoothLineVia(l, color, PutSmooth);
    }
}

void AM_drawLineCharacter(const amline_t *lines, int count, uint32_t angle, int color, int64_t x, int64_t y)
{
    if (automaprotate)
    {
        angle += mapangle;
    }
    if (lines == nullptr || count <= 0)
    {
        return;
    }
    const int64_t px = int(uint64_t(x)), py = int(uint64_t(y));
    const unsigned fine = angle >> ANGLETOFINESHIFT;
    const int64_t c = finecosine[fine], s = finesine[fine];
    const bool square = AM_SquareAspect();
    auto place = [&](const mpoint_t &in) {
        int64_t lx = int(uint64_t(in.x)), ly = int(uint64_t(in.y));
        if (angle != 0)
        {
            const int64_t rx = int((lx * c) >> 16) - int((ly * s) >> 16);
            const int64_t ry = int((lx * s) >> 16) + int((ly * c) >> 16);
            lx = rx;
            ly = ry;
        }
        if (square)
        {
            ly = ly * 5 / 6;
        }
        return mpoint_t{lx + px, ly + py};
    };
    for (int i = 0; i < count; i++)
    {
        const amline_t l = {place(lines[i].a), place(lines[i].b)};
        AM_drawMline(&l, color);
    }
}

void AM_ResetThickness(void)
{
    thickness = map_line_thickness ? map_line_thickness : std::max(video.height / SCREENHEIGHT - 1, 1);
    AM_drawFline = map_smooth_lines && video.height >= 400 ? AM_drawFline_Smooth : AM_drawFline_Vanilla;
}

// --- The fill, dot and run primitives ---------------------------------------------

void AM_clearFB8(int color)
{
    ClearRows<IndexedPixels>(0, f_h, color);
}

void AM_clearFB32(int color)
{
    ClearRows<TruePixels>(0, f_h, color);
}

void PutDot8(int x, int y, int color)
{
    I_VideoBuffer[At(x, y)] = byte(color);
}

void PutDot32(int x, int y, int color)
{
    I_VideoBuffer32[At(x, y)] = palcolors[color & 255];
}

void PutLine8(int x, int y, int length, int color)
{
    std::memset(I_VideoBuffer + At(x, y), color, size_t(length));
}

void PutLine32(int x, int y, int length, int color)
{
    std::fill_n(I_VideoBuffer32 + At(x, y), size_t(length), palcolors[color & 255]);
}

void PutWuDot8(int x, int y, int color, int weight)
{
    byte &p = I_VideoBuffer[At(x, y)];
    p = Blend(color, p, weight);
}

void PutWuDot32(int x, int y, int color, int weight)
{
    pixel32_t &p = I_VideoBuffer32[At(x, y)];
    p = palcolors[Blend(color, int(p >> 24), weight)];
}

