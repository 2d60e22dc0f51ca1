// Voxel drawing.  A thing whose frame has a model is projected here instead
// of as a sprite: the model's footprint corners are placed in view space,
// culled against the view, and a vissprite record pointing at a visvoxel
// record is made so the masked pass sorts and clips it with the sprites.
// Drawing splits the model's columns recursively so that farther columns
// are drawn first, and draws each column either as cubes (visible side,
// top and bottom faces, interpolated across the screen) or, in bounded
// mode, as one screen-aligned rectangle per slab.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "actors/p_mobj.h"
#include "core/m_fixed.h"
#include "core/z_zone.h"
#include "core/kv_types.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "state/d_state.h"
#include "core/d_event.h"
#include "render/r_bsp.h"
#include "render/r_draw.h"
#include "render/r_geom.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "render/r_masked.h"
#include "render/r_segs.h"
#include "render/r_settings.h"
#include "core/r_tables.h"
#include "render/r_things.h"
#include "render/r_voxel.h"
#include "screens/v_colors.h"
#include "render/r_tranmap.h"
#include "screens/st_settings.h"


// Places a thing's voxel model in view space and later paints it column by column. VX_ProjectVoxel
// culls the model and stores a visvoxel_t plus a vissprite_t that refers to it by index.
// VX_DrawVoxel then reads the clip arrays, picks the colour translation, turns the eye into model
// coordinates and starts VX_RecursiveDraw. For each model column that function sets vx_record,
// vx_column_x and vx_column_y and calls VX_DrawColumn, which settles the light before running the
// loop. The drawers take no arguments, so these globals are their input and must be set in that
// order.
visvoxel_t *visvoxels;
int num_visvoxels;
// Capacity of visvoxels in records; num_visvoxels is the number in use and never passes it.
static int num_visvoxels_alloc;
fixed_t vx_eye_x, vx_eye_y;
vissprite_t *vx_record;
int vx_column_x, vx_column_y;
// Compared with each axis separately, so the reach is a square: a thing on the diagonal may be
// about 2896 units away and still be projected.
fixed_t vx_max_dist = 2048 * FRACUNIT;
const int *voxellightoffset;
const int *voxellight_nextcolormap;
const byte *voxellight_ditherlevel;
// Set by the column light when the loops compute the light index per
// screen column (radial fog).
static bool vx_screen_column_light;

// The 8-bit undithered cube drawers stand until VX_SetVoxelRenderingMode picks others.
drawer_func_t DrawColumnCubesLoop = DrawColumnCubesLoop8;
drawer_func_t DrawColumnBoundedLoop = DrawColumnBoundedLoop8;
drawer_func_t VX_DrawColumn = VX_DrawColumnCubes;

// Bit 1 is the low-x side of a column, 2 the high-x side, 4 the low-y side and 8 the high-y side.
// With the eye below the column in both axes (region 0), the left edge shows the low-y side, 4,
// and the right edge the low-x side, 1. When the eye is level with the column in one axis only one
// side can be seen, so B holds 0.
const byte A_faces[9] = {4, 4, 2, 1, 0, 2, 1, 8, 8};
const byte B_faces[9] = {1, 0, 4, 0, 0, 0, 8, 0, 2};

namespace
{

// Corner of the column nearest the eye for each region, as an index into du and dv of
// ColumnCorners. The -1 belongs to the eye inside the footprint and must not reach the index
// arithmetic there.
constexpr int NEAR_CORNER[9] = {0, 0, 3, 1, -1, 3, 1, 2, 2};
// Least depth, in 16.16 map units, at which a corner is projected by division.
constexpr int64_t NEAR_LIMIT = 4 * FRACUNIT;
// These share the third byte of a slab with the four side bits, so they must stay clear of the
// values in A_faces and B_faces.
constexpr int FACE_TOP = 16, FACE_BOTTOM = 32;

// Narrows a 64-bit intermediate without wrapping: a value too large stays at the end of its own
// side instead of changing sign.
fixed_t Clamp32(int64_t v)
{
    return (fixed_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}

// (projection << 16) / depth, saturating.
fixed_t ScaleOf(int64_t depth)
{
    if (depth == 0)
    {
        return INT32_MAX;
    }
    // A depth equal to projection gives FRACUNIT, one pixel per map unit; twice that depth gives
    // 32768, half a pixel.
    return Clamp32(((int64_t)projection << FRACBITS) / depth);
}

// 2^32 / s, saturating for |s| < 5.
int64_t Inverse(int64_t s)
{
    // The quotient for a magnitude of 1 or 2 would not fit 32 bits and 0 cannot divide, so tiny
    // scales get the limit of their sign. A scale of 2.0 (131072) gives 32768, half a voxel per
    // pixel.
    if (std::llabs(s) < 5)
    {
        return s < 0 ? INT32_MIN : INT32_MAX;
    }
    return Clamp32(((int64_t)1 << 32) / s);
}

// Screen corners of the current column: view-space position, scale and
// screen x (16.16).
struct Corner
{
    // Kept in 64 bits because a lateral offset times a pinned scale can go far beyond 32 bits.
    int64_t lateral, depth;
    fixed_t scale;
    int64_t sx;
};

// The outline seen from the eye: left to near carries the A face, near to right the B face, and
// far closes the footprint behind them.
struct ColumnGeometry
{
    int region;
    Corner near, left, right, far;
};

// Region of the eye against column (x, y) and its four corners.
bool ColumnCorners(const visvoxel_t *vv, int x, int y, ColumnGeometry *g)
{
    // The intervals are half open: an eye exactly on the low edge counts as level with the column,
    // one on the high edge as past it.
    const int rx = vx_eye_x < x * FRACUNIT ? 0 : vx_eye_x < (x + 1) * FRACUNIT ? 1 : 2;
    const int ry = vx_eye_y < y * FRACUNIT ? 0 : vx_eye_y < (y + 1) * FRACUNIT ? 1 : 2;
    g->region = 3 * ry + rx;
    // Straight above, below or inside the column there is no nearest corner, so the callers draw
    // nothing for it.
    if (g->region == 4)
    {
        return false;
    }
    // The corners go round the footprint, so neighbouring indices share an edge and stepping by 3
    // or 1 modulo 4 reaches the left or right neighbour.
    static const int du[4] = {0, 0, 1, 1}, dv[4] = {0, 1, 1, 0};
    const int n = NEAR_CORNER[g->region];
    Corner *out[4] = {&g->near, &g->left, &g->far, &g->right};
    // The order matches out: near, left, far, right. Region 0 gives 0, 3, 2, 1.
    const int which[4] = {n, (n + 3) & 3, (n + 2) & 3, (n + 1) & 3};
    for (int i = 0; i < 4; ++i)
    {
        // u and v are whole voxels, so their products with the 16.16 cosine and sine are already
        // 16.16 and need no shift.
        const int64_t u = x + du[which[i]], v = y + dv[which[i]];
        Corner *c = out[i];
        c->lateral = (int64_t)vv->corner_x + u * vv->cos + v * vv->sin;
        c->depth = (int64_t)vv->corner_z + u * vv->sin - v * vv->cos;
        // A corner at or behind the eye would divide into a negative scale and land on the wrong
        // side of the screen; the pinned scale keeps it on its own side.
        c->scale = c->depth > 0 ? ScaleOf(c->depth) : INT32_MAX;
        c->sx = (int64_t)centerxfrac + ((c->lateral * c->scale) >> FRACBITS);
    }
    return true;
}

// a + t(from, to) * (b - a) at screen position X, t saturating.
fixed_t Lerp(int64_t X, int64_t from, int64_t to, fixed_t a, fixed_t b)
{
    // An edge seen end on has no width; returning the end value avoids the division.
    if (to == from)
    {
        return b;
    }
    // Scale goes as one over depth, which changes linearly across the screen along a straight
    // edge, so this blend follows the perspective. With from 10, to 20 and X 15, t is 0.5, and
    // scales 1.0 and 3.0 give 2.0.
    const fixed_t t = FixedDiv(Clamp32(X - from), Clamp32(to - from));
    return Clamp32(a + (((int64_t)t * ((int64_t)b - a)) >> FRACBITS));
}

// The extra row of the offsets table gives the last y its end. Equal entries mean an empty column,
// for which the result equals *end.
const byte *ColumnSlabs(const voxel_t *v, int x, int y, const byte **end)
{
    *end = v->data + v->offsets[(y + 1) * v->xsize + x];
    return v->data + v->offsets[y * v->xsize + x];
}

// Left undefined so that only the two specialisations below can be used: byte pixels and 32-bit
// pixels.
template <bool TRUECOLOR>
struct Pixels;

template <>
struct Pixels<false>
{
    typedef byte pixel;
    static pixel *At(int x, int y) { return ylookup[y] + columnofs[x]; }
    // A tint out of range, such as the -1 of an untinted sector, or one without a table falls back
    // to the full colormap. The result may still be null, which Painter::Init checks.
    static const byte *Base(int tint)
    {
        return tint >= 0 && tint < numcolormaps && colormaps && colormaps[tint] ? colormaps[tint] : fullcolormap;
    }
};

template <>
struct Pixels<true>
{
    typedef pixel32_t pixel;
    static pixel *At(int x, int y) { return ylookup32[y] + columnofs[x]; }
    // The same choice among the 32-bit tables.
    static const pixel32_t *Base(int tint)
    {
        return tint >= 0 && tint < numcolormaps && colormaps32 && colormaps32[tint] ? colormaps32[tint]
                                                                                     : fullcolormap32;
    }
};

// The colour rule of one record: colormap[brightmap[c]][translation[c]],
// with dithering between the light row and the next one.
template <bool TRUECOLOR, bool DITHERED>
struct Painter
{
    typedef typename Pixels<TRUECOLOR>::pixel pixel;
    const pixel *rows[4]; // lit, full-bright, next lit, next full-bright
    const byte *brightmap;
    const byte *translation;

    // Kept beside the rows because ScreenColumnLight rebuilds the lit ones from it for each screen
    // column.
    const pixel *base;

    // Must succeed before any other member is used. It reads the tint and light rows from the
    // record, so ColumnLight has to run first.
    bool Init(const vissprite_t *vis)
    {
        base = Pixels<TRUECOLOR>::Base(vis->tint);
        if (base == nullptr)
        {
            return false;
        }
        // The record stores offsets into the colormap, not pointers, so the same offsets serve
        // whichever tint table was chosen.
        rows[0] = base + vis->colormap[0];
        rows[1] = base + vis->colormap[1];
        rows[2] = base + vis->next_colormap[0];
        rows[3] = base + vis->next_colormap[1];
        brightmap = vis->brightmap ? vis->brightmap : nobrightmap;
        // Without a translation the identity table is used, which lets Put look up every pixel the
        // same way.
        translation = dc_translation ? dc_translation : dummy_translation;
        return true;
    }

    // Radial fog: the light rows of screen column sx at the given scale,
    // from the rows of the column's light level.
    void ScreenColumnLight(int sx, fixed_t scale)
    {
        // Outside radial fog the rows taken from the record by Init stay in force.
        if (!vx_screen_column_light || voxellightoffset == nullptr)
        {
            return;
        }
        const int i = std::clamp(R_GetLightIndex(scale, sx), 0, MAXLIGHTSCALE - 1);
        // Only the lit rows change; the full-bright rows 1 and 3 keep what Init gave them.
        rows[0] = base + voxellightoffset[i];
        // With both lit rows equal, dithering has no effect on them unless a next row is set
        // below.
        rows[2] = rows[0];
        if constexpr (DITHERED)
        {
            // The last scale index has no following row to blend towards.
            if (i < MAXLIGHTSCALE - 1 && voxellight_nextcolormap != nullptr && voxellight_ditherlevel != nullptr)
            {
                const int step = std::clamp(dc_rawlightindex >> LIGHTSCALEDITHERSHIFT, 0, MAXLIGHTSCALEDITHER - 1);
                rows[2] = base + voxellight_nextcolormap[i];
                // Each pattern is a 4 by 4 block of 16 entries, and the mask limits the choice to
                // eight of them.
                dither_pattern = dither_patterns + 16 * (voxellight_ditherlevel[step] & 7);
            }
            else
            {
                dither_pattern = dither_patterns;
            }
        }
    }

    // Does no bounds check: the loops must already have limited x to the record's columns and y to
    // the open rows between the clips.
    void Put(int x, int y, byte c) const
    {
        int row = brightmap[c];
        if constexpr (DITHERED)
        {
            // Moves to the next pair of rows where the pattern holds 1: a full-bright pixel, row
            // 1, then reads row 3. The pattern repeats every four pixels both ways and is tied to
            // the screen, not to the model.
            row += 2 * dither_pattern[(x & 3) * 4 + (y & 3)];
        }
        *Pixels<TRUECOLOR>::At(x, y) = rows[row][translation[c]];
    }
};

// Draws the rows yl to yh of one screen column with the fuzz drawer, which gets its span through
// the dc_ globals. The voxel colours play no part, and an empty span is ignored.
void FuzzRows(int sx, int yl, int yh)
{
    if (yl > yh || R_DrawFuzzColumn == nullptr)
    {
        return;
    }
    dc_x = sx;
    dc_yl = yl;
    dc_yh = yh;
    R_DrawFuzzColumn();
}

// First row at or below a 16.16 screen position. Spans run from CeilRow(top) to CeilRow(bottom) -
// 1, so faces that meet share no row: 10.25 to 13.0 covers rows 11 and 12, and the next face
// starts at 13. Clamping to half the int range leaves room for the - 1.
int CeilRow(int64_t v)
{
    return (int)std::clamp<int64_t>((v + FRACUNIT - 1) >> FRACBITS, INT32_MIN / 2, INT32_MAX / 2);
}

// Draws one model column as solid cubes. For each screen column it finds the scale of the near
// outline and of the far outline; the near one places the side face of a slab, and the strip
// between the two is its top or bottom face.
template <bool TRUECOLOR, bool DITHERED>
void CubesLoop(void)
{
    vissprite_t *vis = vx_record;
    const visvoxel_t *vv = &visvoxels[vis->voxel];
    const voxel_t *v = vv->model;
    ColumnGeometry g;
    if (!ColumnCorners(vv, vx_column_x, vx_column_y, &g))
    {
        return;
    }
    // All four corners are interpolated between, so a single one too close to the eye drops the
    // whole column.
    if (g.near.depth < NEAR_LIMIT || g.left.depth < NEAR_LIMIT || g.right.depth < NEAR_LIMIT ||
        g.far.depth < NEAR_LIMIT)
    {
        return;
    }
    const byte *end;
    const byte *first = ColumnSlabs(v, vx_column_x, vx_column_y, &end);
    if (first >= end)
    {
        return;
    }
    Painter<TRUECOLOR, DITHERED> paint;
    if (!paint.Init(vis))
    {
        return;
    }
    const bool shadow = (vis->thing_flags & MF_SHADOW) != 0;
    // When only one side faces the eye, the near corner can lie further right on the screen than
    // the right corner.
    const int64_t right_limit = std::max(g.near.sx, g.right.sx);
    // A pixel column belongs to the model column if left <= sx < right, so neighbouring model
    // columns do not both claim the same one along a shared edge.
    for (int64_t sx = (g.left.sx + FRACUNIT - 1) >> FRACBITS; (sx << FRACBITS) < right_limit && sx <= vis->x2;
         ++sx)
    {
        if (sx < vis->x1)
        {
            continue;
        }
        const int64_t X = sx << FRACBITS;
        // Scale on the near outline, along the A edge up to the near corner and along the B edge
        // after it.
        const fixed_t ns = X <= g.near.sx ? Lerp(X, g.left.sx, g.near.sx, g.left.scale, g.near.scale)
                                          : Lerp(X, g.near.sx, g.right.sx, g.near.scale, g.right.scale);
        fixed_t fs;
        // Scale on the back outline: left to far, far to right, and, if the near corner sticks out
        // beyond the right one, back from right to near.
        if (X <= g.far.sx)
            fs = Lerp(X, g.left.sx, g.far.sx, g.left.scale, g.far.scale);
        else if (X <= g.right.sx)
            fs = Lerp(X, g.far.sx, g.right.sx, g.far.scale, g.right.scale);
        else
            fs = Lerp(X, g.right.sx, g.near.sx, g.right.scale, g.near.scale);
        const int face = X <= g.near.sx ? A_faces[g.region] : B_faces[g.region];
        const int64_t inv_near = Inverse(ns);
        // The clips name the closed rows on either side: -1 and 200 leave rows 0 to 199 open.
        const int ceil_row = mceilingclip[sx] + 1;
        const int floor_row = mfloorclip[sx] - 1;
        if (floor_row < ceil_row)
        {
            continue;
        }
        const int col = (int)sx;
        paint.ScreenColumnLight(col, ns);

        // The step is the three header bytes plus n colours. The decoder has checked that each
        // slab ends inside its column, so the walk meets end exactly.
        for (const byte *slab = first; slab < end; slab += 3 + slab[1])
        {
            const int top_z = slab[0], n = slab[1], bits = slab[2];
            // An empty slab has no colours, so colours[n - 1] would point into its header.
            if (n == 0)
            {
                continue;
            }
            const byte *colours = slab + 3;
            // Height of the slab's top above the eye; top_z counts down from the top of the model.
            // With world_top 56, viewz 41 and top_z 20, G is -5: the top lies below the eye and
            // can be seen.
            const int64_t G = (int64_t)vis->world_top - viewz - (int64_t)top_z * FRACUNIT;
            const int64_t near_top = (int64_t)centeryfrac - ((G * ns) >> FRACBITS);
            // A voxel is one map unit high, so it covers ns on the screen.
            const int64_t near_bottom = near_top + (int64_t)n * ns;
            const int64_t top = std::max<int64_t>(near_top, (int64_t)ceil_row << FRACBITS);
            const int64_t bottom = std::min<int64_t>(near_bottom, ((int64_t)floor_row + 1) << FRACBITS);

            // Top or bottom face first.
            if (!shadow)
            {
                // The eye is above the slab, so its top shows as the strip from the far edge down
                // to the near edge, in the colour of the first voxel.
                if ((bits & FACE_TOP) && G < 0)
                {
                    const int64_t far_top = (int64_t)centeryfrac - ((G * fs) >> FRACBITS);
                    const int y1 = std::max(CeilRow(far_top), ceil_row);
                    const int y2 = std::min(CeilRow(top) - 1, floor_row);
                    for (int y = y1; y <= y2; ++y)
                        paint.Put(col, y, colours[0]);
                }
                else if ((bits & FACE_BOTTOM) && (int64_t)n * FRACUNIT < G)
                {
                    // The eye is under the slab: the strip runs from the near bottom edge down to
                    // the far one, in the colour of the last voxel.
                    const int64_t far_bottom =
                        (int64_t)centeryfrac - (((G - (int64_t)n * FRACUNIT) * fs) >> FRACBITS);
                    const int y1 = std::max(CeilRow(bottom), ceil_row);
                    const int y2 = std::min(CeilRow(far_bottom) - 1, floor_row);
                    for (int y = y1; y <= y2; ++y)
                        paint.Put(col, y, colours[n - 1]);
                }
            }

            // Side face.
            if ((bits & face) && top < ((int64_t)floor_row + 1) << FRACBITS && bottom > (int64_t)ceil_row << FRACBITS)
            {
                const int y1 = std::max(CeilRow(top), ceil_row);
                const int y2 = std::min(CeilRow(bottom) - 1, floor_row);
                if (shadow)
                {
                    FuzzRows(col, y1, y2);
                    continue;
                }
                for (int y = y1; y <= y2; ++y)
                {
                    // Measured from the unclipped top, so a slab cut off by the ceiling clip still
                    // shows the right voxels in the rows that are left.
                    const int64_t below = ((int64_t)y << FRACBITS) - near_top;
                    // Both factors are 16.16, so the shift by 32 leaves whole voxels: 5 rows down
                    // at scale 2.0 is 2.5, voxel 2. The clamp keeps rounding at the ends inside
                    // the slab.
                    const int64_t voxel = std::clamp<int64_t>((below * inv_near) >> 32, 0, n - 1);
                    paint.Put(col, y, colours[voxel]);
                }
            }
        }
    }
}

// Cheaper form of CubesLoop: the scales are fixed for the whole model column, so every slab has
// the same top and bottom in each screen column and its faces merge into one rectangle.
template <bool TRUECOLOR, bool DITHERED>
void BoundedLoop(void)
{
    vissprite_t *vis = vx_record;
    const visvoxel_t *vv = &visvoxels[vis->voxel];
    const voxel_t *v = vv->model;
    ColumnGeometry g;
    // Only the near corner has to be far enough away here, since no scale is interpolated between
    // corners.
    if (!ColumnCorners(vv, vx_column_x, vx_column_y, &g) || g.near.depth < NEAR_LIMIT)
    {
        return;
    }
    const byte *end;
    const byte *first = ColumnSlabs(v, vx_column_x, vx_column_y, &end);
    if (first >= end)
    {
        return;
    }
    Painter<TRUECOLOR, DITHERED> paint;
    if (!paint.Init(vis))
    {
        return;
    }
    const bool shadow = (vis->thing_flags & MF_SHADOW) != 0;
    // N is the largest scale of the front corners and f the smallest of the outline; together they
    // bound the height a slab can take up.
    const fixed_t N = std::max({g.near.scale, g.left.scale, g.right.scale});
    const fixed_t f = g.far.depth > 0 ? std::min({g.left.scale, g.right.scale, g.far.scale})
                                      : std::min(g.left.scale, g.right.scale);
    // The rectangle mixes both scales, so voxels are stepped at their mean: with N 3.0 and f 2.0,
    // a row 6 pixels below the top falls on voxel 2.
    const int64_t m = ((int64_t)N + f) / 2;
    const int64_t inv_m = Inverse(m);
    // One rectangle stands for both visible sides, so their bits are joined.
    const int F = A_faces[g.region] | B_faces[g.region];
    const int64_t right_limit = std::max(g.near.sx, g.right.sx);
    for (int64_t sx = std::max<int64_t>((g.left.sx + FRACUNIT - 1) >> FRACBITS, vis->x1);
         (sx << FRACBITS) < right_limit && sx <= vis->x2; ++sx)
    {
        const int ceil_row = mceilingclip[sx] + 1;
        const int floor_row = mfloorclip[sx] - 1;
        if (floor_row < ceil_row)
        {
            continue;
        }
        const int col = (int)sx;
        paint.ScreenColumnLight(col, N);
        for (const byte *slab = first; slab < end; slab += 3 + slab[1])
        {
            const int top_z = slab[0], n = slab[1], bits = slab[2];
            if (n == 0)
            {
                continue;
            }
            const byte *colours = slab + 3;
            const int64_t G = (int64_t)vis->world_top - viewz - (int64_t)top_z * FRACUNIT;
            const int64_t GB = G - (int64_t)n * FRACUNIT;
            // With the eye level with the slab both ends use the near scale, which gives the
            // tallest extent.
            fixed_t top_scale = N, bottom_scale = N;
            int need = F;
            if (G < 0)
            {
                need = F | FACE_TOP;
                // Taking the top at the far scale stretches the rectangle over the top face: with
                // G -5 and f 2.0 it starts 10 rows below the centre instead of 15 at N 3.0.
                top_scale = f;
            }
            else if (GB > 0)
            {
                need = F | FACE_BOTTOM;
                // Likewise the bottom reaches down to the far edge, so that the underside is
                // covered.
                bottom_scale = f;
            }
            // None of the slab's exposed faces is turned to the eye.
            if (!(bits & need))
            {
                continue;
            }
            const int64_t top = (int64_t)centeryfrac - ((G * top_scale) >> FRACBITS);
            const int64_t bottom = (int64_t)centeryfrac - ((GB * bottom_scale) >> FRACBITS);
            const int y1 = std::max(CeilRow(top), ceil_row);
            const int y2 = std::min(CeilRow(bottom) - 1, floor_row);
            // Relies on slabs being stored from top to bottom: once one starts below the open
            // rows, the rest of the column does too.
            if (CeilRow(top) > floor_row)
            {
                break;
            }
            if (y2 < ceil_row || y1 > y2)
            {
                continue;
            }
            if (shadow)
            {
                FuzzRows(col, y1, y2);
                continue;
            }
            for (int y = y1; y <= y2; ++y)
            {
                const int64_t below = ((int64_t)y << FRACBITS) - top;
                const int64_t voxel = std::clamp<int64_t>((below * inv_m) >> 32, 0, n - 1);
                paint.Put(col, y, colours[voxel]);
            }
        }
    }
}

// The shared angle of spinning weapon pickups.
angle_t spin_angle, spin_oldangle;
// No tic counted up from 0 matches this, so the first call sets the angle.
int spin_tic = -1;

// All spinning things share this angle. It moves on once per game tic however many things ask,
// otherwise the old and new angles would become equal within a tic and the interpolation would
// stop.
angle_t SpinAngle(void)
{
    if (gametic != spin_tic)
    {
        spin_tic = gametic;
        spin_oldangle = spin_angle;
        // Nearly a full turn in 90 tics: tic 45 gives 2147483520, just under ANG180. The unsigned
        // product wraps, which is what an angle needs.
        spin_angle = (angle_t)((uint32_t)leveltime * ((0xFFFFFFFFu - 255u) / 90u));
    }
    if (uncapped)
    {
        return R_InterpolateThingAngle(spin_oldangle, spin_angle, fractionaltic / 65536.0);
    }
    return spin_angle;
}

// Appends a record and returns its index; the caller fills it in. The capacity starts at 128 and
// doubles, and growing may move the array, so a pointer into visvoxels must not be kept across
// this call.
int NewVisVoxel(void)
{
    if (num_visvoxels == num_visvoxels_alloc)
    {
        num_visvoxels_alloc = num_visvoxels_alloc ? num_visvoxels_alloc * 2 : 128;
        visvoxels = static_cast<visvoxel_t *>(
            Z_Realloc(visvoxels, sizeof(visvoxel_t) * (size_t)num_visvoxels_alloc, TAG_STATIC));
    }
    return num_visvoxels++;
}

} // namespace

// Plain functions around the templates, so that each variant can be stored in a drawer_func_t
// pointer.
void DrawColumnCubesLoop8(void) { CubesLoop<false, false>(); }
void DrawColumnCubesLoop32(void) { CubesLoop<true, false>(); }
void DrawColumnCubesLoopDithered8(void) { CubesLoop<false, true>(); }
void DrawColumnCubesLoopDithered32(void) { CubesLoop<true, true>(); }
void DrawColumnBoundedLoop8(void) { BoundedLoop<false, false>(); }
void DrawColumnBoundedLoop32(void) { BoundedLoop<true, false>(); }
void DrawColumnBoundedLoopDithered8(void) { BoundedLoop<false, true>(); }
void DrawColumnBoundedLoopDithered32(void) { BoundedLoop<true, true>(); }

// The light of one model column.  With per-column thing lighting the
// sector under the column's centre gives the record its light level and
// tint; without radial fog one scale index then sets the record's light
// rows, with radial fog the loops pick the index per screen column from the
// level's rows.  Otherwise the record's own light stands.
static void ColumnLight(void)
{
    vissprite_t *vis = vx_record;
    // Cleared first, or the choice made for an earlier column would carry over into one that
    // returns below.
    vx_screen_column_light = false;
    // Shadows are drawn as fuzz, and the fixed and unlit cases keep the light rows already in the
    // record.
    if ((vis->thing_flags & MF_SHADOW) || fixedcolormapoffset != 0 || (vis->flags & VIS_NOLIGHT) ||
        scalelightoffset == nullptr)
    {
        return;
    }
    const bool fog = do_radial_fog && !(vis->flags & VIS_FULLBRIGHT);
    const bool per_column = !strictmode && thing_lighting_mode == 2;
    if (!fog && !per_column)
    {
        if (dithered_lighting)
        {
            // The pattern is global and other records change it, so it is chosen again from the
            // level stored at projection.
            dither_pattern = dither_patterns + 16 * (vis->dither_level & 7);
        }
        return;
    }

    const visvoxel_t *vv = &visvoxels[vis->voxel];
    const voxel_t *v = vv->model;
    int level = std::clamp<int>(vis->light_level, 0, LIGHTLEVELS - 1);
    if (per_column)
    {
        // The column centre in model units relative to the pivot, turned
        // back into the map (the inverse of the eye's turn into the model).
        const unsigned a = (vv->angle + ANG90) >> ANGLETOFINESHIFT;
        // The turn used here is its own inverse, so the same cosine and sine that VX_DrawVoxel
        // uses to bring the eye into the model take the column back out to the map.
        const int64_t c = finecosine[a], s = finesine[a];
        // Half a unit moves from the column's edge to its centre: column 3 with a pivot of 4.0
        // lies at -0.5.
        const int64_t mx = (int64_t)vx_column_x * FRACUNIT + FRACUNIT / 2 - v->xpivot;
        const int64_t my = (int64_t)vx_column_y * FRACUNIT + FRACUNIT / 2 - v->ypivot;
        const fixed_t px = (fixed_t)(uint32_t)((int64_t)vis->world_x + ((mx * c) >> FRACBITS) + ((my * s) >> FRACBITS));
        const fixed_t py = (fixed_t)(uint32_t)((int64_t)vis->world_y + ((mx * s) >> FRACBITS) - ((my * c) >> FRACBITS));
        const subsector_t *sub = R_PointInSubsector(px, py);
        if (sub != nullptr && sub->sector != nullptr)
        {
            int light = 0, tint = -1;
            // A tint set on the thing itself outranks that of the sector, so it is neither asked
            // for nor replaced.
            R_GetLightLevelAndTintInSector(sub->sector, 0, &light, (vis->flags & VIS_TINTED) ? nullptr : &tint);
            level = (vis->flags & VIS_FULLBRIGHT) ? LIGHTLEVELS - 1
                                                   : std::clamp((light >> LIGHTSEGSHIFT) + extralight, 0, LIGHTLEVELS - 1);
            // Written to the record because Painter::Init takes the tint from there right
            // afterwards.
            vis->light_level = (uint8_t)level;
            if (!(vis->flags & VIS_TINTED))
            {
                vis->tint = tint;
            }
        }
    }

    const bool dither = dithered_lighting && scalelight_nextcolormap != nullptr && scalelight_ditherlevel != nullptr;
    if (fog)
    {
        // Hands over the whole scale-index row of this level; ScreenColumnLight then picks the
        // entry for each screen column.
        voxellightoffset = scalelightoffset[level];
        voxellight_nextcolormap = dither ? scalelight_nextcolormap[level] : nullptr;
        voxellight_ditherlevel = dither ? scalelight_ditherlevel[level] : nullptr;
        vx_screen_column_light = true;
        return;
    }

    // One index for the whole column, from the scale of its centre.
    int i = 0, raw = 0;
    // Without diminishing lighting the index stays 0, and distance does not affect the light.
    if (strictmode || diminishing_lighting)
    {
        // Twice the column plus one, halved, is its centre: column 3 counts as 7 / 2 = 3.5 steps
        // along the axis.
        const int64_t depth = (int64_t)vv->corner_z + ((2 * (int64_t)vx_column_x + 1) * vv->sin) / 2 -
                              ((2 * (int64_t)vx_column_y + 1) * vv->cos) / 2;
        i = std::clamp(R_GetLightIndex(depth > 0 ? ScaleOf(depth) : INT32_MAX, 0), 0, MAXLIGHTSCALE - 1);
        raw = dc_rawlightindex;
    }
    vis->colormap[0] = scalelightoffset[level][i];
    // Equal rows make dithering harmless until a real next row replaces this one.
    vis->next_colormap[0] = vis->colormap[0];
    if (dithered_lighting)
    {
        dither_pattern = dither_patterns;
        if (dither && i < MAXLIGHTSCALE - 1)
        {
            vis->next_colormap[0] = scalelight_nextcolormap[level][i];
            dither_pattern = dither_patterns +
                             16 * (scalelight_ditherlevel[level][std::clamp(raw >> LIGHTSCALEDITHERSHIFT, 0,
                                                                            MAXLIGHTSCALEDITHER - 1)] &
                                   7);
        }
    }
}

// The light comes first because the loop's painter copies the record's rows and tint when it
// starts.
void VX_DrawColumnCubes(void)
{
    ColumnLight();
    DrawColumnCubesLoop();
}

void VX_DrawColumnBounded(void)
{
    ColumnLight();
    DrawColumnBoundedLoop();
}

// Has to be called again whenever true colour, dithering or the bounded mode changes, since the
// drawers are reached only through the pointers set here.
void VX_SetVoxelRenderingMode(void)
{
    if (truecolor_rendering)
    {
        DrawColumnCubesLoop = dithered_lighting ? DrawColumnCubesLoopDithered32 : DrawColumnCubesLoop32;
        DrawColumnBoundedLoop = dithered_lighting ? DrawColumnBoundedLoopDithered32 : DrawColumnBoundedLoop32;
    }
    else
    {
        DrawColumnCubesLoop = dithered_lighting ? DrawColumnCubesLoopDithered8 : DrawColumnCubesLoop8;
        DrawColumnBoundedLoop = dithered_lighting ? DrawColumnBoundedLoopDithered8 : DrawColumnBoundedLoop8;
    }
    VX_DrawColumn = bounded_voxels_rendering ? VX_DrawColumnBounded : VX_DrawColumnCubes;
}

// Draws the half of the block farther from the eye by recursion and goes on with the nearer half
// in the loop, so near columns paint over far ones. Splitting the longer side keeps the recursion
// shallow.
void VX_RecursiveDraw(vissprite_t *record, int x, int y, int w, int h)
{
    while (w > 1 || h > 1)
    {
        if (w >= h)
        {
            const int low = w / 2, high = (w + 1) / 2;
            // Compares the eye with the middle of the block in 16.16: x 4 and w 6 give 14 << 15,
            // which is 7.0. At or past it, the low half is the farther one.
            if (((int64_t)(w + 2 * x) << 15) <= vx_eye_x)
            {
                VX_RecursiveDraw(record, x, y, low, h);
                x += low;
                w = high;
            }
            else
            {
                VX_RecursiveDraw(record, x + low, y, high, h);
                w = low;
            }
        }
        else
        {
            const int low = h / 2, high = (h + 1) / 2;
            if (((int64_t)(h + 2 * y) << 15) <= vx_eye_y)
            {
                VX_RecursiveDraw(record, x, y, w, low);
                y += low;
                h = high;
            }
            else
            {
                VX_RecursiveDraw(record, x, y + low, w, high);
                h = low;
            }
        }
    }
    // A block with no width or height ends up here and draws nothing.
    if (w == 1 && h == 1)
    {
        vx_record = record;
        vx_column_x = x;
        vx_column_y = y;
        VX_DrawColumn();
    }
}

// Draws one projected model. mfloorclip and mceilingclip must already hold the clips of the
// record's columns; x1 and x2 are narrowed in the record itself.
void VX_DrawVoxel(vissprite_t *vis)
{
    if (vis->voxel < 0 || vis->voxel >= num_visvoxels)
    {
        return;
    }
    // 1. Narrow past columns with no visible row.
    while (vis->x1 <= vis->x2 && mfloorclip[vis->x1] - mceilingclip[vis->x1] <= 1)
        vis->x1++;
    // A difference of 1 means the clips touch: 9 and 10 leave no row between them, 9 and 11 leave
    // row 10.
    while (vis->x2 >= vis->x1 && mfloorclip[vis->x2] - mceilingclip[vis->x2] <= 1)
        vis->x2--;
    if (vis->x1 > vis->x2)
    {
        return;
    }

    // 2. Colour translation.
    const bool shadow = (vis->thing_flags & MF_SHADOW) != 0;
    // The colour index is used only within 0 to 13 and if its table exists; otherwise, and for
    // shadows, the colours stay as they are.
    if (vis->thing_flags_extra & 1)
    {
        const int blood = vis->blood_color;
        dc_translation = shadow || blood < 0 || blood >= 14 || red2col[blood] == nullptr ? dummy_translation
                                                                                        : red2col[blood];
    }
    else if ((vis->thing_flags & MF_TRANSLATION) && !shadow)
    {
        // The two bits hold 1 to 3 and the tables start at 1, hence the 256 taken off: value 2
        // uses the second table.
        dc_translation = translationtables + 256 * (((uint32_t)vis->thing_flags >> 26) & 3) - 256;
    }
    else
    {
        dc_translation = dummy_translation;
    }

    // 3. The eye in model coordinates.
    const visvoxel_t *vv = &visvoxels[vis->voxel];
    const voxel_t *v = vv->model;
    const unsigned a = (vv->angle + ANG90) >> ANGLETOFINESHIFT;
    const int64_t c = finecosine[a], s = finesine[a];
    const int64_t ex = (int64_t)viewx - vis->world_x, ey = (int64_t)viewy - vis->world_y;
    // The offset from the thing is turned into the model's axes and moved by the pivot, which
    // gives the same units as the column indices that VX_RecursiveDraw and ColumnCorners compare
    // it with.
    vx_eye_x = Clamp32(((ex * c) >> FRACBITS) + v->xpivot + ((ey * s) >> FRACBITS));
    vx_eye_y = Clamp32(((ex * s) >> FRACBITS) + v->ypivot - ((ey * c) >> FRACBITS));

    // 4.
    VX_RecursiveDraw(vis, 0, 0, v->xsize, v->ysize);
    // Drops the table so that it does not stay set for whatever is drawn next.
    dc_translation = nullptr;
}

// Returns false if the thing is not taken on here: no model, models off, or too far away. True
// means it has been dealt with, even when it was culled and no record was made. All culling comes
// before the records are allocated, so a rejected thing leaves nothing behind.
bool VX_ProjectVoxel(mobj_t *thing, int lightlevel)
{
    // 1.
    if (strictmode || !voxels_rendering || all_voxels == nullptr || (unsigned)thing->sprite >= (unsigned)num_sprites)
    {
        return false;
    }
    // Removes the full-bright bit 0x8000, which is tested separately for the light.
    const int frame = thing->frame & 0x7FFF;
    if (frame >= VX_MAX_FRAMES || all_voxels[thing->sprite] == nullptr || all_voxels[thing->sprite][frame] == nullptr)
    {
        return false;
    }
    voxel_t *v = all_voxels[thing->sprite][frame];

    // 2. The view player's own thing.
    if (viewplayer != nullptr && thing == viewplayer->mo && !chasecam_on &&
        !(freecam_on && gamestate == GAMESTATE_LEVEL))
    {
        // In first person the player's own body would fill the view, so it counts as handled but
        // is not drawn.
        return true;
    }

    // 3. Position and distance.
    fixed_t x = thing->x, y = thing->y, z = thing->z;
    angle_t own_angle = thing->angle;
    if (uncapped && thing->interp == 1 && G_LevelClockRan(oldleveltime, leveltime))
    {
        x = FixedLerp(thing->oldx, thing->x, fractionaltic);
        y = FixedLerp(thing->oldy, thing->y, fractionaltic);
        z = FixedLerp(thing->oldz, thing->z, fractionaltic);
        own_angle = R_InterpolateThingAngle(thing->oldangle, thing->angle, fractionaltic / 65536.0);
    }
    // Differences are taken in 64 bits, since map coordinates at opposite ends would overflow 32.
    const int64_t tr_x = (int64_t)x - viewx, tr_y = (int64_t)y - viewy;
    if (std::llabs(tr_x) > vx_max_dist || std::llabs(tr_y) > vx_max_dist)
    {
        return false;
    }

    // 4. Depth and scale.
    const int64_t tz = ((tr_x * viewcos) >> FRACBITS) + ((tr_y * viewsin) >> FRACBITS);
    // Positive to the right: looking east, a thing 10 units south has tx 10.
    const int64_t tx = ((tr_x * viewsin) >> FRACBITS) - ((tr_y * viewcos) >> FRACBITS);
    fixed_t scale;
    if (tz < NEAR_LIMIT)
    {
        // The centre may be behind the eye while part of the model still reaches into view, so up
        // to 64 units are allowed.
        if (tz < -64 * FRACUNIT)
        {
            return true;
        }
        scale = Clamp32(15000 * (int64_t)FRACUNIT - tz);
    }
    else
    {
        // Skipped within 64 units, where a wide model can reach into view from a centre well
        // outside it. With a slope of 4, depth 100 and an offset of 500 is culled, as 100 < 125.
        if (tz > 64 * FRACUNIT && max_project_slope > 0 && tz < std::llabs(tx) / max_project_slope)
        {
            return true;
        }
        scale = ScaleOf(tz);
    }

    // 5. Model angle.
    const int sprite = thing->sprite;
    angle_t angle;
    if (sprite == 70 || sprite == 71 || sprite == 73 || sprite == 74)
    {
        // Turns these sprites towards the eye's position.
        angle = R_PointToAngle(x, y) + ANG180;
    }
    else if (sprite >= 87 && sprite <= 93 && !(thing->flags & MF_DROPPED))
    {
        angle = SpinAngle();
    }
    else if (thing->flags & (MF_DROPPED | MF_SPECIAL))
    {
        // Faces against the view direction, so all such things stand parallel to the screen
        // wherever they are.
        angle = viewangle + ANG180;
    }
    else
    {
        angle = own_angle;
    }
    // A model facing the viewer gives r = 0: its x axis then runs across the screen and its y axis
    // towards the eye.
    const angle_t r = angle - viewangle - ANG180;
    const fixed_t cs = finecosine[r >> ANGLETOFINESHIFT], sn = finesine[r >> ANGLETOFINESHIFT];

    // 6. Corners.
    const int64_t ax = tx - (((int64_t)v->xpivot * cs) >> FRACBITS) - (((int64_t)v->ypivot * sn) >> FRACBITS);
    // Corner a is model (0, 0), found by stepping back from the thing by the turned pivot. The
    // others add ysize (b), xsize (c) or both (d).
    const int64_t az = tz - (((int64_t)v->xpivot * sn) >> FRACBITS) + (((int64_t)v->ypivot * cs) >> FRACBITS);
    const int64_t bx = ax + (int64_t)v->ysize * sn, bz = az - (int64_t)v->ysize * cs;
    const int64_t cx = ax + (int64_t)v->xsize * cs, cz = az + (int64_t)v->xsize * sn;
    const int64_t dx = bx + (int64_t)v->xsize * cs, dz = bz + (int64_t)v->xsize * sn;
    const int64_t lat[4] = {ax, bx, cx, dx}, dep[4] = {az, bz, cz, dz};
    if (az < NEAR_LIMIT && bz < NEAR_LIMIT && cz < NEAR_LIMIT && dz < NEAR_LIMIT)
    {
        return true;
    }

    // 7. Side culling against the two lines through the eye.
    const unsigned ca = vx_clipangle >> ANGLETOFINESHIFT;
    // Lines through the eye in lateral and depth coordinates, where side 1 is outside the view. A
    // model is dropped only if all four corners lie outside the same line; one that spans the view
    // has corners outside different lines and stays.
    const node_t sides[2] = {
        {0, 0, -(finecosine[ca] >> 4), finesine[ca] >> 4, {}, {}},
        {0, 0, -(finecosine[ca] >> 4), -(finesine[ca] >> 4), {}, {}},
    };
    for (const node_t &side : sides)
    {
        bool all = true;
        for (int i = 0; i < 4 && all; ++i)
        {
            all = R_PointOnSide(Clamp32(lat[i]), Clamp32(dep[i]), &side) == 1;
        }
        if (all)
        {
            return true;
        }
    }

    // 8. Columns.
    int64_t x1 = 0, x2 = viewwidth - 1;
    bool near = false;
    for (int i = 0; i < 4; ++i)
        near |= dep[i] < NEAR_LIMIT;
    if (!near)
    {
        int64_t lo = INT64_MAX, hi = INT64_MIN;
        for (int i = 0; i < 4; ++i)
        {
            const int64_t sx = ((int64_t)centerxfrac + ((ScaleOf(dep[i]) * lat[i]) >> FRACBITS)) >> FRACBITS;
            lo = std::min(lo, sx);
            hi = std::max(hi, sx);
        }
        x1 = std::max<int64_t>(0, lo);
        x2 = std::min<int64_t>(viewwidth - 1, hi);
    }
    if (x2 < x1)
    {
        return true;
    }

    // 9. The records.
    const int vv = NewVisVoxel();
    visvoxels[vv] = {v, angle, Clamp32(ax), Clamp32(az), cs, sn};
    // The reference is taken only after the new index has been handed out.
    const int vi = R_NewVisSpriteIndex();
    vissprite_t &vis = vissprites[vi];
    memset(&vis, 0, sizeof(vis));
    vis.voxel = vv;
    vis.x1 = (int32_t)x1;
    vis.x2 = (int32_t)x2;
    vis.world_x = x;
    vis.world_y = y;
    vis.world_bottom = z;
    // Slab heights count down from the top, so the pivot is added to find it: a pivot of 40 on a
    // floor at 0 puts the top at 40.
    vis.world_top = Clamp32((int64_t)z + v->zpivot);
    vis.scale = vis.y_scale = scale;
    vis.thing_flags = (int32_t)thing->flags;
    vis.thing_flags2 = (int32_t)thing->flags2;
    vis.thing_flags_extra = (int32_t)thing->flags_extra;
    vis.blood_color = thing->bloodcolor;
    const sector_t *sector = thing->subsector != nullptr ? thing->subsector->sector : nullptr;
    vis.height_sector = sector != nullptr && sector->heightsec >= 0 && sector->heightsec < numsectors
                            ? sector->heightsec
                            : -1;
    vis.light_level = (uint8_t)std::clamp(lightlevel >> LIGHTSEGSHIFT, 0, 255);
    vis.patch = -1;
    vis.tranmap = nullptr;
    // The thing's own tint comes first, then that of the sector lighting the floor, then that of
    // its own sector; -1 is none.
    if (thing->tint >= 0)
    {
        vis.tint = thing->tint;
        vis.flags |= VIS_TINTED;
    }
    else if (sector != nullptr && sector->floorlightsec >= 0 && sector->floorlightsec < numsectors)
    {
        vis.tint = sectors[sector->floorlightsec].tint;
    }
    else
    {
        vis.tint = sector != nullptr ? sector->tint : -1;
    }

    // 10. Light.
    if (thing->flags & MF_SHADOW)
    {
        vis.colormap[0] = vis.colormap[1] = 0;
    }
    else if (fixedcolormapoffset != 0)
    {
        vis.colormap[0] = vis.colormap[1] = fixedcolormapoffset;
        // The next rows match as well, so dithering cannot change a fixed colormap.
        vis.next_colormap[0] = vis.next_colormap[1] = fixedcolormapoffset;
    }
    else if (thing->frame & 0x8000)
    {
        vis.colormap[0] = vis.colormap[1] = 0;
        vis.flags |= VIS_FULLBRIGHT;
    }
    else
    {
        int l;
        if (!strictmode && thing_lighting_mode == 1)
            l = R_CalculateHitboxLightLevel(x, y, thing->radius, 0) >> LIGHTSEGSHIFT;
        else if (demo_version <= 202 && sector != nullptr)
            l = sector->lightlevel >> LIGHTSEGSHIFT;
        else
            l = lightlevel >> LIGHTSEGSHIFT;
        l = std::clamp(l + extralight, 0, LIGHTLEVELS - 1);
        // Kept for ColumnLight, which starts from this level under radial fog.
        vis.light_level = (uint8_t)l;
        int i = 0, raw = 0;
        if (strictmode || diminishing_lighting)
        {
            i = std::clamp(R_GetLightIndex(scale, 0), 0, MAXLIGHTSCALE - 1);
            raw = dc_rawlightindex;
        }
        vis.colormap[0] = scalelightoffset ? scalelightoffset[l][i] : 0;
        vis.colormap[1] = 0;
        if (dithered_lighting && scalelight_nextcolormap != nullptr && i < MAXLIGHTSCALE - 1)
        {
            // The next row and the dither level go together; ColumnLight turns the level into a
            // pattern when the record is drawn.
            vis.next_colormap[0] = scalelight_nextcolormap[l][i];
            vis.dither_level =
                scalelight_ditherlevel[l][std::clamp(raw >> LIGHTSCALEDITHERSHIFT, 0, MAXLIGHTSCALEDITHER - 1)];
        }
        else
        {
            vis.next_colormap[0] = vis.colormap[0];
        }
    }

    // 11. Brightmap.
    vis.brightmap = nobrightmap;
    // Strict mode ignores the user's brightmap setting and goes by force_brightmaps alone.
    if ((strictmode ? force_brightmaps : (brightmaps || force_brightmaps)) && sprites_bm != nullptr &&
        sprites_bm[sprite] != nullptr)
    {
        vis.brightmap = sprites_bm[sprite];
    }

    // 12. Crosshair lock-on.
    if (!strictmode && hud_crosshair_lockon && thing == crosshair_target)
    {
        const int64_t sx = (((tx * scale) >> FRACBITS) + centerxfrac) >> FRACBITS;
        // Aims at half the thing's height, not at the middle of the model.
        const int64_t sy = ((((int64_t)viewz - z - thing->height / 2) * scale >> FRACBITS) + centeryfrac) >> FRACBITS;
        HU_UpdateCrosshairLock((int)std::clamp<int64_t>(sx, 0, viewwidth - 1),
                               (int)std::clamp<int64_t>(sy, 0, viewheight - 1));
        // Cleared once served, so the lock is not updated again for the same target.
        crosshair_target = nullptr;
    }
    return true;
}
