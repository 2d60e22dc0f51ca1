// The frame of the wipe tests and benchmark: a frame in memory at either
// colour depth with rows wider than the frame when asked, blending and
// shading tables made from a small test palette, and the wipe's start and
// end screens captured the way the frame composer captures them.  The
// screen size it sets is put back when it goes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/kv_types.h"
#include "support/screen_size_kept.h"

namespace kvtest
{

// The pixel of palette index i in the wipe frames: the index in the top
// byte, a colour made from it below.
pixel32_t WipeTestColor(int i);

struct WipeFrame
{
    // height: ResetResolution's height; widescreen: its mode.
    WipeFrame(int height, int widescreen_mode, bool truecolor, int extra_pitch = 0);
    ~WipeFrame();
    WipeFrame(const WipeFrame &) = delete;
    WipeFrame &operator=(const WipeFrame &) = delete;

    // Captures start and end screens (palette indices by pixel) into new
    // zone blocks and fills the frame with the padding colour.
    void SetScreens(const std::function<byte(int, int)> &start, const std::function<byte(int, int)> &end);
    // Palette index of a frame pixel.
    int Index(int x, int y) const;
    // The whole pixel (true colour) or its index.
    uint32_t Pixel(int x, int y) const;
    // Whether every frame pixel shows index f(x, y) (and, in true colour,
    // its palette pixel) and no padding pixel was written.
    bool Shows(const std::function<byte(int, int)> &f) const;

    // Runs one whole wipe of the kind as the composer does, tics per pass,
    // calling each_pass after every pass; returns the number of passes
    // (stops at max_passes).
    int Run(int kind, int tics_per_pass, const std::function<void(int pass)> &each_pass = nullptr,
            int max_passes = 10000);

    bool truecolor;
    std::vector<byte> buf8;
    std::vector<pixel32_t> buf32;
    pixel32_t colors[256];
    std::vector<byte> cmap;
    std::vector<pixel32_t> light;
    byte *rows8[1];
    pixel32_t *rows32[1];

  private:
    ScreenSizeKept kept_size_;
};

constexpr byte WIPE_PADDING = 0xEE;

} // namespace kvtest
