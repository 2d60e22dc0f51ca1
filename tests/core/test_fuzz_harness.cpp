// The fuzz targets' way back from a fatal error (fuzz/fuzz_harness.h): the
// error is thrown back to the harness, so the frames between unwind with
// their destructors run, and the next body is caught the same way.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../../fuzz/fuzz_harness.h"
#include "core/i_system.h"

namespace
{

TEST(FuzzHarness, AFatalErrorComesBackWithTheReadersFramesUnwound)
{
    EXPECT_EXIT(
        {
            verbosity = PRINT_ALWAYS;
            struct Counted
            {
                int *count;
                ~Counted() { ++*count; }
            };
            int unwound = 0;
            int past_the_error = 0;
            for (int round = 0; round < 2; ++round)
            {
                kvfuzz::RunCatchingFatal([&] {
                    const Counted counted{&unwound};
                    const std::string name(100, 'x'); // freed on the way back
                    I_Error("damaged input %d (%s)", round, name.c_str());
                    ++past_the_error;
                });
            }
            std::exit(unwound == 2 && past_the_error == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
