// An open level that exercises the renderer's costly paths at once: two
// yards under the sky parted by a masked grate, ringed by a low border
// whose walls leave most of the upper view to the sky, with monsters and a
// barrel in it (plain, translated, translucent and partly invisible
// sprites).  Its files carry every picture the level shows, so that the
// renderer's real start-up and level set-up run on it; the frame checksum
// test and the render benchmarks share it.
#pragma once

#include <string>
#include <vector>

#include "support/map_builder.h"
#include "support/test_env.h"

namespace kvtest
{

// The yard as a level (MAP01).
MapData YardMap();

// Writes the yard's files into dir (the base data file and one with the
// sky translation and colour sections) and returns the paths to add after
// the resource package, in order.
std::vector<std::string> WriteYardFiles(const TempDir &dir);

// Starts the renderer on the files (the resource package first) as the
// program does, loads MAP01 with the sky "SKY1", and marks its things: the
// barrel translucent, the imp behind the grate translated.
void LoadYardLevel(const std::vector<std::string> &files);

// Camera spots of the yard (map units; angle in degrees).
struct YardSpot
{
    const char *label;
    int x, y, angle;
};
// A near imp in front of the grate filling most of the view; a view over
// the low border into the sky; a diagonal view across both yards.
extern const YardSpot yard_spots[3];

} // namespace kvtest
