// Solid fills, in an object of their own so that a program linking the
// library may supply its own versions of them.

#include <algorithm>
#include <cstring>

#include "frame/i_video.h"
#include "screens/v_video.h"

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
    const pixel32_t pixel = palcolors[color];
    for (int row = a.y1; row <= a.y2; row++)
    {
        pixel32_t *dest = dest_screen32 + (ptrdiff_t)row * linesize;
        std::fill(dest + a.x1, dest + a.x2 + 1, pixel);
    }
}
