// Text maps for tests: a level of the map builder written as TEXTMAP text
// (with extra assignments for chosen blocks) and its BSP as a ZNODES lump,
// between the marker and ENDMAP.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/map_builder.h"

namespace kvtest
{

struct UdmfExtras
{
    std::string namespace_name = "vark";   // empty: no namespace statement
    // Assignments ("key = value;") appended inside blocks, by block number.
    std::map<int, std::string> vertex, line, side, sector, thing;
    // Text appended after the blocks.
    std::string tail;
};

std::string BuildTextMap(const MapData &map, const UdmfExtras &extras = {});

// marker, TEXTMAP, ZNODES (ZNOD), ENDMAP.
std::vector<Lump> BuildUdmfLumps(const MapData &map, const std::string &textmap);

} // namespace kvtest
