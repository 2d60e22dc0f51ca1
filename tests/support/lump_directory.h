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

// Makes the built resource package ($KV_TEST_PK3) followed by the files at
// paths (the first one the base data file) the whole lump directory.
void LoadPackageAnd(const std::vector<std::string> &paths);

} // namespace kvtest
