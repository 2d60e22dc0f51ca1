// Visplanes and flats.  The BSP walk and the wall code collect one visplane
// per distinct floor or ceiling surface (height, flat, light, offsets,
// rotation, tint) holding the rows it covers in every column; after the walk
// the planes pass turns each one into horizontal spans for the span drawers,
// or hands sky planes to the sky code.  Planes are hashed into 128 chains
// and recycled through a free list every frame; they are only freed with the
// video buffers.  Swirling flats and the picture of a missing flat live
// here too, as does the fill that shows the hall-of-mirrors effect.
#include "render/r_plane.h"

#include <algorithm>
#include <cstring>

#include "core/i_system.h"
#include "core/m_fixed.h"
#include "core/w_wad.h"
#include "core/v_png.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "core/kv_types.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "render/r_colormap.h"
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "render/r_segs.h"
#include "render/r_sky.h"
#include "render/r_span.h"
#include "core/r_tables.h"
#include "screens/v_colors.h"
#include "screens/v_video.h"
#include "render/r_settings.h"
#include "actors/p_pspr.h"
#include "actors/p_mobj.h"

visplane_t *visplanes[MAXVISPLANES];
visplane_t *freetail;
visplane_t **freehead = &freetail;

fixed_t planeheight;
angle_t rotation;
fixed_t angle_sin, angle_cos;
fixed_t viewx_trans, viewy_trans;
fixed_t plane_distance;
int plane_tint;

int flashing_hom;
int no_tamberly_face;

// The frozen-time setting of the play code, referenced weakly so that
// programs that draw planes without the play code still link.

// The light rows of the plane being drawn (set per plane, read per span).
const int *planezlightoffset;
const int *planezlight_nextcolormap;
const byte *planezlight_ditherlevel;

namespace
{

// Swirling flats: 256 frames of 4096 source offsets, the frame in use, and
// the swirled copy of the flat last resampled.
int *swirl_offsets;
int swirl_frame;
byte distortedflat[4096];
int swirltic = -1;
int swirlflat = -1;

// The stand-in for a missing flat and the two colours it was drawn in.
byte *missing_flat;
int missing_flat_dark = -1;
int missing_flat_light = -1;

unsigned PlaneHash(int picture, fixed_t height, int light_level, int tint)
{
    return (unsigned(picture) * 3u + unsigned(height) * 7u + unsigned(light_level) + unsigned(tint) * 11u) &
           (MAXVISPLANES - 1);
}

// A plane from the free list, or a new block sized for the screen.  Every
// column of a block outside the plane's min_x..max_x stays free, pads
// included: the walls only mark columns of the range they first widen it
// to.  So a plane used again needs no more than the columns of its last use
// cleared (ClearColumns), and a new block counts all of its columns as used.
visplane_t *NewPlane(void)
{
    visplane_t *pl = freetail;
    if (pl)
    {
        freetail = pl->next;
        if (!freetail)
        {
            freehead = &freetail;
        }
        return pl;
    }
    const size_t columns = size_t(video.width) + 2;
    pl = static_cast<visplane_t *>(
        Z_Malloc(sizeof(visplane_t) + 2 * columns * sizeof(uint16_t), TAG_VISPLANE, nullptr));
    uint16_t *rows = reinterpret_cast<uint16_t *>(pl + 1);
    pl->top = rows + 1;
    pl->bottom = rows + columns + 1;
    pl->min_x = 0;
    pl->max_x = video.width - 1;
    return pl;
}

// Frees the columns of the plane's last use, its pads included.
void ClearColumns(visplane_t *pl)
{
    const int first = std::max(pl->min_x, 0) - 1;
    const int last = std::min(pl->max_x, video.width - 1) + 1;
    if (first > last)
    {
        return;
    }
    std::fill(pl->top + first, pl->top + last + 1, PLANE_FREE);
    // A free column's bottom lies above its top, so it opens no span (the
    // pads at both edges included); stale rows would otherwise emit spans.
    std::fill(pl->bottom + first, pl->bottom + last + 1, uint16_t(0));
}

void BuildSwirlTable(void)
{
    swirl_offsets = static_cast<int *>(Z_Malloc(256 * 4096 * sizeof(int), TAG_STATIC, nullptr));
    const auto s = [](int n) { return (2 * finesine[n & 8191]) >> 16; };
    for (int i = 0; i < 256; i++)
    {
        int *frame = swirl_offsets + i * 4096;
        for (int y = 0; y < 64; y++)
        {
            for (int x = 0; x < 64; x++)
            {
                const int xs = (x + 128 + s(900 + 160 * i + 128 * y) + s(300 + 128 * i + 256 * x)) & 63;
                const int ys = (y + 128 + s(1200 + 128 * i + 256 * y) + s(700 + 96 * i + 128 * x)) & 63;
                frame[64 * y + x] = 64 * ys + xs;
            }
        }
    }
}

// Eight columns of a plane's tops or bottoms, compared in one vector.
typedef uint16_t plane_columns_t __attribute__((vector_size(16)));
typedef uint64_t plane_halves_t __attribute__((vector_size(16)));

// Whether columns x..x+7 each repeat the column before them (top and
// bottom), so that no row opens or closes there.
bool RepeatsEight(const visplane_t *pl, int x)
{
    plane_columns_t top_before, top_here, bottom_before, bottom_here;
    std::memcpy(&top_before, pl->top + x - 1, sizeof(top_before));
    std::memcpy(&top_here, pl->top + x, sizeof(top_here));
    std::memcpy(&bottom_before, pl->bottom + x - 1, sizeof(bottom_before));
    std::memcpy(&bottom_here, pl->bottom + x, sizeof(bottom_here));
    const plane_halves_t change = (plane_halves_t)((top_before ^ top_here) | (bottom_before ^ bottom_here));
    return (change[0] | change[1]) == 0;
}

// One span per row where the plane's column range opens and closes.  Most
// columns repeat their neighbour (free stretches above all), and those are
// passed over eight at a time.
void R_EmitPlaneSpans(visplane_t *pl)
{
    const int end = pl->max_x + 1;
    for (int x = pl->min_x; x <= end; x++)
    {
        while (x + 7 <= end && RepeatsEight(pl, x))
        {
            x += 8;
        }
        if (x > end)
        {
            break;
        }
        unsigned t1 = pl->top[x - 1], b1 = pl->bottom[x - 1];
        unsigned t2 = pl->top[x], b2 = pl->bottom[x];
        if (t1 == t2 && b1 == b2)
        {
            continue;
        }
        for (; t1 < t2 && t1 <= b1; t1++)
        {
            R_MapPlane(int(t1), spanstart[t1], x - 1, pl->tint);
        }
        for (; b1 > b2 && b1 >= t1; b1--)
        {
            R_MapPlane(int(b1), spanstart[b1], x - 1, pl->tint);
        }
        for (; t2 < t1 && t2 <= b2; t2++)
        {
            spanstart[t2] = x;
        }
        for (; b2 > b1 && b2 >= t2; b2--)
        {
            spanstart[b2] = x;
        }
    }
}

bool BrightmapsOn(void)
{
    return (!strictmode && brightmaps) || force_brightmaps;
}

const byte *FlatBrightmap(int flat)
{
    if (BrightmapsOn() && flats_bm && flat >= 0 && flat < numflats && flats_bm[flat])
    {
        return flats_bm[flat];
    }
    return nobrightmap;
}

void DrawFlatPlane(visplane_t *pl)
{
    int cached_lump = -1;
    if (pl->picture == -1 || pl->picture < 0 || pl->picture >= numflats)
    {
        ds_source = R_MissingFlat();
        ds_brightmap = nobrightmap;
    }
    else if (flattranslation[pl->picture] == -1)
    {
        ds_source = R_DistortedFlat(firstflat + pl->picture);
        ds_brightmap = FlatBrightmap(pl->picture);
    }
    else
    {
        const int flat = flattranslation[pl->picture];
        cached_lump = firstflat + flat;
        ds_source = V_CacheFlatNum(cached_lump, TAG_STATIC);
        ds_brightmap = FlatBrightmap(flat);
    }

    rotation = pl->rotation;
    const int an = int((viewangle + rotation) >> ANGLETOFINESHIFT);
    angle_sin = finesine[an];
    angle_cos = finecosine[an];
    if (rotation == 0)
    {
        viewx_trans = fixed_t(uint32_t(pl->x_offset) + uint32_t(viewx));
        viewy_trans = fixed_t(uint32_t(pl->y_offset) - uint32_t(viewy));
    }
    else
    {
        const int r = int(rotation >> ANGLETOFINESHIFT);
        const fixed_t s = finesine[r], c = finecosine[r];
        viewx_trans = fixed_t(uint32_t(pl->x_offset) + uint32_t(FixedMul(viewx, c)) - uint32_t(FixedMul(viewy, s)));
        viewy_trans =
            fixed_t(uint32_t(pl->y_offset) - (uint32_t(FixedMul(viewx, s)) + uint32_t(FixedMul(viewy, c))));
    }
    const int64_t dz = int64_t(pl->height) - viewz;
    planeheight = fixed_t(std::min<int64_t>(dz < 0 ? -dz : dz, INT32_MAX));

    pl->top[pl->max_x + 1] = PLANE_FREE;
    pl->top[pl->min_x - 1] = PLANE_FREE;
    // The edge columns' bottoms must not reach a free top, or the spans
    // pass would close rows that never opened.
    pl->bottom[pl->max_x + 1] = 0;
    pl->bottom[pl->min_x - 1] = 0;

    const int index = std::clamp((pl->light_level >> LIGHTSEGSHIFT) + extralight, 0, LIGHTLEVELS - 1);
    planezlightoffset = zlightoffset[index];
    if (dithered_lighting && zlight_ditherlevel && zlight_nextcolormap)
    {
        planezlight_ditherlevel = zlight_ditherlevel[index];
        planezlight_nextcolormap = zlight_nextcolormap[index];
    }

    R_EmitPlaneSpans(pl);

    if (cached_lump >= 0)
    {
        Z_ChangeTag(const_cast<byte *>(ds_source), TAG_CACHE);
    }
}

template <bool TRUECOLOR>
void DrawPlaneDepth(fixed_t distance, int tint)
{
    if (tint >= numcolormaps)
    {
        tint = -1;
    }
    const auto set = [](int lit, int next) {
        // lit and next are row offsets from the base; -1 marks "the base".
        if constexpr (TRUECOLOR)
        {
            const pixel32_t *base = plane_tint >= 0 ? colormaps32[plane_tint] : fullcolormap32;
            ds_colormap32[0] = base + lit;
            ds_colormap32[1] = base;
            ds_nextcolormap32[0] = base + next;
            ds_nextcolormap32[1] = base;
        }
        else
        {
            const byte *base = plane_tint >= 0 ? colormaps[plane_tint] : fullcolormap;
            ds_colormap[0] = base + lit;
            ds_colormap[1] = base;
            ds_nextcolormap[0] = base + next;
            ds_nextcolormap[1] = base;
        }
    };
    plane_tint = tint;

    if (fixedcolormapoffset)
    {
        set(fixedcolormapoffset, fixedcolormapoffset);
        if constexpr (TRUECOLOR)
        {
            ds_colormap32[1] = ds_nextcolormap32[1] = ds_colormap32[0];
        }
        else
        {
            ds_colormap[1] = ds_nextcolormap[1] = ds_colormap[0];
        }
        R_DrawSpan();
        return;
    }

    const unsigned z = unsigned(distance) >> LIGHTZSHIFT;
    if (!(strictmode || diminishing_lighting) || z >= unsigned(MAXLIGHTZ))
    {
        const int row = planezlightoffset[MAXLIGHTZ - 1];
        set(row, row);
        R_DrawSpan();
        return;
    }
    if (do_radial_fog && planedistlight && num_planedistlight > 0)
    {
        const int d = std::min(int(unsigned(distance) >> light_distance_shift_bits), num_planedistlight - 1);
        set(0, 0);
        spandistlight = planedistlight[d];
        if (dithered_lighting && planedistlight_ditherlevel)
        {
            spandistlight_ditherlevel = planedistlight_ditherlevel[d];
        }
        R_DrawSpanWithRadialFog();
        return;
    }
    const int lit = planezlightoffset[z];
    if (dithered_lighting && planezlight_nextcolormap && planezlight_ditherlevel)
    {
        set(lit, planezlight_nextcolormap[z]);
        const int sub = std::min(int(unsigned(distance) >> LIGHTZDITHERSHIFT), MAXLIGHTZDITHER - 1);
        dither_pattern = dither_patterns + 16 * (planezlight_ditherlevel[sub] & 7);
    }
    else
    {
        set(lit, lit);
    }
    R_DrawSpan();
}

// The detector's picture: a round face; 47 is the see-through index.
const byte *HOMFace(void)
{
    static byte face[47 * 47];
    static bool built;
    if (!built)
    {
        for (int y = 0; y < 47; y++)
        {
            for (int x = 0; x < 47; x++)
            {
                const int dx = x - 23, dy = y - 23;
                const int d2 = dx * dx + dy * dy;
                byte c = 47;
                if (d2 <= 23 * 23)
                {
                    c = 231; // skin
                    const bool eye = (dy >= -10 && dy <= -5) && ((dx >= -11 && dx <= -5) || (dx >= 5 && dx <= 11));
                    const bool mouth = dy >= 8 && dy <= 11 && dx >= -10 && dx <= 10;
                    if (eye || mouth || d2 >= 21 * 21)
                    {
                        c = 0;
                    }
                }
                face[y * 47 + x] = c;
            }
        }
        built = true;
    }
    return face;
}

template <bool TRUECOLOR>
void DrawHOMDetectorDepth(void)
{
    byte colour = 176;
    if (flashing_hom && gametic % 20 >= 9)
    {
        colour = 0;
    }
    V_FillRect(scaledviewx, scaledviewy, scaledviewwidth, scaledviewheight, colour);

    const int since = gametic - lastshottic - 5;
    if (no_tamberly_face || since < 0 || since > 64)
    {
        return;
    }
    const byte *face = HOMFace();
    const int x = scaledviewwidth / 2 + scaledviewx - 24;
    const int y = scaledviewheight / 2 + scaledviewy - 24;
    if constexpr (TRUECOLOR)
    {
        pixel32_t block[47 * 47];
        for (int i = 0; i < 47 * 47; i++)
        {
            block[i] = palcolors[face[i] == 47 ? colour : face[i]];
        }
        V_DrawBlock32(x, y, 47, 47, block);
    }
    else
    {
        byte block[47 * 47];
        for (int i = 0; i < 47 * 47; i++)
        {
            block[i] = face[i] == 47 ? colour : face[i];
        }
        V_DrawBlock(x, y, 47, 47, block);
    }
}

} // namespace

void R_InitPlanes(void)
{
    xtoskyangle = sky_projection == 1 ? linearskyangle : xtoviewangle;
    // The video buffers refuse to start without a whole SKYTRAN; the start-up
    // of the picture data alone (tools, tests) may run before it exists.
    const int lump = W_CheckNumForName("SKYTRAN", LUMPNS_GLOBAL);
    if (lump < 0)
    {
        return;
    }
    if (W_LumpLength(lump) < 256 * 256)
    {
        I_Error("SKYTRAN holds %d bytes, fewer than the 65536 of a translucency table", W_LumpLength(lump));
    }
    skytran = static_cast<byte *>(W_CacheLumpNum(lump, TAG_STATIC));
}

visplane_t *R_FindPlane(fixed_t height, int picture, int light_level, fixed_t x_offset, fixed_t y_offset,
                        angle_t plane_rotation, int tint)
{
    if (picture == -1)
    {
        light_level = 255;
    }
    else if (picture == skyflatnum || picture < 0)
    {
        height = viewz < height ? 1 : 0;
        light_level = 0;
    }

    const unsigned bucket = PlaneHash(picture, height, light_level, tint);
    for (visplane_t *pl = visplanes[bucket]; pl; pl = pl->next)
    {
        if (pl->height == height && pl->picture == picture && pl->light_level == light_level &&
            pl->x_offset == x_offset && pl->y_offset == y_offset && pl->rotation == plane_rotation &&
            pl->tint == tint)
        {
            return pl;
        }
    }

    visplane_t *pl = NewPlane();
    pl->next = visplanes[bucket];
    visplanes[bucket] = pl;
    pl->picture = picture;
    pl->light_level = light_level;
    pl->height = height;
    pl->x_offset = x_offset;
    pl->y_offset = y_offset;
    pl->rotation = plane_rotation;
    pl->tint = tint;
    ClearColumns(pl);
    pl->min_x = viewwidth;
    pl->max_x = -1;
    return pl;
}

visplane_t *R_DupPlane(const visplane_t *from, int start, int stop)
{
    const unsigned bucket = PlaneHash(from->picture, from->height, from->light_level, from->tint);
    visplane_t *pl = NewPlane();
    pl->next = visplanes[bucket];
    visplanes[bucket] = pl;
    pl->picture = from->picture;
    pl->light_level = from->light_level;
    pl->height = from->height;
    pl->x_offset = from->x_offset;
    pl->y_offset = from->y_offset;
    pl->rotation = from->rotation;
    pl->tint = from->tint;
    ClearColumns(pl);
    pl->min_x = start;
    pl->max_x = stop;
    return pl;
}

void R_MapPlane(int y, int x1, int x2, int tint)
{
    if (x2 < x1 || x1 < 0 || x2 >= viewwidth || unsigned(y) >= unsigned(viewheight))
    {
        I_Error("%i, %i at %i", x1, x2, y);
    }
    if (y == centery)
    {
        return;
    }
    const int64_t dy = y > centery ? int64_t(y - centery) * FRACUNIT + 0x8000
                                   : int64_t(centery - y) * FRACUNIT - 0x8000;
    fixed_t distance;
    if (cachedheight[y] == planeheight && cachedrotation[y] == rotation)
    {
        distance = cacheddistance[y];
        ds_xstep = cachedxstep[y];
        ds_ystep = cachedystep[y];
    }
    else
    {
        cachedheight[y] = planeheight;
        cachedrotation[y] = rotation;
        distance = cacheddistance[y] = fixed_t((int64_t(planeheight) * yslope[y]) >> FRACBITS);
        ds_xstep = cachedxstep[y] = fixed_t(int64_t(planeheight) * angle_sin / dy);
        ds_ystep = cachedystep[y] = fixed_t(int64_t(planeheight) * angle_cos / dy);
    }
    const int64_t dx = x1 - centerx;
    ds_xfrac = fixed_t(uint32_t((int64_t(angle_cos) * distance) >> FRACBITS) + uint32_t(viewx_trans) +
                       uint32_t(int64_t(ds_xstep) * dx));
    ds_yfrac = fixed_t(uint32_t(int64_t(ds_ystep) * dx) + uint32_t(viewy_trans) -
                       uint32_t((int64_t(angle_sin) * distance) >> FRACBITS));
    ds_y = y;
    ds_x1 = x1;
    ds_x2 = x2;
    plane_distance = distance;
    plane_tint = tint;
    DrawPlane();
}

void DrawPlane8(void)
{
    DrawPlaneDepth<false>(plane_distance, plane_tint);
}

void DrawPlane32(void)
{
    DrawPlaneDepth<true>(plane_distance, plane_tint);
}

void DrawHOMDetector8(void)
{
    DrawHOMDetectorDepth<false>();
}

void DrawHOMDetector32(void)
{
    DrawHOMDetectorDepth<true>();
}

const byte *R_MissingFlat(void)
{
    // Drawn again when the palette's colours it is made of change.
    const byte *purple = colrngs[CR_PURPLE];
    const byte light = purple ? purple[v_lightest_color & 255] : byte(v_lightest_color);
    if (!missing_flat)
    {
        missing_flat = static_cast<byte *>(Z_Malloc(4096, TAG_STATIC, nullptr));
    }
    if (missing_flat_dark != v_darkest_color || missing_flat_light != light)
    {
        missing_flat_dark = v_darkest_color;
        missing_flat_light = light;
        for (int y = 0; y < 64; y++)
        {
            for (int x = 0; x < 64; x++)
            {
                missing_flat[y * 64 + x] = ((x ^ y) & 16) == 0 ? byte(v_darkest_color) : light;
            }
        }
    }
    return missing_flat;
}

const byte *R_DistortedFlat(int flatlump)
{
    if (!swirl_offsets)
    {
        BuildSwirlTable();
    }
    if (leveltime != swirltic)
    {
        swirl_frame = frozen_mode ? 0 : (leveltime & 255);
        swirltic = leveltime;
        swirlflat = -1;
    }
    if (flatlump != swirlflat)
    {
        const byte *flat = V_CacheFlatNum(flatlump, TAG_STATIC);
        const int *frame = swirl_offsets + swirl_frame * 4096;
        for (int j = 0; j < 4096; j++)
        {
            distortedflat[j] = flat[frame[j]];
        }
        Z_ChangeTag(const_cast<byte *>(flat), TAG_CACHE);
        swirlflat = flatlump;
    }
    return distortedflat;
}

void R_DrawPlanes(void)
{
    for (int i = 0; i < MAXVISPLANES; i++)
    {
        for (visplane_t *pl = visplanes[i]; pl; pl = pl->next)
        {
            I_QuitStep();
            rendered_visplanes++;
            if (pl->min_x > pl->max_x)
            {
                continue;
            }
            if (pl->picture == skyflatnum)
            {
                DrawSkyDef(pl, R_GetLevelsky(0));
            }
            else if (pl->picture < 0 && pl->picture != -1)
            {
                DrawSkyDef(pl, R_GetLevelsky(pl->picture & 0x7FFFFFFF));
            }
            else
            {
                DrawFlatPlane(pl);
            }
        }
    }
}

// The sky's translucency lump and the column-to-sky-angle table (filled by
// the video set-up).
byte *skytran;
angle_t *xtoskyangle;
