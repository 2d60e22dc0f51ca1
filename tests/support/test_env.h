// Temporary folders, files, environment variables and child processes for
// tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace kvtest
{

// A fresh folder under the system temporary folder, removed recursively
// when the object goes out of scope, by the process that made it only: a
// forked child (a death test) that ends by exit() runs the destructors of
// the folders it copied, a static one's too, and must not pull them away
// from the process that goes on with them.
struct TempDir
{
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    std::string path;
    pid_t maker;

    // path + "/" + name (the file is not created).
    std::string File(std::string_view name) const;
};

// Writes data to path, creating the parent folders; returns path.  A failure
// is reported as a test failure (and an exception).
std::string WriteFile(const std::string &path, const std::vector<uint8_t> &data);

// The whole content of a file; empty when it cannot be read (the failure is
// reported).
std::vector<uint8_t> ReadFile(const std::string &path);
// The number a configuration file's line "<key> <number>" holds, in
// decimal, or "none" when the file or the line is missing: what a child
// reports of the configuration its exit wrote.
std::string ConfigNumber(const std::string &path, const std::string &key);

// The bytes of a stream from where it stands to its end, read in one piece
// as far as its size is known (a fixture's sound font takes a moment byte
// by byte).
std::vector<uint8_t> ReadRest(std::istream &in);

// Sets (or with nullptr unsets) an environment variable for the scope and
// restores the old value afterwards.
struct ScopedEnv
{
    ScopedEnv(const char *name, const char *value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

  private:
    std::string name_;
    std::string old_;
    bool had_old_;
};

// text with every character that is special in a POSIX extended regular
// expression escaped, so that a pattern matches it literally.
std::string RegexQuote(const std::string &text);

// The end of this run of the test program for its waits (on programs it
// started, on threads, on datagrams, on a state a step brings about): the
// sanitizer build takes several times longer with four busy processes on
// each core, so a wait lasts as long as the run may.  ctest gives each case
// (one suite, in one process; a benchmark's smoke run) a limit of its own,
// passed in $KV_TEST_TIME_LIMIT (seconds, cmake/TestSuitesList.cmake,
// bench/CMakeLists.txt); a test program run by hand allows
// KV_TEST_SECONDS_A_TEST for each test it runs, and a benchmark program run
// by hand has no deadline.  The deadline, counted from the program's start,
// falls RUN_END_MARGIN_SECONDS before that limit, so that a wait that runs
// out fails with its own message before ctest ends the process (a death
// test's child counts ctest's limit from its parent's start).  A wait ends
// as soon as its point is reached, so an idle machine does not pay for the
// room.
constexpr int RUN_END_MARGIN_SECONDS = 30;
std::chrono::steady_clock::time_point RunDeadline();

// Whole seconds from now until RunDeadline(), at least 1: the limit of a
// wait that takes seconds (`timeout`, a script's loop).
int SecondsLeft();

struct ProcessResult
{
    int status;       // exit status, or 128 + signal number
    std::string out;  // everything written to standard output
    std::string err;  // everything written to standard error
    // Whether the child was sent SIGTERM on its marker, and how much of
    // each stream it had written then: what it wrote after is its answer.
    bool stopped = false;
    size_t out_at_stop = 0, err_at_stop = 0;
};

// Runs argv[0] (searched in PATH when it has no slash) with the current
// environment plus the "NAME=value" entries of extra_env (which override),
// in cwd when it is not empty.  Standard input is /dev/null, and the
// signals DefaultSignals names are neither ignored nor blocked.  A child
// still running at RunDeadline() is killed (a test failure).
ProcessResult RunProcess(const std::vector<std::string> &argv,
                         const std::vector<std::string> &extra_env = {},
                         const std::string &cwd = "");

// As RunProcess, but the child is sent SIGTERM once `marker` has appeared
// in its standard output or error; its output is read to the end.
ProcessResult RunProcessUntil(const std::vector<std::string> &argv, const std::vector<std::string> &extra_env,
                              const std::string &cwd, const std::string &marker);

// Reads out_fd and err_fd (either may be -1) to their end into out and err,
// closes them, then waits for the child pid and gives its status; the child
// is stopped as RunProcessUntil does when marker is not empty, and killed
// at RunDeadline().
ProcessResult CollectChild(pid_t pid, int out_fd, int err_fd, const std::string &marker = "");

// Gives SIGINT, SIGTERM, SIGQUIT, SIGPIPE and SIGCHLD, where ignored, their
// default dispositions, and blocks none, as a program started from a
// terminal has them, whatever the test program inherited (a background job
// starts with SIGINT ignored, nohup SIGQUIT too): for a child process,
// before the handler a signal it is sent is meant for is installed.  A
// handler in place (SDL's, copied by a fork) is kept.
void DefaultSignals();

// A signal the test program was started with ignored, given its default
// disposition for a scope, so that a handler installed in it catches what a
// test sends (SDL installs its own for SIGINT and SIGTERM only where they
// have their default); ignored again after, unless a handler is still in
// place.  A signal not ignored is left as it is.
class SignalNotIgnored
{
  public:
    explicit SignalNotIgnored(int sig);
    ~SignalNotIgnored();
    SignalNotIgnored(const SignalNotIgnored &) = delete;
    SignalNotIgnored &operator=(const SignalNotIgnored &) = delete;

  private:
    int sig_;
    bool was_ignored_ = false;
};

// $KV_TEST_BINARY_DIR: the build folder with the programs.
std::string BuildDir();

// $KV_TEST_PK3: the built resource package.
std::string Pk3Path();

} // namespace kvtest
