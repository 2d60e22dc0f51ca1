// The border around a reduced 3D view: a tiled background flat with a
// bevelled frame, painted once into a saved screen-sized buffer and copied
// back around the view window every frame, so that the view can be redrawn
// without redrawing its surroundings.  The frame itself is also drawn
// around other rectangles (the save-game snapshot).
#include <cstddef>

#include "core/d_mode.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "core/kv_types.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "render/r_main.h"
#include "screens/v_video.h"

namespace
{

// Draws the named frame picture at unscaled coordinates; missing lumps and
// lumps that are no picture are left out.
void DrawBorderPatch(int x, int y, const char *name)
{
    V_DrawPatch(x - video.wide_delta, y, V_CheckPictureName(name, LUMPNS_GLOBAL, TAG_CACHE));
}

bool FullWidth(void)
{
    return scaledviewwidth == video.base_width;
}

} // namespace

void R_DrawBorder(int x, int y, int w, int h)
{
    for (int i = 0; i < w; i += 8)
    {
        DrawBorderPatch(x + i, y - 8, "brdr_t");
        DrawBorderPatch(x + i, y + h, "brdr_b");
    }
    for (int i = 0; i < h; i += 8)
    {
        DrawBorderPatch(x - 8, y + i, "brdr_l");
        DrawBorderPatch(x + w, y + i, "brdr_r");
    }
    DrawBorderPatch(x - 8, y - 8, "brdr_tl");
    DrawBorderPatch(x + w, y - 8, "brdr_tr");
    DrawBorderPatch(x - 8, y + h, "brdr_bl");
    DrawBorderPatch(x + w, y + h, "brdr_br");
}

void R_FillBackScreen(void)
{
    if (FullWidth())
        return;

    // Rows are laid out like the frame buffer's, so that the copies back,
    // which step both by the frame's pitch, read inside the buffer.
    const int pitch = video.pitch > video.width ? video.pitch : video.width;
    const size_t pixels = (size_t)pitch * (size_t)video.height;
    if (truecolor_rendering)
    {
        if (background_buffer32 == nullptr)
            background_buffer32 = (pixel32_t *)Z_Malloc(pixels * sizeof(pixel32_t), TAG_STATIC, nullptr);
        dest_screen32 = background_buffer32;
    }
    else
    {
        if (background_buffer == nullptr)
            background_buffer = (byte *)Z_Malloc(pixels, TAG_STATIC, nullptr);
        dest_screen = background_buffer;
    }
    linesize = pitch;

    V_DrawBackground(gamemode == GAMEMODE_COMMERCIAL ? "GRNROCK" : "FLOOR7_2");
    R_DrawBorder(scaledviewx, scaledviewy, scaledviewwidth, scaledviewheight);

    dest_screen = I_VideoBuffer;
    dest_screen32 = I_VideoBuffer32;
    linesize = video.pitch;
}
