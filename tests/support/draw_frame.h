// A small destination for the drawer tests: a frame of each depth, their
// row tables and the plain column table, installed as the renderer's
// destination with the video size, pitch and line size to match.  What was
// installed before is put back when the record goes away, so a fixture
// holding one leaves the renderer as it found it.
#pragma once

#include <vector>

#include "core/kv_types.h"
#include "state/v_screen.h"

namespace kvtest
{

struct DrawFrame
{
    DrawFrame(int width, int height);
    ~DrawFrame();
    DrawFrame(const DrawFrame &) = delete;
    DrawFrame &operator=(const DrawFrame &) = delete;

    std::vector<byte> frame8;
    std::vector<pixel32_t> frame32;
    std::vector<byte *> rows8;
    std::vector<pixel32_t *> rows32;
    std::vector<int> columns;

    video_t saved_video;
    int saved_linesize;
    byte **saved_ylookup;
    pixel32_t **saved_ylookup32;
    int *saved_columnofs;
};

} // namespace kvtest
