// Linked into every test program: the environment the tests expect, set before
// any test runs, so that a test program behaves the same under ctest and when
// it is started by hand.  Values already in the environment win.
#include <cstdlib>

extern "C" const char *__asan_default_options()
{
    // Zone and lump caches are released wholesale by the process exit.
    return "detect_leaks=0";
}

extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

namespace
{
struct TestDefaults
{
    TestDefaults()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("KV_TEST_BINARY_DIR", KV_TEST_BINARY_DIR, 0);
        setenv("KV_TEST_PK3", KV_TEST_PK3, 0);
        setenv("KV_TEST_SOURCE_DIR", KV_TEST_SOURCE_DIR, 0);
    }
};
const TestDefaults test_defaults;
} // namespace
