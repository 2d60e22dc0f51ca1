// Listing a large folder as a lump source: 40,000 files listed, sorted and
// added to the lump directory.  Growth by doubling and the n log n sort keep
// this well under a second.  The smoke run lists 4,000.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/i_glob.h"
#include "core/w_wad.h"
#include "support/test_env.h"

#include "bench_state.h"

namespace
{

const kvtest::TempDir &BigFolder()
{
    static kvtest::TempDir dir;
    static bool made = false;
    if (!made)
    {
        // Reversed creation order: some file systems list newest first,
        // which hands the sort a reversed listing.
        for (int i = kvbench::Smoke() ? 4000 : 40000; i-- > 0;)
        {
            char name[32];
            snprintf(name, sizeof(name), "/f%05d.lmp", i);
            FILE *f = fopen((dir.path + name).c_str(), "wb");
            fputc(i & 255, f);
            fclose(f);
        }
        made = true;
    }
    return dir;
}

void BM_GlobFortyThousandFiles(benchmark::State &state)
{
    const std::string path = BigFolder().path;
    for (auto _ : state)
    {
        i_glob_t *glob = I_StartGlob(path.c_str(), "*.*", GLOB_FLAG_NOCASE | GLOB_FLAG_SORTED);
        int count = 0;
        while (I_NextGlob(glob))
        {
            ++count;
        }
        I_EndGlob(glob);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_GlobFortyThousandFiles)->Unit(benchmark::kMillisecond);

void BM_AddFortyThousandFileFolder(benchmark::State &state)
{
    const std::string path = BigFolder().path;
    kvbench::loaded_by = nullptr;
    for (auto _ : state)
    {
        W_ResetDirectory();
        W_AddPath(path.c_str());
        benchmark::DoNotOptimize(numlumps);
    }
    W_ResetDirectory();
}
BENCHMARK(BM_AddFortyThousandFileFolder)->Unit(benchmark::kMillisecond);

} // namespace
