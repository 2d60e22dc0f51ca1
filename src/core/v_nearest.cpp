// Nearest palette colours.  A lookup table of the nearest colour for every
// point of a colour grid (262,144 entries for the PNG decoder's table) would
// cost a search of all 256 palette entries per point.  The grid is cut into
// blocks of 8 x 8 x 8 points; a palette colour can be nearest to a point of a
// block only when its distance to the block's box is at most the smallest
// distance any colour has to the box's farthest corner, and typically a
// dozen colours pass that test.  Each point then searches those in palette
// order, so ties go to the lower index exactly as in the plain search.
#include "core/v_nearest.h"

#include <algorithm>
#include <cstdint>

int I_GetNearestColor(const byte *palette, int r, int g, int b)
{
    int best = 0;
    int64_t best_distance = INT64_MAX;
    for (int i = 0; i < 256; i++)
    {
        const int64_t dr = int64_t(r) - palette[i * 3];
        const int64_t dg = int64_t(g) - palette[i * 3 + 1];
        const int64_t db = int64_t(b) - palette[i * 3 + 2];
        const int64_t distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance)
        {
            best = i;
            best_distance = distance;
            if (distance == 0)
            {
                break;
            }
        }
    }
    return best;
}

namespace
{

constexpr int BLOCK = 8;

// Squared distance along one channel from c to the nearest and the farthest
// value of [low, high].
int NearSquare(int c, int low, int high)
{
    const int d = c < low ? low - c : c > high ? c - high : 0;
    return d * d;
}

int FarSquare(int c, int low, int high)
{
    const int d = std::max(c - low, high - c);
    return d * d;
}

} // namespace

void V_BuildNearestTable(const byte *palette, std::span<const int> values, byte *table)
{
    const int n = (int)values.size();
    int candidates[256];
    for (int r0 = 0; r0 < n; r0 += BLOCK)
    {
        const int r1 = std::min(r0 + BLOCK, n);
        const auto [rlow, rhigh] = std::minmax_element(values.begin() + r0, values.begin() + r1);
        for (int g0 = 0; g0 < n; g0 += BLOCK)
        {
            const int g1 = std::min(g0 + BLOCK, n);
            const auto [glow, ghigh] = std::minmax_element(values.begin() + g0, values.begin() + g1);
            for (int b0 = 0; b0 < n; b0 += BLOCK)
            {
                const int b1 = std::min(b0 + BLOCK, n);
                const auto [blow, bhigh] = std::minmax_element(values.begin() + b0, values.begin() + b1);

                // Every point of the block lies within `bound` of some
                // colour, so a colour farther than that from the whole box
                // is never the nearest (nor tied with it).
                int bound = INT32_MAX;
                int near[256];
                for (int i = 0; i < 256; i++)
                {
                    const int pr = palette[i * 3], pg = palette[i * 3 + 1], pb = palette[i * 3 + 2];
                    near[i] = NearSquare(pr, *rlow, *rhigh) + NearSquare(pg, *glow, *ghigh)
                              + NearSquare(pb, *blow, *bhigh);
                    bound = std::min(bound, FarSquare(pr, *rlow, *rhigh) + FarSquare(pg, *glow, *ghigh)
                                                + FarSquare(pb, *blow, *bhigh));
                }
                int count = 0;
                for (int i = 0; i < 256; i++)
                {
                    if (near[i] <= bound)
                    {
                        candidates[count++] = i;
                    }
                }

                for (int r = r0; r < r1; r++)
                {
                    for (int g = g0; g < g1; g++)
                    {
                        byte *row = table + ((size_t)r * n + g) * n;
                        for (int b = b0; b < b1; b++)
                        {
                            int best = candidates[0];
                            int best_distance = INT32_MAX;
                            for (int k = 0; k < count; k++)
                            {
                                const int i = candidates[k];
                                const int dr = values[r] - palette[i * 3];
                                const int dg = values[g] - palette[i * 3 + 1];
                                const int db = values[b] - palette[i * 3 + 2];
                                const int distance = dr * dr + dg * dg + db * db;
                                if (distance < best_distance)
                                {
                                    best = i;
                                    best_distance = distance;
                                }
                            }
                            row[b] = (byte)best;
                        }
                    }
                }
            }
        }
    }
}
