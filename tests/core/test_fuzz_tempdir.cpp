// The fuzz targets' temporary folder: made in TMPDIR (or /tmp without it)
// and gone, with the input files written into it, when the run ends.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../../fuzz/fuzz_harness.h"
#include "support/test_env.h"

namespace
{

TEST(FuzzTempFolder, MadeInTmpdirAndRemovedWhenTheRunEnds)
{
    kvtest::TempDir tmp;
    EXPECT_EXIT(
        {
            setenv("TMPDIR", tmp.path.c_str(), 1);
            const std::string path = kvfuzz::TempPath("input.wad");
            FILE *f = fopen(path.c_str(), "wb");
            const bool written = f != nullptr && fputs("PWAD", f) >= 0 && fclose(f) == 0;
            const bool inside = path.rfind(tmp.path + "/kv-fuzz-", 0) == 0;
            exit(written && inside ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path)) << "the run's folder outlives it";
}

} // namespace
