// Column drawers.  Every vertical run of the 3D view goes through one of
// these: wall columns, masked middle textures, skies, sprite posts.  Each
// family is written once, as a template over the colour depth (which says
// what a pixel is, where rows start, which light rows apply and how a pixel
// turns back into a palette index) and over its light lookup (plain or
// dithered); the named members are its instantiations, and drawer_depths
// lists them by depth so that one call points every family at one depth.

#include "render/r_draw.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

#include "core/i_system.h"
#include "core/kv_types.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "render/r_draw_depth.h"
#include "render/r_draw_queue.h"
#include "render/r_rowruns.h"
#include "render/r_span.h"
#include "render/r_tranmap.h"
#include "render/r_settings.h"

int dc_x;
int dc_yl;
int dc_yh;
fixed_t dc_iscale;
fixed_t dc_texturemid;
int dc_texheight;
const byte *dc_source;
const byte *dc_colormap[2];
const pixel32_t *dc_colormap32[2];
const byte *dc_nextcolormap[2];
const pixel32_t *dc_nextcolormap32[2];
const byte *dc_brightmap = nobrightmap;
const byte *dc_translation;
byte dc_skycolor;

// clang-format off
const byte dither_patterns[8 * 16] = {
    0,0,0,0, 0,0,0,0, 0,0,0,0, 0,0,0,0,
    0,0,1,0, 0,0,0,0, 1,0,0,0, 0,0,0,0,
    1,0,1,0, 0,0,0,0, 1,0,1,0, 0,0,0,0,
    1,0,1,0, 0,1,0,0, 1,0,1,0, 0,0,0,0,
    1,0,1,0, 0,1,0,1, 1,0,1,0, 0,1,0,1,
    0,1,0,1, 1,0,1,1, 0,1,0,1, 1,1,1,0,
    0,1,0,1, 1,1,1,1, 0,1,0,1, 1,1,1,1,
    0,1,1,1, 1,1,1,1, 1,1,0,1, 1,1,1,1,
};
// clang-format on

const byte *dither_pattern = dither_patterns;

drawer_t R_DrawColumn;
drawer_t colfunc;
drawer_t R_DrawTranslatedColumn;
drawer_t R_DrawTLColumn;
drawer_t R_DrawTRTLColumn;
drawer_t R_DrawColumnShadow;
drawer_t R_DrawSkyColumn;

namespace
{

using namespace r_depth;

// The column queue's size (runs) and the height of its bands (rows), and
// the most neighbouring runs a row drawer draws at once: see the queue
// below.  A queue wide enough for a good part of the frame's columns lets
// the rows of a band be written in long stretches.
constexpr int QUEUE_RUNS = 1024;
constexpr int QUEUE_BAND = 32;
constexpr int ROW_RUNS = 512;

// A run outside the screen is fatal; an empty or inverted run is not drawn
// and not checked.  Returns the row count.
inline int CheckedCount(void)
{
    const int count = dc_yh - dc_yl + 1;
    if (count <= 0)
    {
        return 0;
    }
    if ((unsigned)dc_x >= (unsigned)video.width || dc_yl < 0 || dc_yh >= video.height)
    {
        I_Error("%i to %i at %i", dc_yl, dc_yh, dc_x);
    }
    return count;
}

// Texture row (16.16) falling on the first row of the run, wrapping in 32
// bits.
inline int32_t StartFrac(void)
{
    return (int32_t)((uint32_t)dc_texturemid + (uint32_t)(dc_yl - centery) * (uint32_t)dc_iscale);
}

// Runs of one pixel along a row of the frame (see r_rowruns.h).
inline void PutRuns(const row_runs_t &put, pixel32_t *out, const pixel32_t *values, const int *start, int runs)
{
    put.put32(out, values, start, runs);
}

inline void PutRuns(const row_runs_t &put, byte *out, const byte *values, const int *start, int runs)
{
    put.put8(out, values, start, runs);
}

// n pixels from from to to (apart): short rows of a few dozen pixels, in
// blocks the compiler moves inline rather than through a library call.
template <typename P>
inline void CopyRow(P *__restrict to, const P *__restrict from, int n)
{
    constexpr int BLOCK = 32 / sizeof(P);
    int c = 0;
    for (; c + BLOCK <= n; c += BLOCK)
    {
        std::memcpy(to + c, from + c, sizeof(P) * BLOCK);
    }
    for (; c < n; c++)
    {
        std::memcpy(to + c, from + c, sizeof(P));
    }
}

// The texture row count rows further down a run over a texture of height
// rows, as count steps of the drawing loop leave it.
inline int32_t Advance(int32_t frac, fixed_t step, int height, int count)
{
    if (!(height & (height - 1)))
    {
        return (int32_t)((uint32_t)frac + (uint32_t)step * (uint32_t)count);
    }
    const int32_t heightmask = height << FRACBITS;
    if (heightmask <= (1 << 30) && step > -heightmask && step < heightmask && frac >= 0 && frac < heightmask)
    {
        // Each step then wraps once at most: the whole advance is one
        // remainder.
        const int64_t f = ((int64_t)frac + (int64_t)step * count) % heightmask;
        return (int32_t)(f < 0 ? f + heightmask : f);
    }
    while (count--)
    {
        frac = Step(frac, step, heightmask);
    }
    return frac;
}

// The plain, translucent, translated and translucent-translated families:
// one run of a column, with the member's pixel rule, taken from the drawing
// state when it is made and drawn in one go or a few rows at a time (the
// wall queue below).  A run without a brightmap (bright false) lights every
// texel from the lit row and skips the mask.
template <typename D, typename L, bool translated, bool translucent, bool bright>
struct ColumnRun
{
    typename D::pixel *dest;
    int pitch;
    fixed_t step;
    int height;
    int32_t frac;
    int row;
    const byte *source;
    const byte *brightmap;
    const byte *translation;
    const byte *blend;
    L light;

    ColumnRun()
        : dest(D::Rows()[dc_yl] + columnofs[dc_x]), pitch(linesize), step(dc_iscale), height(dc_texheight),
          frac(StartFrac()), row(0), source(dc_source), brightmap(dc_brightmap), translation(dc_translation),
          blend(tranmap), light(dc_yl)
    {
        if (height & (height - 1))
        {
            frac = Wrap(frac, height << FRACBITS);
        }
    }

    // Leaves the next count rows to another drawer (DrawRows): the run
    // carries on below them.
    void Skip(int count)
    {
        dest += (ptrdiff_t)count * pitch;
        row += count;
        frac = Advance(frac, step, height, count);
    }

    // Whether other, the run of the column right of this one, lights and
    // steps its next count rows as this one does, so that both are drawn a
    // row at a time.  Only opaque posts of masked columns (sprites, masked
    // middle textures: no wrap) lit from one row and stretched to two rows
    // a texel or more gain: their rows repeat, and neighbouring columns of
    // a sprite share their scale.  A post may start at another texel row:
    // its frac keeps the same fraction, and neither frac leaves its range.
    bool RowsMatch(const ColumnRun &other, int count) const
    {
        if constexpr (translucent || bright || !std::is_same_v<L, PlainColumnLight<D>>)
        {
            return false;
        }
        if (height != 0 || step <= 0 || step > FRACUNIT / 2)
        {
            return false;
        }
        if (other.dest != dest + 1 || other.pitch != pitch || other.step != step || other.height != height ||
            other.light.Lit(0) != light.Lit(0) || (translated && other.translation != translation))
        {
            return false;
        }
        const auto stays = [&](int32_t f) {
            const int64_t end = (int64_t)f + (int64_t)step * (count - 1);
            return end >= INT32_MIN && end <= INT32_MAX;
        };
        return ((other.frac ^ frac) & (FRACUNIT - 1)) == 0 && stays(frac) && stays(other.frac);
    }

    // The next count rows of n runs of neighbouring columns whose rows
    // match (RowsMatch), a row at a time: the texel row of a frame row is
    // the same in all of them (give or take a post's start), and a frame
    // row that shows the texel row of the row above is that row again.
    static void DrawRows(ColumnRun *const *runs, int n, int count)
    {
        constexpr int MAX = ROW_RUNS;
        // Neighbouring columns showing the same texel column from the same
        // texel row: one texel in every frame row, looked up once.
        const byte *source[MAX];
        int shift[MAX];
        int start[MAX + 1];
        typename D::pixel values[MAX];
        const ColumnRun &first = *runs[0];
        int groups = 0;
        for (int c = 0; c < n; c++)
        {
            const int s = (runs[c]->frac >> FRACBITS) - (first.frac >> FRACBITS);
            if (groups == 0 || runs[c]->source != source[groups - 1] || s != shift[groups - 1])
            {
                source[groups] = runs[c]->source;
                shift[groups] = s;
                start[groups++] = c;
            }
        }
        start[groups] = n;
        typename D::pixel *out = first.dest;
        const ptrdiff_t stride = first.pitch;
        const typename D::pixel *const lit = first.light.Lit(0);
        const byte *const table = first.translation;
        const fixed_t delta = first.step;
        const row_runs_t &put = *R_RowRuns();
        int32_t f = first.frac;
        int last_texel = INT_MIN;
        for (int r = 0; r < count; r++, out += stride)
        {
            const int texel = f >> FRACBITS;
            if (texel != last_texel)
            {
                for (int g = 0; g < groups; g++)
                {
                    const byte t = source[g][texel + shift[g]];
                    values[g] = lit[translated ? table[t] : t];
                }
                last_texel = texel;
            }
            PutRuns(put, out, values, start, groups);
            f = (int32_t)((uint32_t)f + (uint32_t)delta);
        }
        for (int c = 0; c < n; c++)
        {
            runs[c]->Skip(count);
        }
    }

    // The next count rows of the run.
    void Draw(int count)
    {
        typename D::pixel *__restrict out = dest;
        const int first = row;
        const int32_t stride = pitch;
        const fixed_t delta = step;
        const byte *const src = source;
        const L lights = light;

        const auto put = [&](byte texel, int r) {
            const byte colour = translated ? translation[texel] : texel;
            typename D::pixel lit;
            if constexpr (bright)
            {
                lit = lights.Row(r)[brightmap[texel]][colour];
            }
            else
            {
                lit = lights.Lit(r)[colour];
            }
            if constexpr (translucent)
            {
                *out = D::FromIndex(blend[(D::Index(*out) << 8) + D::Index(lit)]);
            }
            else
            {
                *out = lit;
            }
            out += stride;
        };

        int32_t f = frac;
        if (height & (height - 1))
        {
            const int32_t heightmask = height << FRACBITS;
            for (int r = first; r < first + count; r++)
            {
                put(src[f >> FRACBITS], r);
                f = Step(f, delta, heightmask);
            }
        }
        else
        {
            const int mask = height - 1;
#pragma GCC unroll 4
            for (int r = first; r < first + count; r++)
            {
                put(src[(f >> FRACBITS) & mask], r);
                f = (int32_t)((uint32_t)f + (uint32_t)delta);
            }
        }
        dest = out;
        frac = f;
        row = first + count;
    }
};

template <typename D, typename L, bool translated, bool translucent>
void ColumnLoop(void)
{
    const int count = CheckedCount();
    if (count == 0)
    {
        return;
    }
    if (dc_brightmap == nobrightmap)
    {
        ColumnRun<D, L, translated, translucent, false>().Draw(count);
    }
    else
    {
        ColumnRun<D, L, translated, translucent, true>().Draw(count);
    }
}

template <typename D>
void ShadowLoop(void)
{
    int count = CheckedCount();
    if (count == 0)
    {
        return;
    }
    typename D::pixel *dest = D::Rows()[dc_yl] + columnofs[dc_x];
    const int pitch = linesize;
    while (count--)
    {
        *dest = D::FromIndex(sprite_shadows_colormap[D::Index(*dest)]);
        dest += pitch;
    }
}

// Rows of the run, from the first, whose frac stays below limit.
inline int RowsBelow(int64_t frac, int64_t step, int64_t limit, int left)
{
    const int64_t rows = (step - frac + limit - 1) / step;
    return rows < 0 ? 0 : rows > left ? left : (int)rows;
}

// A sky shorter than the view: fill colour above the texture, then a
// double and a single blend of the top texel with it, then the texture.
// The rows of each part are worked out when the run is made, so that the
// run can be drawn a few rows at a time (the column queue below).
template <typename D>
struct SkyRun
{
    typename D::pixel *dest;
    int pitch;
    int fill_rows, twice_rows, once_rows;
    typename D::pixel fill, twice, once;
    const typename D::pixel *lights;
    const byte *source;
    int height;
    fixed_t step;
    int32_t frac;

    SkyRun()
        : dest(D::Rows()[dc_yl] + columnofs[dc_x]), pitch(linesize), fill_rows(0), twice_rows(0), once_rows(0),
          lights(D::Colormap()[0]), source(dc_source), height(dc_texheight), step(dc_iscale), frac(StartFrac())
    {
        int count = dc_yh - dc_yl + 1;
        fill = lights[dc_skycolor];
        twice = once = fill;
        if (step > 0)
        {
            const byte *const blend = main_tranmap;
            const int fill_index = D::Index(fill);
            const int top_index = D::Index(lights[source[0]]);

            fill_rows = RowsBelow(frac, step, -0x20000, count);
            count -= fill_rows;
            frac = (int32_t)(frac + (int64_t)fill_rows * step);

            twice_rows = RowsBelow(frac, step, -0x10000, count);
            count -= twice_rows;
            frac = (int32_t)(frac + (int64_t)twice_rows * step);
            twice = D::FromIndex(blend[(blend[(top_index << 8) + fill_index] << 8) + fill_index]);

            once_rows = RowsBelow(frac, step, 0, count);
            frac = (int32_t)(frac + (int64_t)once_rows * step);
            once = D::FromIndex(blend[(top_index << 8) + fill_index]);
        }
        // The texture itself; a step of 0 or less (never set by the sky
        // code) wraps both ways instead of reading outside the column.
        if (height & (height - 1))
        {
            frac = Wrap(frac, height << FRACBITS);
        }
    }

    // Leaves the next count rows to another drawer (DrawRows): the run
    // carries on below them.
    void Skip(int count)
    {
        dest += (ptrdiff_t)count * pitch;
        for (int *rows : {&fill_rows, &twice_rows, &once_rows})
        {
            const int n = std::min(*rows, count);
            *rows -= n;
            count -= n;
        }
        frac = Advance(frac, step, height, count);
    }

    // Whether run other, of the column right of this run's, shares every
    // row with it: it is then drawn a row at a time with this one.
    bool RowsMatch(const SkyRun &other, int) const
    {
        return other.dest == dest + 1 && other.pitch == pitch && other.fill_rows == fill_rows &&
               other.twice_rows == twice_rows && other.once_rows == once_rows && other.lights == lights &&
               other.height == height && other.step == step && other.frac == frac;
    }

    // Draws the next count rows of n sky runs of neighbouring columns whose
    // rows match (RowsMatch), a row at a time: the texture row of a frame
    // row is the same in all of them, and the frame row is written left to
    // right.  Every pixel is the one the run would draw; the runs are left
    // below the rows.
    static void DrawRows(SkyRun *const *runs, int n, int count)
    {
        constexpr int MAX = ROW_RUNS;
        // Neighbouring columns of one texture column and the same colours
        // above it show one pixel in every frame row, worked out once.
        typename D::pixel fill[MAX], twice[MAX], once[MAX], values[MAX];
        const byte *source[MAX];
        int start[MAX + 1];
        int groups = 0;
        for (int c = 0; c < n; c++)
        {
            const SkyRun &run = *runs[c];
            if (groups == 0 || run.source != source[groups - 1] || run.fill != fill[groups - 1] ||
                run.twice != twice[groups - 1] || run.once != once[groups - 1])
            {
                fill[groups] = run.fill;
                twice[groups] = run.twice;
                once[groups] = run.once;
                source[groups] = run.source;
                start[groups++] = c;
            }
        }
        start[groups] = n;
        // Runs of a few pixels (and any run of 8-bit pixels, a quarter of
        // the bytes) are written faster by copying the row above where it
        // repeats.
        const bool short_runs = sizeof(typename D::pixel) == 1 || groups * 8 > n;
        const row_runs_t &put = *R_RowRuns();
        const SkyRun &first = *runs[0];
        typename D::pixel *out = first.dest;
        const ptrdiff_t pitch = first.pitch;
        int left = count;
        const auto band = [&](int rows, const typename D::pixel *value) {
            rows = std::min(rows, left);
            left -= rows;
            for (; rows > 0; rows--, out += pitch)
            {
                PutRuns(put, out, value, start, groups);
            }
        };
        band(first.fill_rows, fill);
        band(first.twice_rows, twice);
        band(first.once_rows, once);

        const typename D::pixel *const light = first.lights;
        const fixed_t delta = first.step;
        const int height = first.height;
        int32_t f = first.frac;
        int last_row = -1; // texture row of the frame row above, in this call
        for (; left > 0; left--, out += pitch)
        {
            const int row = (height & (height - 1)) ? f >> FRACBITS : (f >> FRACBITS) & (height - 1);
            if (row != last_row)
            {
                // A sky stretched over the view repeats its rows.
                for (int g = 0; g < groups; g++)
                {
                    values[g] = light[source[g][row]];
                }
                last_row = row;
                PutRuns(put, out, values, start, groups);
            }
            else if (short_runs)
            {
                CopyRow(out, out - pitch, n);
            }
            else
            {
                PutRuns(put, out, values, start, groups);
            }
            f = (height & (height - 1)) ? Step(f, delta, height << FRACBITS)
                                        : (int32_t)((uint32_t)f + (uint32_t)delta);
        }
        for (int c = 0; c < n; c++)
        {
            runs[c]->Skip(count);
        }
    }

    // The next count rows of the run.
    void Draw(int count)
    {
        typename D::pixel *__restrict out = dest;
        const int32_t stride = pitch;
        const auto band = [&](int &rows, typename D::pixel value) {
            int n = std::min(rows, count);
            rows -= n;
            count -= n;
            while (n--)
            {
                *out = value;
                out += stride;
            }
        };
        band(fill_rows, fill);
        band(twice_rows, twice);
        band(once_rows, once);

        const typename D::pixel *const light = lights;
        const byte *const src = source;
        const fixed_t delta = step;
        int32_t f = frac;
        if (height & (height - 1))
        {
            const int32_t heightmask = height << FRACBITS;
            while (count--)
            {
                *out = light[src[f >> FRACBITS]];
                out += stride;
                f = Step(f, delta, heightmask);
            }
        }
        else
        {
            const int mask = height - 1;
            while (count--)
            {
                *out = light[src[(f >> FRACBITS) & mask]];
                out += stride;
                f = (int32_t)((uint32_t)f + (uint32_t)delta);
            }
        }
        dest = out;
        frac = f;
    }
};

template <typename D>
void SkyLoop(void)
{
    const int count = CheckedCount();
    if (count == 0)
    {
        return;
    }
    SkyRun<D>().Draw(count);
}

} // namespace

void DrawColumn8(void) { ColumnLoop<Depth8, PlainColumnLight<Depth8>, false, false>(); }
void DrawColumnDithered8(void) { ColumnLoop<Depth8, DitheredColumnLight<Depth8>, false, false>(); }
void DrawColumn32(void) { ColumnLoop<Depth32, PlainColumnLight<Depth32>, false, false>(); }
void DrawColumnDithered32(void) { ColumnLoop<Depth32, DitheredColumnLight<Depth32>, false, false>(); }

void DrawTranslatedColumn8(void) { ColumnLoop<Depth8, PlainColumnLight<Depth8>, true, false>(); }
void DrawTranslatedColumnDithered8(void) { ColumnLoop<Depth8, DitheredColumnLight<Depth8>, true, false>(); }
void DrawTranslatedColumn32(void) { ColumnLoop<Depth32, PlainColumnLight<Depth32>, true, false>(); }
void DrawTranslatedColumnDithered32(void) { ColumnLoop<Depth32, DitheredColumnLight<Depth32>, true, false>(); }

void DrawTLColumn8(void) { ColumnLoop<Depth8, PlainColumnLight<Depth8>, false, true>(); }
void DrawTLColumnDithered8(void) { ColumnLoop<Depth8, DitheredColumnLight<Depth8>, false, true>(); }
void DrawTLColumn32(void) { ColumnLoop<Depth32, PlainColumnLight<Depth32>, false, true>(); }
void DrawTLColumnDithered32(void) { ColumnLoop<Depth32, DitheredColumnLight<Depth32>, false, true>(); }

void DrawTRTLColumn8(void) { ColumnLoop<Depth8, PlainColumnLight<Depth8>, true, true>(); }
void DrawTRTLColumnDithered8(void) { ColumnLoop<Depth8, DitheredColumnLight<Depth8>, true, true>(); }
void DrawTRTLColumn32(void) { ColumnLoop<Depth32, PlainColumnLight<Depth32>, true, true>(); }
void DrawTRTLColumnDithered32(void) { ColumnLoop<Depth32, DitheredColumnLight<Depth32>, true, true>(); }

void DrawColumnShadow8(void) { ShadowLoop<Depth8>(); }
void DrawColumnShadow32(void) { ShadowLoop<Depth32>(); }
void DrawSkyColumn8(void) { SkyLoop<Depth8>(); }
void DrawSkyColumn32(void) { SkyLoop<Depth32>(); }

const drawer_depth_t drawer_depths[4] = {
    {DrawColumn8, DrawTranslatedColumn8, DrawTLColumn8, DrawTRTLColumn8, DrawColumnShadow8, DrawSkyColumn8,
     DrawSpan8, DrawSpanWithRadialFog8, DrawColumnBoundedLoop8, DrawColumnCubesLoop8, DrawHOMDetector8, DrawPlane8,
     CalculateLighting8, DrawVisSpriteLoop8},
    {DrawColumnDithered8, DrawTranslatedColumnDithered8, DrawTLColumnDithered8, DrawTRTLColumnDithered8,
     DrawColumnShadow8, DrawSkyColumn8, DrawSpanDithered8, DrawSpanDitheredWithRadialFog8,
     DrawColumnBoundedLoopDithered8, DrawColumnCubesLoopDithered8, DrawHOMDetector8, DrawPlane8, CalculateLighting8,
     DrawVisSpriteLoop8},
    {DrawColumn32, DrawTranslatedColumn32, DrawTLColumn32, DrawTRTLColumn32, DrawColumnShadow32, DrawSkyColumn32,
     DrawSpan32, DrawSpanWithRadialFog32, DrawColumnBoundedLoop32, DrawColumnCubesLoop32, DrawHOMDetector32,
     DrawPlane32, CalculateLighting32, DrawVisSpriteLoop32},
    {DrawColumnDithered32, DrawTranslatedColumnDithered32, DrawTLColumnDithered32, DrawTRTLColumnDithered32,
     DrawColumnShadow32, DrawSkyColumn32, DrawSpanDithered32, DrawSpanDitheredWithRadialFog32,
     DrawColumnBoundedLoopDithered32, DrawColumnCubesLoopDithered32, DrawHOMDetector32, DrawPlane32,
     CalculateLighting32, DrawVisSpriteLoop32},
};

void R_SelectDepth(int truecolor, int dithered)
{
    const drawer_depth_t &d = drawer_depths[(truecolor ? 2 : 0) + (dithered ? 1 : 0)];
    R_DrawColumn = d.column;
    colfunc = d.column;
    R_DrawTranslatedColumn = d.translated;
    R_DrawTLColumn = d.tl;
    R_DrawTRTLColumn = d.trtl;
    R_DrawColumnShadow = d.shadow;
    R_DrawSkyColumn = d.sky;
    R_DrawSpan = d.span;
    R_DrawSpanWithRadialFog = d.span_fog;
    DrawColumnBoundedLoop = d.bounded;
    DrawColumnCubesLoop = d.cubes;
    DrawHOMDetector = d.hom_detector;
    DrawPlane = d.plane;
    CalculateLighting = d.lighting;
    DrawVisSpriteLoop = d.vissprite_loop;
    VX_DrawColumn = bounded_voxels_rendering ? VX_DrawColumnBounded : VX_DrawColumnCubes;
}

// The column queue.  A column drawn straight down a wide frame touches a
// new cache line at every row, and the lines of one column no longer sit in
// the cache when the next column wants them.  Queued runs (walls, masked
// middle textures, sprite posts, skies: the plain, translated, translucent
// and sky families) are drawn together instead, a band of rows at a time,
// so that the neighbouring columns of a band share its lines.  Every pixel is worked
// out exactly as the direct call would, and a pixel two runs both cover is
// written by them in the order they were queued (both fall in one band).
namespace
{

struct queued_run_t
{
    // Draws this run's rows down to frame row end, and those of the runs
    // after it in the drawing order (available in all) of the same member
    // and not drawn by rows, a run at a time; returns how many runs it drew.
    // One function per member: it also tells the members apart.
    int (*draw)(queued_run_t *const *runs, int available, int end);
    // Draws this run's rows down to frame row end, with those of the runs
    // after it in the drawing order (available in all) that can share
    // them; returns how many runs it drew (nullptr: the family draws a run
    // at a time).
    int (*draw_rows)(queued_run_t *const *runs, int available, int end);
    int x;    // column of the frame
    int y;    // next row of the frame
    int last; // last row of the frame
    int rank; // place in the drawing order of its flush
    alignas(8) unsigned char run[144];
};

queued_run_t queue[QUEUE_RUNS];
int queued;
// Runs of each column of a flush so far, from its leftmost column, and
// of each rank (a column's first run, second, ...).
std::vector<int> runs_in_column;
std::vector<int> runs_of_rank;
// Where the runs starting in each band of a flush begin among them, and
// where the next one goes while they are sorted.
std::vector<int> band_first;
std::vector<int> band_next;

template <typename R>
int DrawQueued(queued_run_t *const *runs, int available, int end)
{
    int n = 0;
    do
    {
        queued_run_t &q = *runs[n];
        const int rows = std::min(end, q.last) - q.y + 1;
        reinterpret_cast<R *>(q.run)->Draw(rows);
        q.y += rows;
    } while (++n < available && runs[n]->draw == runs[0]->draw && runs[n]->draw_rows == nullptr);
    return n;
}

// The runs from runs[0] on, of one member, whose rows match their left
// neighbour's down to frame row end, drawn a row at a time (one run alone:
// as it draws itself).
template <typename R>
int DrawQueuedRows(queued_run_t *const *runs, int available, int end)
{
    R *group[ROW_RUNS];
    group[0] = reinterpret_cast<R *>(runs[0]->run);
    const int stop = std::min(end, runs[0]->last);
    const int count = stop - runs[0]->y + 1;
    int n = 1;
    available = std::min(available, ROW_RUNS);
    while (n < available && runs[n]->draw == runs[0]->draw && runs[n]->y == runs[0]->y &&
           std::min(end, runs[n]->last) == stop)
    {
        R *next = reinterpret_cast<R *>(runs[n]->run);
        if (!group[n - 1]->RowsMatch(*next, count))
        {
            break;
        }
        group[n++] = next;
    }
    if (n == 1)
    {
        group[0]->Draw(count);
    }
    else
    {
        R::DrawRows(group, n, count);
    }
    for (int k = 0; k < n; k++)
    {
        runs[k]->y = stop + 1;
    }
    return n;
}

template <typename R>
void Enqueue(void)
{
    static_assert(sizeof(R) <= sizeof(queued_run_t::run), "queued run too large");
    static_assert(std::is_trivially_copyable_v<R> && std::is_trivially_destructible_v<R>);
    queued_run_t &q = queue[queued++];
    new (q.run) R();
    q.draw = DrawQueued<R>;
    q.draw_rows = nullptr;
    q.x = dc_x;
    q.y = dc_yl;
    q.last = dc_yh;
}

// Queues a run that can be drawn a row at a time with its neighbours.
template <typename R>
void EnqueueRows(void)
{
    Enqueue<R>();
    queue[queued - 1].draw_rows = DrawQueuedRows<R>;
}

template <typename D, typename L, bool translated, bool translucent>
void EnqueueColumn(void)
{
    if (dc_brightmap != nobrightmap)
    {
        Enqueue<ColumnRun<D, L, translated, translucent, true>>();
    }
    else if constexpr (!translucent && std::is_same_v<L, PlainColumnLight<D>>)
    {
        // Posts of masked columns stretched to two rows a texel or more
        // may be drawn a row at a time (ColumnRun::RowsMatch).
        if (dc_texheight == 0 && dc_iscale > 0 && dc_iscale <= FRACUNIT / 2)
        {
            EnqueueRows<ColumnRun<D, L, translated, false, false>>();
        }
        else
        {
            Enqueue<ColumnRun<D, L, translated, false, false>>();
        }
    }
    else
    {
        Enqueue<ColumnRun<D, L, translated, translucent, false>>();
    }
}

// The queueable members and how each queues its run.
struct queueable_t
{
    drawer_t member;
    void (*enqueue)(void);
};

template <typename D, typename L>
constexpr queueable_t Family(drawer_t column, drawer_t translated, drawer_t tl, drawer_t trtl, int which)
{
    switch (which)
    {
        case 0: return {column, EnqueueColumn<D, L, false, false>};
        case 1: return {translated, EnqueueColumn<D, L, true, false>};
        case 2: return {tl, EnqueueColumn<D, L, false, true>};
        default: return {trtl, EnqueueColumn<D, L, true, true>};
    }
}

#define KV_FAMILY(D, L, suffix, which)                                                                          \
    Family<D, L>(DrawColumn##suffix, DrawTranslatedColumn##suffix, DrawTLColumn##suffix, DrawTRTLColumn##suffix, \
                 which)
#define KV_FAMILIES(D, L, suffix)                                                                               \
    KV_FAMILY(D, L, suffix, 0), KV_FAMILY(D, L, suffix, 1), KV_FAMILY(D, L, suffix, 2), KV_FAMILY(D, L, suffix, 3)

const queueable_t queueable[] = {
    KV_FAMILIES(Depth32, PlainColumnLight<Depth32>, 32),
    KV_FAMILIES(Depth32, DitheredColumnLight<Depth32>, Dithered32),
    KV_FAMILIES(Depth8, PlainColumnLight<Depth8>, 8),
    KV_FAMILIES(Depth8, DitheredColumnLight<Depth8>, Dithered8),
    {DrawSkyColumn32, EnqueueRows<SkyRun<Depth32>>},
    {DrawSkyColumn8, EnqueueRows<SkyRun<Depth8>>},
};

#undef KV_FAMILIES
#undef KV_FAMILY

// The last member asked for and its queueing (nullptr: not queueable).
drawer_t last_member;
void (*last_enqueue)(void);

} // namespace

void R_QueueColumn(void)
{
    if (colfunc != last_member)
    {
        last_member = colfunc;
        last_enqueue = nullptr;
        for (const queueable_t &q : queueable)
        {
            if (q.member == colfunc)
            {
                last_enqueue = q.enqueue;
                break;
            }
        }
    }
    if (last_enqueue == nullptr)
    {
        // Another member may read what the queued runs are to draw.
        R_FlushColumns();
        colfunc();
        return;
    }
    if (CheckedCount() == 0)
    {
        return;
    }
    if (queued == QUEUE_RUNS)
    {
        R_FlushColumns();
    }
    last_enqueue();
}

void R_FlushColumns(void)
{
    if (queued == 0)
    {
        return;
    }
    int top = queue[0].y;
    int bottom = queue[0].last;
    int left = queue[0].x;
    int right = queue[0].x;
    // Whether runs that could share rows stand apart from their
    // neighbouring columns in the queue.
    bool apart = false;
    for (int i = 1; i < queued; i++)
    {
        top = std::min(top, queue[i].y);
        bottom = std::max(bottom, queue[i].last);
        left = std::min(left, queue[i].x);
        right = std::max(right, queue[i].x);
        apart = apart || (queue[i].draw_rows != nullptr && queue[i].x <= queue[i - 1].x);
    }
    queued_run_t *order[QUEUE_RUNS];
    for (int i = 0; i < queued; i++)
    {
        order[i] = &queue[i];
    }
    if (apart)
    {
        // Columns never share a pixel, so only the order within a column
        // counts: the first runs of every column left to right, then the
        // second runs, and so on, put neighbouring columns side by side
        // (the posts of a sprite are queued column by column).
        // Two stable counting passes: by column (where each column's runs
        // start), then by rank.
        runs_in_column.assign(size_t(right - left + 1), 0);
        int rank[QUEUE_RUNS];
        int ranks = 0;
        for (int i = 0; i < queued; i++)
        {
            rank[i] = runs_in_column[size_t(queue[i].x - left)]++;
            ranks = std::max(ranks, rank[i] + 1);
        }
        int by_column[QUEUE_RUNS];
        int first = 0;
        for (int &count : runs_in_column)
        {
            const int n = count;
            count = first;
            first += n;
        }
        for (int i = 0; i < queued; i++)
        {
            by_column[runs_in_column[size_t(queue[i].x - left)]++] = i;
        }
        runs_of_rank.assign(size_t(ranks) + 1, 0);
        for (int i = 0; i < queued; i++)
        {
            runs_of_rank[size_t(rank[i]) + 1]++;
        }
        for (int r = 0; r < ranks; r++)
        {
            runs_of_rank[size_t(r) + 1] += runs_of_rank[size_t(r)];
        }
        for (int k = 0; k < queued; k++)
        {
            const int i = by_column[k];
            order[runs_of_rank[size_t(rank[i])]++] = &queue[i];
        }
    }
    // The runs by the band of their first row, in drawing order within
    // each band.
    const int bands = (bottom - top) / QUEUE_BAND + 1;
    band_first.assign(size_t(bands) + 1, 0);
    for (int i = 0; i < queued; i++)
    {
        order[i]->rank = i;
        band_first[size_t((order[i]->y - top) / QUEUE_BAND + 1)]++;
    }
    for (int b = 0; b < bands; b++)
    {
        band_first[size_t(b) + 1] += band_first[size_t(b)];
    }
    queued_run_t *starting[QUEUE_RUNS];
    band_next.assign(band_first.begin(), band_first.end() - 1);
    for (int i = 0; i < queued; i++)
    {
        starting[band_next[size_t((order[i]->y - top) / QUEUE_BAND)]++] = order[i];
    }
    // The runs of a band: those carried on from the band above (not yet
    // drawn to their last row) with those starting in it, in drawing
    // order.  Runs not yet started or already done are never looked at.
    queued_run_t *live[QUEUE_RUNS];
    queued_run_t *merged[QUEUE_RUNS];
    int carried = 0;
    for (int b = 0; b < bands; b++)
    {
        const int end = std::min(top + (b + 1) * QUEUE_BAND - 1, bottom);
        // Where no run starts, the runs carried on are the band's runs as
        // they stand (they are kept in place, none moving up past where
        // it is read).
        queued_run_t **runs = live;
        int n = carried;
        if (band_first[size_t(b)] != band_first[size_t(b) + 1])
        {
            runs = merged;
            n = 0;
            for (int i = 0, j = band_first[size_t(b)], stop = band_first[size_t(b) + 1]; i < carried || j < stop;)
            {
                const bool carried_first = j == stop || (i < carried && live[i]->rank < starting[j]->rank);
                merged[n++] = carried_first ? live[i++] : starting[j++];
            }
        }
        carried = 0;
        for (int i = 0; i < n;)
        {
            queued_run_t &q = *runs[i];
            const int drawn = (q.draw_rows != nullptr ? q.draw_rows : q.draw)(runs + i, n - i, end);
            for (const int stop = i + drawn; i < stop; i++)
            {
                if (runs[i]->y <= runs[i]->last)
                {
                    live[carried++] = runs[i];
                }
            }
        }
    }
    queued = 0;
}
