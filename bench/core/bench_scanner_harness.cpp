// The scanner's fuzz target (fuzz/fuzz_scanner.cpp) on texts of growing size:
// one long identifier, and many one-letter tokens.  The harness's requests
// follow the tokens the scanner reads, so both grow linearly with the text,
// and a long token costs about one reading of it.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace
{

// range(0): the text's size in bytes; range(1): 0 for one identifier, 1 for
// one-letter tokens each followed by a space.
void BM_ScannerHarness(benchmark::State &state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> input(1 + size, 'a');
    input[0] = 0; // the first request sequence
    if (state.range(1))
    {
        for (size_t i = 2; i < input.size(); i += 2)
        {
            input[i] = ' ';
        }
    }
    for (auto _ : state)
    {
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    state.SetComplexityN(static_cast<int64_t>(size));
}

BENCHMARK(BM_ScannerHarness)
    ->ArgsProduct({{4096, 16384, 65536}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ScannerHarness)
    ->ArgsProduct({{4096, 16384, 65536}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
