// The helper of the palette tables that the screens and the frame share
// (see v_palette.h); the tables themselves are filled by the frame's
// palette code (frame/i_palette.cpp).
#include "state/v_palette.h"

int I_GetNearestColor(const byte *pal, int r, int g, int b)
{
    int best = 0;
    int best_distance = -1;
    for (int i = 0; i < 256; i++)
    {
        const int dr = r - pal[i * 3], dg = g - pal[i * 3 + 1], db = b - pal[i * 3 + 2];
        const int d = dr * dr + dg * dg + db * db;
        if (d == 0)
        {
            return i;
        }
        if (best_distance < 0 || d < best_distance)
        {
            best_distance = d;
            best = i;
        }
    }
    return best;
}
