// Light tables.  A sector light level and a wall scale (or a plane distance)
// select a colormap row; with dithering a second, darker row and a dither
// level are chosen too.  Everything here is table building: the drawing code
// only looks the tables up.  The radial-fog rows of planes are built on the
// worker pool and come out the same with any number of threads.
#include "render/r_lights.h"

#include <cmath>
#include <cstring>

#include "core/i_threads.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "core/kv_types.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "render/r_main.h"
#include "core/r_tables.h"
#include "state/p_records.h"
#include "render/r_settings.h"
#include "render/r_segs.h"
#include "render/r_data.h"

// The starting values are those of lighting mode 0; R_InitLightTables replaces the whole set
// together, because table sizes, shifts and clamps must all come from the same mode.
int NUMCOLORMAPS = 32;
int LIGHTLEVELS = 16;
int LIGHTSEGSHIFT = 4;
int LIGHTBRIGHT = 1;
int MAXLIGHTSCALE = 48;
int LIGHTSCALESHIFT = 12;
int MAXLIGHTZ = 128;
int LIGHTZSHIFT = 20;
int LIGHTSCALEDITHERSHIFT = 9;
int LIGHTZDITHERSHIFT = 17;
int MAXLIGHTSCALEDITHER = 384;
int MAXLIGHTZDITHER = 1024;

// Offset and next entries are colormap rows already multiplied by 256, so row 31 is stored as
// 7936. The four next and dither tables stay null unless the last build had dithering on.
int **zlightoffset;
int **scalelightoffset;
int **zlight_nextcolormap;
int **scalelight_nextcolormap;
byte **zlight_ditherlevel;
byte **scalelight_ditherlevel;

int (*R_GetLightIndex)(fixed_t scale, int x) = R_GetLightIndexVanilla;
// Side result of the R_GetLightIndex functions: the same scale before the final shift, which keeps
// the fraction that a dither lookup needs.
int dc_rawlightindex;

int do_radial_fog;
int light_distance_shift_bits = 16;
int num_planedistlight;
uint16_t **planedistlight;
uint16_t **planedistlight_ditherlevel;

// Raised from the start, so the first frame builds the tables.
int init_light_tables = 1;
int init_draw_functions;
int dithered_lighting;

// Settings of the renderer's configuration.
// Secant of each fine angle (built at start-up with the texture tables).
// 1 while the loaded level is a UDMF map (world module).
int P_LevelIsUDMF(void);

namespace
{

struct LightMode
{
    int numcolormaps, levels, segshift, bright, maxscale, scaleshift, maxz, zshift;
};

// In each mode maxz << zshift is 1 << 27 and maxscale << scaleshift is 3 << 16. The modes thus
// cover the same distances and scales and differ only in how finely they cut them. The dither
// sizes in R_InitLightTables rely on both products.
constexpr LightMode light_modes[4] = {
    {32, 16, 4, 1, 48, 12, 128, 20},
    {32, 32, 3, 2, 48, 12, 1024, 17},
    {256, 256, 0, 16, 384, 9, 2048, 16},
    {256, 256, 0, 16, 384, 9, 2048, 16},
};

// Every block of the light rows, freed together at the next build.
void *light_blocks[6];
int built_dithering;

// Makes one block of row pointers and one block holding all the entries. Only the pointer block
// goes into light_blocks, since its first pointer is also the start of the data.
template <typename T>
T **NewRows(int slot, int rows, int entries, int fill)
{
    T **table = static_cast<T **>(Z_Malloc(sizeof(T *) * (size_t)rows, TAG_STATIC, nullptr));
    T *data = static_cast<T *>(Z_Malloc(sizeof(T) * (size_t)rows * (size_t)entries, TAG_STATIC, nullptr));
    for (size_t i = 0; i < (size_t)rows * (size_t)entries; i++)
        data[i] = (T)fill;
    for (int r = 0; r < rows; r++)
        table[r] = data + (size_t)r * (size_t)entries;
    light_blocks[slot] = table;
    return table;
}

void FreeLightTables(void)
{
    for (void *&block : light_blocks)
    {
        if (block != nullptr)
        {
            // The data block can only be reached through row pointer 0, so it must go before the
            // pointer block that holds it.
            Z_Free(static_cast<void **>(block)[0]);
            Z_Free(block);
            block = nullptr;
        }
    }
    zlightoffset = scalelightoffset = nullptr;
    zlight_nextcolormap = scalelight_nextcolormap = nullptr;
    zlight_ditherlevel = scalelight_ditherlevel = nullptr;
}

// Works in 64 bits because a near distance can push the level far below zero before it is clamped.
inline int ClampRow(int64_t level)
{
    return level < 0 ? 0 : level >= NUMCOLORMAPS ? NUMCOLORMAPS - 1 : (int)level;
}

// Next rows and rising dither levels of one distance row, run by run from
// the nearest entry outward.
void DitherDistanceRow(const int *row, int *next, byte *dither)
{
    int d = 0;
    for (;;)
    {
        int k = d;
        // A run is a stretch of equal rows; its entries all get the row of the entry just after it
        // as their next row.
        while (k + 1 < MAXLIGHTZ && row[k + 1] == row[d])
            k++;
        const int after = k + 1;
        const int value = row[after < MAXLIGHTZ ? after : MAXLIGHTZ - 1];
        for (int i = d; i <= k; i++)
            next[i] = value;
        // The last run has no darker neighbour: its next row is its own row and its dither levels
        // keep the fill value 0.
        if (after >= MAXLIGHTZ)
            return;
        const int len = after - d;
        // There are eight dither cells per entry, spread evenly as levels 0 to 7 over the run. A
        // run of two entries has 16 cells: 0, 0, 1, 1 and so on to 7, 7.
        for (int m = 0; m < 8 * len; m++)
            dither[8 * d + m] = (byte)((8 * m) / (8 * len));
        // Once the following run is the darkest row, nothing is left to blend toward, so the rest
        // of the row is filled and the walk ends.
        if (row[after] / 256 >= NUMCOLORMAPS - 1)
        {
            for (int i = after; i < MAXLIGHTZ; i++)
                next[i] = row[MAXLIGHTZ - 1];
            return;
        }
        d = after;
    }
}

// Next rows and falling dither levels of one scale row, run by run from the
// largest scale down.
void DitherScaleRow(const int *row, int *next, byte *dither)
{
    int d = MAXLIGHTSCALE - 1;
    for (;;)
    {
        // Rows get darker as the scale falls, so the darker neighbour lies below the run and j
        // stops on its last entry, or at -1 when there is none.
        int j = d - 1;
        while (j >= 0 && row[j] == row[d])
            j--;
        const int value = row[j > 0 ? j : 0];
        for (int i = j + 1; i <= d; i++)
            next[i] = value;
        if (j < 0)
            return;
        const int len = d - j;
        // The exclusive or with 7 turns 0..7 into 7..0, so the level is highest at the small-scale
        // end, next to the darker run. Cells that the walk does not reach keep the 7 they were
        // allocated with.
        for (int m = 0; m < 8 * len; m++)
            dither[8 * (j + 1) + m] = (byte)(((8 * m) / (8 * len)) ^ 7);
        if (row[j] / 256 >= NUMCOLORMAPS - 1)
        {
            for (int i = 0; i <= j; i++)
                next[i] = row[0];
            return;
        }
        d = j;
    }
}

inline int RawToIndex(int64_t raw)
{
    // Only the low 32 bits count, so an oversized value wraps and may turn negative, which selects
    // entry 0. In mode 0 a raw value of 10000 gives index 2, and its dither cell is 10000 >> 9 =
    // 19, the fourth of that entry's eight.
    const int32_t r = (int32_t)(uint32_t)(uint64_t)raw;
    // The raw value stays inside the scale dither row, so that a dither
    // lookup with it never leaves the row.
    const int32_t top = (MAXLIGHTSCALE << LIGHTSCALESHIFT) - 1;
    dc_rawlightindex = r < 0 ? 0 : r > top ? top : r;
    const int index = r >> LIGHTSCALESHIFT;
    return index < 0 ? 0 : index >= MAXLIGHTSCALE ? MAXLIGHTSCALE - 1 : index;
}

// Rescales to a focal length of 160 units, the one the distance rows are built with, so brightness
// does not depend on the view's size. A focal length of zero yields 0 instead of a division by
// zero.
inline int64_t Normalise(int64_t scale)
{
    return lightfocallength != 0 ? scale * (160 * FRACUNIT) / lightfocallength : 0;
}

// Radial-fog rows: allocated for the widest screen and the most rows seen.
int distlight_width;
// These two are the allocated capacity, which only grows; num_planedistlight is the number of rows
// in use and may be smaller.
int distlight_rows;
uint16_t *distlight_block;
uint16_t *distdither_block;
float *fog_multipliers;
// Points into the second half of the fog_multipliers block, so it must not be freed on its own.
float *fog_dither_multipliers;
thread_job_t distlight_job;

} // namespace

// Rebuilds everything that depends on the lighting mode. The old blocks go first, then the mode's
// sizes are set, because NewRows, ClampRow and the dither walks all read them.
void R_InitLightTables(void)
{
    init_light_tables = 0;
    FreeLightTables();

    const LightMode &m = light_modes[lighting_mode >= 0 && lighting_mode <= 3 ? lighting_mode : 0];
    NUMCOLORMAPS = m.numcolormaps;
    LIGHTLEVELS = m.levels;
    LIGHTSEGSHIFT = m.segshift;
    LIGHTBRIGHT = m.bright;
    MAXLIGHTSCALE = m.maxscale;
    LIGHTSCALESHIFT = m.scaleshift;
    MAXLIGHTZ = m.maxz;
    LIGHTZSHIFT = m.zshift;
    // Three bits less of shift make eight dither cells per table entry: in mode 0, 48 scale
    // entries become 384 cells and 128 distance entries become 1024.
    LIGHTSCALEDITHERSHIFT = LIGHTSCALESHIFT > 3 ? LIGHTSCALESHIFT - 3 : 0;
    LIGHTZDITHERSHIFT = LIGHTZSHIFT > 3 ? LIGHTZSHIFT - 3 : 0;
    MAXLIGHTSCALEDITHER = 3 << (16 - LIGHTSCALEDITHERSHIFT);
    MAXLIGHTZDITHER = 1 << (27 - LIGHTZDITHERSHIFT);

    zlightoffset = NewRows<int>(0, LIGHTLEVELS, MAXLIGHTZ, 0);
    scalelightoffset = NewRows<int>(1, LIGHTLEVELS, MAXLIGHTSCALE, 0);
    for (int i = 0; i < LIGHTLEVELS; i++)
    {
        // The row before distance or scale brightens it. In mode 0 light level 8 gives (16 - 1 -
        // 8) * 64 / 16 = 28. It may lie outside the colormaps at either end, so clamping waits
        // until the brightening is subtracted.
        const int startmap = ((LIGHTLEVELS - LIGHTBRIGHT - i) * NUMCOLORMAPS * 2) / LIGHTLEVELS;
        for (int j = 0; j < MAXLIGHTZ; j++)
        {
            // Wall scale at the far edge of distance step j; j + 1 also avoids dividing by zero.
            // In mode 0, j = 9 gives 65536, which is scale step 16 and brightens by 8 rows, so
            // light level 8 ends at row 20, stored as 5120.
            const int64_t scale = ((int64_t)160 * FRACUNIT * FRACUNIT) / ((int64_t)(j + 1) << LIGHTZSHIFT);
            zlightoffset[i][j] = ClampRow(startmap - (scale >> LIGHTSCALESHIFT) / 2) * 256;
        }
        for (int j = 0; j < MAXLIGHTSCALE; j++)
            scalelightoffset[i][j] = ClampRow(startmap - j / 2) * 256;
    }

    const int dither = cvar_dithered_lighting && (!truecolor_rendering || allow_truecolor_dithering);
    // The drawers are marked for renewal only when dithering really changes, not at each rebuild.
    if (dither != built_dithering)
        init_draw_functions = 1;
    built_dithering = dither;
    dithered_lighting = dither;

    if (dither)
    {
        zlight_nextcolormap = NewRows<int>(2, LIGHTLEVELS, MAXLIGHTZ, 0);
        scalelight_nextcolormap = NewRows<int>(3, LIGHTLEVELS, MAXLIGHTSCALE, 0);
        zlight_ditherlevel = NewRows<byte>(4, LIGHTLEVELS, MAXLIGHTZDITHER, 0);
        scalelight_ditherlevel = NewRows<byte>(5, LIGHTLEVELS, MAXLIGHTSCALEDITHER, 7);
        for (int i = 0; i < LIGHTLEVELS; i++)
        {
            DitherDistanceRow(zlightoffset[i], zlight_nextcolormap[i], zlight_ditherlevel[i]);
            DitherScaleRow(scalelightoffset[i], scalelight_nextcolormap[i], scalelight_ditherlevel[i]);
        }
    }

    // Contrast steps are multiples of LIGHTBRIGHT, so the values stored in the segs go stale when
    // the mode changes.
    if (!strictmode)
        P_InitFakeContrast();
    // The fog rows are clamped and scaled with the sizes set above, so they have to be rebuilt
    // after this.
    init_radfog = 1;
}

// Leaves the present tables usable and only marks them; repeated requests before the next build
// cost a single rebuild.
void R_DeferredInitLightTables(void)
{
    init_light_tables = 1;
}

int R_GetLightIndexVanilla(fixed_t scale, int)
{
    return RawToIndex(Normalise(scale));
}

// Multiplies the scale by the cosine of the column's angle and by the square root of 2. At 45
// degrees the two cancel and the result matches the vanilla index; nearer the centre it is
// brighter, farther out darker.
int R_GetLightIndexRadFog(fixed_t scale, int x)
{
    const int angle = (int)(xtoviewangle[x] >> ANGLETOFINESHIFT);
    const int64_t s = ((int64_t)scale * finecosine[angle]) >> FRACBITS;
    double v = (double)s * 1.414213562;
    // Converting a double outside the int range is undefined, so it is clamped first.
    v = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v;
    return RawToIndex(Normalise((int32_t)v));
}

// Job body run for a share of the distance rows. A row depends only on its number and on
// multipliers that are merely read here, so shares need no locking.
void ThreadInitDistLightTables(void)
{
    unsigned first = 0, count = 0;
    I_TakeJobShare(&distlight_job, &first, &count);
    const int half = (viewwidth + 1) / 2;
    for (unsigned d = first; d < first + count; d++)
    {
        const float distance = (float)((int64_t)d << light_distance_shift_bits);
        uint16_t *row = planedistlight[d];
        for (int x = 0; x < half; x++)
        {
            int v = (int)(fog_multipliers[x] * distance);
            v = v < MAXLIGHTZ - 1 ? v : MAXLIGHTZ - 1;
            // The view is symmetric, so half the columns are computed and mirrored. With an odd
            // width of 5, x runs to 2 and the middle column is simply written onto itself.
            row[x] = row[viewwidth - 1 - x] = (uint16_t)v;
        }
        if (planedistlight_ditherlevel != nullptr)
        {
            uint16_t *drow = planedistlight_ditherlevel[d];
            for (int x = 0; x < half; x++)
            {
                int v = (int)(fog_dither_multipliers[x] * distance);
                v = v < MAXLIGHTZDITHER - 1 ? v : MAXLIGHTZDITHER - 1;
                drow[x] = drow[viewwidth - 1 - x] = (uint16_t)v;
            }
        }
    }
}

// Chooses the light index function and, with radial fog on, fills the plane rows. It must follow
// R_InitLightTables, whose shifts, sizes and dithering choice it uses.
void R_InitDistLightTables(void)
{
    init_radfog = 0;

    // Dither rows are released on each call, before the early return, so none outlive a switch to
    // no fog or no dithering.
    if (planedistlight_ditherlevel != nullptr)
    {
        Z_Free(distdither_block);
        Z_Free(planedistlight_ditherlevel);
        distdither_block = nullptr;
        planedistlight_ditherlevel = nullptr;
    }

    if (strictmode || !radial_fog || !diminishing_lighting || xtoviewangle == nullptr || viewwidth <= 0)
    {
        do_radial_fog = 0;
        R_GetLightIndex = R_GetLightIndexVanilla;
        return;
    }

    R_GetLightIndex = R_GetLightIndexRadFog;
    do_radial_fog = 1;
    // Shift and row count move in opposite directions: rows << shift is always 1 << 27, the range
    // of the distance tables. Higher fidelity only makes the steps finer.
    light_distance_shift_bits = 18 - radial_plane_fog_fidelity;
    const int rows = 1 << (radial_plane_fog_fidelity + 9);
    const int width = video.width > viewwidth ? video.width : viewwidth;

    // The rows are kept for the widest screen seen; they are made anew when
    // the screen is wider or more rows are asked for than they hold.
    if (width > distlight_width || rows > distlight_rows)
    {
        if (planedistlight != nullptr)
        {
            Z_Free(distlight_block);
            Z_Free(planedistlight);
            Z_Free(fog_multipliers);
        }
        // Each dimension keeps its own maximum, so growing one does not shrink the other.
        distlight_width = width > distlight_width ? width : distlight_width;
        distlight_rows = rows > distlight_rows ? rows : distlight_rows;
        planedistlight = static_cast<uint16_t **>(Z_Malloc(sizeof(uint16_t *) * (size_t)distlight_rows, TAG_STATIC, nullptr));
        distlight_block = static_cast<uint16_t *>(
            Z_Malloc(sizeof(uint16_t) * (size_t)distlight_rows * (size_t)distlight_width, TAG_STATIC, nullptr));
        for (int d = 0; d < distlight_rows; d++)
            planedistlight[d] = distlight_block + (size_t)d * distlight_width;
        fog_multipliers = static_cast<float *>(Z_Malloc(sizeof(float) * 2 * (size_t)distlight_width, TAG_STATIC, nullptr));
    }
    num_planedistlight = rows;
    fog_dither_multipliers = fog_multipliers + distlight_width;

    if (dithered_lighting)
    {
        planedistlight_ditherlevel = static_cast<uint16_t **>(Z_Malloc(sizeof(uint16_t *) * (size_t)rows, TAG_STATIC, nullptr));
        distdither_block = static_cast<uint16_t *>(Z_Malloc(sizeof(uint16_t) * (size_t)rows * (size_t)distlight_width, TAG_STATIC, nullptr));
        for (int d = 0; d < rows; d++)
            planedistlight_ditherlevel[d] = distdither_block + (size_t)d * distlight_width;
    }

    const int half = (viewwidth + 1) / 2;
    for (int x = 0; x < half; x++)
    {
        // The secant turns depth into distance along the view ray, and the factor 0.7071 makes 45
        // degrees neutral, as for walls. In mode 0 a depth of 256 units gives entry 16 there and
        // 11 at the centre.
        const float secant = floatsecant[xtoviewangle[x] >> ANGLETOFINESHIFT];
        fog_multipliers[x] = secant * 0.707106781373095f / (float)(1 << LIGHTZSHIFT);
        fog_dither_multipliers[x] = secant * 0.707106781373095f / (float)(1 << LIGHTZDITHERSHIFT);
    }

    I_RunJob(&distlight_job, (unsigned)rows, ThreadInitDistLightTables);
    drs_skip_frame = 1;
}

namespace
{

// Walls along the x axis are darkened and walls along the y axis brightened. The y test comes
// first, so a seg of zero length counts as darkened.
int VanillaContrast(const vertex_t *a, const vertex_t *b)
{
    if (a->r_y == b->r_y)
        return -LIGHTBRIGHT;
    if (a->r_x == b->r_x)
        return LIGHTBRIGHT;
    return 0;
}

int SmoothContrast(const vertex_t *a, const vertex_t *b, angle_t angle)
{
    const int fine = (int)(angle >> ANGLETOFINESHIFT);
    if (a->r_y == b->r_y)
        return -LIGHTBRIGHT;
    // 32759 is just under half of FRACUNIT, the sine of about 30 degrees: walls within that angle
    // of the x axis get half the darkening. In mode 0 LIGHTBRIGHT is 1, so the half step is 0.
    if (std::abs(finesine[fine]) <= 32759)
        return -(LIGHTBRIGHT >> 1);
    if (a->r_x == b->r_x)
        return LIGHTBRIGHT;
    // Still more than about 30 degrees away from the y axis, so this is the neutral middle band.
    if (std::abs(finecosine[fine]) > 32759)
        return 0;
    return LIGHTBRIGHT >> 1;
}

constexpr int SF_NOFAKECONTRAST = 16;
constexpr int SF_SMOOTHLIGHTING = 32;

} // namespace

// In a UDMF level the sidedef flags decide and the fake_contrast setting is ignored; the
// no-contrast flag wins over smoothing, and a seg without a sidedef gets the vanilla rule. In
// other levels any setting besides 0 and 2 means vanilla.
int P_SegFakeContrast(const seg_t *seg, int udmf)
{
    const int flags = seg->sidedef != nullptr ? seg->sidedef->flags : 0;
    int rule; // 0 none, 1 vanilla, 2 smooth
    if (udmf)
        rule = (flags & SF_NOFAKECONTRAST) ? 0 : (flags & SF_SMOOTHLIGHTING) ? 2 : 1;
    else
        rule = fake_contrast == 0 ? 0 : fake_contrast == 2 ? 2 : 1;
    return rule == 0   ? 0
           : rule == 1 ? VanillaContrast(seg->v1, seg->v2)
                       : SmoothContrast(seg->v1, seg->v2, seg->angle);
}

// Stores the contrast in each seg, using the current LIGHTBRIGHT. In strict mode the stored values
// are left as they are.
void P_InitFakeContrast(void)
{
    if (strictmode)
        return;
    const int udmf = P_LevelIsUDMF();
    for (int i = 0; i < numsegs; i++)
        segs[i].fakecontrast = P_SegFakeContrast(&segs[i], udmf);
}
