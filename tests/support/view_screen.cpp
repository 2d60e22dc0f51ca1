// The screen a view test or benchmark draws into (see view_screen.h).

#include "support/view_screen.h"

#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "render/r_colormap.h"
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "state/d_state.h"

namespace kvtest
{

void SetViewScreen(int height, bool truecolor)
{
    lighting_mode = truecolor ? 2 : 1;
    InitPalettes();
    InitColor();
    ResetResolution(height);
    CreateVideoBuffer();
    I_SetPalette(0);
    R_InitColormaps();
    R_InitLightTables();
    // These globals are the only way the view settings reach R_ExecuteSetViewSize, which takes no
    // arguments, so they have to be assigned before it.
    setblocks = 11;
    custom_fov = 90;
    r_fov = 90.0f;
    R_ExecuteSetViewSize();
    // The depth passed here is the global truecolor_rendering; the truecolor parameter itself only
    // picks lighting_mode at the top.
    R_SelectDepth(truecolor_rendering, dithered_lighting);
}

} // namespace kvtest
