// Walls.  R_StoreWallRange draws one seg between two screen columns: the
// upper, lower and one-sided middle textures column by column, the floor and
// ceiling rows above and below them into the current visplanes, the open
// window of each column for everything farther away, and a drawseg that the
// masked pass later clips sprites against.  R_RenderMaskedSegRange draws the
// masked middle textures of two-sided lines in that pass.  The wall heights
// are kept in 64 bits with a precision chosen by the sector's height, so
// tall sectors and near walls neither overflow nor lose their rows.
#include "render/r_segs.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/i_system.h"
#include "core/m_fixed.h"
#include "state/d_state.h"
#include "render/r_colormap.h"
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_draw_queue.h"
#include "render/r_geom.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "core/r_tables.h"
#include "screens/st_stuff.h"
#include "render/r_tranmap.h"
#include "render/r_settings.h"
#include "render/r_bsp.h"

// R_StoreWallRange turns a seg and its column range into shared globals: distance, scale, edge
// rows, textures and plane marks. R_RenderSegLoop then steps these from left to right, drawing
// columns and narrowing ceilingclip and floorclip, and afterwards the narrowed rows are copied
// into the openings for the drawseg. R_RenderMaskedSegRange later picks up the drawseg, its scales
// and its saved texture columns. Both paths choose a light table with SetPartLight before
// R_CalculateLighting reads it, unless a fixed colormap is set. As curline, sidedef and the rw_
// values are shared, one wall must be finished before the next begins.
drawseg_t *drawsegs;
// The next free record. It advances at the very end of R_StoreWallRange, so a wall given up
// halfway leaves its slot to be reused.
drawseg_t *ds_p;
int maxdrawsegs;
// Next free entry of the openings, where saved texture columns and clip rows are packed one after
// another. Null means that the next wall starts again at the beginning.
int *lastopening;

side_t *sidedef;
int rw_x, rw_stopx;
angle_t rw_centerangle;
fixed_t rw_offset;
fixed_t rw_scale, rw_scalestep;
int rw_lightlevel;
fixed_t rw_toptexturemid, rw_midtexturemid, rw_bottomtexturemid;
// Screen rows of the wall edges with heightbits fraction bits, moved on by the matching step after
// a column.
int64_t topfrac, bottomfrac, pixhigh, pixlow;
fixed_t topstep, bottomstep, pixhighstep, pixlowstep;
// Heights relative to the eye. They start with 16 fraction bits and lose invhgtbits of them inside
// R_StoreWallRange, once the texture positions have been taken.
int64_t worldtop, worldbottom, worldhigh, worldlow;
int toptexture, midtexture, bottomtexture;
int maskedtexture;
// Stored minus the first column of the wall, so that it is indexed directly by screen column.
// Entries outside the wall's range must not be touched.
int *maskedtexturecol;
int markfloor, markceiling;
int didsolidcol;
// heightbits and invhgtbits add up to FRACBITS, and heightunit is one whole row.
int heightbits = 12, heightunit = 1 << 12, invhgtbits = 4;
const int *walllightoffset;
const int *walllight_nextcolormap;
const byte *walllight_ditherlevel;

fixed_t spryscale;
int64_t sprtopscreen;
int *mfloorclip, *mceilingclip;

// The arguments of R_CalculateLighting, kept here because the CalculateLighting it calls takes
// none.
int lighting_tint;
fixed_t lighting_scale;
int lighting_x;

// Indexed by R_PrecisionIndex. From one entry to the next either the scale limit halves or a
// fraction bit is dropped, so taller sectors trade precision for range.
const scale_values_t scale_values[8] = {
    {2048 * FRACUNIT, 12}, {1024 * FRACUNIT, 12}, {1024 * FRACUNIT, 11}, {512 * FRACUNIT, 11},
    {512 * FRACUNIT, 10},  {256 * FRACUNIT, 10},  {256 * FRACUNIT, 9},   {128 * FRACUNIT, 9},
};

namespace
{

// Side flag bits of the per-part absolute lights.
constexpr int SF_LIGHTABSOLUTE = 1;
constexpr int SF_LIGHTABSOLUTE_TOP = 2;
constexpr int SF_LIGHTABSOLUTE_MID = 4;
constexpr int SF_LIGHTABSOLUTE_BOTTOM = 8;
// Side bits that keep the planes of a middle-textured line marked.
constexpr int SF_MARKPLANES = 0x40 | 0x80;

// The order must match the two arrays in SetPartLight, which are indexed by part.
enum wallpart_t
{
    PART_TOP,
    PART_MID,
    PART_BOTTOM,
};

// Height of the previous wall (shared by all walls).
int64_t last_wall_height = -1;
// Tint colormap and brightmap use of the current wall.
int wall_tint;
bool wall_brightmaps;

// Holds values beyond 32 bits at the nearest limit; a plain cast could turn a very large distance
// or step into one of the opposite sign.
fixed_t Saturate(int64_t v)
{
    return fixed_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A power of two shares no bit with the number below it: 128 & 127 is 0, while 96 & 95 leaves 64.
// Zero and negative values are refused.
bool IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Returns 0, meaning no texture, for numbers out of range both before and after the animation
// table, so a nonzero result is a valid index.
int TranslatedTexture(int texture)
{
    if (texture <= 0 || texture >= numtextures)
    {
        return 0;
    }
    const int t = texturetranslation ? texturetranslation[texture] : texture;
    return t > 0 && t < numtextures ? t : 0;
}

fixed_t TextureHeight(int texture)
{
    return texture > 0 && texture < numtextures ? textureheight[texture] : 0;
}

// A texture mid taken modulo an untidy texture height, so that pegging
// stays consistent.
int64_t WrapMid(int64_t mid, int texture)
{
    // For a height of 72, a mid of 200 units becomes 56, which is the same texture row, and -100
    // becomes -28, since the remainder keeps its sign. Power-of-two and unknown heights pass
    // unchanged.
    const int height = TextureHeight(texture) >> FRACBITS;
    if (height > 0 && !IsPowerOfTwo(height))
    {
        mid %= int64_t(height) << FRACBITS;
    }
    return mid;
}

// Lights of one part of the current side.
void SetPartLight(const side_t *side, wallpart_t part, int lightlevel)
{
    // With a part light of 16, a side light of 8 and a sector light of 160, the sum is 184. The
    // side's absolute flag leaves out the sector and gives 24; the part's own flag leaves 16.
    static const int absolute_bits[3] = {SF_LIGHTABSOLUTE_TOP, SF_LIGHTABSOLUTE_MID, SF_LIGHTABSOLUTE_BOTTOM};
    const int part_light[3] = {side->light_top, side->light_mid, side->light_bottom};
    int light;
    if (side->flags & absolute_bits[part])
    {
        light = part_light[part];
    }
    else
    {
        light = part_light[part] + side->light;
        if (!(side->flags & SF_LIGHTABSOLUTE))
        {
            light += lightlevel;
        }
    }
    const int contrast = curline ? curline->fakecontrast : 0;
    const int index = std::clamp((light >> LIGHTSEGSHIFT) + extralight + contrast, 0, LIGHTLEVELS - 1);
    walllightoffset = scalelightoffset[index];
    // If either table is null, both pointers keep their earlier values. CalculateLightingDepth
    // tests them before it uses them.
    if (scalelight_nextcolormap && scalelight_ditherlevel)
    {
        walllight_nextcolormap = scalelight_nextcolormap[index];
        walllight_ditherlevel = scalelight_ditherlevel[index];
    }
}

// The texture number must already be in range, because only the table pointers are tested. The
// result is nobrightmap rather than null when there is no map.
const byte *TextureBrightmap(int texture)
{
    if (wall_brightmaps && texturebrightmap && texturebrightmap[texture])
    {
        return texturebrightmap[texture];
    }
    return nobrightmap;
}

// One column of an upper, middle or lower texture.
void DrawWallPart(wallpart_t part, int texture, fixed_t mid, int yl, int yh, int texturecolumn)
{
    // Expects a valid texture and at least one row, with dc_x and dc_iscale already set by
    // R_RenderSegLoop.
    const fixed_t offsetx = part == PART_TOP ? sidedef->offsetx_top
                            : part == PART_MID ? sidedef->offsetx_mid
                                               : sidedef->offsetx_bottom;
    const int column = R_TextureColumn(texture, int(uint32_t(texturecolumn) + uint32_t(offsetx >> FRACBITS)));
    dc_source = R_GetColumn(texture, column);
    dc_texheight = textureheight[texture] >> FRACBITS;
    dc_texturemid = mid;
    dc_yl = yl;
    dc_yh = yh;
    dc_brightmap = TextureBrightmap(texture);
    // Under a fixed colormap CalculateLightingDepth returns before it reads the wall's light
    // table, so none is chosen.
    if (!fixedcolormapoffset)
    {
        SetPartLight(sidedef, part, rw_lightlevel);
    }
    R_CalculateLighting(wall_tint, rw_scale, dc_x);
    // Queued last, because the column is described by the dc_ globals filled in above.
    R_QueueColumn();
}

// Keeps the plane when every column of start..stop inside its range is
// still free, else starts a new one for the range.
visplane_t *R_ExtendPlane(visplane_t *pl, int start, int stop)
{
    // Only the overlap needs testing. For a plane over 10 to 50 and a wall over 40 to 60, columns
    // 40 to 50 are checked, and if they are free the plane grows to 10 to 60. Ranges without
    // overlap pass at once.
    const int lo = std::max(start, pl->min_x);
    const int hi = std::min(stop, pl->max_x);
    int x = lo;
    while (x <= hi && pl->top[x] == PLANE_FREE)
    {
        x++;
    }
    if (x > hi)
    {
        pl->min_x = std::min(pl->min_x, start);
        pl->max_x = std::max(pl->max_x, stop);
        return pl;
    }
    return R_DupPlane(pl, start, stop);
}

void GrowDrawsegs(void)
{
    if (ds_p && ds_p < drawsegs + maxdrawsegs)
    {
        return;
    }
    // The position is kept as an index because realloc may move the array; a drawseg pointer held
    // across this call can go stale. The size starts at 128 and doubles.
    const ptrdiff_t used = drawsegs && ds_p ? ds_p - drawsegs : 0;
    const int size = maxdrawsegs ? maxdrawsegs * 2 : 128;
    auto *grown = static_cast<drawseg_t *>(std::realloc(drawsegs, size_t(size) * sizeof(drawseg_t)));
    if (!grown)
    {
        I_ErrorRefused("Out of memory for %d wall ranges", size);
    }
    drawsegs = grown;
    maxdrawsegs = size;
    ds_p = drawsegs + used;
}

bool SameFloor(const sector_t *f, const sector_t *b)
{
    // Heights are left to the caller. A front sector with a heightsec is never the same, so its
    // floor stays marked.
    return b->floorpic == f->floorpic && b->lightlevel == f->lightlevel && b->lightfloor == f->lightfloor &&
           b->interp_floor_xoffs == f->interp_floor_xoffs && b->interp_floor_yoffs == f->interp_floor_yoffs &&
           b->floor_rotation == f->floor_rotation && b->floorlightsec == f->floorlightsec &&
           b->special == f->special && b->tint == f->tint && b->tintfloor == f->tintfloor && f->heightsec == -1;
}

bool SameCeiling(const sector_t *f, const sector_t *b)
{
    // Unlike the floor test, this one accepts a front sector with a heightsec if its ceiling is
    // sky, and it does not compare the sector special.
    return b->ceilingpic == f->ceilingpic && b->lightlevel == f->lightlevel &&
           b->lightceiling == f->lightceiling && b->interp_ceiling_xoffs == f->interp_ceiling_xoffs &&
           b->interp_ceiling_yoffs == f->interp_ceiling_yoffs && b->ceiling_rotation == f->ceiling_rotation &&
           b->ceilinglightsec == f->ceilinglightsec && b->tint == f->tint && b->tintceiling == f->tintceiling &&
           (f->heightsec == -1 || f->ceilingpic == skyflatnum);
}

void R_RenderSegLoop(void)
{
    const bool textured = midtexture || toptexture || bottomtexture || maskedtexture;
    for (int x = rw_x; x < rw_stopx; x++)
    {
        // The open rows of a column run from ceil + 1 to fl - 1. Whatever is drawn or marked below
        // is held inside that window.
        const int ceil = ceilingclip[x];
        const int fl = floorclip[x];

        // The top edge is rounded up and the bottom edge down: with edges at rows 10.25 and 20.75
        // the wall covers rows 11 to 20.
        int yl = int((topfrac + heightunit - 1) >> heightbits);
        if (yl < ceil + 1)
        {
            yl = ceil + 1;
        }
        if (markceiling)
        {
            const int top = ceil + 1;
            const int bottom = std::min(yl - 1, fl - 1);
            // An empty span is not written, which leaves the column free for a later wall that
            // shares the plane.
            if (top <= bottom)
            {
                ceilingplane->top[x] = uint16_t(top);
                ceilingplane->bottom[x] = uint16_t(bottom);
            }
        }
        int yh = int(bottomfrac >> heightbits);
        if (yh >= fl)
        {
            yh = fl - 1;
        }
        if (markfloor)
        {
            // The floor starts below both the wall and the closed rows at the top, so a wall
            // bottom above the window cannot make it cover rows already taken.
            const int top = std::max(yh, ceil) + 1;
            const int bottom = fl - 1;
            if (top <= bottom)
            {
                floorplane->top[x] = uint16_t(top);
                floorplane->bottom[x] = uint16_t(bottom);
            }
        }

        int texturecolumn = 0;
        if (textured)
        {
            // The mask keeps the index inside the 4096 entries of the tangent table.
            const int angle = int(((rw_centerangle + xtoviewangle[x]) >> ANGLETOFINESHIFT) & 4095);
            texturecolumn =
                int32_t(uint32_t(rw_offset) - uint32_t(FixedMul(finetangent[angle], rw_distance))) >> FRACBITS;
            dc_x = x;
            // The texture step is the reciprocal of the scale: a scale of 2.0 (131072) gives
            // 32767, just under one half. The lower bound of 1 prevents a division by zero.
            dc_iscale = fixed_t(0xFFFFFFFFu / uint32_t(std::max(rw_scale, 1)));
        }

        if (midtexture)
        {
            if (yl <= yh)
            {
                DrawWallPart(PART_MID, midtexture, rw_midtexturemid, yl, yh, texturecolumn);
            }
            // These values leave no open row, so nothing farther away can draw in this column. A
            // one-sided wall without a texture closes its columns the same way.
            ceilingclip[x] = viewheight;
            floorclip[x] = -1;
        }
        else if (!backsector)
        {
            ceilingclip[x] = viewheight;
            floorclip[x] = -1;
        }
        else
        {
            if (toptexture)
            {
                int mid = int(pixhigh >> heightbits);
                // Stepped even when no row is drawn, otherwise the edge would drift from its
                // column. The lower texture's pixlow is treated alike.
                pixhigh += pixhighstep;
                if (mid >= fl)
                {
                    mid = fl - 1;
                }
                if (mid >= yl)
                {
                    DrawWallPart(PART_TOP, toptexture, rw_toptexturemid, yl, mid, texturecolumn);
                    ceilingclip[x] = mid;
                }
                else
                {
                    // No row of the upper texture is visible here, but the front ceiling still
                    // closes the rows above yl.
                    ceilingclip[x] = yl - 1;
                }
            }
            else if (markceiling)
            {
                ceilingclip[x] = yl - 1;
            }

            if (bottomtexture)
            {
                int mid = int((pixlow + heightunit - 1) >> heightbits);
                pixlow += pixlowstep;
                // ceilingclip already includes the upper texture drawn above, so where the two
                // parts overlap the upper one keeps its rows. The upper part must therefore come
                // first.
                if (mid <= ceilingclip[x])
                {
                    mid = ceilingclip[x] + 1;
                }
                if (mid <= yh)
                {
                    DrawWallPart(PART_BOTTOM, bottomtexture, rw_bottomtexturemid, mid, yh, texturecolumn);
                    floorclip[x] = mid;
                }
                else
                {
                    floorclip[x] = yh + 1;
                }
            }
            else if (markfloor)
            {
                floorclip[x] = yh + 1;
            }

            // A column is solid when no row is left between the clips: 99 above and 100 below is
            // closed, 98 and 100 still leaves row 99.
            if ((markfloor || markceiling) && ceilingclip[x] + 1 >= floorclip[x])
            {
                solidcol[x] = 1;
                didsolidcol = 1;
            }
            if (maskedtexture)
            {
                // Kept for the masked pass, which draws from this value later and then replaces it
                // with INT_MAX.
                maskedtexturecol[x] = texturecolumn;
            }
        }

        rw_scale += rw_scalestep;
        topfrac += topstep;
        bottomfrac += bottomstep;
    }
    R_FlushColumns();
}

template <bool TRUECOLOR>
void CalculateLightingDepth(int tint, fixed_t scale, int x)
{
    if (tint >= numcolormaps)
    {
        tint = -1;
    }
    // Slot 0 is for ordinary pixels and slot 1 for brightmapped ones, which read the unshaded
    // start of the table unless a fixed colormap covers them too. The next pair is what dithering
    // mixes in.
    auto set = [tint](int lit, int next, bool fixed) {
        if constexpr (TRUECOLOR)
        {
            const pixel32_t *base = tint >= 0 ? colormaps32[tint] : fullcolormap32;
            dc_colormap32[0] = base + lit;
            dc_colormap32[1] = fixed ? base + lit : base;
            dc_nextcolormap32[0] = base + next;
            dc_nextcolormap32[1] = dc_colormap32[1];
        }
        else
        {
            const byte *base = tint >= 0 ? colormaps[tint] : fullcolormap;
            dc_colormap[0] = base + lit;
            dc_colormap[1] = fixed ? base + lit : base;
            dc_nextcolormap[0] = base + next;
            dc_nextcolormap[1] = dc_colormap[1];
        }
    };
    if (fixedcolormapoffset)
    {
        set(fixedcolormapoffset, fixedcolormapoffset, true);
        return;
    }
    int i = 0;
    if (strictmode || diminishing_lighting)
    {
        i = std::clamp(R_GetLightIndex(scale, x), 0, MAXLIGHTSCALE - 1);
    }
    else
    {
        // A forced index also forces the dither step it is read with.
        dc_rawlightindex = 0;
    }
    const int lit = walllightoffset[i];
    // The last light index has no following entry to blend towards, so it takes the plain path, as
    // do walls without dither tables.
    if (dithered_lighting && walllight_nextcolormap && walllight_ditherlevel && i < MAXLIGHTSCALE - 1)
    {
        set(lit, walllight_nextcolormap[i], false);
        const int sub = std::clamp(dc_rawlightindex >> LIGHTSCALEDITHERSHIFT, 0, MAXLIGHTSCALEDITHER - 1);
        // A pattern takes sixteen entries and the low three bits choose one of eight: a level of 5
        // starts at entry 80.
        dither_pattern = dither_patterns + 16 * (walllight_ditherlevel[sub] & 7);
    }
    else
    {
        set(lit, lit, false);
    }
}

} // namespace

// Counts the bits of the height above the lowest eight: below 256 gives 0, 300 gives 1, 2000 gives
// 3, and from 16384 on the index stays at 7, the last entry of scale_values.
int R_PrecisionIndex(int64_t height)
{
    if (height < 256)
    {
        return 0;
    }
    int bits = 0;
    for (int64_t h = height >> 8; h; h >>= 1)
    {
        bits++;
    }
    return std::min(bits, 7);
}

void CalculateLighting8(void)
{
    CalculateLightingDepth<false>(lighting_tint, lighting_scale, lighting_x);
}

void CalculateLighting32(void)
{
    CalculateLightingDepth<true>(lighting_tint, lighting_scale, lighting_x);
}

void R_CalculateLighting(int tint, fixed_t scale, int x)
{
    lighting_tint = tint;
    lighting_scale = scale;
    lighting_x = x;
    CalculateLighting();
}

// The caller must have set curline, frontsector, backsector and the two current planes. Room for a
// record is made first because ds_p is written to directly below.
void R_StoreWallRange(int start, int stop)
{
    GrowDrawsegs();
    if (start >= viewwidth || start > stop || start < 0 || stop >= viewwidth)
    {
        I_Error("Bad range: %i to %i", start, stop);
    }

    seg_t *seg = curline;
    sidedef = seg->sidedef;
    line_t *line = seg->linedef;
    if (!line || !sidedef)
    {
        return;
    }
    // Marked before the automap check, so lines are still recorded as seen while a full automap
    // replaces the view.
    line->flags |= ML_MAPPED;
    if (automapactive && !automapoverlay)
    {
        return;
    }

    rw_normalangle = seg->r_angle + ANG90;
    const vertex_t *a = seg->v1;
    const vertex_t *b = seg->v2;
    // Halving brings the differences back to 32 bits, so that the products formed from them fit in
    // 64.
    const int64_t dx = (int64_t(b->r_x) - a->r_x) >> 1;
    const int64_t dy = (int64_t(b->r_y) - a->r_y) >> 1;
    const int64_t ex = (int64_t(viewx) - a->r_x) >> 1;
    const int64_t ey = (int64_t(viewy) - a->r_y) >> 1;
    const int64_t length = std::max<int64_t>(seg->r_length, 1);
    // The cross product of wall and eye vectors gives the distance at right angles to the wall.
    // The dot product further down gives the position along it.
    rw_distance = Saturate(((dy * ex - dx * ey) / length) * 2);

    drawseg_t *ds = ds_p;
    ds->x1 = rw_x = start;
    ds->x2 = stop;
    ds->seg = seg;
    rw_stopx = stop + 1;

    if (!lastopening)
    {
        lastopening = openings;
    }
    // Asks for four entries per column, while a wall saves at most three rows: texture columns,
    // top clip and bottom clip. A wall 320 columns wide needs 1280 free entries; without them it
    // is dropped, with a single warning.
    if (openings + maxopenings - lastopening < 4 * int64_t(stop - start + 1))
    {
        static bool warned;
        if (!warned)
        {
            warned = true;
            I_Printf(PRINT_WARNING, "R_StoreWallRange: no room for the clip rows of a wall; walls are dropped");
        }
        return;
    }

    // Height precision of the front sector.
    int64_t h = (int64_t(frontsector->interpceilingheight) - frontsector->interpfloorheight) >> FRACBITS;
    h = std::max<int64_t>(h, 1);
    // The precision is shared by successive walls and changed only when the height differs. Code
    // that alters heightbits elsewhere must also reset last_wall_height, or the next wall of equal
    // height would use the wrong bits.
    if (h != last_wall_height)
    {
        last_wall_height = h;
        if (h != frontsector->precisionheight)
        {
            frontsector->precisionheight = int32_t(std::min<int64_t>(h, INT32_MAX));
            frontsector->precisionindex = R_PrecisionIndex(h);
        }
        const scale_values_t &sv = scale_values[std::clamp(frontsector->precisionindex, 0, 7)];
        max_rwscale = sv.max_rwscale;
        heightbits = sv.heightbits;
        heightunit = 1 << heightbits;
        invhgtbits = FRACBITS - heightbits;
    }

    ds->scale1 = rw_scale = R_ScaleFromGlobalAngle(viewangle + xtoviewangle[start]);
    // A range of one column has no step to divide by, so it gets a step of zero.
    if (stop > start)
    {
        ds->scale2 = R_ScaleFromGlobalAngle(viewangle + xtoviewangle[stop]);
        ds->scale_step = rw_scalestep = (ds->scale2 - rw_scale) / (stop - start);
    }
    else
    {
        ds->scale2 = ds->scale1;
        ds->scale_step = rw_scalestep = 0;
    }

    worldtop = int64_t(frontsector->interpceilingheight) - viewz;
    worldbottom = int64_t(frontsector->interpfloorheight) - viewz;
    midtexture = toptexture = bottomtexture = maskedtexture = 0;
    ds->masked_columns = nullptr;
    maskedtexturecol = nullptr;

    const int64_t rowoffset = sidedef->interprowoffset;
    if (!backsector)
    {
        midtexture = TranslatedTexture(sidedef->midtexture);
        markfloor = markceiling = 1;
        // Unpegged at the bottom, the texture stands on the floor: a floor at 0, a texture 128
        // high and an eye at 41 put its top 87 units above the eye. Otherwise it hangs from the
        // ceiling.
        int64_t mid = (line->flags & ML_DONTPEGBOTTOM)
                          ? int64_t(frontsector->interpfloorheight) + TextureHeight(sidedef->midtexture) - viewz
                          : worldtop;
        mid += rowoffset + sidedef->offsety_mid;
        rw_midtexturemid = Saturate(WrapMid(mid, sidedef->midtexture));
        // The constant arrays close the whole column and the extreme heights apply to sprites at
        // any height, so nothing shows through a solid wall.
        ds->silhouette = SIL_BOTH;
        ds->sprite_top_clip = screenheightarray;
        ds->sprite_bottom_clip = negonearray;
        ds->bottom_sil_height = INT_MAX;
        ds->top_sil_height = INT_MIN;
    }
    else
    {
        const fixed_t ff = frontsector->interpfloorheight, fc = frontsector->interpceilingheight;
        const fixed_t bf = backsector->interpfloorheight, bc = backsector->interpceilingheight;
        ds->sprite_top_clip = ds->sprite_bottom_clip = nullptr;
        ds->silhouette = 0;
        // A front floor above the back one hides sprites below its own height. A back floor above
        // the eye hides them whatever their height, hence INT_MAX. The ceiling tests mirror this.
        if (ff > bf)
        {
            ds->silhouette = SIL_BOTTOM;
            ds->bottom_sil_height = ff;
        }
        else if (bf > viewz)
        {
            ds->silhouette = SIL_BOTTOM;
            ds->bottom_sil_height = INT_MAX;
        }
        if (fc < bc)
        {
            ds->silhouette |= SIL_TOP;
            ds->top_sil_height = fc;
        }
        else if (bc < viewz)
        {
            ds->silhouette |= SIL_TOP;
            ds->top_sil_height = INT_MIN;
        }

        if (doorclosed)
        {
            ds->sprite_bottom_clip = negonearray;
            ds->bottom_sil_height = INT_MAX;
            ds->sprite_top_clip = screenheightarray;
            ds->top_sil_height = INT_MIN;
            ds->silhouette = SIL_BOTH;
        }
        else
        {
            if (bc <= ff)
            {
                ds->sprite_bottom_clip = negonearray;
                ds->bottom_sil_height = INT_MAX;
                ds->silhouette |= SIL_BOTTOM;
            }
            if (bf >= fc)
            {
                ds->sprite_top_clip = screenheightarray;
                ds->top_sil_height = INT_MIN;
                ds->silhouette |= SIL_TOP;
            }
        }

        worldhigh = int64_t(bc) - viewz;
        worldlow = int64_t(bf) - viewz;
        // Between two sky ceilings the step is removed by lowering the front top to the back one.
        // No upper texture is then drawn, and the sky runs on unbroken.
        if (frontsector->ceilingpic == skyflatnum && backsector->ceilingpic == skyflatnum)
        {
            worldtop = worldhigh;
        }

        const bool keep_planes = sidedef->midtexture && (sidedef->flags & SF_MARKPLANES);
        markfloor = worldlow != worldbottom || !SameFloor(frontsector, backsector) || keep_planes;
        markceiling = worldhigh != worldtop || !SameCeiling(frontsector, backsector) || keep_planes;
        // A closed opening needs both marks, since without them R_RenderSegLoop may leave the clip
        // rows alone and does not mark columns solid.
        if (bc <= ff || bf >= fc)
        {
            markfloor = markceiling = 1;
        }

        if (worldhigh < worldtop)
        {
            toptexture = TranslatedTexture(sidedef->toptexture);
            // Unpegged at the top, the texture starts at the front ceiling; otherwise its bottom
            // edge rests on the back ceiling and moves with it.
            int64_t mid = (line->flags & ML_DONTPEGTOP)
                              ? worldtop
                              : int64_t(bc) + TextureHeight(sidedef->toptexture) - viewz;
            mid += rowoffset + sidedef->offsety_top;
            rw_toptexturemid = Saturate(WrapMid(mid, sidedef->toptexture));
        }
        if (worldlow > worldbottom)
        {
            bottomtexture = TranslatedTexture(sidedef->bottomtexture);
            int64_t mid = (line->flags & ML_DONTPEGBOTTOM) ? worldtop : worldlow;
            mid += rowoffset + sidedef->offsety_bottom;
            rw_bottomtexturemid = Saturate(WrapMid(mid, sidedef->bottomtexture));
        }
        if (sidedef->midtexture)
        {
            maskedtexture = 1;
            // Reserves one entry per column. Taking start off the pointer lets the loop index it
            // by screen column.
            ds->masked_columns = maskedtexturecol = lastopening - start;
            lastopening += stop - start + 1;
        }
    }

    if (midtexture || toptexture || bottomtexture || maskedtexture)
    {
        const int64_t along = ((dx * ex + dy * ey) / length) * 2;
        rw_offset = fixed_t(uint32_t(seg->offset) + uint32_t(sidedef->interptextureoffset) + uint32_t(along));
        rw_centerangle = ANG90 + viewangle - rw_normalangle;
        rw_lightlevel = frontsector->lightlevel;
    }

    // A floor at or above the eye and a ceiling at or below it cannot be seen, so no plane is
    // collected. Sky ceilings are exempt, and sectors with a heightsec skip the test.
    if (frontsector->heightsec == -1)
    {
        if (frontsector->interpfloorheight >= viewz)
        {
            markfloor = 0;
        }
        if (frontsector->interpceilingheight <= viewz && frontsector->ceilingpic != skyflatnum)
        {
            markceiling = 0;
        }
    }

    // The precision is cut only now, because the texture positions above need the full heights.
    // With 12 height bits, a top 64 units above the eye, a scale of 1.0 and the centre at row 100,
    // topfrac is 409600 - 262144 = 147456, which is row 36.
    const int s = invhgtbits;
    worldtop >>= s;
    worldbottom >>= s;
    topstep = Saturate(-((int64_t(rw_scalestep) * worldtop) >> FRACBITS));
    topfrac = (int64_t(centeryfrac) >> s) - ((worldtop * rw_scale) >> FRACBITS);
    bottomstep = Saturate(-((int64_t(rw_scalestep) * worldbottom) >> FRACBITS));
    bottomfrac = (int64_t(centeryfrac) >> s) - ((worldbottom * rw_scale) >> FRACBITS);
    if (backsector)
    {
        worldhigh >>= s;
        worldlow >>= s;
        if (worldhigh < worldtop)
        {
            pixhigh = (int64_t(centeryfrac) >> s) - ((worldhigh * rw_scale) >> FRACBITS);
            pixhighstep = Saturate(-((int64_t(rw_scalestep) * worldhigh) >> FRACBITS));
        }
        if (worldlow > worldbottom)
        {
            pixlow = (int64_t(centeryfrac) >> s) - ((worldlow * rw_scale) >> FRACBITS);
            pixlowstep = Saturate(-((int64_t(rw_scalestep) * worldlow) >> FRACBITS));
        }
    }

    // The planes must be settled before the loop writes rows into them. A missing plane clears its
    // mark, so the loop does not follow a null pointer.
    if (markceiling)
    {
        if (ceilingplane)
        {
            ceilingplane = R_ExtendPlane(ceilingplane, start, stop);
        }
        else
        {
            markceiling = 0;
        }
    }
    if (markfloor)
    {
        if (!floorplane)
        {
            // One record holds a single span per column, so a floor that shares its plane with the
            // ceiling gets a copy of its own.
            markfloor = 0;
        }
        else if (markceiling && floorplane == ceilingplane)
        {
            floorplane = R_DupPlane(floorplane, start, stop);
        }
        else
        {
            floorplane = R_ExtendPlane(floorplane, start, stop);
        }
    }

    didsolidcol = 0;
    rendered_segs++;
    wall_tint = sidedef->tint >= 0 ? sidedef->tint : (sidedef->sector ? sidedef->sector->tint : -1);
    wall_brightmaps = (!strictmode && brightmaps) || force_brightmaps;
    R_RenderSegLoop();

    // Columns closed by this wall must hide sprites even where its heights set no silhouette.
    // Setting the bits here makes the copies below happen.
    if (backsector && didsolidcol)
    {
        if (!(ds->silhouette & SIL_BOTTOM))
        {
            ds->silhouette |= SIL_BOTTOM;
            ds->bottom_sil_height = backsector->floorheight;
        }
        if (!(ds->silhouette & SIL_TOP))
        {
            ds->silhouette |= SIL_TOP;
            ds->top_sil_height = backsector->ceilingheight;
        }
    }
    // Copied after the loop, so the rows include what this wall itself covered. Walls already
    // given a constant array need no copy, and masked textures need both rows for their own
    // drawing.
    if (((ds->silhouette & SIL_TOP) || maskedtexture) && !ds->sprite_top_clip)
    {
        std::memcpy(lastopening, ceilingclip + start, sizeof(int) * size_t(rw_stopx - start));
        ds->sprite_top_clip = lastopening - start;
        lastopening += rw_stopx - start;
    }
    if (((ds->silhouette & SIL_BOTTOM) || maskedtexture) && !ds->sprite_bottom_clip)
    {
        std::memcpy(lastopening, floorclip + start, sizeof(int) * size_t(rw_stopx - start));
        ds->sprite_bottom_clip = lastopening - start;
        lastopening += rw_stopx - start;
    }
    // The extreme heights make the saved rows apply to sprites at any height.
    if (maskedtexture && !(ds->silhouette & SIL_TOP))
    {
        ds->silhouette |= SIL_TOP;
        ds->top_sil_height = INT_MIN;
    }
    if (maskedtexture && !(ds->silhouette & SIL_BOTTOM))
    {
        ds->silhouette |= SIL_BOTTOM;
        ds->bottom_sil_height = INT_MAX;
    }
    ds_p++;
}

// Can be called for parts of a wall, with x1 and x2 inside the drawseg's range. It overwrites
// curline, sidedef and the front and back sectors, and puts colfunc back on both ways out.
void R_RenderMaskedSegRange(drawseg_t *ds, int x1, int x2)
{
    curline = ds->seg;
    sidedef = curline->sidedef;
    frontsector = curline->frontsector;
    backsector = curline->backsector;
    const line_t *line = curline->linedef;
    const int tint = sidedef->tint >= 0 ? sidedef->tint : (sidedef->sector ? sidedef->sector->tint : -1);

    colfunc = R_DrawColumn;
    if (line->tranmap)
    {
        tranmap = line->tranmap;
        colfunc = R_DrawTLColumn;
    }

    const int texnum = TranslatedTexture(sidedef->midtexture);
    // masked_columns is set only for walls with a back sector, so passing this test also means
    // that backsector can be read below.
    if (!texnum || !ds->masked_columns)
    {
        colfunc = R_DrawColumn;
        return;
    }
    sector_t tempsec;
    const sector_t *lit = R_FakeFlat(frontsector, &tempsec, nullptr, nullptr, 0);
    if (!fixedcolormapoffset)
    {
        SetPartLight(sidedef, PART_MID, lit ? lit->lightlevel : frontsector->lightlevel);
    }

    maskedtexturecol = ds->masked_columns;
    rw_scalestep = ds->scale_step;
    // Starts the scale at x1 rather than at the wall's first column: a range beginning ten columns
    // in adds ten steps.
    spryscale = fixed_t(uint32_t(ds->scale1) + uint32_t(x1 - ds->x1) * uint32_t(ds->scale_step));
    mfloorclip = ds->sprite_bottom_clip;
    mceilingclip = ds->sprite_top_clip;

    int64_t mid;
    // The texture stands on the higher of the two floors or hangs from the lower of the two
    // ceilings, so it fits the opening between the sectors.
    if (line->flags & ML_DONTPEGBOTTOM)
    {
        mid = int64_t(std::max(frontsector->interpfloorheight, backsector->interpfloorheight)) +
              textureheight[texnum] - viewz;
    }
    else
    {
        mid = int64_t(std::min(frontsector->interpceilingheight, backsector->interpceilingheight)) - viewz;
    }
    mid += sidedef->offsety_mid + int64_t(sidedef->interprowoffset);
    dc_texturemid = Saturate(mid);
    dc_texheight = textureheight[texnum] >> FRACBITS;
    wall_brightmaps = (!strictmode && brightmaps) || force_brightmaps;
    dc_brightmap = TextureBrightmap(texnum);

    const int64_t texheight = textureheight[texnum];
    // The scale advances in the loop header, so columns skipped by continue still count as a step.
    for (dc_x = x1; dc_x <= x2; dc_x++, spryscale = fixed_t(uint32_t(spryscale) + uint32_t(rw_scalestep)))
    {
        // INT_MAX marks a column drawn by an earlier call; drawing it again would blend a
        // translucent texture twice.
        if (maskedtexturecol[dc_x] == INT_MAX)
        {
            continue;
        }
        R_CalculateLighting(tint, spryscale, dc_x);
        // Two factors of 16 fraction bits give rows with 32, hence the viewheight << 32 limit.
        // Columns wholly above or below the view are skipped before their top is cut back to 16
        // bits.
        const int64_t top = (int64_t(centeryfrac) << FRACBITS) - int64_t(spryscale) * dc_texturemid;
        const int64_t bottom = top + int64_t(spryscale) * texheight;
        if (bottom < 0 || top > (int64_t(viewheight) << 32))
        {
            continue;
        }
        sprtopscreen = top >> FRACBITS;
        dc_iscale = fixed_t(0xFFFFFFFFu / uint32_t(std::max(spryscale, 1)));
        const int column = R_TextureColumn(
            texnum, int(uint32_t(maskedtexturecol[dc_x]) + uint32_t(sidedef->offsetx_mid >> FRACBITS)));
        R_DrawMaskedColumn(R_GetMaskedColumn(texnum, column));
        maskedtexturecol[dc_x] = INT_MAX;
    }
    // The queued columns are flushed while colfunc is still the drawer chosen for this wall, and
    // only then is the plain one restored.
    R_FlushColumns();
    colfunc = R_DrawColumn;
}
