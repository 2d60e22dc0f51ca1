// Colour ranges and the palette's darkest and lightest colours.

#include "screens/v_colors.h"
#include "core/v_png.h"

byte *colrngs[16];

int v_darkest_color;
int v_lightest_color;

// The checkerboard of missing pictures: the darkest colour, and the lightest
// through the purple range once the colour ranges exist.
static void CheckerColors(byte *dark, byte *light)
{
    *dark = (byte)v_darkest_color;
    const byte *purple = colrngs[CR_PURPLE];
    *light = purple != nullptr ? purple[(byte)v_lightest_color] : (byte)v_lightest_color;
}
[[maybe_unused]] static const bool checker_hooked = (V_CheckerColors = CheckerColors, true);
