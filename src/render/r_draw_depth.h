// What the column and span drawer templates are instantiated over: the two
// colour depths (pixel type, frame rows, light rows, the palette index a
// pixel carries and the pixel of a palette index) and the light lookups
// (plain, or dithered between two light rows), plus the vertical wrap of
// non-power-of-two textures.  Only the drawer sources and the benchmark
// include this.
#pragma once

#include <cstdint>

#include "core/kv_types.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "render/r_draw.h"
#include "render/r_span.h"

namespace r_depth
{

struct Depth8
{
    typedef byte pixel;
    static pixel *const *Rows(void) { return ylookup; }
    static const pixel *const *Colormap(void) { return dc_colormap; }
    static const pixel *const *NextColormap(void) { return dc_nextcolormap; }
    static const pixel **SpanColormap(void) { return ds_colormap; }
    static const pixel **SpanNextColormap(void) { return ds_nextcolormap; }
    static int Index(pixel p) { return p; }
    static pixel FromIndex(int index) { return (pixel)index; }
};

struct Depth32
{
    typedef pixel32_t pixel;
    static pixel *const *Rows(void) { return ylookup32; }
    static const pixel *const *Colormap(void) { return dc_colormap32; }
    static const pixel *const *NextColormap(void) { return dc_nextcolormap32; }
    static const pixel **SpanColormap(void) { return ds_colormap32; }
    static const pixel **SpanNextColormap(void) { return ds_nextcolormap32; }
    // The palette index rides in the top byte of every true-colour pixel.
    static int Index(pixel p) { return (int)(p >> 24); }
    static pixel FromIndex(int index) { return palcolors[index]; }
};

// Light rows of a column run: the same pair for every row.  The pair is
// copied in at the start of the run, so that no store to the frame can make
// the loop fetch it again; Lit is the lit row alone, for a run without a
// brightmap.
template <typename D>
struct PlainColumnLight
{
    const typename D::pixel *rows[2];
    explicit PlainColumnLight(int) : rows{D::Colormap()[0], D::Colormap()[1]} {}
    const typename D::pixel *const *Row(int) const { return rows; }
    const typename D::pixel *Lit(int) const { return rows[0]; }
};

// Light rows of a column run mixing in the next row where the pattern of
// the column says so; the row phase starts at the run's first row.
template <typename D>
struct DitheredColumnLight
{
    const typename D::pixel *rows[2][2];
    const byte *pattern;
    int phase;
    explicit DitheredColumnLight(int first_row)
        : rows{{D::Colormap()[0], D::Colormap()[1]}, {D::NextColormap()[0], D::NextColormap()[1]}},
          pattern(dither_pattern + (dc_x & 3) * 4), phase(first_row)
    {
    }
    const typename D::pixel *const *Row(int row) const { return rows[pattern[(phase + row) & 3]]; }
    const typename D::pixel *Lit(int row) const { return rows[pattern[(phase + row) & 3]][0]; }
};

// frac brought into [0, heightmask).
inline int32_t Wrap(int32_t frac, int32_t heightmask)
{
    int64_t f = (int64_t)frac % heightmask;
    if (f < 0)
    {
        f += heightmask;
    }
    return (int32_t)f;
}

// One row down a texture of heightmask: one subtraction or addition wraps
// any step not larger than the texture; a larger step (far, small
// textures) takes the full wrap instead of leaving the column.
inline int32_t Step(int32_t frac, fixed_t step, int32_t heightmask)
{
    frac = (int32_t)((uint32_t)frac + (uint32_t)step);
    if (frac >= heightmask)
    {
        frac -= heightmask;
    }
    else if (frac < 0)
    {
        frac += heightmask;
    }
    if ((uint32_t)frac >= (uint32_t)heightmask)
    {
        frac = Wrap(frac, heightmask);
    }
    return frac;
}

} // namespace r_depth
