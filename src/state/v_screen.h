// The screen every drawer writes: the frame geometry (video_t and the
// virtual-to-screen lookups) and the frame buffers with the current target
// of 2D drawing.  Read by the renderer, the screens, the menus and the
// frame; written only by the frame's video output (frame/i_video.cpp: the
// start-up and each video reset), and dest_screen by whoever redirects 2D
// drawing to another buffer for a while.
#pragma once

#include <cstdint>

#include "core/kv_types.h"

// Screen geometry.  Scales and steps are 16.16 fixed point.
typedef struct
{
    int pitch;       // pixels from one frame-buffer row to the next
    int width;       // frame width in pixels, always even
    int height;      // frame height in pixels
    int base_width;  // width of the virtual 2D screen (320 at 4:3, at most 864)
    int wide_delta;  // (base_width - 320) / 2
    int x_scale;     // width / base_width
    int y_scale;     // height / 200
    int x_step;      // base_width / width, plus 1
    int y_step;      // 200 / height, plus 1
} video_t;

constexpr int MAX_BASE_WIDTH = 864;
constexpr int SCREENHEIGHT = 200;

extern video_t video;

// Virtual-to-screen lookup: first and last screen column (row) covered by
// each virtual column (row), with end entries at base_width (200).
extern int x1lookup[MAX_BASE_WIDTH + 1];
extern int x2lookup[MAX_BASE_WIDTH + 1];
extern int y1lookup[SCREENHEIGHT + 1];
extern int y2lookup[SCREENHEIGHT + 1];

// Frame buffers (only the one of the current colour depth exists) and the
// current target of 2D drawing with its row pitch in pixels.
extern byte *I_VideoBuffer;
extern pixel32_t *I_VideoBuffer32;
extern byte *dest_screen;
extern pixel32_t *dest_screen32;
extern int linesize;

// The width of the virtual 2D screen, the video height and frame
// interpolation settings, and the frame dynamic resolution skips.
extern int base_width;
extern int default_current_video_height, current_video_height;
extern int default_uncapped, uncapped;
extern int drs_skip_frame;

// Captured start and end screens of a wipe, and the frame it draws into.
extern byte *wipe_scr_start, *wipe_scr_end, *wipe_scr;
extern pixel32_t *wipe_scr32_start, *wipe_scr32_end, *wipe_scr32;

// Frame rate figures of the video output (written each frame by
// frame/i_video.cpp; shown by the frame-rate widget).
extern int fps;
extern double average_frametime;
