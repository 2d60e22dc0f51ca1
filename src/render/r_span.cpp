// Span drawers: floors and ceilings, one run of one screen row at a time.
// The flat coordinates are pre-shifted by 10 bits so that 32-bit overflow
// wraps them modulo 64 for free.  One template over the colour depth and
// the light lookup (plain, dithered, radial fog, dithered radial fog) gives
// all eight members.  A run takes its pixels eight at a time, their flat
// offsets worked out side by side in vector lanes, and the rest one by one.

#include "render/r_span.h"

#include <bit>

#include "render/r_draw_depth.h"

int ds_y;
int ds_x1;
int ds_x2;
fixed_t ds_xfrac;
fixed_t ds_yfrac;
fixed_t ds_xstep;
fixed_t ds_ystep;
const byte *ds_source;
const byte *ds_brightmap = nobrightmap;
const byte *ds_colormap[2];
const pixel32_t *ds_colormap32[2];
const byte *ds_nextcolormap[2];
const pixel32_t *ds_nextcolormap32[2];
const uint16_t *spandistlight;
const uint16_t *spandistlight_ditherlevel;

drawer_t R_DrawSpan;
drawer_t R_DrawSpanWithRadialFog;

namespace
{

using namespace r_depth;

// Each light lookup gives, for column x of the run, the row array [lit,
// bright] a texel is lit from, and Lit the lit row alone (for a flat without
// a brightmap).  The plain and dithered rows are copied in at the start of
// the run, so that no store to the frame can make the loop fetch them again.
template <typename D>
struct PlainSpanLight
{
    const typename D::pixel *rows[2] = {D::SpanColormap()[0], D::SpanColormap()[1]};
    const typename D::pixel *const *Row(int) { return rows; }
    const typename D::pixel *Lit(int) { return rows[0]; }
};

template <typename D>
struct DitheredSpanLight
{
    const typename D::pixel *rows[2][2] = {{D::SpanColormap()[0], D::SpanColormap()[1]},
                                           {D::SpanNextColormap()[0], D::SpanNextColormap()[1]}};
    const byte *pattern = dither_pattern + (ds_y & 3) * 4;
    const typename D::pixel *const *Row(int x) { return rows[pattern[x & 3]]; }
    const typename D::pixel *Lit(int x) { return rows[pattern[x & 3]][0]; }
};

// The fog lookups keep their rows and tables in the run too: the lit row of
// each column is worked out into the run's own pair, never into the shared
// rows, so that the frame stores cannot make every pixel fetch them again.
template <typename D>
struct FogSpanLight
{
    const typename D::pixel *rows[2] = {nullptr, D::SpanColormap()[1]};
    const int *const offsets = planezlightoffset;
    const uint16_t *const distance = spandistlight;
    const typename D::pixel *const *Row(int x)
    {
        rows[0] = rows[1] + offsets[distance[x]];
        return rows;
    }
    const typename D::pixel *Lit(int x) { return rows[1] + offsets[distance[x]]; }
};

template <typename D>
struct DitheredFogSpanLight
{
    const typename D::pixel *lit[2] = {nullptr, D::SpanColormap()[1]};
    const typename D::pixel *next[2] = {nullptr, D::SpanNextColormap()[1]};
    const int *const offsets = planezlightoffset;
    const int *const nextoffsets = planezlight_nextcolormap;
    const byte *const levels = planezlight_ditherlevel;
    const uint16_t *const distance = spandistlight;
    const uint16_t *const sublevel = spandistlight_ditherlevel;
    const int phase = (ds_y & 3) * 4;
    const typename D::pixel *const *Row(int x)
    {
        const int z = distance[x];
        const byte *pattern = dither_patterns + 16 * levels[sublevel[x]];
        if (pattern[phase + (x & 3)])
        {
            next[0] = next[1] + nextoffsets[z];
            return next;
        }
        lit[0] = lit[1] + offsets[z];
        return lit;
    }
    const typename D::pixel *Lit(int x) { return Row(x)[0]; }
};

// Texel offsets of a lane's fractions.  Four pixels' fractions step side by
// side in the lanes of one vector (plain SSE2 on every x86-64, or what the
// compiler makes of it elsewhere); unsigned lanes wrap as the scalar sums do.
typedef uint32_t span_lanes_t __attribute__((vector_size(16)));
typedef uint64_t span_pairs_t __attribute__((vector_size(16)));
// Lane 0 is the low half of pair 0.
static_assert(std::endian::native == std::endian::little);

inline uint32_t SpanTexel(uint32_t xf, uint32_t yf)
{
    return ((yf >> 20) & 0xFC0) | (xf >> 26);
}

inline span_lanes_t SpanTexels(span_lanes_t xf, span_lanes_t yf)
{
    return ((yf >> 20) & 0xFC0) | (xf >> 26);
}

// Pixels a span takes at a time: the offsets of the group are worked out in
// two vectors first, then the lookups run from them alone, which leaves the
// loop with loads and stores and frees it of the shifts and masks.
constexpr int SPAN_GROUP = 8;

template <typename D, typename L, bool bright>
inline void SpanPixel(typename D::pixel *dest, L &light, int x, const byte *source, const byte *brightmap,
                      uint32_t spot)
{
    const byte texel = source[spot];
    if constexpr (bright)
    {
        *dest = light.Row(x)[brightmap[texel]][texel];
    }
    else
    {
        *dest = light.Lit(x)[texel];
    }
}

template <typename D, typename L, bool bright>
void SpanRun(void)
{
    typename D::pixel *__restrict dest = D::Rows()[ds_y] + columnofs[ds_x1];
    uint32_t xf = (uint32_t)ds_xfrac << 10;
    uint32_t yf = (uint32_t)ds_yfrac << 10;
    const uint32_t xstep = (uint32_t)ds_xstep << 10;
    const uint32_t ystep = (uint32_t)ds_ystep << 10;
    const byte *const source = ds_source;
    const byte *const brightmap = ds_brightmap;
    const int x1 = ds_x1;
    const int x2 = ds_x2;
    L light;
    int x = x1;

    if (x2 - x1 + 1 >= SPAN_GROUP)
    {
        span_lanes_t xa = {xf, xf + xstep, xf + 2 * xstep, xf + 3 * xstep};
        span_lanes_t ya = {yf, yf + ystep, yf + 2 * ystep, yf + 3 * ystep};
        span_lanes_t xb = xa + 4 * xstep;
        span_lanes_t yb = ya + 4 * ystep;
        const uint32_t xjump = SPAN_GROUP * xstep;
        const uint32_t yjump = SPAN_GROUP * ystep;
        for (; x <= x2 - (SPAN_GROUP - 1); x += SPAN_GROUP)
        {
            // Two offsets to a 64-bit half: each is taken out with a shift
            // rather than stored and loaded again.
            const span_pairs_t a = (span_pairs_t)SpanTexels(xa, ya);
            const span_pairs_t b = (span_pairs_t)SpanTexels(xb, yb);
            const uint64_t pairs[SPAN_GROUP / 2] = {a[0], a[1], b[0], b[1]};
            xa += xjump;
            ya += yjump;
            xb += xjump;
            yb += yjump;
#pragma GCC unroll 8
            for (int k = 0; k < SPAN_GROUP; k++)
            {
                const uint32_t spot = (uint32_t)(pairs[k / 2] >> (32 * (k & 1)));
                SpanPixel<D, L, bright>(dest + k, light, x + k, source, brightmap, spot);
            }
            dest += SPAN_GROUP;
        }
        xf = xa[0];
        yf = ya[0];
    }

    for (; x <= x2; x++)
    {
        SpanPixel<D, L, bright>(dest++, light, x, source, brightmap, SpanTexel(xf, yf));
        xf += xstep;
        yf += ystep;
    }
}

template <typename D, typename L>
void SpanLoop(void)
{
    if (ds_brightmap == nobrightmap)
    {
        SpanRun<D, L, false>();
    }
    else
    {
        SpanRun<D, L, true>();
    }
}

} // namespace

void DrawSpan8(void) { SpanLoop<Depth8, PlainSpanLight<Depth8>>(); }
void DrawSpanDithered8(void) { SpanLoop<Depth8, DitheredSpanLight<Depth8>>(); }
void DrawSpan32(void) { SpanLoop<Depth32, PlainSpanLight<Depth32>>(); }
void DrawSpanDithered32(void) { SpanLoop<Depth32, DitheredSpanLight<Depth32>>(); }
void DrawSpanWithRadialFog8(void) { SpanLoop<Depth8, FogSpanLight<Depth8>>(); }
void DrawSpanDitheredWithRadialFog8(void) { SpanLoop<Depth8, DitheredFogSpanLight<Depth8>>(); }
void DrawSpanWithRadialFog32(void) { SpanLoop<Depth32, FogSpanLight<Depth32>>(); }
void DrawSpanDitheredWithRadialFog32(void) { SpanLoop<Depth32, DitheredFogSpanLight<Depth32>>(); }
