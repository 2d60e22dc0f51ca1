// The automap's lumps for tests and fuzz seeds: the "data" of an AMAPDEF
// lump and the mark digit pictures.
#pragma once

#include <string>
#include <vector>

#include "support/wad_builder.h"

namespace kvtest
{

// The "data" member of an AMAPDEF lump with the four shapes: a three-line
// arrow, a four-line cheat arrow, a triangle and a two-line key.
std::string SampleAmapDefData();

// "AMMNUM0" .. "AMMNUM9", 4 x 6 pictures of colour 200 + digit.
std::vector<Lump> MarkDigitLumps();

} // namespace kvtest
