// Loading fixture levels into the engine: the level's lumps become the
// whole lump directory and the engine's format detection and binary loader
// build the map records from them.
#pragma once

#include <string>
#include <vector>

#include "support/map_builder.h"

namespace kvtest
{

// Frees the level's zone blocks and makes the level arenas exist and be
// empty (no free touching-sector nodes left), as a level start does before
// loading.
void ResetLevelMemory();

// Writes the lumps as a PWAD at path, makes it the lump directory, then
// runs CheckMapFormat on the first lump (the marker) and LoadMap.
void LoadLevelLumps(const std::string &path, const std::vector<Lump> &lumps);
void LoadLevel(const std::string &path, const MapData &map, const MapLumpOptions &options = {});

} // namespace kvtest
