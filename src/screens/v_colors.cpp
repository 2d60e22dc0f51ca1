// Colour ranges and translations, built once at start-up from PLAYPAL's
// first palette and the fourteen CR lumps.  A range's table is the lump
// itself when a WAD file supplies it (unless -tranmap asks for computed
// tables), else it is computed in HSV from the palette by the range's rule,
// with the lump's non-identity entries merged in when the palette is the
// base data file's.  Lumps shorter than a table are never read as one.

#include "screens/v_colors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/v_png.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "core/kv_types.h"
#include "state/v_palette.h"
#include "screens/v_video.h"
#include "render/r_tranmap.h"

// Turns palette indices into other palette indices through 256-byte tables that one start-up pass
// fills. The path for a computed range is palette entry to HSV, through the range's rule, back to
// RGB and then to the nearest palette index, so a result is limited to colours the palette holds.
// V_InitColorTranslation walks crdefs and stores each table through the row's pointers, which is
// how the named tables, colrngs and red2col are filled together. The pointers are null until that
// pass has run, so code that may draw earlier has to test them, as CheckerColors does.
byte *colrngs[16];
// May differ from colrngs for the same range: a lump that was merged or passed over for colrngs
// can still be used here unmerged.
byte *red2col[16];

byte *cr_brick, *cr_tan, *cr_gray, *cr_green, *cr_brown, *cr_gold, *cr_red, *cr_blue, *cr_orange, *cr_yellow,
    *cr_blue2, *cr_black, *cr_purple, *cr_white;
byte *cr_bright;
byte cr_bright3[256];
byte *invul_gray;
byte *nightvision;

int v_darkest_color;
int v_lightest_color;

// Row order must match colorrange_t, because V_InitColorTranslation takes the range number from
// the row's position. The second escape character is '0' plus that number, so range 10 gives ':'
// and range 13 gives '='. The null name in the last row ends the loop.
const crdef_t crdefs[CR_NONE + 1] = {
    {"CRBRICK", "\033" "0", &cr_brick, &colrngs[CR_BRICK], &red2col[CR_BRICK]},
    {"CRTAN", "\033" "1", &cr_tan, &colrngs[CR_TAN], &red2col[CR_TAN]},
    {"CRGRAY", "\033" "2", &cr_gray, &colrngs[CR_GRAY], &red2col[CR_GRAY]},
    {"CRGREEN", "\033" "3", &cr_green, &colrngs[CR_GREEN], &red2col[CR_GREEN]},
    {"CRBROWN", "\033" "4", &cr_brown, &colrngs[CR_BROWN], &red2col[CR_BROWN]},
    {"CRGOLD", "\033" "5", &cr_gold, &colrngs[CR_GOLD], &red2col[CR_GOLD]},
    {"CRRED", "\033" "6", &cr_red, &colrngs[CR_RED], &red2col[CR_RED]},
    {"CRBLUE", "\033" "7", &cr_blue, &colrngs[CR_BLUE], &red2col[CR_BLUE]},
    {"CRORANGE", "\033" "8", &cr_orange, &colrngs[CR_ORANGE], &red2col[CR_ORANGE]},
    {"CRYELLOW", "\033" "9", &cr_yellow, &colrngs[CR_YELLOW], &red2col[CR_YELLOW]},
    {"CRBLUE2", "\033" ":", &cr_blue2, &colrngs[CR_BLUE2], &red2col[CR_BLUE2]},
    {"CRBLACK", "\033" ";", &cr_black, &colrngs[CR_BLACK], &red2col[CR_BLACK]},
    {"CRPURPLE", "\033" "<", &cr_purple, &colrngs[CR_PURPLE], &red2col[CR_PURPLE]},
    {"CRWHITE", "\033" "=", &cr_white, &colrngs[CR_WHITE], &red2col[CR_WHITE]},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The checkerboard of missing pictures: the darkest colour, and the lightest
// through the purple range once the colour ranges exist.
static void CheckerColors(byte *dark, byte *light)
{
    *dark = (byte)v_darkest_color;
    // Null before start-up has built the ranges; the lightest colour is then used untranslated.
    const byte *purple = colrngs[CR_PURPLE];
    *light = purple != nullptr ? purple[(byte)v_lightest_color] : (byte)v_lightest_color;
}
// The comma expression installs the callback while this object's statics are initialised, so no
// start-up call is needed for it.
[[maybe_unused]] static const bool checker_hooked = (V_CheckerColors = CheckerColors, true);

// ---------------------------------------------------------------------------
// HSV

void rgb_to_hsv(const rgb_t *rgb, hsv_t *hsv)
{
    const double r = rgb->r, g = rgb->g, b = rgb->b;
    const double v = std::max(r, std::max(g, b));
    hsv->v = v;
    // Near black the division by v below would be by zero or almost zero, so hue and saturation
    // are set to 0.
    if (v <= 0.0001)
    {
        hsv->h = hsv->s = 0.0;
        return;
    }
    const double d = v - std::min(r, std::min(g, b));
    hsv->s = d / v;
    // A grey has no hue, and d, the divisor of the hue formulas, is close to zero here.
    if (hsv->s < 0.0001)
    {
        hsv->h = 0.0;
        return;
    }
    // Hue in sixths of a turn: 0 is red, 2 green, 4 blue, and the difference of the other two
    // components shifts it by up to 1 either way. For (1, 0, 0.5) h is -0.5, or -30 degrees, which
    // wraps to 330 and is stored as about 0.917.
    double h;
    if (r == v)
    {
        h = (g - b) / d;
    }
    else if (g == v)
    {
        h = 2.0 + (b - r) / d;
    }
    else
    {
        h = 4.0 + (r - g) / d;
    }
    double degrees = h * 60.0;
    if (degrees < 0.0)
    {
        degrees += 360.0;
    }
    hsv->h = degrees / 360.0;
}

void hsv_to_rgb(const hsv_t *hsv, rgb_t *rgb)
{
    double degrees = hsv->h * 360.0;
    // A hue of exactly 1.0 is the same red as 0. Only one turn is taken off, so h must stay below
    // 2.
    if (degrees >= 360.0)
    {
        degrees -= 360.0;
    }
    const double s = hsv->s, v = hsv->v;
    if (s < 0.0001)
    {
        rgb->r = rgb->g = rgb->b = v;
        return;
    }
    // The sector picks which component is largest and f is the position inside it. An orange with
    // h = 1/12, s = 1, v = 1 is at 30 degrees: sector 0, f = 0.5, t = 0.5, giving (1, 0.5, 0).
    const double sector = std::floor(degrees / 60.0);
    const double f = degrees / 60.0 - sector;
    const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
    switch ((int)sector)
    {
    case 0:
        *rgb = {v, t, p};
        break;
    case 1:
        *rgb = {q, v, p};
        break;
    case 2:
        *rgb = {p, v, t};
        break;
    case 3:
        *rgb = {p, q, v};
        break;
    case 4:
        *rgb = {t, p, v};
        break;
    default:
        *rgb = {v, p, q};
        break;
    }
}

// ---------------------------------------------------------------------------
// Table builders

// The range's rule applied to one colour; v is the value before the change.
static void ApplyRangeRule(int range, hsv_t *c)
{
    // Kept apart because several cases overwrite c->v, while the formulas need the brightness of
    // the source colour.
    const double v = c->v;
    switch (range)
    {
    case CR_BRICK:
        c->h = 0.0;
        c->s = 0.5;
        break;
    case CR_TAN:
        c->h = 1.0 / 12.0;
        c->s = 0.5;
        break;
    case CR_GRAY:
        c->s = 0.0;
        break;
    case CR_GREEN:
        // Slides from 120 degrees for black to 144 for white.
        c->h = ((1.0 - v) * 120.0 + v * 144.0) / 360.0;
        c->s = 1.0;
        break;
    case CR_BROWN:
        c->h = 1.0 / 12.0;
        c->s = 1.0;
        c->v = v * 0.5;
        break;
    case CR_GOLD:
        // Hue runs from 7 degrees (reddish) at black to 60 (yellow) at white. Brightness rises
        // twice as steeply as nothing else would allow below 0.2: v = 0.1 gives 0.18, and v = 1
        // still gives 1.0.
        c->h = (53.0 * v + 7.0) / 360.0;
        c->s = 1.0 - 0.4 * v;
        c->v = 0.8 * v + std::min(v, 0.2);
        break;
    case CR_RED:
        c->h = 0.0;
        c->s = 1.0;
        break;
    case CR_BLUE:
        c->h = 2.0 / 3.0;
        c->s = 1.0 - 0.5 * v;
        // Lifts the dark and middle tones without passing 1.0: v = 0.25 becomes 0.375, 0.5 becomes
        // 0.75 and 1 stays 1.
        c->v = 0.5 * v + std::min(v, 0.5);
        break;
    case CR_ORANGE:
        c->h = 1.0 / 12.0;
        // The two halves meet at v = 0.6, where 2.2 - 1.2 is 1.0; above it the colour pales down
        // to 0.2 at white.
        c->s = v < 0.6 ? 1.0 : 2.2 - 2.0 * v;
        c->v = 0.5 * v + std::min(v, 0.5);
        break;
    case CR_YELLOW:
        c->h = 1.0 / 6.0;
        c->s = 1.0 - 0.85 * v;
        // Brightness is constant, so shading survives only in the saturation: black turns into
        // full yellow and white into a pale one with s = 0.15.
        c->v = 1.0;
        break;
    case CR_BLUE2:
        c->h = 2.0 / 3.0;
        c->s = 1.0;
        break;
    case CR_BLACK:
        c->s = 0.0;
        c->v = v * 0.5;
        break;
    case CR_PURPLE:
        c->h = 5.0 / 6.0;
        c->s = 1.0;
        break;
    case CR_WHITE:
        c->s = 0.0;
        // Inverts the shading: black becomes full white and white becomes half grey.
        c->v = 1.0 - 0.5 * v;
        break;
    default:
        break;
    }
}

static void PaletteHSV(const byte *palette, int i, hsv_t *hsv)
{
    const rgb_t rgb = {palette[i * 3] / 255.0, palette[i * 3 + 1] / 255.0, palette[i * 3 + 2] / 255.0};
    rgb_to_hsv(&rgb, hsv);
}

static byte NearestOfHSV(const byte *palette, const hsv_t *hsv)
{
    rgb_t rgb;
    hsv_to_rgb(hsv, &rgb);
    // The fractions are truncated to integers, not rounded, before the palette search.
    return (byte)I_GetNearestColor(palette, (int)(rgb.r * 255.0), (int)(rgb.g * 255.0), (int)(rgb.b * 255.0));
}

void V_ComputeColorRange(const byte *palette, int range, byte *out)
{
    for (int j = 0; j < 256; j++)
    {
        hsv_t hsv;
        PaletteHSV(palette, j, &hsv);
        ApplyRangeRule(range, &hsv);
        out[j] = NearestOfHSV(palette, &hsv);
    }
}

void V_ComputeBright(const byte *palette, byte *out)
{
    for (int j = 0; j < 256; j++)
    {
        hsv_t hsv;
        PaletteHSV(palette, j, &hsv);
        // Not clamped, so v may pass 1.0 and the search may be given components up to about 357.
        hsv.v *= 1.4;
        out[j] = NearestOfHSV(palette, &hsv);
    }
}

void V_ComputeInvulGray(const byte *palette, byte *out)
{
    for (int j = 0; j < 256; j++)
    {
        const double r = palette[j * 3], g = palette[j * 3 + 1], b = palette[j * 3 + 2];
        // Weighted luminance. The division by 256 and scaling by 255 bring pure white to 254, not
        // 255.
        const int y = (int)((0.299 * r / 256.0 + 0.587 * g / 256.0 + 0.114 * b / 256.0) * 255.0);
        out[j] = (byte)I_GetNearestColor(palette, y, y, y);
    }
}

void V_ComputeNightVision(const byte *palette, byte *out)
{
    for (int j = 0; j < 256; j++)
    {
        // The strongest component alone sets the green: (40, 200, 90) looks for (0, 200, 0).
        const int m = std::max<int>(palette[j * 3], std::max<int>(palette[j * 3 + 1], palette[j * 3 + 2]));
        out[j] = (byte)I_GetNearestColor(palette, 0, m, 0);
    }
}

void V_ComputeShadowLevel(const byte *palette, int level, byte *out)
{
    const int k = level * hud_menu_shadows_filter_pct;
    // Integer division makes whole percent steps. With a setting of 50, level 5 gives 250 / 11 =
    // 22, so f is 0.77; level 0 gives 0.99 at any setting.
    const float f = (float)(99 - k / 11) / 100.0f;
    for (int i = 0; i < 256; i++)
    {
        const byte *rgb = palette + i * 3;
        out[i] = (byte)I_GetNearestColor(palette, (int)(rgb[0] * f), (int)(rgb[1] * f), (int)(rgb[2] * f));
    }
}

// ---------------------------------------------------------------------------
// Start-up

static byte *NewTable(void)
{
    return static_cast<byte *>(Z_Malloc(256, TAG_STATIC, nullptr));
}

void V_InitColorTranslation(void)
{
    // PLAYPAL's first palette; a short lump reads as black past its end.
    const int playpal = W_GetNumForName("PLAYPAL");
    byte palette[768] = {};
    const int playpal_length = std::min(W_LumpLength(playpal), 768);
    if (playpal_length > 0)
    {
        // TAG_CACHE is enough, since the bytes are copied into the local array at once.
        std::memcpy(palette, W_CacheLumpNum(playpal, TAG_CACHE), (size_t)playpal_length);
    }
    const bool base_palette = W_IsIWADLump(playpal) != 0;
    const bool tranmap_parm = M_CheckParm("-tranmap") != 0;
    const bool keep_109 = W_IsIWADLump(W_GetNumForName("sttnum0")) != 0;

    for (const crdef_t *def = crdefs; def->name != nullptr; def++)
    {
        const int lump = W_GetNumForName(def->name);
        const bool from_wad = lumpinfo[lump].wad_file != nullptr;
        // Held with TAG_STATIC because the global tables may keep pointing into the lump itself.
        byte *data = static_cast<byte *>(W_CacheLumpNum(lump, TAG_STATIC));
        const bool whole = W_LumpLength(lump) >= 256;
        if (!whole)
        {
            I_Printf(PRINT_WARNING, "V_InitColorTranslation: %.8s in %s is shorter than 256 bytes, computed instead",
                     def->name, from_wad ? lumpinfo[lump].wad_file : "an archive or folder");
        }

        // The three pointers share the cached lump here, with no copy, so writing through one
        // would change the others.
        if (from_wad && whole && !tranmap_parm)
        {
            *def->red2col = data;
            *def->colrng = data;
            *def->table = data;
            continue;
        }

        byte *table = NewTable();
        V_ComputeColorRange(palette, (int)(def - crdefs), table);
        // With these conditions a WAD lump has already left the loop above, so only lumps from
        // elsewhere are merged. The test of whole also keeps the 256 reads of data inside the
        // lump.
        if (!tranmap_parm && base_palette && whole)
        {
            for (int j = 0; j < 256; j++)
            {
                // An entry equal to its own index counts as unset: data[40] = 200 replaces the
                // computed entry 40, while data[41] = 41 leaves the computed one.
                if (data[j] != j)
                {
                    table[j] = data[j];
                }
                else if (j == 109 && keep_109)
                {
                    // Index 109 stays unrecoloured when the lump leaves it alone and the status
                    // bar digit comes from the base data file.
                    table[j] = 109;
                }
            }
        }
        *def->colrng = table;
        *def->table = table;
        // The package's lumps are identities: recolouring things by range
        // takes the computed table.
        *def->red2col = whole && !W_IsBaseFileLump(lump) ? data : table;
    }

    cr_bright = NewTable();
    V_ComputeBright(palette, cr_bright);
    v_lightest_color = I_GetNearestColor(palette, 255, 255, 255);
    // The first smallest r² + g² + b² is the colour nearest to black.
    v_darkest_color = I_GetNearestColor(palette, 0, 0, 0);
    invul_gray = NewTable();
    V_ComputeInvulGray(palette, invul_gray);
    // Slot 15 lies past CR_NONE, so the loop over crdefs does not touch it.
    colrngs[15] = cr_bright;
    for (int k = 0; k < 256; k++)
    {
        // Three lookups in a row, each already snapped to the palette, so the result can differ
        // from one search at 1.4 cubed. cr_bright has to be complete first.
        cr_bright3[k] = cr_bright[cr_bright[cr_bright[k]]];
    }
    V_InitShadowColormaps();
    nightvision = NewTable();
    V_ComputeNightVision(palette, nightvision);
}
