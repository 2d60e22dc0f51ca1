// The screen size put back at the end of a scope (see screen_size_kept.h).

#include "support/screen_size_kept.h"

#include <algorithm>

#include "frame/i_video.h"

namespace kvtest
{

ScreenSizeKept::ScreenSizeKept()
    : video_(video), actualheight_(actualheight), unscaled_actualheight_(unscaled_actualheight),
      linesize_(linesize), widescreen_(widescreen), correct_aspect_ratio_(correct_aspect_ratio)
{
    // The lookup tables belong to the size in video, so they are kept along with it. Restoring one
    // without the other would leave coordinates scaled for the wrong screen.
    std::copy(std::begin(x1lookup), std::end(x1lookup), x1_.begin());
    std::copy(std::begin(x2lookup), std::end(x2lookup), x2_.begin());
    std::copy(std::begin(y1lookup), std::end(y1lookup), y1_.begin());
    std::copy(std::begin(y2lookup), std::end(y2lookup), y2_.begin());
}

ScreenSizeKept::~ScreenSizeKept()
{
    // The values are written back as they were and not worked out again by ResetResolution, so a
    // pitch that a test set by hand returns too.
    video = video_;
    actualheight = actualheight_;
    unscaled_actualheight = unscaled_actualheight_;
    linesize = linesize_;
    widescreen = widescreen_;
    correct_aspect_ratio = correct_aspect_ratio_;
    std::copy(x1_.begin(), x1_.end(), x1lookup);
    std::copy(x2_.begin(), x2_.end(), x2lookup);
    std::copy(y1_.begin(), y1_.end(), y1lookup);
    std::copy(y2_.begin(), y2_.end(), y2lookup);
}

} // namespace kvtest
