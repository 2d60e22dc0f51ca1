// The renderer's start-up for tests and benchmarks (see renderer_start.h).

#include "support/renderer_start.h"

#include <vector>

#include "render/r_colormap.h"
#include "render/r_data.h"
#include "render/r_main.h"
#include "render/r_segs.h"
#include "render/r_things.h"
#include "state/p_info.h"

namespace kvtest
{

// Runs the renderer's start-up in one call, and lets a scope swap four of its globals for empty
// values and back.
void StartRenderer()
{
    colormaps = nullptr;
    R_Init();
    std::vector<const char *> names(sprnames, sprnames + num_sprites);
    // R_InitSpriteDefs is given no count: the null marks the list's end.
    names.push_back(nullptr);
    R_InitSpriteDefs(names.data());
}

// Nested scopes work, as each restores the values it found.
RendererNotStarted::RendererNotStarted()
    : openings_(openings), lastopening_(lastopening), maxopenings_(maxopenings), numtextures_(numtextures)
{
    openings = lastopening = nullptr;
    maxopenings = 0;
    numtextures = 0;
}

RendererNotStarted::~RendererNotStarted()
{
    openings = openings_;
    lastopening = lastopening_;
    maxopenings = maxopenings_;
    numtextures = numtextures_;
}

} // namespace kvtest
