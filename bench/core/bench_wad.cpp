// Name lookups in a directory of a few thousand lumps.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/w_wad.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

#include "bench_state.h"

namespace
{

constexpr int kLumps = 4000;

std::string LumpName(int i)
{
    char name[9];
    snprintf(name, sizeof(name), "LMP%05d", i);
    return name;
}

// One WAD of kLumps small lumps, written once and made the lump directory
// whenever another benchmark of the program loaded something else since.
void LoadDirectory()
{
    static kvtest::TempDir dir;
    static const std::string path = [] {
        std::vector<kvtest::Lump> lumps;
        for (int i = 0; i < kLumps; ++i)
        {
            lumps.push_back({LumpName(i), {1, 2, 3}});
        }
        return kvtest::WriteFile(dir.File("bench.wad"), kvtest::BuildWad(lumps));
    }();
    if (kvbench::loaded_by == &path)
    {
        return;
    }
    W_ResetDirectory();
    W_AddPath(path.c_str());
    W_InitMultipleFiles();
    kvbench::loaded_by = &path;
}

void BM_CheckNumForNameHit(benchmark::State &state)
{
    LoadDirectory();
    std::vector<std::string> names;
    for (int i = 0; i < kLumps; i += 7)
    {
        names.push_back(LumpName(i));
    }
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(W_CheckNumForName(names[next].c_str(), LUMPNS_GLOBAL));
        next = next + 1 == names.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_CheckNumForNameHit);

void BM_CheckNumForNameMiss(benchmark::State &state)
{
    LoadDirectory();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(W_CheckNumForName("NOSUCH", LUMPNS_GLOBAL));
    }
}
BENCHMARK(BM_CheckNumForNameMiss);

} // namespace
