// Building every colour table of the screens from one palette: the fourteen
// colour ranges, the brightening, grey and night-vision maps and the eleven
// shadow levels (start-up work; the target is under 30 ms in all).
#include <benchmark/benchmark.h>

#include <vector>

#include "screens/v_colors.h"
#include "screens/v_video.h"
#include "support/wad_builder.h"

namespace
{

void BuildAllColourTables(benchmark::State &state)
{
    const std::vector<uint8_t> palette = kvtest::MakePlaypal(1);
    byte tables[14 + 3 + 11][256];
    for (auto _ : state)
    {
        for (int r = 0; r < CR_NONE; r++)
        {
            V_ComputeColorRange(palette.data(), r, tables[r]);
        }
        V_ComputeBright(palette.data(), tables[14]);
        V_ComputeInvulGray(palette.data(), tables[15]);
        V_ComputeNightVision(palette.data(), tables[16]);
        for (int level = 0; level <= 10; level++)
        {
            V_ComputeShadowLevel(palette.data(), level, tables[17 + level]);
        }
        benchmark::DoNotOptimize(tables);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BuildAllColourTables)->Unit(benchmark::kMillisecond);

} // namespace
