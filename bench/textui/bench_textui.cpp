// The text screen's frame: expanding the whole 80x25 cell buffer through the
// font and the colour table into the texture's pixels (the work of every
// frame), the whole frame with the copy and present on SDL's dummy driver,
// and drawing the desktop with a few windows into the cells.
#include <benchmark/benchmark.h>

#include <vector>

#include "textui/txt_desktop.h"
#include "textui/txt_label.h"
#include "textui/txt_main.h"
#include "textui/txt_window.h"

namespace
{

// Opens the text screen once, with every character in varied colours.
bool OpenScreen()
{
    static const bool opened = [] {
        if (!TXT_Init())
        {
            return false;
        }
        for (int i = 0; i < TXT_SCREEN_W * TXT_SCREEN_H; i++)
        {
            screendata[i * 2] = (uint8_t)(i * 7);
            screendata[i * 2 + 1] = (uint8_t)(i * 13);
        }
        return true;
    }();
    return opened;
}

void BM_RedrawIntoTexture(benchmark::State &state)
{
    if (!OpenScreen())
    {
        state.SkipWithError("the text screen did not open");
        return;
    }
    std::vector<uint32_t> pixels(640 * 450);
    for (auto _ : state)
    {
        TXT_RenderCells(pixels.data(), 640 * 4);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RedrawIntoTexture)->Unit(benchmark::kMicrosecond);

void BM_UpdateScreenArea(benchmark::State &state)
{
    if (!OpenScreen())
    {
        state.SkipWithError("the text screen did not open");
        return;
    }
    for (auto _ : state)
    {
        TXT_UpdateScreenArea();
    }
}
BENCHMARK(BM_UpdateScreenArea)->Unit(benchmark::kMicrosecond);

void BM_DrawDesktopAndWindows(benchmark::State &state)
{
    if (!OpenScreen())
    {
        state.SkipWithError("the text screen did not open");
        return;
    }
    TXT_SetDesktopTitle("Benchmark");
    for (int i = 0; i < 4; i++)
    {
        txt_window_t *window = TXT_NewWindow("A window");
        TXT_AddWidget(window, TXT_NewLabel("Some text in a label\nover two lines"));
        TXT_PlaceWindow(window, TXT_HORIZ_LEFT, TXT_VERT_TOP, 2 + i * 10, 2 + i * 4);
    }
    for (auto _ : state)
    {
        TXT_DrawDesktop();
        benchmark::ClobberMemory();
    }
    while (num_windows > 0)
    {
        TXT_CloseWindow(all_windows[num_windows - 1]);
    }
    TXT_SetDesktopTitle(nullptr);
}
BENCHMARK(BM_DrawDesktopAndWindows)->Unit(benchmark::kMicrosecond);

} // namespace
