// Span drawers: floors and ceilings, one run of one screen row at a time.
// The flat coordinates are pre-shifted by 10 bits so that 32-bit overflow
// wraps them modulo 64 for free.  One template over the colour depth and
// the light lookup (plain, dithered, radial fog, dithered radial fog) gives
// all eight members.

#include "render/r_span.h"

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

template <typename D>
struct FogSpanLight
{
    const typename D::pixel **rows = D::SpanColormap();
    const typename D::pixel *const *Row(int x)
    {
        rows[0] = rows[1] + planezlightoffset[spandistlight[x]];
        return rows;
    }
    const typename D::pixel *Lit(int x) { return Row(x)[0]; }
};

template <typename D>
struct DitheredFogSpanLight
{
    const typename D::pixel **lit = D::SpanColormap();
    const typename D::pixel **next = D::SpanNextColormap();
    const typename D::pixel *const *Row(int x)
    {
        const int z = spandistlight[x];
        lit[0] = lit[1] + planezlightoffset[z];
        next[0] = next[1] + planezlight_nextcolormap[z];
        const byte *pattern = dither_patterns + 16 * planezlight_ditherlevel[spandistlight_ditherlevel[x]];
        return pattern[(ds_y & 3) * 4 + (x & 3)] ? next : lit;
    }
    const typename D::pixel *Lit(int x) { return Row(x)[0]; }
};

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

#pragma GCC unroll 4
    for (int x = x1; x <= x2; x++)
    {
        const byte texel = source[((yf >> 20) & 0xFC0) | (xf >> 26)];
        if constexpr (bright)
        {
            *dest++ = light.Row(x)[brightmap[texel]][texel];
        }
        else
        {
            *dest++ = light.Lit(x)[texel];
        }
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
