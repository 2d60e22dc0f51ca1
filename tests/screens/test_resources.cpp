// The resource package's computed lumps: each has its size and format, and
// the package maker writes the same bytes every time it runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/w_wad.h"
#include "screens/v_colors.h"
#include "support/lump_directory.h"
#include "support/test_env.h"

namespace
{

// The names come from crdefs, so a colour range added before CR_NONE needs its own 256-byte lump
// in the package. An identity table maps index j to j: byte 0 holds 0 and byte 255 holds 255.
TEST(ResourcePackage, ColourRangeLumpsAreIdentities)
{
    kvtest::LoadPackageAnd({});
    for (int r = 0; r < CR_NONE; r++)
    {
        const int lump = W_CheckNumForName(crdefs[r].name, LUMPNS_GLOBAL);
        ASSERT_GE(lump, 0) << crdefs[r].name;
        EXPECT_TRUE(W_IsBaseFileLump(lump));
        ASSERT_EQ(W_LumpLength(lump), 256) << crdefs[r].name;
        const byte *data = static_cast<const byte *>(W_CacheLumpNum(lump, TAG_CACHE));
        for (int j = 0; j < 256; j++)
        {
            ASSERT_EQ(data[j], j) << crdefs[r].name;
        }
    }
    // The package is still loaded here; dropping it keeps its lumps out of the tests that follow
    // in this process.
    W_ResetDirectory();
}

// Runs the maker twice into separate names and compares whole archives, so anything that varies
// between runs, such as a time stamp, would show.
TEST(ResourcePackage, MakerIsRepeatable)
{
    kvtest::TempDir dir;
    const std::string maker = kvtest::BuildDir() + "/kv_resgen";
    const std::string files = std::string(getenv("KV_TEST_SOURCE_DIR")) + "/resources/files";
    for (const char *name : {"a", "b"})
    {
        const kvtest::ProcessResult result = kvtest::RunProcess(
            {maker, files, dir.File(std::string("gen-") + name), dir.File(std::string(name) + ".pk3")});
        ASSERT_EQ(result.status, 0) << result.err;
    }
    const std::vector<uint8_t> a = kvtest::ReadFile(dir.File("a.pk3"));
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, kvtest::ReadFile(dir.File("b.pk3")));
    EXPECT_EQ(a, kvtest::ReadFile(kvtest::Pk3Path())); // the build's own package

    const kvtest::ProcessResult usage = kvtest::RunProcess({maker});
    EXPECT_EQ(usage.status, 2);
}

} // namespace
