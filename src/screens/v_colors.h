// Colour ranges and the palette's darkest and lightest colours.
#pragma once

#include "core/kv_types.h"

// The text and number colour ranges, in the order of their tables.
typedef enum
{
    CR_BRICK,
    CR_TAN,
    CR_GRAY,
    CR_GREEN,
    CR_BROWN,
    CR_GOLD,
    CR_RED,
    CR_BLUE,
    CR_ORANGE,
    CR_YELLOW,
    CR_BLUE2,
    CR_BLACK,
    CR_PURPLE,
    CR_WHITE,
    CR_NONE // no translation
} colorrange_t;

// Translation tables (256 palette indices each) by colour range.  Slots 0 to
// 13 are the ranges, slot 14 (CR_NONE) stays null, slot 15 is the brightening
// table.  Null until the colour ranges are built.
extern byte *colrngs[16];

// Palette index of the darkest colour and of the colour nearest to white.
extern int v_darkest_color;
extern int v_lightest_color;
