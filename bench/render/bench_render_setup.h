// Start-up and clean-up shared by the renderer's benchmarks.  The renderer
// works on process-wide state: the lump directory, the level, the colormaps,
// the screen tables and the drawers' inputs.  Every benchmark of the program
// loads what it needs itself and leaves none of its own storage behind in
// that state, so that the benchmarks run whole, alone or in any order.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "core/w_wad.h"
#include "frame/d_state.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "render/r_colormap.h"
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "support/map_loader.h"
#include "world/p_setup.h"

namespace kvbench
{

// Whose lump directory, level and renderer tables are loaded now: the
// address of the benchmark data that loaded them, or nullptr once a
// benchmark changed them without keeping them.  A benchmark that caches a
// loaded level reloads it when this names someone else.
inline const void *render_world = nullptr;

// Puts the values the given globals hold now back when it goes out of
// scope.  Only for globals whose old values stay valid meanwhile, that is
// those the benchmark points at storage of its own (the engine frees none
// of them while it runs).
template <typename... T>
class KeepGlobals
{
  public:
    explicit KeepGlobals(T &...globals) : refs_(globals...), saved_(globals...) {}
    ~KeepGlobals() { refs_ = saved_; }
    KeepGlobals(const KeepGlobals &) = delete;
    KeepGlobals &operator=(const KeepGlobals &) = delete;

  private:
    std::tuple<T &...> refs_;
    std::tuple<T...> saved_;
};

// Makes the files the lump directory, starts the renderer on them as the
// program's start-up does and loads map 1.  The colormaps are read once and
// kept by the engine, so they are dropped first to come from these files.
inline void LoadRenderWorld(const void *owner, const std::vector<std::string> &files)
{
    render_world = nullptr;
    W_ResetDirectory();
    for (const std::string &file : files)
        W_AddPath(file.c_str());
    W_InitMultipleFiles();
    colormaps = nullptr;
    R_Init();
    kvtest::ResetLevelMemory();
    gamemode = GAMEMODE_COMMERCIAL;
    P_SetupLevel(1, 1);
    render_world = owner;
}

// The screen of the given height (200 rows: 320 columns in 16:10; 1080
// rows: 16:9) in 8 bits or true colour, with its frame buffer, tables,
// colormaps and full view at a 90-degree field of view.
inline void SetScreen(int height, bool truecolor)
{
    correct_aspect_ratio = 0;
    widescreen = height == 200 ? 2 : 3;
    lighting_mode = truecolor ? 2 : 1;
    InitPalettes();
    InitColor();
    ResetResolution(height);
    CreateVideoBuffer();
    I_SetPalette(0);
    R_InitColormaps();
    R_InitLightTables();
    setblocks = 11;
    custom_fov = 90;
    r_fov = 90.0f;
    R_ExecuteSetViewSize();
    R_SelectDepth(truecolor_rendering, dithered_lighting);
}

} // namespace kvbench
