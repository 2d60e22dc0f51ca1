// Skies.  A sky is a wall texture mapped by view angle instead of distance.
// The level keeps a list of them: its own sky first, then the skies of
// sky-transfer lines and of flats mapped to skies by SKYDEFS.  Skies scroll
// every tic, may be stretched when the texture is too short for the view,
// may be generated fire (a cellular animation written into the texture's
// composite, drawing the synchronised game random numbers), and may carry a
// translucent foreground layer.  Columns taller than a tall sky texture fade
// into a colour taken from the texture.
#include "render/r_sky.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "core/js_json.h"
#include "core/m_array.h"
#include "core/m_fixed.h"
#include "core/m_misc.h"
#include "core/m_random.h"
#include "core/v_nearest.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "core/kv_types.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "state/d_state.h"
#include "core/d_event.h"
#include "state/g_optbind.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "render/r_colormap.h"
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_draw_queue.h"
#include "render/r_main.h"
#include "render/r_segs.h"
#include "core/r_tables.h"
#include "render/r_tranmap.h"
#include "render/r_settings.h"
#include "render/r_plane.h"

// Turns SKYDEFS text into definitions, copies the matching one into a growable list when a level
// adds a sky, then scrolls, burns, stretches and draws the entries of that list. The definitions
// have to be in place before skies are added, since AddLevelsky looks them up once and keeps its
// own copy. That copy still shares the definition's fire palette, while the fire cells belong to
// the entry. Drawing goes from DrawSkyDef to DrawSkyTex, which hands its columns to the column
// queue through the shared dc_ variables and colfunc.
sky_t *levelskies;

namespace
{

constexpr fixed_t SKY_DEFAULT_MID = 100 * FRACUNIT;
// Replaces the mid of both layers on a sky taken from a line, whatever its definition says.
constexpr fixed_t SKY_TRANSFER_MID = -28 * FRACUNIT;
constexpr int SKYCOLOR_CHAINS = 13;
constexpr int FIRE_RANDOM_CLASS = 48;
// Scroll speeds and fire times are given per second in SKYDEFS and kept per tic.
constexpr int TICS_PER_SECOND = 35;

// One remembered fill colour, linked into the chain that its texture number selects.
struct skycolor_t
{
    int texture;
    byte colour;
    skycolor_t *next;
};
skycolor_t *skycolors[SKYCOLOR_CHAINS];

// A JSON number converted to int without overflow (NaN gives 0).
int Saturate(double v)
{
    // NaN fails both range tests below and would reach the cast, which is undefined for it, so it
    // has to be caught first.
    if (std::isnan(v))
    {
        return 0;
    }
    if (v >= double(INT_MAX))
    {
        return INT_MAX;
    }
    if (v <= double(INT_MIN))
    {
        return INT_MIN;
    }
    return int(v);
}

// Texture step of a scale: 65536 / value, 1.0 for 0.  A step that cannot
// be drawn (zero, not finite, or a non-positive vertical step) is 1.0 as
// well; a negative horizontal step mirrors the sky and is kept.
int ScaleStep(double value, bool vertical)
{
    if (value == 0 || !std::isfinite(value))
    {
        return FRACUNIT;
    }
    // The step is the inverse of the scale: 2.0 gives 32768 and 0.5 gives 131072. A scale of
    // 1000000 truncates to 0 and is replaced below, and a tiny one saturates instead of
    // overflowing.
    const int step = Saturate(FRACUNIT / value);
    if (step == 0 || (vertical && step < 0))
    {
        return FRACUNIT;
    }
    return step;
}

bool NumberMember(const json_t *object, const char *key)
{
    return JS_IsNumber(JS_GetObject(object, key));
}

// The six keys of a layer; false when one is missing or mistyped.
bool ParseLayer(const json_t *json, skytex_t *layer)
{
    static const char *const keys[] = {"mid", "scrollx", "scrolly", "scalex", "scaley"};
    const char *name = JS_GetStringValue(json, "name");
    if (!name)
    {
        return false;
    }
    // All keys are checked before the layer is touched, so a refused layer is left as the caller
    // had it.
    for (const char *key : keys)
    {
        if (!NumberMember(json, key))
        {
            return false;
        }
    }
    *layer = {};
    layer->texture = R_TextureNumForName(name);
    layer->mid = Saturate(JS_GetNumberValue(json, "mid") * FRACUNIT);
    // The product is a double until Saturate, so fractions of a unit survive: 7 per second becomes
    // 13107 per tic, about a fifth of FRACUNIT.
    layer->scrollx = Saturate(JS_GetNumberValue(json, "scrollx") * FRACUNIT / TICS_PER_SECOND);
    layer->scrolly = Saturate(JS_GetNumberValue(json, "scrolly") * FRACUNIT / TICS_PER_SECOND);
    layer->scalex = ScaleStep(JS_GetNumberValue(json, "scalex"), false);
    layer->scaley = ScaleStep(JS_GetNumberValue(json, "scaley"), true);
    return true;
}

// The sky of an entry; false when it lacks a member.  The sky starts empty
// whatever the entry holds, so a refused one is freed safely.
bool ParseSky(const json_t *json, sky_t *sky, size_t index)
{
    *sky = {};
    const std::string path = "data.skies[" + std::to_string(index) + "]";
    const json_t *type = JS_GetObject(json, "type");
    if (!JS_IsNumber(type))
    {
        return false;
    }
    // The number is not limited to the skytype_t values. One that matches none of them draws as a
    // plain sky, and AddLevelsky passes over a definition of type -1.
    sky->type = JS_IntegerIn(type, INT_MIN, INT_MAX, {"SKYDEFS", (path + ".type").c_str()});
    if (!ParseLayer(json, &sky->skytex))
    {
        return false;
    }
    const json_t *fire = JS_GetObject(json, "fire");
    if (fire && !JS_IsNull(fire) && NumberMember(fire, "updatetime"))
    {
        // Seconds become whole tics, cut off rather than rounded: 0.1 gives 3.5 and is kept as 3.
        sky->fire_updatetime = Saturate(JS_GetNumberValue(fire, "updatetime") * TICS_PER_SECOND);
        json_iter_t it = JS_ArrayIterator(JS_GetObject(fire, "palette"));
        // The fire buffer holds byte positions: at most 256 colours.
        for (json_t *entry; (entry = JS_IterNext(&it)) != nullptr && array_size(sky->fire_palette) < 256;)
        {
            const std::string at = path + ".fire.palette[" + std::to_string(it.index - 1) + "]";
            array_push(sky->fire_palette, byte(JS_IntegerIn(entry, 0, 255, {"SKYDEFS", at.c_str()})));
        }
    }
    const json_t *fg = JS_GetObject(json, "foregroundtex");
    // The foreground is optional: a bad one is blanked and the sky itself is still accepted.
    if (fg && !ParseLayer(fg, &sky->foreground))
    {
        sky->foreground = {};
    }
    return true;
}

skydefs_t *ParseRoot(const json_t *root)
{
    const json_t *data = JS_GetObject(root, "data");
    if (!JS_IsObject(data))
    {
        I_Printf(PRINT_ERROR, "SKYDEFS: no data");
        return nullptr;
    }
    // The zeroed block makes both arrays start out empty, so data without usable entries still
    // gives a valid result; null is returned only when there is no data object.
    auto *defs = static_cast<skydefs_t *>(Z_Calloc(1, sizeof(skydefs_t), TAG_STATIC));
    json_iter_t skies = JS_ArrayIterator(JS_GetObject(data, "skies"));
    for (json_t *entry; (entry = JS_IterNext(&skies)) != nullptr;)
    {
        sky_t sky;
        if (ParseSky(entry, &sky, static_cast<size_t>(skies.index - 1)))
        {
            // The sky is copied with its palette pointer, so the palette now belongs to the
            // definitions and is released by R_FreeSkyDefs.
            array_push(defs->skies, sky);
        }
        else
        {
            array_free(sky.fire_palette);
        }
    }
    json_iter_t mappings = JS_ArrayIterator(JS_GetObject(data, "flatmapping"));
    for (json_t *entry; (entry = JS_IterNext(&mappings)) != nullptr;)
    {
        const char *flat = JS_GetStringValue(entry, "flat");
        const char *sky = JS_GetStringValue(entry, "sky");
        if (flat && sky)
        {
            // The names are duplicated because both callers close the JSON document as soon as
            // ParseRoot returns.
            flatmap_t map = {M_StringDuplicate(flat), M_StringDuplicate(sky), {0, 0}};
            array_push(defs->flatmapping, map);
        }
    }
    return defs;
}

int TranslatedSkyTexture(int texture)
{
    // Gives -1 for a number outside the texture table, which DrawSkyTex takes as nothing to draw.
    // A translation that points outside the table is ignored in favour of the texture itself.
    if (texture < 0 || texture >= numtextures)
    {
        return -1;
    }
    const int t = texturetranslation ? texturetranslation[texture] : texture;
    return t >= 0 && t < numtextures ? t : texture;
}

// The special of the line whose front side is the side.
int TransferSpecial(const side_t *side)
{
    // The side must be an element of the sides array, as its index comes from pointer subtraction.
    // The first line that matches decides, and 0 is returned when no line has this side in front.
    const int index = int(side - sides);
    for (int i = 0; i < numlines; i++)
    {
        if (lines[i].sidenum[0] == index)
        {
            return lines[i].special;
        }
    }
    return 0;
}

bool Stretching(void)
{
    return stretchsky || fov_stretchsky;
}

// The texel (x, y) of a texture's plain composite.
byte *Texel(int texture, int x, int y)
{
    // The composite is built on first use. The result points into the shared composite itself, so
    // PaintFire's writes through it change the texture and not a copy.
    if (!texturecomposite2[texture])
    {
        R_GenerateComposite(texture);
    }
    return texturecomposite2[texture] + texturecolumnofs2[texture][R_TextureColumn(texture, x)] + y;
}

// The fill colour of a tall sky texture (cached for the run).
byte SkyColor(int texture)
{
    // The number must not be negative, or the remainder would index before the table; DrawSkyTex
    // passes only numbers it has checked. Texture 30, for example, goes to chain 4.
    skycolor_t **chain = &skycolors[texture % SKYCOLOR_CHAINS];
    for (skycolor_t *c = *chain; c; c = c->next)
    {
        if (c->texture == texture)
        {
            return c->colour;
        }
    }
    const int lump = W_GetNumForName("PLAYPAL");
    byte colour = 0;
    const int width = texturewidth[texture];
    // 768 bytes are 256 colours of three bytes, as many as a texel can name. With a shorter
    // palette or an empty texture the colour stays 0.
    if (W_LumpLength(lump) >= 768 && width > 0)
    {
        const byte *palette = static_cast<const byte *>(W_CacheLumpNum(lump, TAG_CACHE));
        byte *rgb = static_cast<byte *>(std::malloc(size_t(width) * 3));
        if (!rgb)
        {
            I_ErrorRefused("Out of memory for the colours of a sky");
        }
        for (int x = 0; x < width; x++)
        {
            // Only the top row of the texture is sampled, one texel for each column, because the
            // colour has to continue the sky upwards from there.
            std::memcpy(rgb + 3 * x, palette + 3 * *Texel(texture, x, 0), 3);
        }
        std::qsort(rgb, size_t(width), 3, CompareSkyColors);
        // The colours are sorted from dark to bright, so this takes one a third of the way up:
        // entry 85 of a 256 wide texture.
        const byte *pick = rgb + 3 * (width / 3);
        colour = (byte)I_GetNearestColor(palette, pick[0], pick[1], pick[2]);
        std::free(rgb);
    }
    auto *entry = static_cast<skycolor_t *>(Z_Malloc(sizeof(skycolor_t), TAG_STATIC, nullptr));
    *entry = {texture, colour, *chain};
    *chain = entry;
    return colour;
}

int Interpolate(int old_value, int value)
{
    // The difference is taken in 64 bits and the sum in unsigned arithmetic, so offsets that have
    // wrapped cannot overflow. From 0 to 65536 at a fractionaltic of 32768 the result is 32768.
    return int(uint32_t(old_value) +
               uint32_t((int64_t(int64_t(value) - old_value) * fractionaltic) >> FRACBITS));
}

} // namespace

// Orders RGB triples for qsort by the sum of their squares, darkest first. The largest sum is
// 195075, so an int holds it, and comparing instead of subtracting gives exactly -1, 0 or 1.
int CompareSkyColors(const void *a, const void *b)
{
    const byte *x = static_cast<const byte *>(a);
    const byte *y = static_cast<const byte *>(b);
    const int lx = x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
    const int ly = y[0] * y[0] + y[1] * y[1] + y[2] * y[2];
    return (lx > ly) - (lx < ly);
}

// Null means that the text did not open or held no data object. Otherwise the caller owns the
// result and gives it back through R_FreeSkyDefs.
skydefs_t *R_ParseSkyDefsText(const char *text, size_t length)
{
    json_t *root = JS_OpenString(text, length);
    if (!root)
    {
        return nullptr;
    }
    skydefs_t *defs = ParseRoot(root);
    JS_CloseOptions(-1);
    return defs;
}

skydefs_t *R_ParseSkyDefs(void)
{
    json_t *root = JS_Open("SKYDEFS", "skydefs", js_version_t{1, 0, 0});
    if (!root)
    {
        return nullptr;
    }
    skydefs_t *defs = ParseRoot(root);
    JS_Close("SKYDEFS");
    return defs;
}

// Accepts null. Level skies copied from these definitions still point at the palettes freed here,
// so the level list must be cleared before a fire in it is painted again.
void R_FreeSkyDefs(skydefs_t *defs)
{
    if (!defs)
    {
        return;
    }
    for (int i = 0; i < array_size(defs->skies); i++)
    {
        array_free(defs->skies[i].fire_palette);
    }
    for (int i = 0; i < array_size(defs->flatmapping); i++)
    {
        std::free(defs->flatmapping[i].flat);
        std::free(defs->flatmapping[i].sky);
    }
    array_free(defs->skies);
    array_free(defs->flatmapping);
    Z_Free(defs);
}

namespace
{

// The texture a sky's fire burns in and its size, when it has a fire.
bool FireSize(const sky_t *sky, int *w, int *h)
{
    const int texture = sky->skytex.texture;
    // A sky whose fire was not allocated counts as having none, whatever its type. The sizes are
    // written only once the texture number has passed, which is why callers start them at 0.
    if (!sky->fire || texture < 0 || texture >= numtextures)
    {
        return false;
    }
    *w = texturewidth[texture];
    *h = textureheight[texture] >> FRACBITS;
    return *w > 0 && *h > 0;
}

// The fire's cells written into its texture's composite.  Positions outside
// the palette (a fire without colours) leave the texture as it is.
void PaintFire(const sky_t *sky, int w, int h)
{
    const byte *fire = sky->fire;
    const int colours = array_size(sky->fire_palette);
    for (int x = 0; x < w; x++)
    {
        for (int y = 0; y < h; y++)
        {
            // The cells lie row by row while the composite is addressed by column, hence the
            // lookup of each texel on its own.
            const byte p = fire[y * w + x];
            if (p < colours)
            {
                *Texel(sky->skytex.texture, x, y) = sky->fire_palette[p];
            }
        }
    }
}

// A layer's offsets as play leaves them, in a sky state image.
constexpr size_t LAYER_STATE = 4 * sizeof(int);

void PutLayer(std::vector<byte> *image, const skytex_t &layer)
{
    // The order of these four values is the one GetLayer reads back. They are stored as raw ints,
    // so the image suits only a program with the same int layout.
    const int values[4] = {layer.x_offset, layer.y_offset, layer.old_x_offset, layer.old_y_offset};
    const byte *bytes = reinterpret_cast<const byte *>(values);
    image->insert(image->end(), bytes, bytes + sizeof(values));
}

void GetLayer(const byte *&at, skytex_t *layer)
{
    int values[4];
    // Copied out because the position in the byte image need not be aligned for an int. The
    // caller's pointer is then moved on to the next field.
    std::memcpy(values, at, sizeof(values));
    at += sizeof(values);
    layer->x_offset = values[0];
    layer->y_offset = values[1];
    layer->old_x_offset = values[2];
    layer->old_y_offset = values[3];
}

// The cells of a sky's fire (none without one).
size_t FireCells(const sky_t *sky)
{
    int w = 0, h = 0;
    return FireSize(sky, &w, &h) ? size_t(w) * size_t(h) : 0;
}

// The image's bytes for one sky: its layers, its fire's countdown and
// cells.
size_t SkyState(const sky_t *sky)
{
    // With four-byte ints a sky without fire takes 36 bytes, and one with a 256 by 128 fire takes
    // 32804. R_KeepSkyState must write exactly this much, since R_PutBackSkyState checks an image
    // against it.
    return 2 * LAYER_STATE + sizeof(int) + FireCells(sky);
}

} // namespace

// Advances the fire by one step: the heat of each cell below the top row is carried to the row
// above, shifted sideways and perhaps cooled by one, and the result is painted into the texture. A
// sky without a fire is left alone and draws no random numbers.
void UpdateFireSky(sky_t *sky)
{
    int w = 0, h = 0;
    if (!FireSize(sky, &w, &h))
    {
        return;
    }
    byte *fire = sky->fire;
    if (h > 1)
    {
        for (int x = 0; x < w; x++)
        {
            for (int y = 1; y < h; y++)
            {
                const byte p = fire[y * w + x];
                if (p == 0)
                {
                    // A cold cell puts out the one straight above it and takes no random number.
                    // The number of draws therefore depends on the cells, and changing this skip
                    // or the loop order would shift the game's random sequence.
                    fire[(y - 1) * w + x] = 0;
                    continue;
                }
                const int r = P_Random(FIRE_RANDOM_CLASS);
                // The low two bits move the heat from one cell right to two cells left, and the
                // lowest bit also cools it. For r = 3 it goes two to the left and loses 1; for r =
                // 6 it goes one to the left and keeps its heat.
                const int index = (y - 1) * w + x - (r & 3) + 1;
                // Near the left end of the second row the shift can reach before the buffer. The
                // other end needs no test: the largest index is (h - 1) * w, still inside.
                // Elsewhere a shift past the edge lands in the neighbouring row.
                if (index >= 0)
                {
                    fire[index] = byte(p - (r & 1));
                }
            }
        }
    }
    PaintFire(sky, w, h);
}

// Writes the number of skies, then for each its two layers, the countdown and the fire cells.
// R_PutBackSkyState reads the same order, so a new field has to be added to both and to SkyState.
std::vector<byte> R_KeepSkyState(void)
{
    std::vector<byte> image;
    const int count = array_size(levelskies);
    size_t size = sizeof(count);
    for (int i = 0; i < count; i++)
    {
        size += SkyState(&levelskies[i]);
    }
    image.reserve(size);
    const byte *bytes = reinterpret_cast<const byte *>(&count);
    image.insert(image.end(), bytes, bytes + sizeof(count));
    for (int i = 0; i < count; i++)
    {
        const sky_t *sky = &levelskies[i];
        PutLayer(&image, sky->skytex);
        PutLayer(&image, sky->foreground);
        bytes = reinterpret_cast<const byte *>(&sky->fire_countdown);
        image.insert(image.end(), bytes, bytes + sizeof(sky->fire_countdown));
        const size_t cells = FireCells(sky);
        if (cells > 0)
        {
            image.insert(image.end(), sky->fire, sky->fire + cells);
        }
    }
    return image;
}

bool R_PutBackSkyState(std::span<const byte> image)
{
    int count = 0;
    if (image.size() < sizeof(count))
    {
        return false;
    }
    std::memcpy(&count, image.data(), sizeof(count));
    size_t size = sizeof(count);
    // The count is compared before each step, so a count that does not fit the level never indexes
    // the list.
    for (int i = 0; count == array_size(levelskies) && i < count; i++)
    {
        size += SkyState(&levelskies[i]);
    }
    // The whole length is checked before anything is written, so a refused image leaves the skies
    // as they were.
    if (count != array_size(levelskies) || size != image.size())
    {
        return false;
    }
    const byte *at = image.data() + sizeof(count);
    for (int i = 0; i < count; i++)
    {
        sky_t *sky = &levelskies[i];
        GetLayer(at, &sky->skytex);
        GetLayer(at, &sky->foreground);
        std::memcpy(&sky->fire_countdown, at, sizeof(sky->fire_countdown));
        at += sizeof(sky->fire_countdown);
        int w = 0, h = 0;
        if (FireSize(sky, &w, &h))
        {
            std::memcpy(sky->fire, at, size_t(w) * size_t(h));
            at += size_t(w) * size_t(h);
            PaintFire(sky, w, h);
        }
    }
    return true;
}

// Raises a sky's reach to a target height by shrinking its vertical step and its mid in
// proportion. Each early return leaves mid and scale untouched, so the caller must have set them.
// The scale is read as well as written, since DrawSkyTex passes one already multiplied by the
// view's scale.
void R_StretchSky(const skytex_t *layer, int saved_mid, int saved_scaley, int *mid, int *scale)
{
    if (layer->texture < 0 || layer->texture >= numtextures)
    {
        return;
    }
    const int64_t h = FixedDiv(textureheight[layer->texture], saved_scaley);
    if (h < 100 * FRACUNIT)
    {
        return;
    }
    int64_t m = saved_mid;
    if (m > 0)
    {
        // A positive mid is moved back by the sky's height, as the texture repeats: 100 on a 128
        // high sky becomes -28, which leaves exactly 100 for the next test.
        m = (m - h) % h;
    }
    if (h + m < 100 * FRACUNIT)
    {
        return;
    }
    const bool fov_wide = fov_stretchsky && skyiscalediff > FRACUNIT;
    if (!stretchsky && !fov_wide)
    {
        return;
    }
    int64_t target = stretchsky ? 200 * FRACUNIT : 100 * FRACUNIT;
    if (fov_wide)
    {
        // The wider view adds its excess as a share of 100 units: a skyiscalediff of 1.5 adds 50,
        // for a target of 150, or 250 together with stretchsky.
        target += int64_t(skyiscalediff - FRACUNIT) * 100;
    }
    if (h + m >= target)
    {
        return;
    }
    // Always positive here, because the target is more than h + m and h is at least 100 units.
    // With h 128, m -28 and a target of 200 the span is 228, so mid becomes about -15.7 and a step
    // of 65536 becomes 36792.
    const int64_t span = target - m;
    *mid = int(std::clamp<int64_t>(((h * m) & ~int64_t(0xFFFF)) / span, INT_MIN, INT_MAX));
    const int64_t numerator = (int64_t(*scale) * h) >> FRACBITS;
    const int64_t quotient = (numerator * FRACUNIT) / span;
    *scale = int(std::clamp<int64_t>(quotient, INT_MIN, INT_MAX));
}

// Returns the index of the sky for this texture and side, adding it if the pair is new. With a
// side, the texture passed in is ignored and the side's upper texture is used.
int AddLevelsky(int texture, side_t *side)
{
    if (side)
    {
        texture = TranslatedSkyTexture(side->toptexture);
    }
    for (int i = 0; i < array_size(levelskies); i++)
    {
        if (levelskies[i].skytex.texture == texture && levelskies[i].side == side)
        {
            return i;
        }
    }

    sky_t sky = {};
    bool defined = false;
    if (skydefs)
    {
        for (int i = 0; i < array_size(skydefs->skies); i++)
        {
            if (skydefs->skies[i].skytex.texture == texture && skydefs->skies[i].type != -1)
            {
                sky = skydefs->skies[i];
                defined = true;
                break;
            }
        }
    }
    if (!defined)
    {
        sky.type = SKY_NORMAL;
        sky.skytex.texture = texture;
        sky.skytex.mid = SKY_DEFAULT_MID;
        sky.skytex.scalex = sky.skytex.scaley = FRACUNIT;
    }
    // Each entry gets a buffer of its own below.
    sky.fire = nullptr;
    sky.side = side;
    sky.mid_moving = 0;
    if (side)
    {
        sky.skytex.mid = sky.foreground.mid = SKY_TRANSFER_MID;
        if (TransferSpecial(side) == 271)
        {
            // Reverses the direction in which columns are taken, so a sky defined as mirrored is
            // turned back.
            sky.skytex.scalex = -sky.skytex.scalex;
            sky.foreground.scalex = -sky.foreground.scalex;
        }
    }
    // Saved after the transfer changes but before any stretch, so that every later stretch starts
    // from the unstretched values.
    sky.saved_mid = sky.skytex.mid;
    sky.saved_scaley = sky.skytex.scaley;
    sky.saved_fg_mid = sky.foreground.mid;
    sky.saved_fg_scaley = sky.foreground.scaley;
    sky.stretch_ok = sky.type != SKY_WITHFOREGROUND && sky.skytex.scrolly == 0;

    if (sky.type == SKY_FIRE && texture >= 0 && texture < numtextures)
    {
        const int w = texturewidth[texture];
        const int h = textureheight[texture] >> FRACBITS;
        if (w > 0 && h > 0)
        {
            sky.fire = static_cast<byte *>(Z_Calloc(size_t(w) * size_t(h), 1, TAG_STATIC));
            // The bottom row starts at the hottest colour, the last of the palette: 15 for 16
            // colours. Without colours the byte wraps to 255, which PaintFire leaves unpainted.
            std::memset(sky.fire + size_t(h - 1) * size_t(w), byte(array_size(sky.fire_palette) - 1), size_t(w));
            // Lets the fire climb before it is first seen. These steps draw from the game's random
            // numbers too.
            for (int i = 0; i < 64; i++)
            {
                UpdateFireSky(&sky);
            }
        }
    }
    // Transfer skies are left out, as DrawSkyTex stretches them while drawing, once it knows the
    // line's vertical offset.
    if (!side && sky.stretch_ok && Stretching())
    {
        R_StretchSky(&sky.skytex, sky.saved_mid, sky.saved_scaley, &sky.skytex.mid, &sky.skytex.scaley);
    }
    sky.last_mid = sky.skytex.mid;
    // No real tic has this number, so the first draw of a transfer sky checks its mid.
    sky.last_tic = -1;
    array_push(levelskies, sky);
    return array_size(levelskies) - 1;
}

// The pointer leads into the growable array, so keep the index rather than the pointer across a
// call that adds or clears skies. A bad index is an error, not a null result.
sky_t *R_GetLevelsky(int index)
{
    if (index < 0 || index >= array_size(levelskies))
    {
        I_Error("Invalid sky index %d", index);
    }
    return &levelskies[index];
}

// Frees the fire cells but not the palettes, which belong to the definitions and serve the next
// level as well.
void R_ClearLevelskies(void)
{
    for (int i = 0; i < array_size(levelskies); i++)
    {
        if (levelskies[i].fire)
        {
            Z_Free(levelskies[i].fire);
        }
    }
    array_clear(levelskies);
}

void R_AddLevelsky(const char *texture, line_t *transfer)
{
    if (transfer)
    {
        // A line without a valid front side adds no sky.
        if (transfer->sidenum[0] >= 0 && transfer->sidenum[0] < numsides)
        {
            AddLevelsky(0, &sides[transfer->sidenum[0]]);
        }
        return;
    }
    // Without wall textures (a level set up without the picture data) the
    // sky is texture 0.
    AddLevelsky(numtextures > 0 && texture ? R_TextureNumForName(texture) : 0, nullptr);
}

void R_UpdateSkies(void)
{
    for (int i = 0; i < array_size(levelskies); i++)
    {
        sky_t *sky = &levelskies[i];
        for (skytex_t *layer : {&sky->skytex, &sky->foreground})
        {
            layer->old_x_offset = layer->x_offset;
            layer->old_y_offset = layer->y_offset;
            // Unsigned sums let an offset wrap after long scrolling, where a signed overflow would
            // be undefined.
            layer->x_offset = int(uint32_t(layer->x_offset) + uint32_t(layer->scrollx));
            layer->y_offset = int(uint32_t(layer->y_offset) + uint32_t(layer->scrolly));
        }
        if (sky->type == SKY_FIRE)
        {
            // The countdown starts at 0, so the fire moves on the first call. It is reset and
            // lowered in the same tic: an update time of 3 leaves 2, then 1, then 0, which gives
            // one step every third tic.
            if (sky->fire_countdown == 0)
            {
                UpdateFireSky(sky);
                sky->fire_countdown = sky->fire_updatetime;
            }
            sky->fire_countdown--;
        }
    }
}

void R_UpdateStretchSkies(void)
{
    for (int i = 0; i < array_size(levelskies); i++)
    {
        sky_t *sky = &levelskies[i];
        if (!sky->stretch_ok || sky->side)
        {
            continue;
        }
        // Starting again from the saved values keeps repeated calls from stretching an already
        // stretched sky, and undoes the stretch when the settings are off.
        sky->skytex.mid = sky->saved_mid;
        sky->skytex.scaley = sky->saved_scaley;
        if (Stretching())
        {
            R_StretchSky(&sky->skytex, sky->saved_mid, sky->saved_scaley, &sky->skytex.mid, &sky->skytex.scaley);
        }
    }
}

void DrawSkyTex(visplane_t *plane, sky_t *sky, skytex_t *layer)
{
    const int tex = TranslatedSkyTexture(layer->texture);
    if (tex < 0)
    {
        return;
    }
    const bool foreground = layer == &sky->foreground;
    dc_texheight = textureheight[tex] >> FRACBITS;
    dc_iscale = fixed_t(std::clamp<int64_t>((int64_t(skyiscale) * layer->scaley) >> FRACBITS, INT_MIN, INT_MAX));

    const bool interpolate = uncapped && G_LevelClockRan(oldleveltime, leveltime);
    int x = layer->x_offset, y = layer->y_offset;
    if (interpolate)
    {
        x = Interpolate(layer->old_x_offset, layer->x_offset);
        y = Interpolate(layer->old_y_offset, layer->y_offset);
    }
    dc_texturemid = fixed_t(uint32_t(layer->mid) + uint32_t(y));
    // The angle is cut to its top ten bits below, so a texel of 65536 shifted by 6 is 1 << 22,
    // exactly one column.
    uint32_t xoffset = uint32_t(x) << 6;
    if (sky->side)
    {
        dc_texturemid = fixed_t(uint32_t(dc_texturemid) + uint32_t(sky->side->rowoffset));
        const int textureoffset = interpolate
                                      ? Interpolate(sky->side->oldtextureoffset, sky->side->textureoffset)
                                      : sky->side->textureoffset;
        // The line's own offset is added without that shift, so it takes 64 units of it to move
        // the sky by one column.
        xoffset += uint32_t(textureoffset);

        if (!sky->mid_moving)
        {
            // Checked once per tic. The first time the line's vertical offset moves the sky from
            // its resting mid, stretching is switched off for this entry and not switched on
            // again.
            if (gametic != sky->last_tic)
            {
                if (dc_texturemid != sky->last_mid)
                {
                    sky->stretch_ok = 0;
                    sky->mid_moving = 1;
                }
                else
                {
                    sky->last_mid = dc_texturemid;
                    sky->last_tic = gametic;
                }
            }
            if (Stretching() && sky->stretch_ok)
            {
                R_StretchSky(layer, foreground ? sky->saved_fg_mid : sky->saved_mid,
                             foreground ? sky->saved_fg_scaley : sky->saved_scaley, &dc_texturemid, &dc_iscale);
            }
        }
    }

    const bool translucent = colfunc == R_DrawTLColumn;
    if (!translucent && !(sky->side && sky->mid_moving) && dc_texheight >= 128)
    {
        const int64_t height = textureheight[tex];
        // Moves a low mid up by the texture's height so that the fading drawer starts from the
        // right repeat: -28 on a 128 high sky becomes 100, and 20 becomes 148.
        if (dc_texturemid < 100 * FRACUNIT)
        {
            const int64_t mid = ((int64_t(dc_texturemid) - 100 * FRACUNIT + height) % height) + 100 * FRACUNIT;
            dc_texturemid = fixed_t(mid);
        }
        dc_skycolor = SkyColor(tex);
        colfunc = R_DrawSkyColumn;
    }
    // Kept aside because a column may switch colfunc for itself, and the next one has to start
    // from the chosen drawer again.
    drawer_t drawer = colfunc;
    const fixed_t step = dc_iscale;

    for (int col = plane->min_x; col <= plane->max_x; col++)
    {
        const uint16_t top = plane->top[col];
        // Skips columns the plane does not cover.
        if (top == PLANE_FREE || top > plane->bottom[col])
        {
            continue;
        }
        dc_x = col;
        dc_yl = top;
        dc_yh = plane->bottom[col];
        if (sky_projection == 2)
        {
            dc_iscale = fixed_t(float(step) * floatcosine[xtoviewangle[col] >> ANGLETOFINESHIFT]);
        }
        // The 32-bit sum wraps at a full turn, and its top ten bits give 1024 columns around, so a
        // 256 wide sky at scale 1.0 repeats four times.
        const uint32_t angle = (viewangle + xtoskyangle[col] + xoffset) >> 22;
        const int64_t column = (int64_t(angle) * layer->scalex) >> FRACBITS;
        const int width = texturewidth[tex];
        int c = int(column % std::max(width, 1));
        // A mirrored sky gives negative columns, whose remainder is negative too: -1 on a width of
        // 256 becomes 255.
        if (c < 0)
        {
            c += width;
        }
        dc_source = R_GetColumn(tex, c);
        // A step that does not advance cannot fill the sky's bands.
        colfunc = (dc_iscale <= 0 && drawer == R_DrawSkyColumn) ? R_DrawColumn : drawer;
        if (dc_iscale <= 0 && colfunc == R_DrawColumn)
        {
            dc_iscale = FRACUNIT;
        }
        R_QueueColumn();
    }
    // The queue is emptied before colfunc is reset here and before DrawSkyDef changes the
    // translucency table.
    R_FlushColumns();
    colfunc = R_DrawColumn;
}

void DrawSkyDef(visplane_t *plane, sky_t *sky)
{
    const int skymap = strictmode ? comp[comp_skymap] : default_comp[comp_skymap];
    // With the option set, a fixed colormap in force does not recolour the sky.
    const int offset = skymap ? 0 : fixedcolormapoffset;
    if (fullcolormap)
    {
        // Both rows get the same table, so a sky is not dimmed by light level or distance.
        dc_colormap[0] = dc_colormap[1] = fullcolormap + offset;
        dc_nextcolormap[0] = dc_nextcolormap[1] = fullcolormap + offset;
    }
    if (fullcolormap32)
    {
        dc_colormap32[0] = dc_colormap32[1] = fullcolormap32 + offset;
        dc_nextcolormap32[0] = dc_nextcolormap32[1] = fullcolormap32 + offset;
    }
    dc_brightmap = nobrightmap;
    colfunc = R_DrawColumn;
    DrawSkyTex(plane, sky, &sky->skytex);
    if (sky->type == SKY_WITHFOREGROUND)
    {
        tranmap = skytran;
        // Must be set before the call, since DrawSkyTex recognises a translucent layer by this
        // drawer and then leaves out the colour fill, which would hide the sky behind.
        colfunc = R_DrawTLColumn;
        DrawSkyTex(plane, sky, &sky->foreground);
        tranmap = main_tranmap;
        colfunc = R_DrawColumn;
    }
}
