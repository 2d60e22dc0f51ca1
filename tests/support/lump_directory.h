// The lump directory made from a WAD built in code.
#pragma once

#include <string>
#include <vector>

#include "support/wad_builder.h"

namespace kvtest
{

// Writes a WAD holding the lumps to path and makes it the whole lump
// directory: the directory is reset, the file added and the directory
// finalised.  A failure is reported as a test failure.
void LoadWad(const std::string &path, const std::vector<Lump> &lumps, bool iwad = false);

} // namespace kvtest
