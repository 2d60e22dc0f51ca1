// The screen a view test or benchmark draws into: palettes and colours, the
// video buffer of the given height in 8 bits or true colour, colormaps and
// light tables, and the view filling the screen at a 90-degree field of
// view, with the drawers of that depth.
#pragma once

namespace kvtest
{

void SetViewScreen(int height, bool truecolor);

} // namespace kvtest
