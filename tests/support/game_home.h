// A private home for one run of the game program: preference, configuration
// and data folders inside a temporary folder, SDL's dummy video and sound
// drivers, no search folders for base data files, and (unless asked not to)
// the resource package in the data folder, with the translucency map cache
// that the homes of one test process share.
#pragma once

#include <string>
#include <vector>

#include "support/test_env.h"

namespace kvtest
{

struct GameHome
{
    explicit GameHome(bool with_package = true);
    TempDir dir;
    std::vector<std::string> env;  // "NAME=value" entries for RunProcess
};

} // namespace kvtest
