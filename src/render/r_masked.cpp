// The masked pass.  After the walls and planes of a frame are drawn, the
// sprite records of the frame are sorted by scale and drawn from the
// farthest to the nearest.  Each is clipped against the silhouettes of the
// wall segments in front of it (and against height-transfer floors and
// ceilings); masked wall pieces behind it are drawn first.  The masked
// middle textures still undrawn come last.  The column loop and the post
// drawer here also serve the weapon sprites and the masked walls.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "actors/p_mobj.h"
#include "core/i_system.h"
#include "core/m_fixed.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "core/kv_types.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "render/r_colormap.h"
#include "render/r_data.h"
#include "render/r_draw_queue.h"
#include "render/r_geom.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "render/r_masked.h"
#include "core/r_tables.h"
#include "screens/v_colors.h"
#include "render/r_things.h"
#include "render/r_settings.h"
#include "render/r_tranmap.h"


// Draws the things of a frame from far to near, interleaved with the see-through wall pieces they
// stand before. R_DrawMaskedPass sorts the records and lists the drawsegs, R_DrawClippedVisSprite
// works out the open rows of each column in cliptop and clipbot, and R_DrawVisSprite picks the
// drawer and the light. The parameters then pass through the visloop and spritelight globals to
// DrawVisSpriteLoop, which calls R_DrawMaskedColumn once per visible column. These globals hold
// one sprite at a time, so they must be set anew before each loop.
vissprite_t **vissprite_ptrs;
// Entries allocated, not entries used. The pass needs two per sprite: the first half is sorted,
// the second is scratch space for msort.
int num_vissprite_ptrs;

const vissprite_t *visloop_sprite;
fixed_t visloop_frac;
const patch_t *visloop_patch;
// Index into the scale light rows when it is the same for the whole sprite. MAXLIGHTSCALE - 1 also
// switches dithering between rows off, since no brighter entry follows it.
int visloop_lightindex;
// Set when the light index differs from column to column, as with radial fog.
bool visloop_column_index;
// Set when each column takes its light from the sector it stands in, not from the sprite's own.
bool visloop_column_sector;
float visloop_x_factor;
fixed_t visloop_offset;
fixed_t visloop_cos, visloop_sin;

// Light rows of the sprite's own level. They are read only when visloop_column_index is set and
// visloop_column_sector is not; at other times they may still hold an earlier sprite's rows.
const int *spritelightoffset;
const int *spritelight_nextcolormap;
const byte *spritelight_ditherlevel;

drawer_func_t DrawVisSpriteLoop = DrawVisSpriteLoop8;

namespace
{

// One drawseg of a range list, with its columns.
struct xrange_item_t
{
    int16_t x1, x2;
    drawseg_t *ds;
};
struct xrange_list_t
{
    xrange_item_t *items;
    int count;
};
// List 0 holds every useful drawseg, list 1 those that begin left of centerx and list 2 those that
// reach centerx or beyond. A sprite lying wholly in one half has fewer segs to test.
xrange_list_t drawsegs_xranges[3];
int drawsegs_xrange_size;
const xrange_item_t *drawsegs_xrange;
int drawsegs_xrange_count;

// Side of a seg a point lies on (0 front).
int PointOnSegSide(fixed_t x, fixed_t y, const seg_t *seg)
{
    const fixed_t lx = seg->v1->x, ly = seg->v1->y;
    const fixed_t ldx = Sub32(seg->v2->x, lx);
    const fixed_t ldy = Sub32(seg->v2->y, ly);
    if (ldx == 0)
    {
        return x <= lx ? ldy > 0 : ldy < 0;
    }
    if (ldy == 0)
    {
        return y <= ly ? ldx < 0 : ldx > 0;
    }
    const fixed_t dx = Sub32(x, lx);
    const fixed_t dy = Sub32(y, ly);
    // The signs show that the two products differ in sign, so the sign of one settles the answer
    // without multiplying.
    if ((ldy ^ ldx ^ dx ^ dy) < 0)
    {
        return (ldy ^ dx) < 0;
    }
    return (int64_t)dy * ldx >= (int64_t)ldy * dx;
}

bool TintValid(int tint)
{
    return tint >= 0 && tint < numcolormaps && colormaps != nullptr && colormaps[tint] != nullptr;
}

// The clamp keeps the result a valid index of a scale light row. The call also leaves the raw
// index that DitherStep reads, so the order of the two matters.
int LightIndex(fixed_t scale, int x)
{
    return std::clamp(R_GetLightIndex(scale, x), 0, MAXLIGHTSCALE - 1);
}

// Sub-step of the last light index computed, so it is meaningful only after LightIndex has run for
// the same column or sprite.
int DitherStep(void)
{
    return std::clamp(dc_rawlightindex >> LIGHTSCALEDITHERSHIFT, 0, MAXLIGHTSCALEDITHER - 1);
}

template <bool TRUECOLOR>
struct Depth;

template <>
struct Depth<false>
{
    typedef byte pixel;
    static const byte *Full() { return fullcolormap; }
    static const byte *Map(int tint) { return colormaps[tint]; }
    static void Set(const byte *lit, const byte *bright)
    {
        dc_colormap[0] = lit;
        dc_colormap[1] = bright;
    }
    static void SetNext(const byte *lit, const byte *bright)
    {
        dc_nextcolormap[0] = lit;
        dc_nextcolormap[1] = bright;
    }
    static void SetNext0(const byte *lit) { dc_nextcolormap[0] = lit; }
};

template <>
struct Depth<true>
{
    typedef pixel32_t pixel;
    static const pixel32_t *Full() { return fullcolormap32; }
    static const pixel32_t *Map(int tint) { return colormaps32[tint]; }
    static void Set(const pixel32_t *lit, const pixel32_t *bright)
    {
        dc_colormap32[0] = lit;
        dc_colormap32[1] = bright;
    }
    static void SetNext(const pixel32_t *lit, const pixel32_t *bright)
    {
        dc_nextcolormap32[0] = lit;
        dc_nextcolormap32[1] = bright;
    }
    static void SetNext0(const pixel32_t *lit) { dc_nextcolormap32[0] = lit; }
};

template <bool TRUECOLOR>
bool TintValidDepth(int tint)
{
    if constexpr (TRUECOLOR)
        return tint >= 0 && tint < numcolormaps && colormaps32 != nullptr && colormaps32[tint] != nullptr;
    else
        return TintValid(tint);
}

template <bool TRUECOLOR>
void DrawVisSpriteLoopDepth(void)
{
    typedef Depth<TRUECOLOR> D;
    typedef typename D::pixel pixel;
    const vissprite_t *vis = visloop_sprite;
    const byte *patch = reinterpret_cast<const byte *>(visloop_patch);
    // The colormap offsets in the record are relative to this base, so an unusable tint falls back
    // to the full map and keeps the same light row.
    const pixel *base = TintValidDepth<TRUECOLOR>(vis->tint) ? D::Map(vis->tint) : D::Full();
    if (base == nullptr)
    {
        return;
    }
    D::Set(base + vis->colormap[0], base + vis->colormap[1]);
    bool dithering = false;
    if (dithered_lighting)
    {
        D::SetNext(base + vis->next_colormap[0], base + vis->next_colormap[1]);
        dithering = visloop_lightindex < MAXLIGHTSCALE - 1;
    }
    (void)dithering;

    const int width = (int16_t)(patch[0] | (patch[1] << 8));
    // Unsigned, so that stepping past the range wraps instead of being undefined signed overflow.
    uint32_t frac = (uint32_t)visloop_frac;
    for (dc_x = vis->x1; dc_x <= vis->x2; dc_x++, frac += (uint32_t)vis->column_step)
    {
        const fixed_t f = (fixed_t)frac;
        // Columns before the patch's left edge are passed over; the loop header still advances
        // both counters.
        if (f < 0)
        {
            continue;
        }
        const int column = f >> FRACBITS;
        if (column >= width)
        {
            break;
        }

        int i = visloop_lightindex;
        bool dither_on = false;
        if (visloop_column_index)
        {
            i = LightIndex(vis->scale, dc_x);
            if (dithered_lighting && i < MAXLIGHTSCALE - 1)
            {
                dither_on = true;
            }
            else if (dithered_lighting)
            {
                // The brightest entry has no next row to blend with, so the first pattern is put
                // back in place of the one an earlier column may have left.
                dither_pattern = dither_patterns;
            }
            if (!visloop_column_sector && spritelightoffset != nullptr)
            {
                D::Set(base + spritelightoffset[i], base + vis->colormap[1]);
                if (dither_on && spritelight_nextcolormap != nullptr && spritelight_ditherlevel != nullptr)
                {
                    D::SetNext0(base + spritelight_nextcolormap[i]);
                    // Each dither level owns 16 entries of the pattern table, so level 3 starts at
                    // entry 48. The mask holds the level within 0-7.
                    dither_pattern = dither_patterns + 16 * (spritelight_ditherlevel[DitherStep()] & 7);
                }
            }
        }
        else
        {
            dither_on = dithered_lighting && i < MAXLIGHTSCALE - 1;
        }
        if (visloop_column_sector)
        {
            // Distance of this column from the sprite's origin along the view's right-hand
            // direction. It is turned into a map point, whose sector gives the light, so a sprite
            // standing across a light border is lit on each side by its own sector.
            int64_t c = (int64_t)((double)f * visloop_x_factor - visloop_offset);
            if (vis->flags & VIS_MIRRORED)
            {
                // A mirrored patch runs the other way on the screen, so the distance changes sign
                // to keep the map point under the column drawn.
                c = -c;
            }
            const fixed_t px = Add32(vis->world_x, (fixed_t)(((int64_t)visloop_cos * c) >> FRACBITS));
            const fixed_t py = Add32(vis->world_y, (fixed_t)((c * visloop_sin) >> FRACBITS));
            const sector_t *sector = R_PointInSubsector(px, py)->sector;
            int light = 0, tint = -1;
            // A record with its own tint passes null here and keeps base as its colormap;
            // otherwise the sector's tint replaces it.
            R_GetLightLevelAndTintInSector(sector, 0, &light, (vis->flags & VIS_TINTED) ? nullptr : &tint);
            const int level = (vis->flags & VIS_FULLBRIGHT)
                                  ? LIGHTLEVELS - 1
                                  : std::clamp((light >> LIGHTSEGSHIFT) + extralight, 0, LIGHTLEVELS - 1);
            const pixel *cbase = base;
            if (!(vis->flags & VIS_TINTED))
            {
                cbase = TintValidDepth<TRUECOLOR>(tint) ? D::Map(tint) : D::Full();
            }
            D::Set(cbase + scalelightoffset[level][i], cbase);
            if (dither_on && scalelight_nextcolormap != nullptr && scalelight_ditherlevel != nullptr)
            {
                D::SetNext0(cbase + scalelight_nextcolormap[level][i]);
                dither_pattern = dither_patterns + 16 * (scalelight_ditherlevel[level][DitherStep()] & 7);
            }
        }
        const uint32_t ofs = reinterpret_cast<const patch_t *>(patch)->columnofs[column];
        R_DrawMaskedColumn(patch + ofs);
    }
    // The columns were only queued, so the queue is emptied while this sprite's drawer and maps
    // are still set.
    R_FlushColumns();
}

// Each list has room for all the drawsegs, which is why the pass can append without a bounds
// check. Doubling the size keeps a slowly growing limit from causing a reallocation every time.
void EnsureRangeLists(void)
{
    if (drawsegs_xrange_size >= maxdrawsegs)
    {
        return;
    }
    drawsegs_xrange_size = 2 * maxdrawsegs;
    for (xrange_list_t &list : drawsegs_xranges)
    {
        list.items = static_cast<xrange_item_t *>(
            Z_Realloc(list.items, (size_t)drawsegs_xrange_size * sizeof(xrange_item_t), TAG_STATIC));
    }
}

} // namespace

void DrawVisSpriteLoop8(void)
{
    DrawVisSpriteLoopDepth<false>();
}

void DrawVisSpriteLoop32(void)
{
    DrawVisSpriteLoopDepth<true>();
}

// Draws the posts of one patch column at dc_x, between mceilingclip and mfloorclip. The caller
// sets spryscale, sprtopscreen and dc_texturemid beforehand; the last is changed for each post and
// put back at the end, so the next column starts from the same value.
void R_DrawMaskedColumn(const byte *column)
{
    const fixed_t basetexturemid = dc_texturemid;
    dc_texheight = 0;
    int top = -1;
    // A post is its top row, its length, a padding byte, the pixels and another padding byte,
    // hence the step of length + 4. A top of 0xFF ends the column.
    for (const byte *post = column; post[0] != 0xFF; post += post[1] + 4)
    {
        const int delta = post[0];
        // A byte cannot hold rows past 254, so a top that does not increase is taken as relative
        // to the previous one: 254 followed by 10 means row 264. Starting from -1 makes the first
        // post absolute.
        top = delta <= top ? top + delta : delta;
        const int64_t topscreen = sprtopscreen + (int32_t)((uint32_t)spryscale * (uint32_t)top);
        const int64_t bottomscreen = topscreen + (int32_t)((uint32_t)spryscale * (uint32_t)post[1]) - 1;
        // The top is rounded up and the bottom, already one unit short, down, so touching posts
        // share no row and leave no gap. At scale 1.0 a post of 3 pixels from 100.5 fills rows 101
        // to 103.
        const int64_t yl = (topscreen + 0xFFFF) >> FRACBITS;
        const int64_t yh = bottomscreen >> FRACBITS;
        dc_yl = (int)std::clamp<int64_t>(yl, INT_MIN, INT_MAX);
        dc_yh = (int)std::clamp<int64_t>(yh, INT_MIN, INT_MAX);
        // Both clip arrays are exclusive: they name the first row not to be drawn below and above.
        if (dc_yh >= mfloorclip[dc_x])
        {
            dc_yh = mfloorclip[dc_x] - 1;
        }
        if (dc_yl <= mceilingclip[dc_x])
        {
            dc_yl = mceilingclip[dc_x] + 1;
        }
        if (dc_yl <= dc_yh && dc_yh < viewheight)
        {
            dc_source = post + 3;
            // The source now starts at this post and not at row 0 of the patch, so the texture
            // origin moves by the same number of rows.
            dc_texturemid = (fixed_t)((uint32_t)basetexturemid - ((uint32_t)top << FRACBITS));
            R_QueueColumn();
        }
    }
    dc_texturemid = basetexturemid;
}

// Sets up drawer, scale and light for one record and runs the column loop. mfloorclip and
// mceilingclip must already point at the clip rows of its columns.
void R_DrawVisSprite(vissprite_t *vis)
{
    const patch_t *patch = V_CachePatchNum(firstspritelump + vis->patch, TAG_CACHE);
    dc_brightmap = vis->brightmap;

    // Drawer.
    const bool fuzzy = (vis->thing_flags & (int32_t)MF_SHADOW) != 0;
    // A shadow record wins over the fuzz drawer, and both bypass translation and translucency.
    if (vis->flags & VIS_SHADOW)
    {
        colfunc = R_DrawColumnShadow;
    }
    else if (fuzzy && R_DrawFuzzColumn != nullptr)
    {
        colfunc = R_DrawFuzzColumn;
    }
    else
    {
        const byte *translation = nullptr;
        if (vis->thing_flags_extra & 1)
        {
            // A colour outside 0-13 leaves the blood untranslated instead of reading past the
            // table.
            if (vis->blood_color >= 0 && vis->blood_color < 14)
                translation = red2col[vis->blood_color];
        }
        else if ((uint32_t)vis->thing_flags & MF_TRANSLATION)
        {
            // The two flag bits give 1 to 3, while the tables count from 0: value 2 selects offset
            // 512 - 256 = 256, the second table.
            translation = translationtables + 256 * (((uint32_t)vis->thing_flags >> 26) & 3) - 256;
        }
        dc_translation = translation;
        tranmap = (translucency && !(strictmode && demo_version < 200)) ? vis->tranmap : nullptr;
        if (translation != nullptr && tranmap != nullptr)
            colfunc = R_DrawTRTLColumn;
        else if (translation != nullptr)
            colfunc = R_DrawTranslatedColumn;
        else if (tranmap != nullptr)
            colfunc = R_DrawTLColumn;
        else
            colfunc = R_DrawColumn;
    }

    // Vertical set-up.
    const fixed_t row_step = vis->row_step < 0 ? (fixed_t)(0u - (uint32_t)vis->row_step) : vis->row_step;
    dc_iscale = row_step;
    dc_texturemid = vis->texture_mid;
    spryscale = vis->scale;
    sprtopscreen = (int32_t)(uint32_t)(uint64_t)((int64_t)centeryfrac - (((int64_t)vis->texture_mid * vis->scale) >> FRACBITS));
    if (vis->flags & VIS_SCALED)
    {
        spryscale = vis->y_scale;
        // Converts texture_mid into patch rows, while sprtopscreen above keeps the unscaled value.
        // With scale 1.0, row_step 0.5 and texture_mid 64.0 the result is 32.0.
        dc_texturemid = (fixed_t)(((int64_t)vis->texture_mid * (((int64_t)row_step * vis->scale) >> FRACBITS)) >> FRACBITS);
    }

    // Light.
    visloop_sprite = vis;
    visloop_frac = vis->start_frac;
    visloop_patch = patch;
    // These defaults mean uniform light without dithering. They are set for every sprite, so
    // choices made for the previous one cannot carry over.
    visloop_lightindex = MAXLIGHTSCALE - 1;
    visloop_column_index = false;
    visloop_column_sector = false;
    visloop_x_factor = vis->x_factor;
    // Taking half a column step off the offset moves the light sample from the column's edge
    // towards its middle.
    visloop_offset = (fixed_t)((uint32_t)vis->x_offset - (uint32_t)(vis->column_step / 2));
    const angle_t side = viewangle - ANG90;
    visloop_cos = finecosine[side >> ANGLETOFINESHIFT];
    visloop_sin = finesine[side >> ANGLETOFINESHIFT];
    if (dithered_lighting)
    {
        dither_pattern = dither_patterns;
    }
    const int level = std::clamp<int>(vis->light_level, 0, std::max(LIGHTLEVELS - 1, 0));
    // Unlit records, fuzz and a whole-view light row keep the defaults above, so the loop uses the
    // record's own colormap offsets unchanged.
    if (!(vis->flags & VIS_NOLIGHT) && !fuzzy && fixedcolormapoffset == 0)
    {
        if (do_radial_fog && !(vis->flags & VIS_FULLBRIGHT))
        {
            if (!strictmode && thing_lighting_mode == 2)
            {
                visloop_column_index = visloop_column_sector = true;
                visloop_lightindex = 0;
            }
            else
            {
                spritelightoffset = scalelightoffset[level];
                spritelight_nextcolormap = dithered_lighting && scalelight_nextcolormap ? scalelight_nextcolormap[level] : nullptr;
                spritelight_ditherlevel = dithered_lighting && scalelight_ditherlevel ? scalelight_ditherlevel[level] : nullptr;
                visloop_column_index = true;
                visloop_lightindex = 0;
            }
        }
        else if (!strictmode && thing_lighting_mode == 2)
        {
            // One index serves the whole sprite here. The raw index this call leaves behind is
            // what DitherStep reads later for every column.
            const int i = LightIndex(vis->scale, 0);
            if (dithered_lighting && i >= MAXLIGHTSCALE - 1)
            {
                dither_pattern = dither_patterns;
            }
            visloop_lightindex = i;
            visloop_column_sector = true;
        }
        else
        {
            if (dithered_lighting)
            {
                dither_pattern = dither_patterns + 16 * (vis->dither_level & 7);
            }
            visloop_lightindex = 0;
        }
    }

    DrawVisSpriteLoop();
    // Puts the plain drawer back, since wall and plane code may rely on colfunc.
    colfunc = R_DrawColumn;
}

// Finds the open rows of each column, drawing on the way the masked walls that lie behind, then
// draws the record. Clip limits start at -2, meaning undecided, a value no real limit uses because
// -1 is already the open top.
void R_DrawClippedVisSprite(vissprite_t *vis)
{
    // 1. The drawsegs that can overlap the record.
    const xrange_list_t &list =
        vis->x2 < centerx ? drawsegs_xranges[1] : vis->x1 >= centerx ? drawsegs_xranges[2] : drawsegs_xranges[0];
    drawsegs_xrange = list.items;
    drawsegs_xrange_count = list.count;

    // 2.
    for (int x = vis->x1; x <= vis->x2; x++)
    {
        cliptop[x] = clipbot[x] = -2;
    }

    // 3. Silhouettes of the segs in front, masked pieces of those behind.
    for (int k = 0; k < drawsegs_xrange_count; k++)
    {
        const xrange_item_t &item = drawsegs_xrange[k];
        if (item.x1 > vis->x2 || item.x2 < vis->x1)
        {
            continue;
        }
        drawseg_t *ds = item.ds;
        const fixed_t low = std::min(ds->scale1, ds->scale2), high = std::max(ds->scale1, ds->scale2);
        const int r1 = std::max(ds->x1, vis->x1), r2 = std::min(ds->x2, vis->x2);
        // The seg is behind if the sprite's scale exceeds that of both ends, or exceeds the
        // smaller one while the sprite stands on the seg's front side. Its masked part is drawn
        // first so that the sprite covers it.
        if (vis->scale > high || (vis->scale > low && !PointOnSegSide(vis->world_x, vis->world_y, ds->seg)))
        {
            if (ds->masked_columns != nullptr)
            {
                R_RenderMaskedSegRange(ds, r1, r2);
            }
            continue;
        }
        if ((ds->silhouette & SIL_BOTTOM) && vis->world_bottom < ds->bottom_sil_height)
        {
            for (int x = r1; x <= r2; x++)
            {
                // Only undecided columns are filled, so the first seg in list order that clips a
                // column keeps it.
                if (clipbot[x] == -2)
                    clipbot[x] = ds->sprite_bottom_clip[x];
            }
        }
        if ((ds->silhouette & SIL_TOP) && vis->world_top > ds->top_sil_height)
        {
            for (int x = r1; x <= r2; x++)
            {
                if (cliptop[x] == -2)
                    cliptop[x] = ds->sprite_top_clip[x];
            }
        }
    }

    // 4. Height-transfer floors and ceilings.
    if (vis->height_sector >= 0 && vis->height_sector < numsectors)
    {
        const sector_t *hs = &sectors[vis->height_sector];
        const sector_t *phs = nullptr;
        if (viewplayer != nullptr && viewplayer->mo != nullptr && viewplayer->mo->subsector != nullptr)
        {
            const int p = viewplayer->mo->subsector->sector->heightsec;
            phs = p >= 0 && p < numsectors ? &sectors[p] : nullptr;
        }
        if (hs->floorheight > vis->world_bottom)
        {
            // Screen row of the transfer floor at the sprite's scale: 40 units below the eye at
            // scale 0.5, with the centre at 100, gives row 120. The sum is 64-bit so that a huge
            // scale cannot wrap onto the screen.
            int64_t h = (int64_t)centeryfrac - ((((int64_t)hs->floorheight - viewz) * vis->scale) >> FRACBITS);
            if (h >= 0 && (h >> FRACBITS) < viewheight)
            {
                h >>= FRACBITS;
                // Seen from above the transfer floor, the part of the sprite below it is cut off;
                // seen from below, the part above. Limits are only ever tightened, never widened.
                if ((int64_t)hs->floorheight - viewz <= 0 || (phs != nullptr && viewz > phs->floorheight))
                {
                    for (int x = vis->x1; x <= vis->x2; x++)
                        if (clipbot[x] == -2 || clipbot[x] > h)
                            clipbot[x] = (int)h;
                }
                else if (phs != nullptr)
                {
                    for (int x = vis->x1; x <= vis->x2; x++)
                        if (cliptop[x] == -2 || cliptop[x] < h)
                            cliptop[x] = (int)h;
                }
            }
        }
        if (hs->ceilingheight < vis->world_top)
        {
            int64_t h = (int64_t)centeryfrac - ((((int64_t)hs->ceilingheight - viewz) * vis->scale) >> FRACBITS);
            if (h >= 0 && (h >> FRACBITS) < viewheight)
            {
                h >>= FRACBITS;
                if (phs != nullptr && viewz >= phs->ceilingheight)
                {
                    for (int x = vis->x1; x <= vis->x2; x++)
                        if (clipbot[x] == -2 || clipbot[x] > h)
                            clipbot[x] = (int)h;
                }
                else
                {
                    for (int x = vis->x1; x <= vis->x2; x++)
                        if (cliptop[x] == -2 || cliptop[x] < h)
                            cliptop[x] = (int)h;
                }
            }
        }
    }

    // 5.
    for (int x = vis->x1; x <= vis->x2; x++)
    {
        // Columns still undecided are open: viewheight and -1 lie just outside the view, as the
        // exclusive limits require.
        if (clipbot[x] == -2)
            clipbot[x] = viewheight;
        if (cliptop[x] == -2)
            cliptop[x] = -1;
    }

    // 6.
    mfloorclip = clipbot;
    mceilingclip = cliptop;
    if (vis->voxel >= 0)
        VX_DrawVoxel(vis);
    else
        R_DrawVisSprite(vis);
}

// Stable merge sort by falling scale, with insertion sort for runs under 16. t must have room for
// n pointers; both halves borrow it in turn before the merge fills it.
void msort(vissprite_t **s, vissprite_t **t, int n)
{
    // The sort of a great crowd answers a quit signalled between merges.
    I_QuitStep();
    if (n >= 16)
    {
        const int n1 = n / 2, n2 = n - n1;
        vissprite_t **s1 = s, **s2 = s + n1, **d = t;
        msort(s1, t, n1);
        msort(s2, t, n2);
        int i = n1, j = n2;
        while (i > 0 && j > 0)
        {
            // Strictly smaller, so that on equal scales the left entry goes first and the order of
            // equals is kept.
            if ((*s1)->scale < (*s2)->scale)
            {
                *d++ = *s2++;
                j--;
            }
            else
            {
                *d++ = *s1++;
                i--;
            }
        }
        while (i-- > 0)
            *d++ = *s1++;
        while (j-- > 0)
            *d++ = *s2++;
        std::copy(t, t + n, s);
        return;
    }
    for (int i = 1; i < n; i++)
    {
        vissprite_t *temp = s[i];
        int j = i;
        while (j > 0 && s[j - 1]->scale < temp->scale)
        {
            s[j] = s[j - 1];
            j--;
        }
        s[j] = temp;
    }
}

// Runs the whole pass after the walls and planes. Drawsegs and sprite records must be complete by
// then, as both are only read from here on.
void R_DrawMaskedPass(void)
{
    const int n = num_vissprite;
    if (n > 0)
    {
        // 1. Newest record first, then a stable sort by scale.
        if (num_vissprite_ptrs < 2 * n)
        {
            // The old contents need no copy, because the list is filled afresh below. Sizing by
            // the records allocated, not those in use, avoids growing again for each larger crowd.
            Z_Free(vissprite_ptrs);
            num_vissprite_ptrs = 2 * num_vissprite_alloc;
            vissprite_ptrs = static_cast<vissprite_t **>(
                Z_Malloc((size_t)num_vissprite_ptrs * sizeof(vissprite_t *), TAG_STATIC, nullptr));
        }
        for (int i = 0; i < n; i++)
        {
            vissprite_ptrs[i] = &vissprites[n - 1 - i];
        }
        msort(vissprite_ptrs, vissprite_ptrs + n, n);

        // 2. Range lists, each from the farthest drawseg to the nearest.
        EnsureRangeLists();
        for (xrange_list_t &list : drawsegs_xranges)
        {
            list.count = 0;
        }
        for (ptrdiff_t k = ds_p - drawsegs - 1; k >= 0; k--)
        {
            drawseg_t *ds = &drawsegs[k];
            if (!ds->silhouette && ds->masked_columns == nullptr)
            {
                continue;
            }
            const xrange_item_t item = {(int16_t)ds->x1, (int16_t)ds->x2, ds};
            drawsegs_xranges[0].items[drawsegs_xranges[0].count++] = item;
            // A seg across the centre goes into both halves: with centerx 160, one spanning 100 to
            // 200 is in lists 1 and 2, while one starting at 160 is in list 2 only.
            if (ds->x1 < centerx)
                drawsegs_xranges[1].items[drawsegs_xranges[1].count++] = item;
            if (ds->x2 >= centerx)
                drawsegs_xranges[2].items[drawsegs_xranges[2].count++] = item;
        }

        // 3. Farthest first.
        for (int i = n - 1; i >= 0; i--)
        {
            I_QuitStep();
            R_DrawClippedVisSprite(vissprite_ptrs[i]);
        }
    }

    // 4. The masked middle textures left.
    for (ptrdiff_t k = ds_p - drawsegs - 1; k >= 0; k--)
    {
        drawseg_t *ds = &drawsegs[k];
        if (ds->masked_columns != nullptr)
        {
            I_QuitStep();
            R_RenderMaskedSegRange(ds, ds->x1, ds->x2);
        }
    }
}

// Drawer members of the colour depth in use, chosen with the other families
// when the depth is selected.
drawer_func_t DrawHOMDetector;
// Null until a colour depth is selected, unlike DrawVisSpriteLoop, which starts out at its 8-bit
// version.
drawer_func_t DrawPlane;
drawer_func_t CalculateLighting;
