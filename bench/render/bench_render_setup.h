// Start-up shared by the renderer's benchmarks: the renderer started on a
// benchmark's files as the program starts it, and the screen set up for a
// frame.
#pragma once

#include <string>
#include <vector>

#include "core/w_wad.h"
#include "state/d_state.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "render/r_colormap.h"
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "support/map_loader.h"
#include "support/view_screen.h"
#include "world/p_setup.h"

#include "bench_state.h"

namespace kvbench
{

// Makes the files the lump directory, starts the renderer on them as the
// program's start-up does and loads map 1, all kept for owner (see
// loaded_by).  The colormaps are read once and kept by the engine, so they
// are dropped first to come from these files.
inline void LoadRenderWorld(const void *owner, const std::vector<std::string> &files)
{
    loaded_by = nullptr;
    W_ResetDirectory();
    for (const std::string &file : files)
        W_AddPath(file.c_str());
    W_InitMultipleFiles();
    colormaps = nullptr;
    R_Init();
    kvtest::ResetLevelMemory();
    gamemode = GAMEMODE_COMMERCIAL;
    P_SetupLevel(1, 1);
    loaded_by = owner;
}

// The screen of the given height (200 rows: 320 columns in 16:10; 1080
// rows: 16:9) in 8 bits or true colour, with its frame buffer, tables,
// colormaps and full view at a 90-degree field of view.
inline void SetScreen(int height, bool truecolor)
{
    correct_aspect_ratio = 0;
    widescreen = height == 200 ? 2 : 3;
    kvtest::SetViewScreen(height, truecolor);
}

} // namespace kvbench
