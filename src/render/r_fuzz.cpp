// Partial-invisibility drawers.  A fuzzy thing does not show its own
// pixels: the frame already drawn behind it is darkened and shifted up or
// down a row following a running pattern (fuzzpos), in four styles and both
// colour depths.  The pattern position is shared by every fuzzy column so
// it carries on from one column to the next; the frame rewinds it to the
// tic's value before the sprites so frames within one tic look the same.
#include <algorithm>

#include "core/i_system.h"
#include "state/d_state.h"
#include "core/kv_types.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "render/r_draw.h"
#include "render/r_draw_depth.h"
#include "render/r_settings.h"

// clang-format off
const int fuzzoffset[50] = {
    1, -1, 1, -1, 1, 1, -1, 1, 1, -1, 1, 1, 1, -1, 1, 1, 1, -1, -1, -1, -1, 1, -1, -1, 1,
    1, 1, 1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, -1, -1, -1, 1, 1, 1, 1, -1, 1, 1, -1, 1,
};
const int fuzzdark[50] = {
    1024, 0, 1536, 0, 1536, 1536, 0, 1536, 1536, 0, 1536, 1536, 1536, 0, 1536, 2048, 1536, 0, 0, 0,
    0, 1024, 0, 0, 1536, 1536, 1536, 1536, 0, 1024, 0, 1536, 1536, 0, 0, 1536, 1536, 0, 0, 0,
    0, 1536, 1536, 1536, 1536, 0, 1536, 1536, 0, 1536,
};
// clang-format on

int fuzzpos;
int fuzzpos_tic;
int fuzzblocksize = 1;
drawer_t R_DrawFuzzColumn = DrawFuzzColumnOriginal;

namespace
{

using namespace r_depth;

constexpr int FUZZTABLE = 50;

// Light row `row` (of the 8-bit numbering) applied to a frame pixel.
inline byte Dark(Depth8, byte s, int row) { return fullcolormap[row * 256 + s]; }
inline pixel32_t Dark(Depth32, pixel32_t s, int row) { return fullcolormap32[row * 8 * 256 + (int)(s >> 24)]; }

inline void Advance(void) { fuzzpos = (fuzzpos + 1) % FUZZTABLE; }

// The run of the column with the top view row left out and the bottom view
// row set apart (its source must not lie below the view).  False when
// nothing is left to draw.
struct FuzzRun
{
    int yl, yh;
    bool bottom;
};

bool ClipRun(FuzzRun &run)
{
    run.yl = dc_yl == 0 ? 1 : dc_yl;
    run.yh = dc_yh;
    run.bottom = false;
    if (run.yh == viewheight - 1)
    {
        run.yh = viewheight - 2;
        run.bottom = true;
    }
    if (run.yh < run.yl)
    {
        return false;
    }
    if ((unsigned)dc_x >= (unsigned)video.width || run.yl < 0 || run.yh >= video.height)
    {
        I_Error("%i to %i at %i", run.yl, run.yh, dc_x);
    }
    // A position restored from elsewhere still indexes the tables.
    fuzzpos = ((fuzzpos % FUZZTABLE) + FUZZTABLE) % FUZZTABLE;
    return true;
}

// Rows of the bottom row's source: the row itself (+1) or the row above (-1).
inline int BottomOffset(void) { return (fuzzoffset[fuzzpos] - 1) / 2; }

template <typename D>
void Original(void)
{
    FuzzRun run;
    if (!ClipRun(run))
    {
        return;
    }
    const int pitch = linesize;
    typename D::pixel *dest = D::Rows()[run.yl] + columnofs[dc_x];
    for (int y = run.yl; y <= run.yh; y++)
    {
        *dest = Dark(D{}, dest[pitch * fuzzoffset[fuzzpos]], 6);
        Advance();
        dest += pitch;
    }
    if (run.bottom)
    {
        *dest = Dark(D{}, dest[pitch * BottomOffset()], 6);
    }
}

template <typename D>
void Shadow(void)
{
    const int count = dc_yh - dc_yl + 1;
    if (count <= 0)
    {
        return;
    }
    if ((unsigned)dc_x >= (unsigned)video.width || dc_yl < 0 || dc_yh >= video.height)
    {
        I_Error("%i to %i at %i", dc_yl, dc_yh, dc_x);
    }
    const int pitch = linesize;
    typename D::pixel *dest = D::Rows()[dc_yl] + columnofs[dc_x];
    for (int i = 0; i < count; i++, dest += pitch)
    {
        *dest = Dark(D{}, *dest, 8);
    }
}

// Blocky and Refraction: one colour per block of fuzzblocksize rows (aligned
// to multiples of it) and columns; only the first column of a block draws.
template <typename D, bool refraction>
void Blocks(void)
{
    const int bs = std::max(fuzzblocksize, 1);
    if (dc_x % bs != 0)
    {
        return;
    }
    FuzzRun run;
    if (!ClipRun(run))
    {
        return;
    }
    // Never past the right edge of the view.
    const int columns = std::min(bs, viewwidth - dc_x);
    const int pitch = linesize;
    typename D::pixel *const top = D::Rows()[0] + columnofs[dc_x];
    const auto fill = [&](int first, int last, typename D::pixel colour) {
        for (int y = first; y <= last; y++)
        {
            std::fill_n(top + y * pitch, columns, colour);
        }
    };

    bool first_block = true;
    for (int y = run.yl; y <= run.yh;)
    {
        const int last = std::min((y / bs + 1) * bs - 1, run.yh);
        typename D::pixel colour;
        if (!refraction)
        {
            colour = Dark(D{}, top[(y + fuzzoffset[fuzzpos]) * pitch], 6);
        }
        else if (first_block)
        {
            colour = Dark(D{}, top[y * pitch], 6);
        }
        else
        {
            colour = Dark(D{}, top[(y + fuzzoffset[fuzzpos]) * pitch], fuzzdark[fuzzpos] / 256);
        }
        fill(y, last, colour);
        Advance();
        first_block = false;
        y = last + 1;
    }
    if (run.bottom)
    {
        const int y = viewheight - 1;
        const int row = refraction ? fuzzdark[fuzzpos] / 256 : 6;
        fill(y, y, Dark(D{}, top[(y + BottomOffset()) * pitch], row));
    }
}

} // namespace

void DrawFuzzColumnOriginal(void) { Original<Depth8>(); }
void DrawFuzzColumnBlocky(void) { Blocks<Depth8, false>(); }
void DrawFuzzColumnRefraction(void) { Blocks<Depth8, true>(); }
void DrawFuzzColumnShadow(void) { Shadow<Depth8>(); }
void DrawFuzzColumn32Original(void) { Original<Depth32>(); }
void DrawFuzzColumn32Blocky(void) { Blocks<Depth32, false>(); }
void DrawFuzzColumn32Refraction(void) { Blocks<Depth32, true>(); }
void DrawFuzzColumn32Shadow(void) { Shadow<Depth32>(); }

void R_SetFuzzColumnMode(void)
{
    const int mode = strictmode || (netgame && !solonet) ? 0 : fuzzmode;
    const bool tc = truecolor_rendering != 0;
    const int blocksize = std::max(video.height / SCREENHEIGHT, 1);
    switch (mode)
    {
    case 0:
        if (video.height <= SCREENHEIGHT)
        {
            R_DrawFuzzColumn = tc ? DrawFuzzColumn32Original : DrawFuzzColumnOriginal;
        }
        else
        {
            R_DrawFuzzColumn = tc ? DrawFuzzColumn32Blocky : DrawFuzzColumnBlocky;
            fuzzblocksize = blocksize;
        }
        break;
    case 1:
        R_DrawFuzzColumn = tc ? DrawFuzzColumn32Refraction : DrawFuzzColumnRefraction;
        fuzzblocksize = blocksize;
        break;
    case 2:
        R_DrawFuzzColumn = tc ? DrawFuzzColumn32Shadow : DrawFuzzColumnShadow;
        break;
    case 3:
        R_DrawFuzzColumn = tc ? DrawFuzzColumn32Original : DrawFuzzColumnOriginal;
        break;
    default:
        break;
    }
}
