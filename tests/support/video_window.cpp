/*
 * Puts the video globals and their default_ counterparts into one plain windowed state by
 * assignment alone; it opens no window itself.
 */
#include "support/video_window.h"

#include "frame/i_video.h"

namespace kvtest
{
void UseFrameSizedWindow()
{
    fullscreen = 0;
    correct_aspect_ratio = 0;
    default_widescreen = widescreen = 0;
    default_current_video_height = current_video_height = 200;
    default_window_width = window_width = 320;
    default_window_height = window_height = 200;
    smooth_scaling = 0;
    stretch_to_fit = 1;
    use_vsync = 0;
}
} // namespace kvtest
