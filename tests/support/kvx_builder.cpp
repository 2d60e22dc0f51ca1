// The KVX writer: column start table (one entry past the last column), per
// column the offsets of its (x, y) columns within it, then the slabs.
#include "support/kvx_builder.h"

#include <algorithm>

namespace kvtest
{

namespace
{

// Lowest byte first: 0x01020304 is stored as 04 03 02 01. Overwrites in place, so b must already
// reach at + 4.
void PutLong(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
    {
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
}

} // namespace

// columns needs xs * ys entries, and a palette that is not empty at least 768 bytes. The slab
// bytes of one x must fit the 16-bit offsets.
std::vector<uint8_t> KvxLump(int xs, int ys, int zs, int xpivot, int ypivot, int zpivot,
                             const std::vector<std::vector<uint8_t>> &columns,
                             const std::vector<uint8_t> &palette, size_t padding)
{
    const size_t tables = 4 * size_t(xs + 1) + 2 * size_t(xs) * size_t(ys + 1);
    std::vector<uint8_t> slabs;
    std::vector<uint32_t> starts;
    std::vector<uint16_t> runs;
    for (int x = 0; x < xs; ++x)
    {
        // Starts count from the table at byte 28, not from the lump's beginning. A 1 x 1 model has
        // 12 table bytes, so its first start is 12, byte 40 of the lump.
        starts.push_back(uint32_t(tables + slabs.size()));
        uint16_t within = 0;
        for (int y = 0; y < ys; ++y)
        {
            runs.push_back(within);
            const std::vector<uint8_t> &c = columns[size_t(x * ys + y)];
            slabs.insert(slabs.end(), c.begin(), c.end());
            within = uint16_t(within + c.size());
        }
        // The closing entry gives the last column its end.
        runs.push_back(within);
    }
    starts.push_back(uint32_t(tables + slabs.size()));

    std::vector<uint8_t> b(28 + tables + slabs.size() + padding + 768, 0);
    // Leaves out this field's own four bytes, the padding and the palette: 12 table and 4 slab
    // bytes give 40.
    PutLong(b, 0, uint32_t(24 + tables + slabs.size()));
    PutLong(b, 4, uint32_t(xs));
    PutLong(b, 8, uint32_t(ys));
    PutLong(b, 12, uint32_t(zs));
    PutLong(b, 16, uint32_t(xpivot));
    PutLong(b, 20, uint32_t(ypivot));
    PutLong(b, 24, uint32_t(zpivot));
    for (size_t i = 0; i < starts.size(); ++i)
    {
        PutLong(b, 28 + 4 * i, starts[i]);
    }
    for (size_t i = 0; i < runs.size(); ++i)
    {
        b[28 + 4 * size_t(xs + 1) + 2 * i] = uint8_t(runs[i]);
        b[28 + 4 * size_t(xs + 1) + 2 * i + 1] = uint8_t(runs[i] >> 8);
    }
    std::copy(slabs.begin(), slabs.end(), b.begin() + long(28 + tables));
    if (!palette.empty())
    {
        // Placed from the end, so padding never shifts it.
        std::copy(palette.begin(), palette.begin() + 768, b.end() - 768);
    }
    return b;
}

} // namespace kvtest
