// Nearest palette colours.  A lookup table of the nearest colour for every
// point of a colour grid (262,144 entries for the PNG decoder's table) would
// cost a search of all 256 palette entries per point.  Instead the grid is
// cut in halves along each side, box by box: a palette colour can be nearest
// to a point of a box only when its distance to the box is at most the
// smallest distance any candidate has to the box's farthest corner, so each
// smaller box keeps only the candidates of its parent that pass that test.
// A box left with one candidate is filled with it; a box of at most two
// points per side searches its candidates point by point.  Candidates stay
// in palette order, so ties go to the lower index exactly as in the plain
// search.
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

// A run of grid indices along one side of a box and the smallest and
// largest grid value in it.
struct side_t
{
    int first, end;
    int low, high;
};

// Colours that can still be nearest to some point of a box: their palette
// indices in ascending order and their channels, side by side so that the
// loops over them run on many colours at once.
struct candidates_t
{
    int count;
    alignas(32) int index[256];
    alignas(32) int red[256];
    alignas(32) int green[256];
    alignas(32) int blue[256];
};

// The grid being filled.
struct grid_t
{
    std::span<const int> values;
    size_t n;
    byte *table;
};

side_t Side(const grid_t &grid, int first, int end)
{
    const auto [low, high] = std::minmax_element(grid.values.begin() + first, grid.values.begin() + end);
    return {first, end, *low, *high};
}

int Square(int d)
{
    return d * d;
}

// Squared distance along one side from c to the nearest and the farthest
// value of the side.
int NearSquare(int c, const side_t &s)
{
    return Square(std::max(std::max(s.low - c, c - s.high), 0));
}

int FarSquare(int c, const side_t &s)
{
    return Square(std::max(c - s.low, s.high - c));
}

void Fill(const grid_t &grid, const side_t &r, const side_t &g, const side_t &b, byte colour)
{
    for (int x = r.first; x < r.end; x++)
    {
        for (int y = g.first; y < g.end; y++)
        {
            byte *row = grid.table + (x * grid.n + y) * grid.n;
            std::fill(row + b.first, row + b.end, colour);
        }
    }
}

// The candidates of the parent box that can be nearest to some point of
// the box r x g x b: every point of the box lies within `bound` of some
// candidate, so one farther than that from the whole box is never the
// nearest (nor tied with it).
[[gnu::target_clones("avx2", "default")]] void Narrow(const candidates_t &parent, const side_t &r, const side_t &g,
                                                       const side_t &b, candidates_t *out)
{
    alignas(32) int near[256];
    int bound = INT32_MAX;
    for (int k = 0; k < parent.count; k++)
    {
        near[k] = NearSquare(parent.red[k], r) + NearSquare(parent.green[k], g) + NearSquare(parent.blue[k], b);
        bound = std::min(bound, FarSquare(parent.red[k], r) + FarSquare(parent.green[k], g) + FarSquare(parent.blue[k], b));
    }
    int count = 0;
    for (int k = 0; k < parent.count; k++)
    {
        if (near[k] <= bound)
        {
            out->index[count] = parent.index[k];
            out->red[count] = parent.red[k];
            out->green[count] = parent.green[k];
            out->blue[count] = parent.blue[k];
            count++;
        }
    }
    out->count = count;
}

// Each point of the box searched among the candidates: the first of the
// smallest distances wins.
[[gnu::target_clones("avx2", "default")]] void SearchPoints(const grid_t &grid, const side_t &r, const side_t &g,
                                                             const side_t &b, const candidates_t &c)
{
    alignas(32) int distance[256];
    for (int x = r.first; x < r.end; x++)
    {
        for (int y = g.first; y < g.end; y++)
        {
            byte *row = grid.table + (x * grid.n + y) * grid.n;
            for (int z = b.first; z < b.end; z++)
            {
                const int vr = grid.values[x], vg = grid.values[y], vb = grid.values[z];
                int smallest = INT32_MAX;
                for (int k = 0; k < c.count; k++)
                {
                    distance[k] = Square(vr - c.red[k]) + Square(vg - c.green[k]) + Square(vb - c.blue[k]);
                    smallest = std::min(smallest, distance[k]);
                }
                int k = 0;
                while (distance[k] != smallest)
                {
                    k++;
                }
                row[z] = (byte)c.index[k];
            }
        }
    }
}

// Fills the box r x g x b, whose nearest colours are all among the parent's
// candidates.
void FillBox(const grid_t &grid, const side_t &r, const side_t &g, const side_t &b, const candidates_t &parent)
{
    candidates_t c;
    Narrow(parent, r, g, b, &c);
    if (c.count == 1)
    {
        Fill(grid, r, g, b, (byte)c.index[0]);
        return;
    }
    if (r.end - r.first <= 2 && g.end - g.first <= 2 && b.end - b.first <= 2)
    {
        SearchPoints(grid, r, g, b, c);
        return;
    }

    // Halve every side longer than one point.
    auto halves = [&grid](const side_t &s, side_t out[2]) {
        if (s.end - s.first < 2)
        {
            out[0] = s;
            return 1;
        }
        const int middle = s.first + (s.end - s.first) / 2;
        out[0] = Side(grid, s.first, middle);
        out[1] = Side(grid, middle, s.end);
        return 2;
    };
    side_t rs[2], gs[2], bs[2];
    const int nr = halves(r, rs), ng = halves(g, gs), nb = halves(b, bs);
    for (int i = 0; i < nr; i++)
    {
        for (int j = 0; j < ng; j++)
        {
            for (int k = 0; k < nb; k++)
            {
                FillBox(grid, rs[i], gs[j], bs[k], c);
            }
        }
    }
}

} // namespace

void V_BuildNearestBox(const byte *palette, std::span<const int> values, byte *table, const int first[3],
                       const int end[3])
{
    const int n = (int)values.size();
    for (int c = 0; c < 3; c++)
    {
        if (first[c] < 0 || end[c] > n || first[c] >= end[c])
        {
            return;
        }
    }
    const grid_t grid = {values, values.size(), table};
    candidates_t all;
    all.count = 256;
    for (int i = 0; i < 256; i++)
    {
        all.index[i] = i;
        all.red[i] = palette[i * 3];
        all.green[i] = palette[i * 3 + 1];
        all.blue[i] = palette[i * 3 + 2];
    }
    FillBox(grid, Side(grid, first[0], end[0]), Side(grid, first[1], end[1]), Side(grid, first[2], end[2]), all);
}

void V_BuildNearestTable(const byte *palette, std::span<const int> values, byte *table)
{
    const int n = (int)values.size();
    const int first[3] = {0, 0, 0};
    const int end[3] = {n, n, n};
    V_BuildNearestBox(palette, values, table, first, end);
}
