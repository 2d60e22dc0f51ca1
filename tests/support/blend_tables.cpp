// Blending tables from a test palette (see blend_tables.h).
#include "support/blend_tables.h"

#include "render/r_main.h"
#include "state/v_palette.h"

namespace kvtest
{

// Fills both tables by plain loops over their indices, using the palette's byte triples.
void FillBlendTables(const byte *playpal)
{
    // Repeating the top bits widens 5 bits to 8, so 0 stays 0 and 31 becomes 255.
    for (int r = 0; r < 32; r++)
        for (int g = 0; g < 32; g++)
            for (int b = 0; b < 32; b++)
                RGB32k[r][g][b] = byte(I_GetNearestColor(playpal, (r << 3) | (r >> 2), (g << 3) | (g >> 2),
                                                         (b << 3) | (b >> 2)));
    for (int l = 0; l <= 64; l++)
        for (int c = 0; c < 256; c++)
        {
            const uint32_t red = playpal[3 * c], green = playpal[3 * c + 1], blue = playpal[3 * c + 2];
            // Weight 64 turns 255 into 1020, which still fits its 10-bit field.
            Col2RGB8[l][c] = (((red * l) >> 4) << 20) | (((blue * l) >> 4) << 10) | ((green * l) >> 4);
        }
}

} // namespace kvtest
