// The row kernels of magnified texels: every form the CPU runs (plain,
// AVX2) writes each run's pixel over exactly its columns, for runs
// of every length around the store widths, at both depths.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/r_rowruns.h"

namespace
{

struct Form
{
    const char *name;
    const row_runs_t *runs;
};

std::vector<Form> Forms()
{
    std::vector<Form> forms = {{"plain", &row_runs_plain}};
    if (R_RowRunsAvx2() != nullptr)
        forms.push_back({"avx2", R_RowRunsAvx2()});
    return forms;
}

// Run layouts: lengths from 1 to past the widest 8-bit store, one layout of
// each length alone and rows of mixed lengths, starting at odd offsets.
std::vector<std::vector<int>> Layouts()
{
    std::vector<std::vector<int>> layouts;
    for (int n = 1; n <= 70; n++)
        layouts.push_back({3, 3 + n});
    uint32_t seed = 12345;
    for (int k = 0; k < 40; k++)
    {
        std::vector<int> start = {int(k % 7)};
        for (int r = 0; r < 1 + k % 30; r++)
        {
            seed = seed * 1103515245u + 12345u;
            const int n = k % 3 == 0 ? 1 + int(seed >> 16) % 4 : 1 + int(seed >> 16) % 40;
            start.push_back(start.back() + n);
        }
        layouts.push_back(start);
    }
    return layouts;
}

template <typename P>
void Check(const Form &form, void (*put)(P *, const P *, const int *, int), P background)
{
    for (const std::vector<int> &start : Layouts())
    {
        const int runs = int(start.size()) - 1;
        std::vector<P> values;
        for (int r = 0; r < runs; r++)
            values.push_back(P(0x9E3779B9u * unsigned(r + 1)));
        // Guard pixels on both sides of the row catch a store too many.
        std::vector<P> row(size_t(start.back()) + 80, background);
        put(row.data(), values.data(), start.data(), runs);
        for (int x = 0; x < int(row.size()); x++)
        {
            P expected = background;
            for (int r = 0; r < runs; r++)
                if (x >= start[size_t(r)] && x < start[size_t(r) + 1])
                    expected = values[size_t(r)];
            ASSERT_EQ(row[size_t(x)], expected)
                << form.name << ", " << sizeof(P) * 8 << "-bit, " << runs << " runs ending at " << start.back()
                << ", pixel " << x;
        }
    }
}

TEST(RowRuns, EveryFormWritesExactlyItsRuns)
{
    for (const Form &form : Forms())
    {
        Check<pixel32_t>(form, form.runs->put32, 0xDEADBEEFu);
        Check<byte>(form, form.runs->put8, 0xA5);
    }
}

TEST(RowRuns, FormInUseIsOneOfThem)
{
    const row_runs_t *used = R_RowRuns();
    EXPECT_TRUE(used == &row_runs_plain || used == R_RowRunsAvx2());
}

} // namespace
