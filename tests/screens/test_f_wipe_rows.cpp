// The wider wipe row kernels give the plain kernels' pixels, and the
// kernels over index pairs those over the captured pixels: random pixels
// and tables, row lengths around the vector widths so that every tail runs.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "screens/f_wipe_rows.h"

namespace
{

TEST(WipeRows, WiderKernelsMatchThePlainOnes)
{
    std::mt19937 rng(45);
    std::vector<pixel32_t> high(300), low(300), table(65536);
    for (auto *v : {&high, &low, &table})
    {
        for (pixel32_t &p : *v)
        {
            p = pixel32_t(rng());
        }
    }
    struct Kernels
    {
        const char *name;
        const wipe_rows_t *rows;
    };
    const Kernels wider[] = {{"avx2", wipe_RowsAvx2()}, {"avx512", wipe_RowsAvx512()}};
    int checked = 0;
    for (const Kernels &k : wider)
    {
        if (!k.rows)
        {
            continue;
        }
        checked++;
        for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(15), size_t(16), size_t(17),
                         size_t(33), size_t(300)})
        {
            SCOPED_TRACE(std::string(k.name) + " n " + std::to_string(n));
            std::vector<pixel32_t> want(n + 1, 0xDEADBEEF), got(n + 1, 0xDEADBEEF);
            wipe_rows_plain.pairs(want.data(), high.data(), low.data(), n, table.data());
            k.rows->pairs(got.data(), high.data(), low.data(), n, table.data());
            EXPECT_EQ(got, want);
            // The single lookups read the first 256 entries only.
            wipe_rows_plain.singles(want.data(), high.data(), n, table.data() + 65280);
            k.rows->singles(got.data(), high.data(), n, table.data() + 65280);
            EXPECT_EQ(got, want);
        }
    }
    if (checked == 0)
    {
        GTEST_SKIP() << "this CPU runs the plain kernels only";
    }
}

// Pair lookups through a plane of index pairs give what those through the
// captured pixels give, in every form the CPU runs.
TEST(WipeRows, PairKernelsMatchThePixelKernels)
{
    std::mt19937 rng(54);
    constexpr size_t size = 300;
    std::vector<pixel32_t> high(size), low(size), table(65536);
    for (auto *v : {&high, &low, &table})
    {
        for (pixel32_t &p : *v)
        {
            p = pixel32_t(rng());
        }
    }
    std::vector<uint16_t> pairs(size + 1, 0xABCD);
    wipe_IndexPairs(pairs.data(), high.data(), low.data(), size);
    EXPECT_EQ(pairs[size], 0xABCD);
    for (size_t i = 0; i < size; i++)
    {
        ASSERT_EQ(pairs[i], ((high[i] >> 24) << 8) | (low[i] >> 24)) << i;
    }
    const wipe_rows_t *forms[] = {&wipe_rows_plain, wipe_RowsAvx2(), wipe_RowsAvx512()};
    for (const wipe_rows_t *rows : forms)
    {
        if (!rows)
        {
            continue;
        }
        for (size_t n : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(47), size_t(300)})
        {
            SCOPED_TRACE("n " + std::to_string(n));
            std::vector<pixel32_t> want(n + 1, 0xDEADBEEF), got(n + 1, 0xDEADBEEF);
            wipe_rows_plain.pairs(want.data(), high.data(), low.data(), n, table.data());
            rows->pairs16(got.data(), pairs.data(), n, table.data());
            EXPECT_EQ(got, want);
        }
    }
}

} // namespace
