// Linked into every test program: the environment the tests expect, set before
// any test runs, so that a test program behaves the same under ctest and when
// it is started by hand.  Values already in the environment win, except for
// the user's folders and the drivers: HOME and the XDG data, configuration,
// cache and state folders always point at a temporary folder of this run,
// so that nothing a test or benchmark writes (translucency caches,
// configuration, saves, screenshots) lands among the user's files, and
// video and sound always go to SDL's and OpenAL's null drivers, which the
// tests' pictures and sounds are made on (a test that wants a display
// starts one of its own).  SIGCHLD, when the program was
// started with it ignored, gets its default: the children the tests start
// (death tests, programs) would otherwise be reaped unseen, and no wait for
// them could tell how they ended.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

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

// The run's home folder and the process that made it: a child that runs the
// test program again (a death test) reuses its parent's folder, and only the
// maker removes it, so a forked child that exits cannot pull it away.
// Plain storage, so that it outlives the object that removes the folder.
char run_home[4096];
pid_t run_home_owner = 0;

bool IsDirectory(const char *path)
{
    struct stat st;
    return path != nullptr && *path != '\0' && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void MakeRunHome()
{
    const char *inherited = getenv("KV_TEST_RUN_HOME");
    if (IsDirectory(inherited))
    {
        snprintf(run_home, sizeof(run_home), "%s", inherited);
        return;
    }

    const char *base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kvtest-home-XXXXXX";
    if (pattern.size() >= sizeof(run_home) || mkdtemp(pattern.data()) == nullptr)
    {
        // Without a private folder the tests could write into the user's.
        _exit(70);
    }
    snprintf(run_home, sizeof(run_home), "%s", pattern.c_str());
    run_home_owner = getpid();
    setenv("KV_TEST_RUN_HOME", run_home, 1);
}

void PointUserFoldersAtRunHome()
{
    static const char *const folders[][2] = {
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_CACHE_HOME", "/.cache"},
        {"XDG_STATE_HOME", "/.local/state"},
    };
    setenv("HOME", run_home, 1);
    for (const auto &folder : folders)
    {
        setenv(folder[0], (std::string(run_home) + folder[1]).c_str(), 1);
    }
}

struct TestDefaults
{
    TestDefaults()
    {
        struct sigaction child = {};
        if (sigaction(SIGCHLD, nullptr, &child) == 0 && (child.sa_flags & SA_SIGINFO) == 0
            && child.sa_handler == SIG_IGN)
        {
            signal(SIGCHLD, SIG_DFL);
        }
        MakeRunHome();
        PointUserFoldersAtRunHome();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("KV_TEST_BINARY_DIR", KV_TEST_BINARY_DIR, 0);
        setenv("KV_TEST_PK3", KV_TEST_PK3, 0);
        setenv("KV_TEST_SOURCE_DIR", KV_TEST_SOURCE_DIR, 0);
        setenv("KV_TEST_CMAKE", KV_TEST_CMAKE, 0);
        setenv("KV_TEST_CTEST", KV_TEST_CTEST, 0);
        // The programs the tests start check their leaks, but not those the
        // system libraries keep until exit.
        setenv("LSAN_OPTIONS", "suppressions=" KV_TEST_SOURCE_DIR "/tests/lsan-system.supp", 0);
    }

    ~TestDefaults()
    {
        if (run_home_owner == getpid())
        {
            std::error_code ec;
            std::filesystem::remove_all(run_home, ec);
        }
    }
};

// Made before the other objects of the program, so that no start-up code
// reads the user's folders first.
[[gnu::init_priority(101)]] const TestDefaults test_defaults;

} // namespace
