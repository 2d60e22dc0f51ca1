// The small HUD pictures the resource program draws in code: the nine
// crosshairs with the bars and arrows beside them, the weapon carousel's
// icons and the icon glyphs of HUD texts.  Each is an indexed PNG file with
// its own few colours (transparent index 0); the engine's picture reader
// maps them to the game palette.
#pragma once

#include <cstdint>
#include <vector>

typedef std::vector<uint8_t> (*hudpic_maker_t)(void);

struct hudpic_t
{
    const char *path; // inside the package
    hudpic_maker_t make;
};

// Every picture of this file with its path in the package.
extern const hudpic_t hud_pictures[];
extern const int num_hud_pictures;

// An indexed PNG of w x h pixels (row by row) in the pictures' colours:
// 0 clear, 1 light grey (recoloured by the colour ranges), 2 dark outline.
std::vector<uint8_t> HudPicturePng(int w, int h, const std::vector<uint8_t> &pixels);
