// Fixtures of the automap tests (see automap_fixture.h).

#include "support/automap_fixture.h"
#include "support/blend_tables.h"

#include <sstream>

#include "frame/i_video.h"
#include "render/r_main.h"
#include "screens/am_map.h"
#include "screens/v_video.h"
#include "state/v_palette.h"
#include "state/v_screen.h"

namespace kvtest
{

// Gives automap drawing code a private frame buffer and finds pixels written where they should not
// be. The constructor sizes the screen, allocates the buffer with its guards and points the global
// frame pointers and palette at it; the destructor clears those globals again. Because they are
// shared, only one AutomapFrame can be in use at a time. A typical check calls Fill, draws, then
// asks WrittenOutside. The mask below keeps the colour product out of the index byte: index 255
// gives 0xFF0201F9.
pixel32_t AutomapTestColor(int i)
{
    return (pixel32_t(i) << 24) | ((pixel32_t(i) * 0x030507u) & 0xFFFFFFu);
}

AutomapFrame::AutomapFrame(int height, int widescreen_mode, bool tc, int extra_pitch, int guard_pixels)
    : truecolor(tc), guard(guard_pixels)
{
    widescreen = widescreen_mode;
    correct_aspect_ratio = 0;
    unscaled_actualheight = 200;
    ResetResolution(height);
    // Has to follow ResetResolution, which sets the width used here.
    video.pitch = video.width + extra_pitch;
    linesize = video.pitch;
    // A 10 x 4 frame with extra_pitch 2 and guard 8 takes 12 * 4 + 16 = 64 pixels.
    const size_t size = size_t(video.pitch) * size_t(video.height) + 2 * size_t(guard);
    if (truecolor)
    {
        buf32.assign(size, AutomapTestColor(SENTINEL));
    }
    else
    {
        buf8.assign(size, SENTINEL);
    }
    // Pixel 0,0 lies just past the front guard, so a small underrun lands in the vector, where it
    // can be detected. The pointer of the other depth stays null.
    I_VideoBuffer = truecolor ? nullptr : buf8.data() + guard;
    I_VideoBuffer32 = truecolor ? buf32.data() + guard : nullptr;
    dest_screen = I_VideoBuffer;
    dest_screen32 = I_VideoBuffer32;
    for (int i = 0; i < 256; i++)
    {
        colors[i] = AutomapTestColor(i);
    }
    palcolors = colors;
    truecolor_rendering = tc;

    // Blending tables of a palette whose colour i is (i, 255 - i, 7i & 255),
    // the test palette of the WAD builder.
    byte playpal[768];
    for (int i = 0; i < 256; i++)
    {
        playpal[3 * i] = byte(i);
        playpal[3 * i + 1] = byte(255 - i);
        playpal[3 * i + 2] = byte((i * 7) & 255);
    }
    FillBlendTables(playpal);
    AM_SelectDepth(tc);
    V_SelectDepth(tc);
}

AutomapFrame::~AutomapFrame()
{
    // The body runs before the members are destroyed, so no global is left pointing into the freed
    // vectors or colors.
    I_VideoBuffer = dest_screen = nullptr;
    I_VideoBuffer32 = dest_screen32 = nullptr;
    palcolors = nullptr;
    truecolor_rendering = 0;
    AM_SelectDepth(false);
    V_SelectDepth(false);
}

int AutomapFrame::Index(int x, int y) const
{
    const size_t at = size_t(guard) + size_t(y) * size_t(video.pitch) + size_t(x);
    return truecolor ? int(buf32[at] >> 24) : buf8[at];
}

void AutomapFrame::Fill(byte i)
{
    if (truecolor)
    {
        std::fill(buf32.begin(), buf32.end(), colors[i]);
    }
    else
    {
        std::fill(buf8.begin(), buf8.end(), i);
    }
}

std::string AutomapFrame::WrittenOutside(int x, int y, int w, int h, byte outside) const
{
    const size_t n = truecolor ? buf32.size() : buf8.size();
    for (size_t at = 0; at < n; at++)
    {
        // At 32 bits the whole pixel is compared, so a changed colour under the same index byte
        // counts too.
        const bool same = truecolor ? buf32[at] == colors[outside] : buf8[at] == outside;
        if (same)
        {
            continue;
        }
        // Signed, because the front guard gives negative offsets.
        const long long offset = (long long)at - guard;
        if (offset >= 0 && offset < (long long)video.pitch * video.height)
        {
            // With a pitch of 12, offset 27 is pixel 3,2. A px of video.width or more is row
            // padding.
            const int px = int(offset % video.pitch), py = int(offset / video.pitch);
            if (px >= x && px < x + w && py >= y && py < y + h)
            {
                continue;
            }
            std::ostringstream text;
            text << "pixel " << px << "," << py << " written outside " << x << "," << y << " " << w << "x" << h;
            return text.str();
        }
        std::ostringstream text;
        text << "guard written at offset " << offset;
        return text.str();
    }
    return "";
}

} // namespace kvtest
