// The nearest-colour lookup tables built at start-up: the PNG decoder's
// 64 x 64 x 64 table and the renderer's 32 x 32 x 32 one.  Two palettes:
// the test fixtures' palette, whose colours all lie on one plane of the
// colour cube (many colours are nearly as near as the nearest: a hard case),
// and a palette of sixteen ramps of sixteen shades, shaped like a game's.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/v_nearest.h"
#include "support/wad_builder.h"

namespace
{

std::vector<byte> RampPalette(void)
{
    static const int hues[16][3] = {{255, 255, 255}, {255, 0, 0},     {255, 128, 0},   {255, 255, 0},
                                    {0, 255, 0},     {0, 150, 80},    {0, 255, 255},   {0, 0, 255},
                                    {128, 0, 255},   {255, 0, 255},   {150, 100, 50},  {200, 150, 100},
                                    {100, 100, 80},  {80, 130, 80},   {255, 200, 200}, {130, 130, 180}};
    std::vector<byte> palette(768);
    for (int i = 0; i < 256; i++)
    {
        for (int c = 0; c < 3; c++)
        {
            palette[size_t(i * 3 + c)] = byte(hues[i / 16][c] * (i % 16 + 1) / 16);
        }
    }
    return palette;
}

// range(0): the grid's levels per side (64 or 32); range(1): 0 for the
// fixture palette, 1 for the ramps.
void BM_NearestTable(benchmark::State &state)
{
    const int levels = int(state.range(0));
    const std::vector<uint8_t> fixture = kvtest::MakePlaypal(1);
    const std::vector<byte> palette = state.range(1) ? RampPalette() : std::vector<byte>(fixture.begin(), fixture.begin() + 768);
    std::vector<int> values(static_cast<size_t>(levels));
    for (int x = 0; x < levels; x++)
    {
        values[size_t(x)] = levels == 64 ? x * 4 : (x << 3) | (x >> 2);
    }
    std::vector<byte> table(size_t(levels) * levels * levels);
    for (auto _ : state)
    {
        V_BuildNearestTable(palette.data(), values, table.data());
        benchmark::DoNotOptimize(table.data());
    }
}
BENCHMARK(BM_NearestTable)->ArgsProduct({{64, 32}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace
