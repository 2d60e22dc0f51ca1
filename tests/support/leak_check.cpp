// The checks of leak_check.h: a death test whose child turns a check of
// the sanitizers on through ASAN_OPTIONS, which the programs' own defaults
// yield to.
#include "support/leak_check.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace kvtest
{

bool LeakCheckAvailable()
{
    return __lsan_do_recoverable_leak_check != nullptr;
}

namespace
{

// Runs the child of a death test started afresh (the "threadsafe" style)
// with the option added to ASAN_OPTIONS; the child's status must be 0.
void RunChildWith(const char *option, const std::function<void()> &child)
{
    const char *before = std::getenv("ASAN_OPTIONS");
    const std::string saved = before != nullptr ? before : "";
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("ASAN_OPTIONS", (saved.empty() ? std::string(option) : saved + ":" + option).c_str(), 1);
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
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

// Runs body in the child of a death test, which reports nothing of its
// own: the failures of body's checks (on any thread) are taken and written
// where the test shows the child's output.  Their number.
int FailuresOf(const std::function<void()> &body)
{
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter taken(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        body();
    }
    int failed = 0;
    for (int i = 0; i < results.size(); ++i)
    {
        const testing::TestPartResult &result = results.GetTestPartResult(i);
        if (result.failed())
        {
            ++failed;
            std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?",
                         result.line_number(), result.message());
        }
    }
    return failed;
}

} // namespace

void ExpectNoLeak(const std::function<void()> &body)
{
    ASSERT_TRUE(LeakCheckAvailable());
    RunChildWith("detect_leaks=1", [&] {
        const int failed = FailuresOf([&] { std::thread(body).join(); });
        // _exit: the at-exit check of the whole program is not this one.
        _exit(__lsan_do_recoverable_leak_check() != 0 || failed > 0 ? 1 : 0);
    });
}

void ExpectNoStackUseAfterReturn(const std::function<void()> &body)
{
    RunChildWith("detect_stack_use_after_return=1", [&] { _exit(FailuresOf(body) > 0 ? 1 : 0); });
}

} // namespace kvtest
