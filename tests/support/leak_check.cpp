// The leak check of leak_check.h: a death test whose child turns the leak
// checker on through ASAN_OPTIONS, which the programs' own defaults yield to.
#include "support/leak_check.h"

#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace kvtest
{

bool LeakCheckAvailable()
{
    return __lsan_do_recoverable_leak_check != nullptr;
}

void ExpectNoLeak(const std::function<void()> &body)
{
    ASSERT_TRUE(LeakCheckAvailable());
    const char *before = std::getenv("ASAN_OPTIONS");
    const std::string saved = before != nullptr ? before : "";
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("ASAN_OPTIONS", (saved.empty() ? "detect_leaks=1" : saved + ":detect_leaks=1").c_str(), 1);
    EXPECT_EXIT(
        {
            std::thread(body).join();
            // _exit: the at-exit check of the whole program is not this one.
            _exit(__lsan_do_recoverable_leak_check() != 0 ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
    if (before != nullptr)
    {
        setenv("ASAN_OPTIONS", saved.c_str(), 1);
    }
    else
    {
        unsetenv("ASAN_OPTIONS");
    }
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace kvtest
