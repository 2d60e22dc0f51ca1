// Colormaps.  The 8-bit colormaps are loaded once and each is copied into a
// full 34-row buffer of its own, so that a lump shorter than 34 rows is never
// read or written past its end: missing light rows are filled (with a
// warning) and missing invulnerability and night-vision rows come from
// COLORMAP.  The true-colour colormaps are rebuilt from them for every game
// palette whenever the palette or the colour depth changes; the rows between
// the 8-bit steps are interpolated on the worker pool.
#include "render/r_colormap.h"

#include <cstring>

#include "core/i_system.h"
#include "core/i_threads.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "state/v_palette.h"
#include "render/r_main.h"
#include "screens/st_stuff.h"
#include "screens/v_colors.h"
#include "render/r_settings.h"

byte **colormaps;
int numcolormaps;
int firstcolormaplump;
byte *fullcolormap;
byte *cr_dark;
byte *cr_shaded;
byte invul_orig[256];

pixel32_t ***pal_colormaps;
int pal_colormaps_count;
pixel32_t **colormaps32;
pixel32_t *fullcolormap32;

byte sprite_shadows_colormap[256];

int init_colormaps;


namespace
{

pixel32_t *colormap32_block;
thread_job_t colormap_job;
byte gray_map[256];
byte night_map[256];

// The grey map of invulnerability mode 2 and the green map of night vision,
// made from the first game palette by the colour-range rules when the
// colour start-up has not made them yet.  Without a whole palette both stay
// unset and the colormaps keep their own rows.
void BuildPaletteMaps(void)
{
    const int lump = W_CheckNumForName("PLAYPAL", LUMPNS_GLOBAL);
    if (lump < 0 || W_LumpLength(lump) < 768)
        return;
    const byte *pal = static_cast<const byte *>(W_CacheLumpNum(lump, TAG_CACHE));
    if (invul_gray == nullptr)
    {
        V_ComputeInvulGray(pal, gray_map);
        invul_gray = gray_map;
    }
    if (nightvision == nullptr)
    {
        V_ComputeNightVision(pal, night_map);
        nightvision = night_map;
    }
}

// Copies a colormap lump into a full buffer.  COLORMAP (fallback null) fills
// missing light rows with its last light row (identity rows when it has
// none) and a missing invulnerability row with row 0; another colormap with
// fewer than 32 rows becomes a copy of COLORMAP, and its missing special
// rows come from COLORMAP.
byte *LoadColormap(int lump, const byte *fallback)
{
    byte *map = static_cast<byte *>(Z_Malloc(COLORMAP_BYTES, TAG_STATIC, nullptr));
    const int size = W_LumpLength(lump);
    const int rows = size / 256 < COLORMAP_ROWS ? size / 256 : COLORMAP_ROWS;
    if (rows > 0)
    {
        const byte *data = static_cast<const byte *>(W_CacheLumpNum(lump, TAG_CACHE));
        memcpy(map, data, (size_t)rows * 256);
    }
    if (rows == COLORMAP_ROWS)
        return map;

    I_Printf(PRINT_WARNING, "Colormap %.8s holds %d bytes instead of %d; missing rows are filled in",
             lumpinfo[lump].name, size, COLORMAP_BYTES);
    if (fallback != nullptr)
    {
        const int keep = rows < COLORMAP_INVUL_ROW ? 0 : rows;
        memcpy(map + keep * 256, fallback + keep * 256, (size_t)(COLORMAP_ROWS - keep) * 256);
        return map;
    }
    for (int r = rows; r < COLORMAP_INVUL_ROW; r++)
    {
        if (r == 0)
            for (int k = 0; k < 256; k++)
                map[k] = (byte)k;
        else
            memcpy(map + r * 256, map + (r - 1) * 256, 256);
    }
    for (int r = rows > COLORMAP_INVUL_ROW ? rows : COLORMAP_INVUL_ROW; r < COLORMAP_ROWS; r++)
        memcpy(map + r * 256, map, 256);
    return map;
}

void LoadColormaps(void)
{
    firstcolormaplump = W_GetNumForName("C_START");
    const int last = W_GetNumForName("C_END");
    numcolormaps = last - firstcolormaplump;
    if (numcolormaps < 1)
    {
        I_Printf(PRINT_WARNING, "C_END comes before C_START; only COLORMAP is used");
        numcolormaps = 1;
    }
    colormaps = static_cast<byte **>(Z_Malloc(sizeof(byte *) * (size_t)numcolormaps, TAG_STATIC, nullptr));
    colormaps[0] = LoadColormap(W_GetNumForName("COLORMAP"), nullptr);
    for (int i = 1; i < numcolormaps; i++)
        colormaps[i] = LoadColormap(firstcolormaplump + i, colormaps[0]);

    fullcolormap = colormaps[0];
    cr_dark = colormaps[0] + 15 * 256;
    cr_shaded = colormaps[0] + 6 * 256;
    memcpy(invul_orig, colormaps[0] + COLORMAP_INVUL_ROW * 256, 256);
}

void FreeTrueColorColormaps(void)
{
    if (pal_colormaps != nullptr)
    {
        Z_Free(pal_colormaps[0]);
        Z_Free(pal_colormaps);
    }
    if (colormap32_block != nullptr)
        Z_Free(colormap32_block);
    pal_colormaps = nullptr;
    pal_colormaps_count = 0;
    colormap32_block = nullptr;
    colormaps32 = nullptr;
    fullcolormap32 = nullptr;
}

inline int Channel(pixel32_t p, int shift)
{
    return (int)((p >> shift) & 0xFF);
}

// The colour (A - B) x f + B, rounded, per channel, with the given index.
inline pixel32_t Mix(pixel32_t a, pixel32_t b, double f, pixel32_t index)
{
    pixel32_t out = index << 24;
    for (int shift = 0; shift <= 16; shift += 8)
    {
        const int ca = Channel(a, shift), cb = Channel(b, shift);
        out |= (pixel32_t)(int)((ca - cb) * f + cb + 0.5) << shift;
    }
    return out;
}

// Runs func over the units of the share the calling thread takes.
template <void (*Unit)(pixel32_t *map, const byte *map8)>
void RunShare(void)
{
    unsigned first = 0, count = 0;
    I_TakeJobShare(&colormap_job, &first, &count);
    for (unsigned u = first; u < first + count; u++)
    {
        const int p = (int)(u / (unsigned)numcolormaps);
        const int c = (int)(u % (unsigned)numcolormaps);
        if (colormaps[c] != nullptr && pal_colormaps[p][c] != nullptr)
            Unit(pal_colormaps[p][c], colormaps[c]);
    }
}

void TruecolorUnit(pixel32_t *map, const byte *map8)
{
    const pixel32_t *bright = map;
    const pixel32_t *dark = map + 248 * 256;
    for (int i = 1; i < 248; i++)
    {
        const double f = i / 248.0;
        const byte *indices = map8 + (i >> 3) * 256;
        pixel32_t *row = map + i * 256;
        for (int k = 0; k < 256; k++)
            row[k] = Mix(dark[k], bright[k], f, indices[k]);
    }
    for (int i = 249; i < 256; i++)
        memcpy(map + i * 256, dark, 256 * sizeof(pixel32_t));
}

void InterpolatedUnit(pixel32_t *map, const byte *)
{
    for (int k8 = 0; k8 <= 30; k8++)
    {
        const pixel32_t *b = map + 8 * k8 * 256;
        const pixel32_t *a = b + 8 * 256;
        for (int j = 1; j < 8; j++)
        {
            const double f = j * 0.125;
            const pixel32_t *from = j < 4 ? b : a;
            pixel32_t *row = map + (8 * k8 + j) * 256;
            for (int k = 0; k < 256; k++)
                row[k] = Mix(a[k], b[k], f, from[k] >> 24);
        }
    }
    for (int i = 249; i < 256; i++)
        memcpy(map + i * 256, map + 248 * 256, 256 * sizeof(pixel32_t));
}

void BuildTrueColorColormaps(void)
{
    const size_t pairs = (size_t)num_palettes * (size_t)numcolormaps;
    pal_colormaps = static_cast<pixel32_t ***>(Z_Malloc(sizeof(pixel32_t **) * (size_t)num_palettes, TAG_STATIC, nullptr));
    pal_colormaps_count = num_palettes;
    pixel32_t **pointers = static_cast<pixel32_t **>(Z_Malloc(sizeof(pixel32_t *) * pairs, TAG_STATIC, nullptr));
    colormap32_block = static_cast<pixel32_t *>(Z_Malloc(sizeof(pixel32_t) * COLORMAP32_ENTRIES * pairs, TAG_STATIC, nullptr));

    const bool mode3 = lighting_mode == 3;
    for (int p = 0; p < num_palettes; p++)
    {
        pal_colormaps[p] = pointers + (size_t)p * numcolormaps;
        const pixel32_t *pal = palscolors[p];
        for (int c = 0; c < numcolormaps; c++)
        {
            const byte *m = colormaps[c];
            if (m == nullptr)
            {
                pal_colormaps[p][c] = nullptr;
                continue;
            }
            pixel32_t *map = colormap32_block + ((size_t)p * numcolormaps + c) * COLORMAP32_ENTRIES;
            pal_colormaps[p][c] = map;
            auto set_row = [&](int row32, int row8) {
                for (int k = 0; k < 256; k++)
                    map[row32 * 256 + k] = pal[m[row8 * 256 + k]];
            };
            if (mode3)
            {
                set_row(0, 0);
                set_row(248, 31);
                set_row(COLORMAP32_INVUL_ROW, COLORMAP_INVUL_ROW);
            }
            else
            {
                for (int k8 = 0; k8 <= 32; k8++)
                    set_row(8 * k8, k8);
            }
            // Without the night-vision map the colormap's own row stands in,
            // so that no row is left unwritten.
            if (beta_emulation || nightvision == nullptr)
                set_row(COLORMAP32_NIGHT_ROW, COLORMAP_NIGHT_ROW);
        }
    }

    I_RunJob(&colormap_job, (unsigned)pairs, mode3 ? ThreadInitTruecolorColormaps : ThreadInitInterpolatedColormaps);

    if (!beta_emulation && nightvision != nullptr)
    {
        for (int p = 0; p < num_palettes; p++)
            for (int c = 0; c < numcolormaps; c++)
                if (pal_colormaps[p][c] != nullptr)
                    for (int k = 0; k < 256; k++)
                        pal_colormaps[p][c][COLORMAP32_NIGHT_ROW * 256 + k] = palscolors[p][nightvision[k]];
    }
    colormaps32 = pal_colormaps[0];
    fullcolormap32 = colormaps32[0];
    palcolors = palscolors[0];
    st_refresh_background = 1;
}

} // namespace

void ThreadInitTruecolorColormaps(void)
{
    RunShare<TruecolorUnit>();
}

void ThreadInitInterpolatedColormaps(void)
{
    RunShare<InterpolatedUnit>();
}

void R_InitColormaps(void)
{
    if (colormaps == nullptr)
        LoadColormaps();
    if (invul_gray == nullptr || nightvision == nullptr)
        BuildPaletteMaps();

    FreeTrueColorColormaps();

    if (!truecolor_rendering)
    {
        if (!beta_emulation && nightvision != nullptr)
            for (int c = 0; c < numcolormaps; c++)
                memcpy(colormaps[c] + COLORMAP_NIGHT_ROW * 256, nightvision, 256);
    }
    else if (palscolors != nullptr && num_palettes > 0)
    {
        BuildTrueColorColormaps();
    }

    init_colormaps = 0;
    R_InvulMode();
}

void R_InvulMode(void)
{
    if (beta_emulation || colormaps == nullptr)
        return;

    const byte *source = invul_orig;
    if (!strictmode && invul_mode == 2 && invul_gray != nullptr)
        source = invul_gray;
    default_comp[comp_skymap] = (strictmode || invul_mode == 0) ? 1 : 0;

    memcpy(colormaps[0] + COLORMAP_INVUL_ROW * 256, source, 256);
    // Tables about to be made again (other palettes) take the row then.
    if (pal_colormaps != nullptr && !init_colormaps)
        for (int p = 0; p < pal_colormaps_count; p++)
            if (pal_colormaps[p][0] != nullptr)
                for (int k = 0; k < 256; k++)
                    pal_colormaps[p][0][COLORMAP32_INVUL_ROW * 256 + k] = palscolors[p][source[k]];
}

void R_InitSpriteShadowsColormap(void)
{
    static bool built;
    if (built)
        return;
    const int lump = W_GetNumForName("PLAYPAL");
    if (W_LumpLength(lump) < PALETTE_BYTES)
        I_Error("%.8s is shorter than one palette", "PLAYPAL");
    const byte *pal = static_cast<const byte *>(W_CacheLumpNum(lump, TAG_CACHE));
    const float f = (float)(100 - sprite_shadows_tran_pct) / 100.0f;
    for (int i = 0; i < 256; i++)
    {
        const int r = (int)(pal[i * 3] * f), g = (int)(pal[i * 3 + 1] * f), b = (int)(pal[i * 3 + 2] * f);
        int best = 0;
        long best_dist = -1;
        for (int c = 0; c < 256; c++)
        {
            const long dr = pal[c * 3] - r, dg = pal[c * 3 + 1] - g, db = pal[c * 3 + 2] - b;
            const long dist = dr * dr + dg * dg + db * db;
            if (best_dist < 0 || dist < best_dist)
            {
                best = c;
                best_dist = dist;
                if (dist == 0)
                    break;
            }
        }
        sprite_shadows_colormap[i] = (byte)best;
    }
    built = true;
}
