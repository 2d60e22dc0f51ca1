// Colour ranges and the palette's darkest and lightest colours.

#include "screens/v_colors.h"

byte *colrngs[16];

int v_darkest_color;
int v_lightest_color;
