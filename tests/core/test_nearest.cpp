// The nearest-colour tables equal the plain search entry by entry, for the
// two grids the game builds, an uneven grid of levels out of order, and
// palettes that stress the pruning:
// duplicated colours (ties), colours crowded into one corner, a grey ramp,
// only the cube's corners, and random ones.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/v_nearest.h"
#include "support/wad_builder.h"

namespace
{

std::vector<byte> Palette(const std::string &kind)
{
    if (kind == "game")
    {
        const std::vector<uint8_t> play = kvtest::MakePlaypal(1);
        return std::vector<byte>(play.begin(), play.begin() + 768);
    }
    std::vector<byte> pal(768);
    std::mt19937 rng(1234);
    for (int i = 0; i < 256; i++)
    {
        byte *c = &pal[i * 3];
        if (kind == "duplicates")
        {
            const int k = i / 4; // every colour four times
            c[0] = byte(k * 37), c[1] = byte(k * 91), c[2] = byte(k * 13);
        }
        else if (kind == "crowded")
        {
            c[0] = byte(200 + rng() % 56), c[1] = byte(rng() % 24), c[2] = byte(100 + rng() % 8);
        }
        else if (kind == "grey")
        {
            c[0] = c[1] = c[2] = byte(i);
        }
        else if (kind == "corners")
        {
            c[0] = i & 1 ? 255 : 0, c[1] = i & 2 ? 255 : 0, c[2] = i & 4 ? 255 : 0;
        }
        else
        {
            c[0] = byte(rng()), c[1] = byte(rng()), c[2] = byte(rng());
        }
    }
    return pal;
}

TEST(NearestTable, EqualsThePlainSearchEntryByEntry)
{
    std::vector<int> six(64), five(32), uneven(37);
    for (int x = 0; x < 64; x++)
        six[x] = x * 4;
    for (int x = 0; x < 32; x++)
        five[x] = (x << 3) | (x >> 2);
    std::mt19937 rng(99);
    for (int &v : uneven)
        v = int(rng() % 256);
    uneven[5] = uneven[30]; // a level twice
    for (const char *kind : {"game", "duplicates", "crowded", "grey", "corners", "random"})
    {
        const std::vector<byte> pal = Palette(kind);
        for (const std::vector<int> *values : {&six, &five, &uneven})
        {
            const size_t n = values->size();
            std::vector<byte> table(n * n * n);
            V_BuildNearestTable(pal.data(), *values, table.data());
            int wrong = 0;
            for (size_t r = 0; r < n; r++)
                for (size_t g = 0; g < n; g++)
                    for (size_t b = 0; b < n; b++)
                    {
                        const int want = I_GetNearestColor(pal.data(), (*values)[r], (*values)[g], (*values)[b]);
                        if (table[(r * n + g) * n + b] != want && wrong++ < 3)
                            ADD_FAILURE() << kind << " grid " << n << " at " << r << "," << g << "," << b
                                          << ": " << int(table[(r * n + g) * n + b]) << " for " << want;
                    }
            EXPECT_EQ(wrong, 0) << kind << " grid " << n;
        }
    }
}

} // namespace
