// The shadowed and full-screen patch calls, in an object of their own so
// that a program linking the library may supply its own versions of them.

#include "core/kv_types.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "screens/v_colors.h"
#include "screens/v_video.h"

void V_DrawPatchShadowed(int x, int y, int leftoffset, int topoffset, patch_t *patch, const byte *translation1,
                         crop_t crop, const byte *translation2_, const byte *tranmap_)
{
    if (hud_menu_shadows && shadows_on)
    {
        drawing_shadow = 1;
        DrawPatchInternal(x + 1, y + 1, leftoffset, topoffset, nullptr, nullptr, nullptr, crop, patch, 0);
        drawing_shadow = 0;
    }
    DrawPatchInternal(x, y, leftoffset, topoffset, tranmap_, translation1, translation2_, crop, patch, 0);
}

void V_DrawPatchFullScreen(patch_t *patch)
{
    if (!V_PatchHasHeader(patch))
    {
        if (V_FillRect)
        {
            V_FillRect(0, 0, video.base_width, SCREENHEIGHT, (byte)v_darkest_color);
        }
        return;
    }
    // Centred, the odd half column rounded away from zero.
    const int d = video.base_width - patch->width;
    const int x = d >= 0 ? (d + 1) / 2 : (d - 1) / 2;
    if (V_FillRect)
    {
        // The dark background shows only where the picture leaves the
        // screen uncovered: beside it when it is opaque, else everywhere.
        if (V_PatchCoversRows(patch, SCREENHEIGHT))
        {
            if (x > 0)
            {
                V_FillRect(0, 0, x, SCREENHEIGHT, (byte)v_darkest_color);
            }
            if (x + patch->width < video.base_width)
            {
                V_FillRect(x + patch->width, 0, video.base_width - (x + patch->width), SCREENHEIGHT,
                           (byte)v_darkest_color);
            }
        }
        else
        {
            V_FillRect(0, 0, video.base_width, SCREENHEIGHT, (byte)v_darkest_color);
        }
    }
    DrawPatchInternal(x - video.wide_delta, 0, 0, 0, nullptr, nullptr, nullptr, no_crop, patch, 0);
}
