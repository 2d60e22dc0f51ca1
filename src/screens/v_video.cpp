// Patch drawing on the virtual screen and the column drawers of both depths.

#include "screens/v_video.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "core/i_system.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "screens/v_colors.h"
#include "render/r_tranmap.h"
#include "screens/st_settings.h"

const crop_t no_crop = {0, 0, 0, 0, 0};

const byte *translation;
const byte *translation2;
patch_column_drawer_t drawcolfunc;
int drawing_shadow;
int shadows_on = 1;

byte *shadow_colormaps[11];
byte *shadow_colormap;

int hud_menu_shadows = 1;
int hud_menu_shadows_filter_pct = 66;

patch_column_drawer_t DrawPatchColumn, DrawPatchColumnTR, DrawPatchColumnTRTR, DrawPatchColumnTL,
    DrawPatchColumnTRTL, DrawPatchColumnTRTRTL, DrawPatchColumnShadow;

// Owned by modules that may not be built yet (see pending_s1.cpp).

// ---------------------------------------------------------------------------
// Column drawers

// Refuses a column outside the real frame: the placement never asks for one,
// so this only catches a corrupt lookup table or target.
static inline bool ColumnInFrame(const patch_column_t *c, const char *name)
{
    if (c->y2 < c->y1)
    {
        return false;
    }
    if ((unsigned)c->x >= (unsigned)video.width || (unsigned)c->y1 >= (unsigned)video.height ||
        (unsigned)c->y2 >= (unsigned)video.height)
    {
        I_ErrorInternal(name, "%i to %i at %i", c->y1, c->y2, c->x);
    }
    return true;
}

// One drawer body for every effect: Result(source index, destination index)
// gives the palette index written.
template <typename Result>
static inline void DrawColumn8(const patch_column_t *c, const char *name, Result result)
{
    if (!ColumnInFrame(c, name))
    {
        return;
    }
    byte *dest = dest_screen + (ptrdiff_t)c->y1 * linesize + c->x;
    uint32_t frac = ((uint32_t)c->y1 * (uint32_t)c->step & 0xffffu) + (uint32_t)c->frac;
    const uint32_t step = (uint32_t)c->step;
    for (int count = c->y2 - c->y1 + 1; count > 0; count--)
    {
        *dest = result(c->source[frac >> 16], *dest);
        dest += linesize;
        frac += step;
    }
}

template <typename Result>
static inline void DrawColumn32(const patch_column_t *c, const char *name, Result result)
{
    if (!ColumnInFrame(c, name))
    {
        return;
    }
    pixel32_t *dest = dest_screen32 + (ptrdiff_t)c->y1 * linesize + c->x;
    uint32_t frac = ((uint32_t)c->y1 * (uint32_t)c->step & 0xffffu) + (uint32_t)c->frac;
    const uint32_t step = (uint32_t)c->step;
    for (int count = c->y2 - c->y1 + 1; count > 0; count--)
    {
        *dest = palcolors[result(c->source[frac >> 16], (byte)(*dest >> 24))];
        dest += linesize;
        frac += step;
    }
}

static inline byte Plain(byte s, byte)
{
    return s;
}
static inline byte TR(byte s, byte)
{
    return translation[s];
}
static inline byte TRTR(byte s, byte)
{
    return translation2[translation[s]];
}
static inline byte TL(byte s, byte d)
{
    return tranmap[d * 256 + s];
}
static inline byte TRTL(byte s, byte d)
{
    return tranmap[d * 256 + translation[s]];
}
static inline byte TRTRTL(byte s, byte d)
{
    return tranmap[d * 256 + translation2[translation[s]]];
}
static inline byte Shadow(byte, byte d)
{
    return shadow_colormap[d];
}

#define DEFINE_DRAWERS(effect, name8, name32)                                                            \
    void name8(const patch_column_t *column)                                                            \
    {                                                                                                   \
        DrawColumn8(column, #name8, effect);                                                            \
    }                                                                                                   \
    void name32(const patch_column_t *column)                                                           \
    {                                                                                                   \
        DrawColumn32(column, #name32, effect);                                                          \
    }

DEFINE_DRAWERS(Plain, DrawPatchColumn8, DrawPatchColumn32)
DEFINE_DRAWERS(TR, DrawPatchColumn8TR, DrawPatchColumn32TR)
DEFINE_DRAWERS(TRTR, DrawPatchColumn8TRTR, DrawPatchColumn32TRTR)
DEFINE_DRAWERS(TL, DrawPatchColumn8TL, DrawPatchColumn32TL)
DEFINE_DRAWERS(TRTL, DrawPatchColumn8TRTL, DrawPatchColumn32TRTL)
DEFINE_DRAWERS(TRTRTL, DrawPatchColumn8TRTRTL, DrawPatchColumn32TRTRTL)
DEFINE_DRAWERS(Shadow, DrawPatchColumn8Shadow, DrawPatchColumn32Shadow)

#undef DEFINE_DRAWERS

// A post shown in count neighbouring real columns that share one source
// column: the effects that read only the source give every one of those
// columns the same pixels, so each row's pixel is worked out once and
// written count times.  The spans of one picture are queued and drawn row
// by row when the picture is done (FlushSpans): a large picture then fills
// the frame in the order of its memory.  Spans of one picture never share a
// pixel with its columns drawn one by one, and the queue keeps the order of
// the posts, so the pixels are those of drawing each span at once.
typedef struct
{
    const byte *source;
    pixel32_t *dest;  // the span's top-left pixel
    uint32_t frac;    // source position of its top row
    uint32_t step;
    int y1, y2, count;
} queued_span_t;

static std::vector<queued_span_t> queued_spans;
static void (*flush_spans)(void);

template <byte (*result)(byte, byte)>
static void DrawQueuedSpans32(void)
{
    // Runs of spans that meet side by side over the same rows and source
    // rows are drawn row by row; a row that shows the same source row as the
    // one above it is a copy of that row.  Runs go in queue order, so a later
    // post still covers an earlier one.
    const size_t n = queued_spans.size();
    for (size_t first = 0; first < n;)
    {
        const queued_span_t &a = queued_spans[first];
        size_t last = first + 1;
        while (last < n)
        {
            const queued_span_t &p = queued_spans[last - 1];
            const queued_span_t &q = queued_spans[last];
            if (q.y1 != a.y1 || q.y2 != a.y2 || q.frac != a.frac || q.step != a.step || q.dest != p.dest + p.count)
            {
                break;
            }
            last++;
        }
        const queued_span_t &z = queued_spans[last - 1];
        const size_t width = (size_t)(z.dest + z.count - a.dest);
        pixel32_t *row = a.dest;
        uint32_t frac = a.frac;
        uint32_t shown = 0;
        for (int y = a.y1; y <= a.y2; y++, row += linesize, frac += a.step)
        {
            const uint32_t source_row = frac >> 16;
            if (y > a.y1 && source_row == shown)
            {
                std::memcpy(row, row - linesize, width * sizeof(pixel32_t));
                continue;
            }
            shown = source_row;
            for (size_t k = first; k < last; k++)
            {
                const queued_span_t &q = queued_spans[k];
                const pixel32_t pixel = palcolors[result(q.source[source_row], 0)];
                pixel32_t *dest = row + (q.dest - a.dest);
                for (int i = 0; i < q.count; i++)
                {
                    dest[i] = pixel;
                }
            }
        }
        first = last;
    }
}

template <byte (*result)(byte, byte)>
static inline void DrawSpan32(const patch_column_t *c, int count, const char *name)
{
    patch_column_t last = *c;
    last.x = c->x + count - 1;
    if (!ColumnInFrame(c, name) || !ColumnInFrame(&last, name))
    {
        return;
    }
    queued_spans.push_back({c->source, dest_screen32 + (ptrdiff_t)c->y1 * linesize + c->x,
                            ((uint32_t)c->y1 * (uint32_t)c->step & 0xffffu) + (uint32_t)c->frac, (uint32_t)c->step,
                            c->y1, c->y2, count});
    flush_spans = DrawQueuedSpans32<result>;
}

// Draws the spans queued by the picture just placed.
static void FlushSpans(void)
{
    if (!queued_spans.empty() && flush_spans)
    {
        flush_spans();
    }
    queued_spans.clear();
}

typedef void (*patch_span_drawer_t)(const patch_column_t *column, int count);

static void DrawPatchSpan32(const patch_column_t *column, int count)
{
    DrawSpan32<Plain>(column, count, "DrawPatchColumn32");
}
static void DrawPatchSpan32TR(const patch_column_t *column, int count)
{
    DrawSpan32<TR>(column, count, "DrawPatchColumn32TR");
}
static void DrawPatchSpan32TRTR(const patch_column_t *column, int count)
{
    DrawSpan32<TRTR>(column, count, "DrawPatchColumn32TRTR");
}

// The span drawer standing for a column drawer, or null when its columns
// must be drawn one by one (8-bit, or the effect reads the destination).
static patch_span_drawer_t SpanDrawerFor(patch_column_drawer_t drawer)
{
    static const struct
    {
        patch_column_drawer_t column;
        patch_span_drawer_t span;
    } spans[] = {
        {DrawPatchColumn32, DrawPatchSpan32},
        {DrawPatchColumn32TR, DrawPatchSpan32TR},
        {DrawPatchColumn32TRTR, DrawPatchSpan32TRTR},
    };
    for (const auto &row : spans)
    {
        if (row.column == drawer)
        {
            return row.span;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Patch placement

// Draws the posts of one source column into real column realx.  The picture's
// visible rows are [t, b) in virtual rows; ybase is the virtual row of the
// picture's top.  Posts are read only while they lie inside the patch's block
// of size bytes: a column running past it ends there.  The same posts go to
// the count real columns from realx on (neighbours sharing the source column).
static void DrawPosts(const byte *data, size_t size, size_t pos, int realx, int count, int64_t ybase, int t, int b,
                      patch_span_drawer_t span)
{
    patch_column_t column;
    column.x = realx;
    column.step = video.y_step;

    while (pos < size && data[pos] != 0xff)
    {
        if (size - pos < 3 || size - pos - 3 < data[pos + 1])
        {
            return;
        }
        // The top row is the post's row within the picture, whatever the
        // posts before it.
        const int top = data[pos];
        const int length = data[pos + 1];

        const int64_t r = ybase + top;
        const int64_t last = r + length - 1;
        column.source = data + pos + 3;
        pos += (size_t)length + 4;

        if (last < t)
        {
            continue; // wholly above the visible rows
        }
        if (r < t)
        {
            column.frac = (fixed_t)((t - r) << FRACBITS);
            column.y1 = y1lookup[t];
        }
        else if (r >= b)
        {
            return; // later posts are lower still
        }
        else
        {
            column.frac = 0;
            column.y1 = y1lookup[r];
        }

        if (last < b)
        {
            column.y2 = y2lookup[last];
        }
        else
        {
            column.y2 = y2lookup[b - 1];
        }

        if (column.y2 >= video.height)
        {
            column.y2 = video.height - 1;
        }
        if (column.y2 < column.y1 || length == 0)
        {
            continue;
        }
        if (count > 1 && span)
        {
            span(&column, count);
            continue;
        }
        for (int i = 0; i < count; i++)
        {
            column.x = realx + i;
            drawcolfunc(&column);
        }
    }
}

// The placement shared by every patch call; drawcolfunc is already chosen.
static void DrawPatchColumns(int x, int y, int leftoffset, int topoffset, crop_t crop, const patch_t *patch,
                             int flip)
{
    queued_spans.clear(); // nothing left by a picture a fatal error stopped
    if (patch == nullptr || drawcolfunc == nullptr)
    {
        return;
    }
    const byte *data = reinterpret_cast<const byte *>(patch);
    const size_t size = Z_BlockSize(patch);
    if (size < 8)
    {
        return;
    }
    const int width = patch->width;
    const int height = patch->height;
    if (width <= 0 || height <= 0 || (size - 8) / 4 < (size_t)width)
    {
        return;
    }

    const int64_t w = crop.width != 0 && crop.width < width ? crop.width : width;
    const int64_t h = crop.height != 0 && crop.height < height ? crop.height : height;
    if (w <= 0 || h <= 0)
    {
        return;
    }
    int64_t cropleft = crop.left;
    int64_t croptop = crop.top;
    if (crop.center)
    {
        cropleft += width / 2;
        croptop += height / 2;
    }

    // Rows: the picture is shifted up by the crop's top and keeps h rows.
    const int64_t ybase = (int64_t)y - topoffset;
    if (ybase >= SCREENHEIGHT || ybase + h <= 0)
    {
        return;
    }
    const int t = (int)std::clamp<int64_t>(ybase, 0, SCREENHEIGHT - 1);
    const int b = (int)std::clamp<int64_t>(ybase + h, 0, SCREENHEIGHT);

    // Columns.
    int64_t vx0, vx1;
    if (flip)
    {
        vx1 = (int64_t)x + leftoffset + video.wide_delta;
        vx0 = vx1 - (w - 1);
    }
    else
    {
        vx0 = (int64_t)x + video.wide_delta - leftoffset;
        vx1 = vx0 + w - 1;
    }
    if (vx1 < 0 || vx0 >= video.base_width)
    {
        return;
    }

    // Real columns: from the first one of virtual column vx0 (or the frame's
    // left edge) to the last one of vx1.  The source position follows the
    // virtual column of each real column, in the phase it would have if the
    // frame extended past its left edge.
    const int64_t x1 = vx0 >= 0 ? x1lookup[vx0] : 0;
    const int64_t x2 = x2lookup[std::min<int64_t>(vx1, video.base_width - 1)];
    if (x1 > x2)
    {
        return;
    }
    int64_t xfrac, xstep;
    if (flip)
    {
        xfrac = (w + vx0) * FRACUNIT - 1 - x1 * video.x_step;
        xstep = -(int64_t)video.x_step;
    }
    else
    {
        xfrac = x1 * video.x_step - vx0 * FRACUNIT;
        xstep = video.x_step;
    }

    // Neighbouring real columns of one source column are drawn together.
    const patch_span_drawer_t span = SpanDrawerFor(drawcolfunc);
    const uint32_t *columnofs = patch->columnofs;
    for (int64_t c = x1; c <= x2;)
    {
        const int64_t s = (xfrac >> FRACBITS) + cropleft;
        int count = 1;
        xfrac += xstep;
        while (c + count <= x2 && (xfrac >> FRACBITS) + cropleft == s)
        {
            count++;
            xfrac += xstep;
        }
        if (s >= width)
        {
            break;
        }
        if (s >= 0)
        {
            DrawPosts(data, size, columnofs[s], (int)c, count, ybase - croptop, t, b, span);
        }
        c += count;
    }
    FlushSpans();
}

void DrawPatchInternal(int x, int y, int leftoffset, int topoffset, const byte *tranmap_,
                       const byte *translation1, const byte *translation2_, crop_t crop, patch_t *patch,
                       int flip)
{
    tranmap = tranmap_;
    translation = translation1;
    translation2 = translation2_;
    if (translation == nullptr && translation2 != nullptr)
    {
        translation = translation2;
        translation2 = nullptr;
    }

    if (drawing_shadow)
    {
        drawcolfunc = shadow_colormap ? DrawPatchColumnShadow : nullptr;
    }
    else if (translation && translation2)
    {
        drawcolfunc = tranmap ? DrawPatchColumnTRTRTL : DrawPatchColumnTRTR;
    }
    else if (translation)
    {
        drawcolfunc = tranmap ? DrawPatchColumnTRTL : DrawPatchColumnTR;
    }
    else
    {
        drawcolfunc = tranmap ? DrawPatchColumnTL : DrawPatchColumn;
    }

    DrawPatchColumns(x, y, leftoffset, topoffset, crop, patch, flip);

    translation = nullptr;
    translation2 = nullptr;
    tranmap = main_tranmap;
}

// The patch has at least its header (the block may hold damaged data).
bool V_PatchHasHeader(const patch_t *patch)
{
    return patch != nullptr && Z_BlockSize(patch) >= 8;
}

// The picture's bytes, with their count in size, when its header and its
// whole column table are in its block and it has columns and rows; null
// otherwise.  The posts are still to be checked as they are read.
static const byte *PatchWithColumns(const patch_t *patch, size_t *size)
{
    if (!V_PatchHasHeader(patch) || patch->width <= 0 || patch->height <= 0)
    {
        return nullptr;
    }
    *size = Z_BlockSize(patch);
    if ((*size - 8) / 4 < (size_t)patch->width)
    {
        return nullptr;
    }
    return reinterpret_cast<const byte *>(patch);
}

bool V_PatchCoversRows(const patch_t *patch, int rows)
{
    size_t size = 0;
    const byte *data = PatchWithColumns(patch, &size);
    if (data == nullptr || patch->height < rows)
    {
        return false;
    }
    for (int column = 0; column < patch->width; column++)
    {
        size_t pos = patch->columnofs[column];
        int covered = 0; // rows 0 .. covered - 1 are opaque
        while (covered < rows && pos + 2 < size && data[pos] != 0xff)
        {
            const int top = data[pos];
            const int length = data[pos + 1];
            if (top > covered || size - pos - 3 < (size_t)length)
            {
                return false;
            }
            covered = std::max(covered, top + length);
            pos += (size_t)length + 4;
        }
        if (covered < rows)
        {
            return false;
        }
    }
    return true;
}

bool V_PatchInkRows(const patch_t *patch, int *first, int *end)
{
    *first = *end = 0;
    size_t size = 0;
    const byte *data = PatchWithColumns(patch, &size);
    if (data == nullptr)
    {
        return false;
    }
    int top = patch->height, bottom = 0;
    for (int column = 0; column < patch->width; column++)
    {
        // As the drawer reads them: a post's top is its row in the picture,
        // and a post below the picture ends the column.
        size_t pos = patch->columnofs[column];
        while (pos < size && data[pos] != 0xff && size - pos >= 3 && size - pos - 3 >= data[pos + 1] &&
               data[pos] < patch->height)
        {
            const int row = data[pos], length = data[pos + 1];
            if (length > 0)
            {
                top = std::min(top, row);
                bottom = std::max(bottom, std::min<int>(row + length, patch->height));
            }
            pos += (size_t)length + 4;
        }
    }
    if (top >= bottom)
    {
        return false;
    }
    *first = top;
    *end = bottom;
    return true;
}

void V_DrawPatch(int x, int y, patch_t *patch)
{
    if (!V_PatchHasHeader(patch))
    {
        return;
    }
    DrawPatchInternal(x, y, patch->leftoffset, patch->topoffset, nullptr, nullptr, nullptr, no_crop, patch, 0);
}

// ---------------------------------------------------------------------------
// Shadow tables

void V_InitShadowColormaps(void)
{
    // The tables built so far are always levels lowest_built to 10.
    int lowest_built = 11;
    while (lowest_built > 0 && shadow_colormaps[lowest_built - 1] != nullptr)
    {
        --lowest_built;
    }

    const int first = (message_fadeout || carousel_fadeout) ? 0 : 10;
    if (lowest_built <= first)
    {
        return;
    }

    // The first palette of PLAYPAL, zero-padded if the lump is short.
    const int lump = W_GetNumForName("PLAYPAL");
    byte palette[768] = {};
    const int length = std::min(W_LumpLength(lump), 768);
    if (length > 0)
    {
        std::memcpy(palette, W_CacheLumpNum(lump, TAG_CACHE), (size_t)length);
    }

    for (int level = first; level < lowest_built; level++)
    {
        byte *table = static_cast<byte *>(Z_Malloc(256, TAG_STATIC, nullptr));
        V_ComputeShadowLevel(palette, level, table);
        shadow_colormaps[level] = table;
    }

    if (shadow_colormap == nullptr)
    {
        shadow_colormap = shadow_colormaps[10];
    }
}

// ---------------------------------------------------------------------------
// Drawers by colour depth

static const v_depth_drawers_t v_drawers8 = {
    DrawPatchColumn8,     DrawPatchColumn8TR,     DrawPatchColumn8TRTR, DrawPatchColumn8TL,
    DrawPatchColumn8TRTL, DrawPatchColumn8TRTRTL, DrawPatchColumn8Shadow,
    V_FillRect8,          V_ShadeRect8,           V_ShadowRect8,        V_TileBlock64_8,
};

static const v_depth_drawers_t v_drawers32 = {
    DrawPatchColumn32,     DrawPatchColumn32TR,     DrawPatchColumn32TRTR, DrawPatchColumn32TL,
    DrawPatchColumn32TRTL, DrawPatchColumn32TRTRTL, DrawPatchColumn32Shadow,
    V_FillRect32,          V_ShadeRect32,           V_ShadowRect32,        V_TileBlock64_32,
};

const v_depth_drawers_t *v_depth_drawers[2] = {&v_drawers8, &v_drawers32};

void V_SelectDepth(bool truecolor)
{
    const v_depth_drawers_t *d = v_depth_drawers[truecolor ? 1 : 0];
    DrawPatchColumn = d->column;
    DrawPatchColumnTR = d->column_tr;
    DrawPatchColumnTRTR = d->column_trtr;
    DrawPatchColumnTL = d->column_tl;
    DrawPatchColumnTRTL = d->column_trtl;
    DrawPatchColumnTRTRTL = d->column_trtrtl;
    DrawPatchColumnShadow = d->column_shadow;
    V_FillRect = d->fill_rect;
    V_ShadeRect = d->shade_rect;
    V_ShadowRect = d->shadow_rect;
    V_TileBlock64 = d->tile_block;
}
