// The renderer's start-up over the lump directory as it stands: colormaps
// found again, textures, flats and lights, then the sprite frame tables as
// the play set-up makes them (its switch and animation lists want textures
// the fixtures do not have).
#pragma once

namespace kvtest
{

void StartRenderer();

} // namespace kvtest
