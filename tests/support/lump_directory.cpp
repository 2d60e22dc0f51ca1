// The lump directory made from a WAD built in code.

#include "support/lump_directory.h"

#include <gtest/gtest.h>

#include "core/w_wad.h"
#include "support/test_env.h"

namespace kvtest
{

void LoadWad(const std::string &path, const std::vector<Lump> &lumps, bool iwad)
{
    W_ResetDirectory();
    WriteFile(path, BuildWad(lumps, iwad));
    ASSERT_EQ(W_AddPath(path.c_str()), 1);
    W_InitMultipleFiles();
}

} // namespace kvtest
