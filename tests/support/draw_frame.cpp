// The drawer tests' frame: built, installed and put back (see the header).

#include "draw_frame.h"

#include "render/r_main.h"

namespace kvtest
{

// Allocates the frames and their lookup tables, points the renderer's globals at them, and
// restores the earlier globals on destruction. Those globals hold raw pointers into this object's
// vectors, so the vectors must not be resized while it lives, and nested frames must end in
// reverse order.
DrawFrame::DrawFrame(int width, int height)
    : frame8(size_t(width) * size_t(height)), frame32(size_t(width) * size_t(height)), rows8(size_t(height)),
      rows32(size_t(height)), columns(size_t(width)), saved_video(video), saved_linesize(linesize),
      saved_ylookup(ylookup), saved_ylookup32(ylookup32), saved_columnofs(columnofs)
{
    // With width 320, row 2 starts at element 640.
    for (size_t y = 0; y < rows8.size(); y++)
    {
        rows8[y] = frame8.data() + y * size_t(width);
        rows32[y] = frame32.data() + y * size_t(width);
    }
    for (size_t x = 0; x < columns.size(); x++)
    {
        columns[x] = int(x);
    }
    video.width = width;
    video.height = height;
    video.pitch = width;
    linesize = width;
    ylookup = rows8.data();
    ylookup32 = rows32.data();
    columnofs = columns.data();
}

DrawFrame::~DrawFrame()
{
    video = saved_video;
    linesize = saved_linesize;
    ylookup = saved_ylookup;
    ylookup32 = saved_ylookup32;
    columnofs = saved_columnofs;
}

} // namespace kvtest
