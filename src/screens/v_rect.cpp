// Rectangles, darkening, flat tiling, copies, blocks and backgrounds, in
// virtual units of the full frame (x from the window's left edge).

#include <algorithm>
#include <cstring>

#include "core/i_system.h"
#include "core/v_png.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "core/kv_types.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "screens/v_video.h"
#include "render/r_colormap.h"
#include "render/r_data.h"

// Draws and copies rectangular areas of the frame in 8-bit and 32-bit versions that share their
// geometry. Most calls pass virtual coordinates to V_ClipArea, which cuts them to the frame and
// turns them into inclusive real pixel ranges, and then loop over dest_screen or dest_screen32
// with linesize as the row pitch. The 32-bit darkening reads a palette index back from the top
// byte of each pixel, so whatever was drawn there before must have left one. Scaled drawing walks
// its source in fixed-point steps, video.x_step and video.y_step per real pixel. The function
// pointers start null, so callers test them or set them first.
fillrect_t V_FillRect;
shadowrect_t V_ShadowRect;
shaderect_t V_ShadeRect;
tileblock_t V_TileBlock64;

// Owned by the renderer (see pending_s1.cpp).

constexpr int FLAT_SIDE = 64;
// One byte, a palette index, per pixel: 4096 bytes.
constexpr int FLAT_SIZE = FLAT_SIDE * FLAT_SIDE;
// Light rows of COLORMAP that a shade may select.
constexpr int SHADE_LEVELS = 32;

// Returns false, with area untouched, when nothing is visible or a size is zero or negative. On a
// frame 320 wide, x = -10 with width 30 leaves virtual columns 0 to 19.
bool V_ClipArea(int x, int y, int width, int height, v_area_t *area)
{
    // Summed in 64 bits, since x + width could overflow an int.
    const int64_t vx2 = std::min<int64_t>((int64_t)x + width - 1, video.base_width - 1);
    const int64_t vx1 = std::max(x, 0);
    const int64_t vy2 = std::min<int64_t>((int64_t)y + height - 1, SCREENHEIGHT - 1);
    const int64_t vy1 = std::max(y, 0);
    if (vx2 < vx1 || vy2 < vy1)
    {
        return false;
    }
    area->vx1 = (int)vx1;
    area->vy1 = (int)vy1;
    // Start edges use the first real pixel of a virtual column or row and end edges the last, so
    // adjoining areas meet without gaps under scaling. Both ends are inclusive, hence the <= loops
    // and the + 1 in lengths.
    area->x1 = x1lookup[vx1];
    area->x2 = x2lookup[vx2];
    area->y1 = y1lookup[vy1];
    area->y2 = y2lookup[vy2];
    return true;
}

// linesize counts pixels, not bytes, so the same arithmetic serves both pixel types. The cast
// makes the product pointer-sized before it can overflow.
template <typename Pixel>
static inline Pixel *TargetRow(Pixel *base, int row)
{
    return base + (ptrdiff_t)row * linesize;
}

// ---------------------------------------------------------------------------
// Fills and darkening

// Replaces each pixel's palette index i of the area by map[i].
static void RemapArea8(const v_area_t &a, const byte *map)
{
    for (int row = a.y1; row <= a.y2; row++)
    {
        byte *dest = TargetRow(dest_screen, row);
        for (int col = a.x1; col <= a.x2; col++)
        {
            // Works in place, so covering an area twice darkens it twice.
            dest[col] = map[dest[col]];
        }
    }
}

void V_ShadowRect8(int x, int y, int width, int height)
{
    v_area_t a;
    if (shadow_colormap == nullptr || !V_ClipArea(x, y, width, height, &a))
    {
        return;
    }
    RemapArea8(a, shadow_colormap);
}

void V_ShadowRect32(int x, int y, int width, int height)
{
    v_area_t a;
    if (shadow_colormap == nullptr || !V_ClipArea(x, y, width, height, &a))
    {
        return;
    }
    for (int row = a.y1; row <= a.y2; row++)
    {
        pixel32_t *dest = TargetRow(dest_screen32, row);
        for (int col = a.x1; col <= a.x2; col++)
        {
            // The top byte is the pixel's palette index. The new pixel is taken from palcolors, so
            // the index must be in its top byte too if the area is to be darkened again.
            dest[col] = palcolors[shadow_colormap[dest[col] >> 24]];
        }
    }
}

const byte *V_ShadeMap8(int shade)
{
    if (colormaps == nullptr || colormaps[0] == nullptr)
    {
        return nullptr;
    }
    // Each light row is 256 bytes. A shade of 40 is clamped to 31 and gives offset 7936.
    return colormaps[0] + std::clamp(shade, 0, SHADE_LEVELS - 1) * 256;
}

const pixel32_t *V_ShadeMap32(int shade)
{
    if (colormaps32 == nullptr || colormaps32[0] == nullptr)
    {
        return nullptr;
    }
    // The 32-bit table has eight rows of 256 pixels for each 8-bit light row, so shade 5 selects
    // row 40, at offset 10240.
    return colormaps32[0] + std::clamp(shade, 0, SHADE_LEVELS - 1) * 8 * 256;
}

void V_ShadeRect8(int x, int y, int width, int height, int shade)
{
    v_area_t a;
    const byte *map = V_ShadeMap8(shade);
    if (map == nullptr || !V_ClipArea(x, y, width, height, &a))
    {
        return;
    }
    RemapArea8(a, map);
}

void V_ShadeRect32(int x, int y, int width, int height, int shade)
{
    v_area_t a;
    const pixel32_t *light = V_ShadeMap32(shade);
    if (light == nullptr || !V_ClipArea(x, y, width, height, &a))
    {
        return;
    }
    for (int row = a.y1; row <= a.y2; row++)
    {
        pixel32_t *dest = TargetRow(dest_screen32, row);
        for (int col = a.x1; col <= a.x2; col++)
        {
            // light holds finished pixels, so no palcolors lookup follows.
            dest[col] = light[dest[col] >> 24];
        }
    }
}

// ---------------------------------------------------------------------------
// Tiling

// Tiles the flat over the real rows of virtual rows y .. y + height - 1 and
// the real columns of virtual columns 0 .. width - 1, written from the
// target's first row and column.  The pattern is anchored at the frame's
// top-left corner in virtual pixels, so separately tiled areas join.
template <typename Pixel, typename Convert>
static void TileBlock64(Pixel *target, int y, int width, int height, const byte *flat, Convert convert)
{
    // y is refused when outside the frame, not clipped, because it indexes y1lookup directly
    // below.
    if (flat == nullptr || width <= 0 || height <= 0 || y < 0 || y >= SCREENHEIGHT)
    {
        return;
    }
    const int last_row = (int)std::min<int64_t>((int64_t)y + height - 1, SCREENHEIGHT - 1);
    const int last_col = std::min(width, video.base_width) - 1;
    // Real rows from the first one of virtual row y to the last one of last_row, which need not
    // equal height times a whole scale.
    const int rows = y2lookup[last_row] - y1lookup[y] + 1;
    const int cols = x2lookup[last_col] - x1lookup[0] + 1;
    if (rows <= 0 || cols <= 0)
    {
        return;
    }

    // The real row where the area would begin on the frame. It sets only the phase of the pattern;
    // the writing itself starts at row 0 of target.
    const uint32_t first = (uint32_t)y1lookup[y];
    for (int k = 0; k < rows; k++)
    {
        // Converts a real row to a virtual one and wraps it to the flat's 64 rows. At double scale
        // y_step is half a unit, so real row 130 is virtual row 65 and reads flat row 1. Unsigned
        // wrap-around drops only multiples of 65536 virtual rows, which the mask would remove
        // anyway.
        const byte *src = flat + ((((first + (uint32_t)k) * (uint32_t)video.y_step) >> FRACBITS) & 63) * FLAT_SIDE;
        Pixel *dest = TargetRow(target, k);
        uint32_t pos = 0;
        for (int c = 0; c < cols; c++, pos += (uint32_t)video.x_step)
        {
            // convert is the only difference between the depths: the index itself for 8 bits, its
            // palcolors entry for 32.
            dest[c] = convert(src[(pos >> FRACBITS) & 63]);
        }
    }
}

void V_TileBlock64_8(int y, int width, int height, const byte *flat)
{
    TileBlock64(dest_screen, y, width, height, flat, [](byte i) { return i; });
}

void V_TileBlock64_32(int y, int width, int height, const byte *flat)
{
    TileBlock64(dest_screen32, y, width, height, flat, [](byte i) { return palcolors[i]; });
}

// ---------------------------------------------------------------------------
// Copies

// The source has its own row pitch and holds source_rows real rows; rows
// past them are not read.
template <typename Pixel>
static void CopyRect(const char *name, const char *message, Pixel *target, int srcx, int srcy, const Pixel *source,
                     int source_pitch, int source_rows, int width, int height, int destx, int desty)
{
    // Only rectangles wholly beyond an edge raise the error. One that just touches the left or top
    // edge, such as srcx = -20 with width 20, passes and is dropped quietly by the clipping below.
    if ((int64_t)srcx + width < 0 || (int64_t)srcy + height < 0 || srcy > SCREENHEIGHT - 1 ||
        srcx >= video.base_width || (int64_t)destx + width < 0 || desty >= SCREENHEIGHT ||
        destx >= video.base_width || (int64_t)desty + height < 0)
    {
        I_ErrorInternal(name, "%s", message);
    }

    v_area_t from, to;
    if (!V_ClipArea(srcx, srcy, width, height, &from) || !V_ClipArea(destx, desty, width, height, &to))
    {
        return;
    }
    // Source and destination are clipped separately, and equal virtual widths can cover different
    // numbers of real pixels, so the smaller span is copied and neither side is overrun.
    const int w = std::min(from.x2 - from.x1, to.x2 - to.x1) + 1;
    // With 100 source rows and from.y1 at 90, at most 10 rows are copied. A start beyond the last
    // source row makes h zero or negative and the loop does not run.
    const int h = std::min({from.y2 - from.y1, to.y2 - to.y1, source_rows - 1 - from.y1}) + 1;
    for (int k = 0; k < h; k++)
    {
        // memcpy requires that the source and target spans of a row do not overlap.
        std::memcpy(TargetRow(target, to.y1 + k) + to.x1,
                    source + (ptrdiff_t)(from.y1 + k) * source_pitch + from.x1, (size_t)w * sizeof(Pixel));
    }
}

void V_CopyRect(int srcx, int srcy, const byte *source, int width, int height, int destx, int desty)
{
    // Here the source is laid out like the frame, with pitch linesize; INT32_MAX lifts the row
    // limit, so the caller must supply all the rows it asks for.
    CopyRect("V_CopyRect", "Bad coordinates", dest_screen, srcx, srcy, source, linesize, INT32_MAX, width, height,
             destx, desty);
}

void V_CopyRect32(int srcx, int srcy, const pixel32_t *source, int width, int height, int destx, int desty)
{
    CopyRect("V_CopyRect32", "Bad V_CopyRect", dest_screen32, srcx, srcy, source, linesize, INT32_MAX, width,
             height, destx, desty);
}

void V_CopyRectFrom(int srcx, int srcy, const byte *source, int source_pitch, int source_rows, int width, int height,
                    int destx, int desty)
{
    // Reports errors under the V_CopyRect name, as the plain version does.
    CopyRect("V_CopyRect", "Bad coordinates", dest_screen, srcx, srcy, source, source_pitch, source_rows, width,
             height, destx, desty);
}

void V_CopyRectFrom32(int srcx, int srcy, const pixel32_t *source, int source_pitch, int source_rows, int width,
                      int height, int destx, int desty)
{
    CopyRect("V_CopyRect32", "Bad V_CopyRect", dest_screen32, srcx, srcy, source, source_pitch, source_rows, width,
             height, destx, desty);
}

// ---------------------------------------------------------------------------
// Blocks

// Draws width x height linear source pixels scaled to the frame, copied
// as they are.
template <typename Pixel, typename Source>
static void DrawBlock(Pixel *target, int x, int y, int width, int height, const Source *src)
{
    // The source must be tightly packed, width pixels to a row, even when part of the block is
    // clipped away.
    v_area_t a;
    if (src == nullptr || !V_ClipArea(x, y, width, height, &a))
    {
        return;
    }
    // Start at the first visible virtual pixel.
    src += (size_t)(a.vx1 - x) + (size_t)(a.vy1 - y) * (size_t)width;

    // Counts from zero at the first visible row, because src has already been moved there.
    uint32_t rowpos = 0;
    for (int row = a.y1; row <= a.y2; row++, rowpos += (uint32_t)video.y_step)
    {
        const Source *line = src + (size_t)width * (rowpos >> FRACBITS);
        Pixel *dest = TargetRow(target, row);
        uint32_t colpos = 0;
        for (int col = a.x1; col <= a.x2; col++, colpos += (uint32_t)video.x_step)
        {
            // Several neighbouring real columns read the same source pixel while x_step is below
            // one unit.
            dest[col] = line[colpos >> FRACBITS];
        }
    }
}

void V_DrawBlock(int x, int y, int width, int height, const byte *src)
{
    DrawBlock(dest_screen, x, y, width, height, src);
}

void V_DrawBlock32(int x, int y, int width, int height, const pixel32_t *src)
{
    // The pixels bypass palcolors, so they need a palette index in their top byte if the area will
    // be shaded later.
    DrawBlock(dest_screen32, x, y, width, height, src);
}

// ---------------------------------------------------------------------------
// Background

void V_DrawBackground(const char *name)
{
    int lump = W_CheckNumForName(name, LUMPNS_FLATS);
    if (lump < 0)
    {
        I_Printf(PRINT_WARNING, "R_FlatNumForName: %.8s not found", name);
        // A missing name falls back to the lump just before the flats; if firstflat is 0 this is
        // -1 and the test below refuses it.
        lump = firstflat - 1;
    }
    if (lump < 0 || lump >= numlumps || V_TileBlock64 == nullptr)
    {
        return;
    }

    const byte *flat = V_CacheFlatNum(lump, TAG_CACHE);
    // Never tile past the lump: a short one (a marker, say) is padded.
    byte padded[FLAT_SIZE] = {};
    const size_t size = Z_BlockSize(flat);
    if (size < (size_t)FLAT_SIZE)
    {
        // Entries past the lump's end stay palette index 0.
        std::memcpy(padded, flat, size);
        flat = padded;
    }
    // Starts at row 0 and covers the whole frame, so the pattern and the target begin together.
    V_TileBlock64(0, video.base_width, SCREENHEIGHT, flat);
}

void V_FillRect8(int x, int y, int width, int height, byte color)
{
    v_area_t a;
    if (!V_ClipArea(x, y, width, height, &a))
    {
        return;
    }
    for (int row = a.y1; row <= a.y2; row++)
    {
        std::memset(dest_screen + (ptrdiff_t)row * linesize + a.x1, color, (size_t)(a.x2 - a.x1 + 1));
    }
}

void V_FillRect32(int x, int y, int width, int height, byte color)
{
    v_area_t a;
    if (!V_ClipArea(x, y, width, height, &a))
    {
        return;
    }
    // Looked up once, since the whole area gets the same pixel.
    const pixel32_t pixel = palcolors[color];
    for (int row = a.y1; row <= a.y2; row++)
    {
        pixel32_t *dest = dest_screen32 + (ptrdiff_t)row * linesize;
        // std::fill excludes its end pointer, while a.x2 is inclusive.
        std::fill(dest + a.x1, dest + a.x2 + 1, pixel);
    }
}
