// KVX voxel model lumps built in code for the voxel tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvtest
{

// An xs x ys x zs model whose column (x, y) holds the slab bytes
// columns[x * ys + y] (each slab: top z, voxel count, face bits, then one
// colour per voxel), written as a KVX lump: header with pivots in 8.8 fixed
// point, the column tables, the slabs, `padding` zero bytes and the
// 768-byte palette (all zero when `palette` is empty).
std::vector<uint8_t> KvxLump(int xs, int ys, int zs, int xpivot, int ypivot, int zpivot,
                             const std::vector<std::vector<uint8_t>> &columns,
                             const std::vector<uint8_t> &palette = {}, size_t padding = 0);

} // namespace kvtest
