// The lump directory made from a WAD built in code.

#include "support/lump_directory.h"

#include <gtest/gtest.h>

#include "core/w_wad.h"
#include "support/test_env.h"

namespace kvtest
{

// Fills the lump directory for a test: reset it, add the files in order, then finalise it; a
// failed check returns at once, before the directory is finalised.
void LoadWad(const std::string &path, const std::vector<Lump> &lumps, bool iwad)
{
    W_ResetDirectory();
    WriteFile(path, BuildWad(lumps, iwad));
    ASSERT_EQ(W_AddPath(path.c_str()), 1);
    W_InitMultipleFiles();
}

void LoadPackageAnd(const std::vector<std::string> &paths)
{
    W_ResetDirectory();
    const std::string pk3 = Pk3Path();
    // The base file is looked for by its folder: /a/b.pk3 gives /a.
    const std::string folder = pk3.substr(0, pk3.find_last_of('/'));
    ASSERT_EQ(W_InitBaseFile(folder.c_str()), 1) << pk3;
    for (const std::string &path : paths)
    {
        ASSERT_EQ(W_AddPath(path.c_str()), 1) << path;
    }
    W_InitMultipleFiles();
}

} // namespace kvtest
