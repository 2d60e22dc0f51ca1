// The alternative HUD's text font "DIG033" .. "DIG127", rasterised from a
// console font file (PSF, optionally gzip-compressed) of about 6x12
// pixels: each glyph of the characters 33 to 127 cut to its ink width,
// light grey with a one-pixel dark outline baked in, as an indexed PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct digfont_glyph_t
{
    std::string path; // inside the package
    std::vector<uint8_t> png;
};

// The 95 pictures, or an empty list with *error set when the file cannot
// be read or is no usable PSF font.
std::vector<digfont_glyph_t> MakeDigitFont(const std::string &psf_path, std::string *error);
