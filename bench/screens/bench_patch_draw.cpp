// Drawing a full-screen column picture through the patch drawers, at two
// frame sizes and both colour depths.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/z_zone.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "screens/v_video.h"
#include "support/wad_builder.h"

#include "bench_state.h"

namespace
{

// A 320x200 picture with transparent holes, in a zone block as the drawers
// expect of cached lumps.
patch_t *TestPicture()
{
    std::vector<int> pixels(320 * 200);
    for (int y = 0; y < 200; y++)
    {
        for (int x = 0; x < 320; x++)
        {
            pixels[size_t(y * 320 + x)] = ((x / 8 + y / 8) % 5 == 0) ? -1 : (x + y) & 255;
        }
    }
    const std::vector<uint8_t> bytes = kvtest::MakePatch(320, 200, pixels);
    void *block = Z_Malloc(bytes.size(), TAG_STATIC, nullptr);
    std::memcpy(block, bytes.data(), bytes.size());
    return static_cast<patch_t *>(block);
}

void DrawPicture(benchmark::State &state, bool truecolor)
{
    static patch_t *picture = TestPicture();
    static pixel32_t colors[256];
    for (int i = 0; i < 256; i++)
    {
        colors[i] = (pixel32_t(i) << 24) | (pixel32_t(i) * 0x010101u);
    }
    // The screen points at the benchmark's storage while it runs.
    const kvbench::KeepGlobals keep(palcolors, widescreen, correct_aspect_ratio, video, linesize, dest_screen,
                                    dest_screen32);
    palcolors = colors;
    widescreen = 0;
    correct_aspect_ratio = 0;
    ResetResolution(int(state.range(0)));
    video.pitch = video.width;
    linesize = video.pitch;

    std::vector<byte> buf8(size_t(video.width) * video.height);
    std::vector<pixel32_t> buf32(size_t(video.width) * video.height);
    dest_screen = buf8.data();
    dest_screen32 = buf32.data();
    V_SelectDepth(truecolor);

    for (auto _ : state)
    {
        V_DrawPatch(0, 0, picture);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(video.width) * video.height);
}

void BM_DrawPicture8(benchmark::State &state)
{
    DrawPicture(state, false);
}

void BM_DrawPicture32(benchmark::State &state)
{
    DrawPicture(state, true);
}

} // namespace

BENCHMARK(BM_DrawPicture8)->Arg(200)->Arg(1200);
BENCHMARK(BM_DrawPicture32)->Arg(200)->Arg(1200);
