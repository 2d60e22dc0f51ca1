// Video settings shared by the tests that open the game window.
#pragma once

namespace kvtest
{
// Windowed, no aspect correction or widescreen, a 320x200 frame in a window
// of the same size, no smoothing or vsync: window pixels are frame pixels.
// The colour depth and the rest are the caller's.
void UseFrameSizedWindow();
} // namespace kvtest
