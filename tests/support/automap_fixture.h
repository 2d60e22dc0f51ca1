// The frame of the automap tests and benchmark: a frame in memory with a
// guard band around it, at either colour depth, whose blending tables come
// from the test palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/kv_types.h"
#include "support/amapdef_builder.h"
#include "support/screen_size_kept.h"

namespace kvtest
{

// The pixel of palette index i in the test frames: the index in the top
// byte, a colour made from it below.
pixel32_t AutomapTestColor(int i);

// A frame of the given height (ResetResolution, no aspect correction) and
// widescreen mode, rows `extra_pitch` pixels wider than the frame, with
// `guard` pixels of sentinel before and after it.  Points the frame buffer,
// palcolors, the automap's primitives and the blending tables at it.  The
// screen size is put back when it goes.
struct AutomapFrame
{
    AutomapFrame(int height, int widescreen_mode, bool truecolor, int extra_pitch = 0, int guard = 4096);
    ~AutomapFrame();
    AutomapFrame(const AutomapFrame &) = delete;
    AutomapFrame &operator=(const AutomapFrame &) = delete;

    static constexpr byte SENTINEL = 0xEE;
    bool truecolor;
    int guard;
    std::vector<byte> buf8;
    std::vector<pixel32_t> buf32;
    pixel32_t colors[256];

    // Palette index of a frame pixel (the top byte at 32 bits).
    int Index(int x, int y) const;
    // Sets every frame pixel (and the padding and guards) to index i.
    void Fill(byte i);
    // The first pixel outside the rectangle that is not index `outside`
    // anymore, including the guards and padding; "" when there is none.
    std::string WrittenOutside(int x, int y, int w, int h, byte outside) const;

  private:
    ScreenSizeKept kept_size_;
};

} // namespace kvtest
