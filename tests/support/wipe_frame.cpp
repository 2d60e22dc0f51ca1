// Fixtures of the wipe tests (see wipe_frame.h).
#include "support/wipe_frame.h"

#include <cstring>

#include "core/z_zone.h"
#include "frame/i_video.h"
#include "render/r_main.h"
#include "screens/f_wipe.h"
#include "screens/v_video.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "support/blend_tables.h"
#include "support/wad_builder.h"

// The constructor points both at tables inside the WipeFrame, and the destructor sets them back to
// null.
extern byte **colormaps;
extern pixel32_t **colormaps32;

namespace kvtest
{

// Keeps the index in the top byte, where Index reads it back, and spreads it over the lower three:
// 3 becomes 0x03090F15. The mask matters for high indices, whose product outgrows 24 bits and
// would change the top byte.
pixel32_t WipeTestColor(int i)
{
    return (pixel32_t(i) << 24) | ((pixel32_t(i) * 0x030507u) & 0xFFFFFFu);
}

WipeFrame::WipeFrame(int height, int widescreen_mode, bool tc, int extra_pitch) : truecolor(tc)
{
    widescreen = widescreen_mode;
    correct_aspect_ratio = 0;
    unscaled_actualheight = 200;
    ResetResolution(height);
    // Has to follow ResetResolution, since it builds on video.width. The extra columns hold
    // WIPE_PADDING, which Shows later expects to find untouched.
    video.pitch = video.width + extra_pitch;
    linesize = video.pitch;
    const size_t size = size_t(video.pitch) * size_t(video.height);
    buf8.assign(tc ? 0 : size, WIPE_PADDING);
    buf32.assign(tc ? size : 0, WipeTestColor(WIPE_PADDING));
    // Only the buffer of the chosen depth exists. The screen pointers of that depth all refer to
    // this one buffer, and those of the other depth are null.
    I_VideoBuffer = tc ? nullptr : buf8.data();
    I_VideoBuffer32 = tc ? buf32.data() : nullptr;
    dest_screen = I_VideoBuffer;
    dest_screen32 = I_VideoBuffer32;
    wipe_scr = I_VideoBuffer;
    wipe_scr32 = I_VideoBuffer32;
    for (int i = 0; i < 256; i++)
    {
        colors[i] = WipeTestColor(i);
    }
    palcolors = colors;
    truecolor_rendering = tc;

    // The palette's colours are the corners of the colour cube (index & 7),
    // so that a blend at weight 0 or 64 gives back the index exactly.
    byte playpal[768];
    for (int i = 0; i < 256; i++)
    {
        // Bits 0, 1 and 2 of the index switch red, green and blue: index 5 is (255, 0, 255). Index
        // 8 has the colour of index 0 again, so only indices 0 to 7 are distinct.
        playpal[3 * i] = (i & 1) ? 255 : 0;
        playpal[3 * i + 1] = (i & 2) ? 255 : 0;
        playpal[3 * i + 2] = (i & 4) ? 255 : 0;
    }
    FillBlendTables(playpal);

    // Shading: level s darkens index i to (i + s) & 255 in both depths.
    cmap = MakeColormap(34);
    // 256 rows of 256 colours, eight rows to a shading level: row 16 is level 2 and takes index 10
    // to the colour of 12, as map 2 of cmap does in 8 bits.
    light.resize(256 * 256);
    for (int row = 0; row < 256; row++)
    {
        for (int i = 0; i < 256; i++)
        {
            light[size_t(row) * 256 + size_t(i)] = WipeTestColor((i + row / 8) & 255);
        }
    }
    rows8[0] = cmap.data();
    rows32[0] = light.data();
    colormaps = rows8;
    colormaps32 = rows32;
    V_SelectDepth(tc);
}

WipeFrame::~WipeFrame()
{
    // Null pointers are skipped, such as those of the depth that was not used. The pointers are
    // cleared afterwards, so the next WipeFrame does not free the same blocks again.
    for (void *block : {static_cast<void *>(wipe_scr_start), static_cast<void *>(wipe_scr_end),
                        static_cast<void *>(wipe_scr32_start), static_cast<void *>(wipe_scr32_end)})
    {
        if (block)
        {
            Z_Free(block);
        }
    }
    wipe_scr_start = wipe_scr_end = nullptr;
    wipe_scr32_start = wipe_scr32_end = nullptr;
    // These point into the object's own buffers and tables, which go away with it; null keeps
    // later code from reaching freed memory.
    I_VideoBuffer = dest_screen = wipe_scr = nullptr;
    I_VideoBuffer32 = dest_screen32 = wipe_scr32 = nullptr;
    colormaps = nullptr;
    colormaps32 = nullptr;
    palcolors = nullptr;
    truecolor_rendering = 0;
}

// Fills the start and end screens that the wipe works from, in the frame's depth, by asking start
// and end for the index at each pixel. Call it before Run.
void WipeFrame::SetScreens(const std::function<byte(int, int)> &start, const std::function<byte(int, int)> &end)
{
    const size_t w = size_t(video.width), h = size_t(video.height);
    // The element type follows from the pointer passed in: 4-byte pixels get the test colour of
    // the index, bytes the index itself. Rows are w apart with no padding, unlike those of the
    // frame buffer.
    auto capture = [&](const std::function<byte(int, int)> &f, auto **owner) {
        using T = std::remove_reference_t<decltype(**owner)>;
        *owner = static_cast<T *>(Z_Malloc(sizeof(T) * w * h, TAG_STATIC, nullptr));
        for (size_t y = 0; y < h; y++)
        {
            for (size_t x = 0; x < w; x++)
            {
                const byte i = f(int(x), int(y));
                (*owner)[y * w + x] = sizeof(T) == 4 ? T(colors[i]) : T(i);
            }
        }
    };
    if (truecolor)
    {
        capture(start, &wipe_scr32_start);
        capture(end, &wipe_scr32_end);
    }
    else
    {
        capture(start, &wipe_scr_start);
        capture(end, &wipe_scr_end);
    }
}

int WipeFrame::Index(int x, int y) const
{
    const size_t at = size_t(y) * size_t(video.pitch) + size_t(x);
    return truecolor ? int(buf32[at] >> 24) : buf8[at];
}

uint32_t WipeFrame::Pixel(int x, int y) const
{
    const size_t at = size_t(y) * size_t(video.pitch) + size_t(x);
    return truecolor ? buf32[at] : buf8[at];
}

// Compares the full pitch of every row: visible pixels with f, the columns past the width with the
// padding. A wipe that writes beyond the visible width therefore fails here too.
bool WipeFrame::Shows(const std::function<byte(int, int)> &f) const
{
    for (int y = 0; y < video.height; y++)
    {
        for (int x = 0; x < video.pitch; x++)
        {
            const size_t at = size_t(y) * size_t(video.pitch) + size_t(x);
            if (x >= video.width)
            {
                if (truecolor ? buf32[at] != WipeTestColor(WIPE_PADDING) : buf8[at] != WIPE_PADDING)
                {
                    return false;
                }
                continue;
            }
            const byte want = f(x, y);
            if (truecolor ? buf32[at] != colors[want] : buf8[at] != want)
            {
                return false;
            }
        }
    }
    return true;
}

// Initialises the wipe once, then advances and renders it pass by pass. If it ends on pass 5,
// each_pass has been called five times and the result is 5. A wipe still running after max_passes
// also gives max_passes, with its exit not called.
int WipeFrame::Run(int kind, int tics_per_pass, const std::function<void(int pass)> &each_pass, int max_passes)
{
    const wipe_t &row = wipes[kind];
    row.init(video.width, video.height, tics_per_pass);
    for (int pass = 1; pass <= max_passes; pass++)
    {
        // The result is kept rather than acted on at once, so that the last pass is rendered too.
        // The wipe's exit then runs before each_pass, which sees the final frame after the wipe
        // has been closed.
        const int done = row.do_wipe(video.width, video.height, tics_per_pass);
        row.render(video.width, video.height, tics_per_pass);
        if (done)
        {
            row.exit(video.width, video.height, tics_per_pass);
        }
        if (each_pass)
        {
            each_pass(pass);
        }
        if (done)
        {
            return pass;
        }
    }
    return max_passes;
}

} // namespace kvtest
