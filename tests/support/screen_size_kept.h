// The screen size a test or fixture sets through ResetResolution, put back
// at the end of its scope.  The renderer's video tables (the clip rows, the
// row of -1 the weapon sprites are clipped by) are made by a video reset
// for the width of its day and read for video.width: a size set without
// making them again leaves them too narrow for a later test (the sprite
// tables' build fills the row of -1 for video.width).  Held by whatever
// sets a size and makes no tables, so that the next test finds the size
// and the tables agree again.
#pragma once

#include <array>

#include "state/v_screen.h"

namespace kvtest
{

struct ScreenSizeKept
{
    ScreenSizeKept();
    ~ScreenSizeKept();
    ScreenSizeKept(const ScreenSizeKept &) = delete;
    ScreenSizeKept &operator=(const ScreenSizeKept &) = delete;

  private:
    video_t video_;
    int actualheight_, unscaled_actualheight_, linesize_, widescreen_, correct_aspect_ratio_;
    std::array<int, MAX_BASE_WIDTH + 1> x1_, x2_;
    std::array<int, SCREENHEIGHT + 1> y1_, y2_;
};

} // namespace kvtest
