// Palettes and colour modes: the PLAYPAL palettes with the user's gamma,
// intensity and saturation applied, the palette shown on screen, and the one
// switch of the colour depth (I_SetColourDepth), which asks each subsystem
// to select its drawers from its own table.

#include "frame/i_palette.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>

#include "core/i_system.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "frame/i_video.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "actors/p_deh.h"
#include "actors/p_player.h"
#include "audio/s_sound.h"
#include "menus/m_menu.h"
#include "net/net_client.h"
#include "render/r_draw.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "world/p_setup.h"
#include "frame/d_display.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/d_titleloop.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame/g_ticcmd.h"
#include "frame/i_input.h"
#include "render/r_settings.h"

// Turns the PLAYPAL lump into the working palette set, applies the user's colour settings, and
// publishes one palette as the screen's colours. InitPalettes fills the raw set, I_GetPalette
// corrects one palette on request, and I_SetPalette sends the result to the 8-bit output table or
// points palcolors into the prebuilt 32-bit tables. The palette set has to exist before
// I_GetPalette is called, while I_SetPalette returns early without it. Changes travel through
// shared flags: the builders raise reset_palette_pending and init_colormaps, and I_SetPalette
// clears the former. InitColor picks the depth from lighting_mode.
byte **palettes = nullptr;
int num_palettes = 0;
// Owns the bytes of the whole set; the entries of palettes only point into it, so they are never
// freed one by one.
static byte *palette_block = nullptr;

// One pointer per palette into a single block, so palscolors[0] is also the address that frees all
// the colours.
pixel32_t **palscolors = nullptr;
pixel32_t *palcolors = nullptr;

int lighting_mode = 0;
int gamma2 = 9;
// Matters only with gamma2 at 9: non-zero then skips the gamma table altogether. Row 9 is close to
// neutral but not an identity, for it maps 0 to 1 and 127 to 128.
int gamma_off_fix = 0;
int smooth_palette_tinting = 0;
int red_intensity = 100;
int green_intensity = 100;
int blue_intensity = 100;
int color_saturation = 100;
int color_contrast = 100;
int vga_porch_flash = 0;

int truecolor_rendering = 0;
int init_palettes_pending = 0;
int init_color_pending = 0;
int reset_palette_pending = 0;

// ---------------------------------------------------------------------------
// Correction tables

static byte RoundChannel(double x)
{
    // Halves round upward, so 127.5 becomes 128.
    const double r = std::floor(x + 0.5);
    return byte(r < 0 ? 0 : r > 255 ? 255 : r);
}

static bool BuildGammaTable(byte (&table)[18][256])
{
    for (int v = 0; v < 256; v++)
    {
        // Rows 0..8 darken along a power curve.
        for (int k = 0; k <= 8; k++)
        {
            // The exponent runs from 2 in row 0 to about 1.11 in row 8, so row 0 darkens most: 128
            // becomes 64.
            table[k][v] = RoundChannel(255.0 * std::pow(v / 255.0, 1.0 / (0.5 + 0.05 * k)));
        }
        // Row 9 is neutral; the odd rows above it brighten.
        table[9][v] = RoundChannel(255.0 * (v + 1) / 256.0);
        // The exponent falls from 0.875 in row 11 to 0.5 in row 17, where 63 becomes 255 * sqrt(64
        // / 256) = 127.5, stored as 128. These rows have to be filled before the even ones, which
        // read the row on either side.
        for (int k = 11; k <= 17; k += 2)
        {
            table[k][v] = RoundChannel(255.0 * std::pow((v + 1) / 256.0, 1.0 - (k - 9) / 16.0));
        }
        // The even rows above 9 lie half way between their neighbours.
        for (int k = 10; k <= 16; k += 2)
        {
            table[k][v] = byte((table[k - 1][v] + table[k + 1][v]) / 2);
        }
    }
    return true;
}

byte gammatable[18][256];
// Initialising this constant is what fills the table during program start; the function returns a
// value only so that it can serve as an initialiser.
static const bool gammatable_built = BuildGammaTable(gammatable);

// Gives the share taken from a channel when colour is reduced: 0.66 at 0, 0.33 at 50, and nothing
// from 99 up. At 0.66 the channel keeps 0.34 and the other two add 0.33 each, which is nearly
// grey.
static constexpr float SaturationEntry(int i)
{
    return i >= 99 ? 0.0f : float(0.66 * (100 - i) / 100);
}

const float I_SaturationPercent[101] = {
#define S(i) SaturationEntry(i)
#define S10(t) S(t), S(t + 1), S(t + 2), S(t + 3), S(t + 4), S(t + 5), S(t + 6), S(t + 7), S(t + 8), S(t + 9)
    S10(0), S10(10), S10(20), S10(30), S10(40), S10(50), S10(60), S10(70), S10(80), S10(90), S(100),
#undef S10
#undef S
};

// ---------------------------------------------------------------------------
// The palette set

// Blend of one palette toward another, byte by byte, with weight w.
static void BlendPalette(byte *dest, const byte *from, const byte *to, double w)
{
    for (int i = 0; i < PALETTE_BYTES; i++)
    {
        // The fraction is dropped, not rounded: an eighth of the way from 0 to 255 is 31.875 and
        // gives 31.
        const double v = std::trunc((double(to[i]) - double(from[i])) * w + double(from[i]));
        dest[i] = byte(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

// Frees the old set and builds a new one, since the number of palettes depends on
// smooth_palette_tinting. Pointers taken from palettes earlier are invalid afterwards.
void InitPalettes(void)
{
    init_palettes_pending = 0;
    if (palettes)
    {
        Z_Free(palettes);
        palettes = nullptr;
    }
    if (palette_block)
    {
        Z_Free(palette_block);
        palette_block = nullptr;
    }

    // The smooth set places PLAYPAL palettes 0 to 12 at every eighth slot (0 to 96) with seven
    // blends between neighbours, palette 13 at slot 97, and two runs of 15 mixes at 98 to 112 and
    // 113 to 127.
    num_palettes = smooth_palette_tinting ? 128 : PLAYPAL_PALETTES;
    palettes = static_cast<byte **>(Z_Malloc(sizeof(byte *) * size_t(num_palettes), TAG_STATIC, nullptr));
    palette_block = static_cast<byte *>(Z_Calloc(size_t(num_palettes), PALETTE_BYTES, TAG_STATIC));
    for (int i = 0; i < num_palettes; i++)
    {
        palettes[i] = palette_block + i * PALETTE_BYTES;
    }

    const int lump = W_GetNumForName("PLAYPAL");
    // Everything that shows colours expects the full set of palettes.
    if (W_LumpLength(lump) < PLAYPAL_PALETTES * PALETTE_BYTES)
    {
        I_Error("PLAYPAL holds %d bytes, fewer than the %d palettes (%d bytes) required",
                W_LumpLength(lump), PLAYPAL_PALETTES, PLAYPAL_PALETTES * PALETTE_BYTES);
    }
    const byte *playpal = static_cast<const byte *>(W_CacheLumpNum(lump, TAG_CACHE));
    auto P = [playpal](int j) { return playpal + j * PALETTE_BYTES; };

    if (!smooth_palette_tinting)
    {
        std::memcpy(palette_block, playpal, size_t(PLAYPAL_PALETTES) * PALETTE_BYTES);
    }
    else
    {
        std::memcpy(palettes[0], P(0), PALETTE_BYTES);
        for (int j = 1; j <= 12; j++)
        {
            // The target is copied before the blends that read it, and the previous round has
            // already filled the starting slot. For j = 9 the target is slot 72 and slots 65 to 71
            // blend toward it from slot 0.
            std::memcpy(palettes[8 * j], P(j), PALETTE_BYTES);
            // The first pickup level is reached from the normal palette,
            // not from the strongest red one.
            const byte *from = palettes[j == 9 ? 0 : 8 * (j - 1)];
            for (int l = 1; l <= 7; l++)
            {
                BlendPalette(palettes[8 * (j - 1) + l], from, palettes[8 * j], l / 8.0);
            }
        }
        std::memcpy(palettes[97], P(13), PALETTE_BYTES);
        // Mixes palette 13 into tint slots 1 to 15 and 65 to 79. Its weight falls from 15/16 at k
        // = 0 to 1/16 at k = 14, so the stronger the tint, the less of palette 13 remains.
        for (int k = 0; k <= 14; k++)
        {
            BlendPalette(palettes[98 + k], palettes[k + 1], palettes[97], (15 - k) / 16.0);
            BlendPalette(palettes[113 + k], palettes[65 + k], palettes[97], (15 - k) / 16.0);
        }
    }

    // The shown colours and the colormaps still derive from the old set, so both are marked for
    // renewal.
    reset_palette_pending = 1;
    init_colormaps = 1;
}

// ---------------------------------------------------------------------------
// Colour correction

static int ClampByte(float x)
{
    // Callers add 0.5 first, which makes this truncation round to the nearest value.
    const int v = int(x); // truncation toward zero
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// A palette number the current set has.
static int ClampPaletteNumber(int n)
{
    if (n < 0)
    {
        return 0;
    }
    // Before a set exists there is no upper bound to apply, and n passes through unchanged.
    if (num_palettes > 0 && n >= num_palettes)
    {
        return num_palettes - 1;
    }
    return n;
}

// Corrects each channel by gamma, intensity and contrast in that order, then mixes the three for
// saturation; every stage clamps to a byte, so the order affects the result. The number is cut to
// a byte before clamping: with 128 palettes, -1 becomes 255 and selects palette 127.
void I_GetPalette(byte *out, int n)
{
    const int index = ClampPaletteNumber(int(byte(n)));
    const byte *pal = palettes[index];
    const bool use_gamma = !(gamma2 == 9 && gamma_off_fix);
    const int g = gamma2 < 0 ? 0 : gamma2 > 17 ? 17 : gamma2;
    const int intensity[3] = {red_intensity, green_intensity, blue_intensity};
    const int C = color_contrast;
    const int S = color_saturation < 0 ? 0 : color_saturation > 200 ? 200 : color_saturation;

    float r = 0.0f, t = 0.0f;
    if (S < 100)
    {
        // The weights r + 2t add up to 1, so greys keep their level. At S = 50, r is 0.67 and t is
        // 0.165, and a pure red of 255 becomes 171, 42, 42.
        const float F = I_SaturationPercent[S];
        r = 1.0f - F;
        t = F / 2.0f;
    }
    else if (S > 100)
    {
        // Reads the same table mirrored, so 150 uses entry 50. The other channels are now
        // subtracted, which pushes colours away from grey while the weights still add up to 1.
        const float F = I_SaturationPercent[200 - S];
        r = 1.0f + F;
        t = -F / 2.0f;
    }

    for (int i = 0; i < 256; i++)
    {
        int c[3];
        for (int ch = 0; ch < 3; ch++)
        {
            int v = pal[i * 3 + ch];
            if (use_gamma)
            {
                v = gammatable[g][v];
            }
            if (intensity[ch] != 100)
            {
                v = ClampByte(float(v) * (float(intensity[ch]) / 100.0f) + 0.5f);
            }
            if (C != 100)
            {
                // Scales around the midpoint 128: at C = 150, 128 stays 128 and 200 becomes 236.
                v = ClampByte(float(v) * (float(C) / 100.0f) + (float(100 - C) * 128.0f) / 100.0f + 0.5f);
            }
            c[ch] = v;
        }
        if (S != 100)
        {
            // Keeps the unmixed channels, because c is overwritten while later lines still need
            // them.
            const float R = float(c[0]), G = float(c[1]), B = float(c[2]);
            c[0] = ClampByte(R * r + G * t + B * t + 0.5f);
            c[1] = ClampByte(G * r + R * t + B * t + 0.5f);
            c[2] = ClampByte(B * r + R * t + G * t + 0.5f);
        }
        out[i * 3 + 0] = byte(c[0]);
        out[i * 3 + 1] = byte(c[1]);
        out[i * 3 + 2] = byte(c[2]);
    }
}

// ---------------------------------------------------------------------------
// The palette on screen

// Settings the true-colour tables were built with.
static struct
{
    int num_palettes;
    int red, green, blue;
    int gamma;
    int gamma_off_fix;
    int saturation;
    int contrast;
    // False until the first build, which forces that build whatever the settings are.
    bool valid;
} palscolors_params;

static void BuildTrueColorPalettes(void)
{
    if (palscolors)
    {
        // The colour block is reached through the pointer array, so it has to be freed first.
        Z_Free(palscolors[0]);
        Z_Free(palscolors);
    }
    palscolors = static_cast<pixel32_t **>(Z_Malloc(sizeof(pixel32_t *) * size_t(num_palettes), TAG_STATIC, nullptr));
    pixel32_t *block = static_cast<pixel32_t *>(Z_Malloc(sizeof(pixel32_t) * 256 * size_t(num_palettes), TAG_STATIC, nullptr));
    byte rgb[PALETTE_BYTES];
    for (int p = 0; p < num_palettes; p++)
    {
        palscolors[p] = block + p * 256;
        I_GetPalette(rgb, p);
        for (int j = 0; j < 256; j++)
        {
            // The top byte carries the palette index, not opacity: entry 176 with colour FF0000 is
            // stored as B0FF0000.
            palscolors[p][j] = (pixel32_t(j) << 24) | (pixel32_t(rgb[j * 3]) << 16) | (pixel32_t(rgb[j * 3 + 1]) << 8)
                               | pixel32_t(rgb[j * 3 + 2]);
        }
    }
    // Values are matched to fields by position, so the order must follow the struct.
    palscolors_params = {num_palettes,    red_intensity,    green_intensity, blue_intensity, gamma2,
                         gamma_off_fix,   color_saturation, color_contrast,  true};
    init_colormaps = 1;
}

// Any setting that I_GetPalette reads must be recorded and compared here, or changing it would
// leave stale true-colour tables in use.
static bool TrueColorParamsChanged(void)
{
    const auto &p = palscolors_params;
    return !p.valid || p.num_palettes != num_palettes || p.red != red_intensity || p.green != green_intensity
           || p.blue != blue_intensity || p.gamma != gamma2 || p.gamma_off_fix != gamma_off_fix
           || p.saturation != color_saturation || p.contrast != color_contrast;
}

// Clamps n itself, so a negative number selects palette 0. In 8-bit mode the corrections are
// recomputed on each call that gets past noblit; in true colour they are rebuilt only when a
// setting changed.
void I_SetPalette(int n)
{
    reset_palette_pending = 0;
    if (!palettes)
    {
        return;
    }
    n = ClampPaletteNumber(n);

    if (!truecolor_rendering)
    {
        if (noblit)
        {
            return;
        }
        byte rgb[PALETTE_BYTES];
        I_GetPalette(rgb, n);
        for (int i = 0; i < 256; i++)
        {
            palette[i] = (uint32_t(rgb[i * 3]) << 16) | (uint32_t(rgb[i * 3 + 1]) << 8) | uint32_t(rgb[i * 3 + 2]);
        }
        if (vga_porch_flash && renderer)
        {
            SDL_SetRenderDrawColor(renderer, rgb[0], rgb[1], rgb[2], SDL_ALPHA_OPAQUE);
            clearneeded = 60;
        }
        return;
    }

    if (TrueColorParamsChanged())
    {
        // A rebuild frees the old block, so palcolors may be taken from palscolors only
        // afterwards.
        BuildTrueColorPalettes();
    }
    palcolors = palscolors[n];
    // When no colormaps exist for palette n, the current ones stay selected, though palcolors has
    // already moved.
    if (pal_colormaps && n < pal_colormaps_count)
    {
        colormaps32 = pal_colormaps[n];
        fullcolormap32 = colormaps32[0];
        st_refresh_background = 1;
    }
    if (vga_porch_flash && renderer)
    {
        // Entry 0 has index 0 in its top byte; the byte casts below pick out red, green and blue.
        const pixel32_t c = palcolors[0];
        SDL_SetRenderDrawColor(renderer, byte(c >> 16), byte(c >> 8), byte(c), SDL_ALPHA_OPAQUE);
        clearneeded = 60;
    }
}

// ---------------------------------------------------------------------------
// Colour depth

void I_SetColourDepth(bool truecolor)
{
    I_InitDiskFlash = truecolor ? I_InitDiskFlash32 : I_InitDiskFlash8;
    V_SelectDepth(truecolor);
    AM_SelectDepth(truecolor);
    R_SelectDepth(truecolor, dithered_lighting);
}

void InitColor(void)
{
    init_color_pending = 0;
    // Set before the drawers are selected, since the calls below pass this value on. Modes 0 and 1
    // stay 8-bit.
    truecolor_rendering = lighting_mode >= 2 ? 1 : 0;
    reset_palette_pending = 1;
    init_colormaps = 1;
    init_light_tables = 1;
    init_draw_functions = 1;

    I_SetColourDepth(truecolor_rendering);
    R_SetFuzzColumnMode();

    DisableItem(truecolor_rendering && !allow_truecolor_dithering, setup_page_lighting, "dithered_lighting");
}

// Only raises flags, so the current palettes stay allocated and usable until InitPalettes runs.
void I_DeferredInitPalettes(void)
{
    init_palettes_pending = 1;
    resetneeded = 1;
}

void I_DeferredInitColor(void)
{
    init_color_pending = 1;
    resetneeded = 1;
}
