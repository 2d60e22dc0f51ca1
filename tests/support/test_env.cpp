// Temporary folders, files, environment variables and child processes.

#include "support/test_env.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Gives tests their surroundings: temporary folders, files, environment variables and signal
// settings put back at the end of a scope, and child processes with their output captured.
// StartChild forks a program with its output on two pipes; CollectChild drains them, stops the
// child when a marker shows or the deadline passes, and reaps it. RunProcess and RunProcessUntil
// join the two. RunDeadline is worked out once, from a start taken before main or passed down by a
// parent, and bounds the waits here and those that use SecondsLeft.
extern char **environ;

namespace kvtest
{

TempDir::TempDir()
{
    const char *base = getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the six X in place, which is why the
    // pattern is copied to a writable buffer with a closing zero.
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/kvtest-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr)
    {
        throw std::runtime_error("mkdtemp failed: " + std::string(strerror(errno)));
    }
    path = buf.data();
    maker = getpid();
}

TempDir::~TempDir()
{
    // A forked child that runs this destructor must not delete the folder its parent still uses.
    if (getpid() != maker)
    {
        return;
    }
    // The form with an error code reports a failed removal without throwing, which a destructor
    // must not do.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string TempDir::File(std::string_view name) const
{
    return path + "/" + std::string(name);
}

std::string WriteFile(const std::string &path, const std::vector<uint8_t> &data)
{
    std::filesystem::path p(path);
    std::error_code ec;
    if (p.has_parent_path())
    {
        // An error here is not looked at: without the folder the open below fails, and that is
        // reported.
        std::filesystem::create_directories(p.parent_path(), ec);
    }
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (out)
    {
        out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    // One check serves a failed open and a write the stream reports as failed. The throw keeps a
    // test from going on without its file.
    if (!out)
    {
        ADD_FAILURE() << "cannot write " << path;
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

std::string ConfigNumber(const std::string &path, const std::string &key)
{
    std::string number = "none";
    // The space belongs to the match, so that the key "snd" does not take the line "snd_rate 5".
    const std::string head = key + " ";
    if (FILE *f = fopen(path.c_str(), "r"))
    {
        char line[256];
        while (fgets(line, sizeof line, f))
        {
            if (strncmp(line, head.c_str(), head.size()) == 0)
            {
                // The last matching line wins. A value of "  08" gives "8", and one that is no
                // number gives "0"; "none" means that no line matched or the file did not open.
                number = std::to_string(atoi(line + head.size() + strspn(line + head.size(), " ")));
            }
        }
        fclose(f);
    }
    return number;
}

std::vector<uint8_t> ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return ReadRest(in);
}

std::vector<uint8_t> ReadRest(std::istream &in)
{
    std::vector<uint8_t> data;
    const std::istream::pos_type at = in.tellg();
    // A stream that cannot seek skips the sized read and is taken whole by the iterators below.
    if (at != std::istream::pos_type(-1) && in.seekg(0, std::ios::end))
    {
        // Counted from the current position, so a stream already partly read gives only its rest.
        const std::streamoff size = in.tellg() - at;
        in.seekg(at);
        if (size > 0)
        {
            data.resize(static_cast<size_t>(size));
            in.read(reinterpret_cast<char *>(data.data()), size);
            // Fewer bytes than the size told may arrive; the zeros that resize put in their place
            // are cut off.
            data.resize(static_cast<size_t>(in.gcount()));
        }
    }
    in.clear();
    // What a size did not tell: a file that grew meanwhile, or one of the
    // system's that reports none.
    data.insert(data.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return data;
}

ScopedEnv::ScopedEnv(const char *name, const char *value) : name_(name)
{
    const char *old = getenv(name);
    // Kept apart from the value, so that a variable set to nothing is restored as empty and one
    // not set is removed again.
    had_old_ = old != nullptr;
    if (had_old_)
    {
        // Copied, because the pointer from getenv may not outlast the change below.
        old_ = old;
    }
    if (value != nullptr)
    {
        setenv(name, value, 1);
    }
    else
    {
        unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv()
{
    if (had_old_)
    {
        setenv(name_.c_str(), old_.c_str(), 1);
    }
    else
    {
        unsetenv(name_.c_str());
    }
}

namespace
{

// The program's start, taken as its objects are made (before main), and
// the start its parent passed down (KV_TEST_RUN_START, nanoseconds of the
// system-wide steady clock).  A death test's child, which runs the program
// again, counts ctest's limit from its parent's start: its waits end
// before ctest ends the parent, whenever in the case it was started.
std::string inherited_start;
// inherited_start is declared first so that it is constructed before this initializer assigns it.
// The parent's value must be read before setenv replaces it with this program's own start, which
// children then inherit.
const std::chrono::steady_clock::time_point run_start = [] {
    const auto now = std::chrono::steady_clock::now();
    if (const char *given = getenv("KV_TEST_RUN_START"))
    {
        inherited_start = given;
    }
    setenv("KV_TEST_RUN_START", std::to_string(now.time_since_epoch().count()).c_str(), 1);
    return now;
}();

// The start a limit given by ctest counts from.
std::chrono::steady_clock::time_point CaseStart()
{
    // Only the re-run child of a death test takes the parent's start. Another program started by a
    // test inherits the variable too, but counts from its own.
    if (GTEST_FLAG_GET(internal_run_death_test).empty() || inherited_start.empty())
    {
        return run_start;
    }
    char *end = nullptr;
    errno = 0;
    const long long ticks = std::strtoll(inherited_start.c_str(), &end, 10);
    const std::chrono::steady_clock::time_point parent{std::chrono::steady_clock::duration(ticks)};
    // Falls back to this program's start for a number out of range, no digits, text after the
    // digits, or a start later than its own.
    if (errno != 0 || end == inherited_start.c_str() || *end != '\0' || parent > run_start)
    {
        return run_start;
    }
    return parent;
}

} // namespace

std::chrono::steady_clock::time_point RunDeadline()
{
    // Read once the tests to run are known: a program run by hand has its
    // limit from their number.
    static const std::chrono::steady_clock::time_point deadline = [] {
        long limit = 0;
        std::chrono::steady_clock::time_point start = run_start;
        const char *given = getenv("KV_TEST_TIME_LIMIT");
        if (given != nullptr && given[0] != '\0')
        {
            limit = std::strtol(given, nullptr, 10);
            start = CaseStart();
        }
        // No limit given, zero, a negative one and text that is no number all end here, since
        // strtol gives 0 for the last. The fallback limit is for this program, so it counts from
        // run_start again.
        if (limit <= 0)
        {
            start = run_start;
            // A program with no test to run is a benchmark run by hand,
            // whose waits last as long as it runs.
            const int tests = testing::UnitTest::GetInstance()->test_to_run_count();
            limit = tests > 0 ? (long)KV_TEST_SECONDS_A_TEST * tests : 7L * 24 * 3600;
        }
        // A week stands for no limit, and keeps the sum in the clock's range.
        limit = std::min(limit, 7L * 24 * 3600);
        // The margin is taken off so that waits end before the limit does. A limit no longer than
        // the margin still leaves 1 second after the start.
        return start + std::chrono::seconds(std::max(limit - RUN_END_MARGIN_SECONDS, 1L));
    }();
    return deadline;
}

int SecondsLeft()
{
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(RunDeadline() - std::chrono::steady_clock::now());
    // Whole seconds, rounded down: 5.9 left gives 5. A deadline already passed gives 1, not 0 or
    // less.
    return (int)std::max<long long>(left.count(), 1);
}

// An exec turns handlers back to the default but keeps ignored signals and the blocked mask. So
// only ignored signals are changed here, and the mask is emptied. StartChild calls this between
// fork and exec, where only async-signal-safe calls may be made.
void DefaultSignals()
{
    for (const int sig : {SIGINT, SIGTERM, SIGQUIT, SIGPIPE, SIGCHLD})
    {
        struct sigaction now = {};
        // With SA_SIGINFO set the handler is in sa_sigaction, so sa_handler is read only without
        // it.
        if (sigaction(sig, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN)
        {
            signal(sig, SIG_DFL);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

namespace
{

// A query that fails, as for an invalid number, counts as not ignored, and SignalNotIgnored then
// leaves the signal alone.
bool Ignored(int sig)
{
    struct sigaction now = {};
    return sigaction(sig, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN;
}

bool AtDefault(int sig)
{
    struct sigaction now = {};
    return sigaction(sig, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_DFL;
}

} // namespace

SignalNotIgnored::SignalNotIgnored(int sig) : sig_(sig), was_ignored_(Ignored(sig))
{
    if (was_ignored_)
    {
        signal(sig_, SIG_DFL);
    }
}

SignalNotIgnored::~SignalNotIgnored()
{
    // If a handler was installed during the scope, the signal is no longer at its default, and
    // that handler stays.
    if (was_ignored_ && AtDefault(sig_))
    {
        signal(sig_, SIG_IGN);
    }
}

namespace
{

// Starts argv as RunProcess describes; gives the child's pid and the read
// ends of its output pipes, or -1 after a reported failure.
pid_t StartChild(const std::vector<std::string> &argv, const std::vector<std::string> &extra_env,
                 const std::string &cwd, int *out_fd, int *err_fd)
{
    constexpr pid_t failed = -1;
    if (argv.empty())
    {
        ADD_FAILURE() << "RunProcess needs a program";
        return failed;
    }

    // Everything the child needs is prepared before fork.
    std::vector<char *> args;
    for (const std::string &a : argv)
    {
        // Points into the caller's strings, which must stay as they are until the exec.
        args.push_back(const_cast<char *>(a.c_str()));
    }
    args.push_back(nullptr);

    std::map<std::string, std::string> env_map;
    std::vector<std::string> env_order;
    // A later entry replaces an earlier one of the same name: an inherited A=1 followed by an
    // extra A=2 leaves the child a single A=2, in the first one's place.
    auto put = [&](const std::string &entry) {
        std::string key = entry.substr(0, entry.find('='));
        if (env_map.find(key) == env_map.end())
        {
            env_order.push_back(key);
        }
        env_map[key] = entry;
    };
    for (char **e = environ; e != nullptr && *e != nullptr; ++e)
    {
        put(*e);
    }
    for (const std::string &entry : extra_env)
    {
        put(entry);
    }
    // Filled completely before any pointer is taken from it, since growing the vector could move
    // the strings.
    std::vector<std::string> env_strings;
    for (const std::string &key : env_order)
    {
        env_strings.push_back(env_map[key]);
    }
    std::vector<char *> envp;
    for (const std::string &entry : env_strings)
    {
        envp.push_back(const_cast<char *>(entry.c_str()));
    }
    envp.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    // With O_CLOEXEC another child started meanwhile drops these ends at its exec. A write end
    // left open there would keep the reader from ever seeing the end of the output. The copies
    // dup2 makes do not carry the flag.
    if (pipe2(out_pipe, O_CLOEXEC) != 0)
    {
        ADD_FAILURE() << "pipe: " << strerror(errno);
        return failed;
    }
    if (pipe2(err_pipe, O_CLOEXEC) != 0)
    {
        ADD_FAILURE() << "pipe: " << strerror(errno);
        close(out_pipe[0]);
        close(out_pipe[1]);
        return failed;
    }

    pid_t pid = fork();
    if (pid < 0)
    {
        ADD_FAILURE() << "fork: " << strerror(errno);
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
        {
            close(fd);
        }
        return failed;
    }

    if (pid == 0)
    {
        // A test's SIGTERM ends the child, whatever the test program
        // inherited.
        DefaultSignals();
        // Standard input reads as empty, so a program that asks for input does not wait on a
        // terminal.
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0)
        {
            dup2(devnull, STDIN_FILENO);
        }
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        // Done after the pipes are in place, so that the message reaches the captured error
        // output.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
        {
            static const char msg[] = "RunProcess: cannot change folder\n";
            (void)!write(STDERR_FILENO, msg, sizeof(msg) - 1);
            _exit(127);
        }
        // Returns only on failure. The program is looked up in the PATH of this process, not in
        // one given through extra_env.
        execvpe(args[0], args.data(), envp.data());
        static const char msg[] = "RunProcess: cannot start program\n";
        (void)!write(STDERR_FILENO, msg, sizeof(msg) - 1);
        // _exit leaves out the exit handlers and stream buffers copied from the parent, which exit
        // would run and write a second time. 127 is the shell's status for a command not found.
        _exit(127);
    }

    // The parent's copies of the write ends must go, or read would never return 0 once the child
    // has ended.
    close(out_pipe[1]);
    close(err_pipe[1]);
    *out_fd = out_pipe[0];
    *err_fd = err_pipe[0];
    return pid;
}

} // namespace

ProcessResult RunProcess(const std::vector<std::string> &argv, const std::vector<std::string> &extra_env,
                         const std::string &cwd)
{
    return RunProcessUntil(argv, extra_env, cwd, "");
}

ProcessResult RunProcessUntil(const std::vector<std::string> &argv, const std::vector<std::string> &extra_env,
                              const std::string &cwd, const std::string &marker)
{
    int out_fd = -1, err_fd = -1;
    const pid_t pid = StartChild(argv, extra_env, cwd, &out_fd, &err_fd);
    if (pid < 0)
    {
        return {-1, "", ""};
    }
    return CollectChild(pid, out_fd, err_fd, marker);
}

ProcessResult CollectChild(pid_t pid, int out_fd, int err_fd, const std::string &marker)
{
    ProcessResult result{-1, "", ""};
    // poll passes over a negative descriptor, so a caller may give -1 for a pipe it lacks, and one
    // closed below is marked the same way.
    struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string *sinks[2] = {&result.out, &result.err};
    int open_count = (out_fd >= 0) + (err_fd >= 0);
    const auto deadline = RunDeadline();
    bool killed = false;
    // Runs until both pipes end, not until the child exits, so output still in a pipe at its exit
    // is read too.
    while (open_count > 0)
    {
        // The child is not reaped before the waitpid below, so its pid
        // stays its own for these signals.
        if (!result.stopped && !marker.empty()
            && (result.err.find(marker) != std::string::npos || result.out.find(marker) != std::string::npos))
        {
            // The lengths are taken before the signal, so a test can tell output up to the stop
            // from what came after it. The marker was sought in the whole text, so one split
            // between two reads is found.
            result.out_at_stop = result.out.size();
            result.err_at_stop = result.err.size();
            kill(pid, SIGTERM);
            result.stopped = true;
        }
        // -1 lets poll wait without a time limit, which applies once the child has been killed.
        int wait_ms = -1;
        if (!killed)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
            {
                ADD_FAILURE() << "killed at the test run's deadline: "
                              << (result.stopped ? "it did not end after SIGTERM"
                                                 : marker.empty() ? "it had not ended"
                                                                  : "it had neither shown \"" + marker + "\" nor ended");
                kill(pid, SIGKILL);
                killed = true;
            }
            else
            {
                // At most a minute at a time, which keeps the value in the range of an int; the
                // next round works out the rest anew.
                wait_ms = (int)std::min<long long>(left.count(), 60000);
            }
        }
        const int ready = poll(fds, 2, wait_ms);
        if (ready == 0)
        {
            continue;
        }
        if (ready < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            ADD_FAILURE() << "poll: " << strerror(errno);
            break;
        }
        for (int i = 0; i < 2; ++i)
        {
            // A hang-up also sets revents. Reading then gives the bytes still in the pipe first
            // and 0 only after them.
            if (fds[i].fd < 0 || fds[i].revents == 0)
            {
                continue;
            }
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof(buf));
            if (n > 0)
            {
                sinks[i]->append(buf, static_cast<size_t>(n));
            }
            else if (n == 0 || errno != EINTR)
            {
                // End of a pipe, or EIO on a terminal once the child is gone.
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    // Finds something to close only when a poll error ended the loop early.
    for (struct pollfd &p : fds)
    {
        if (p.fd >= 0)
        {
            close(p.fd);
        }
    }

    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR)
        {
            ADD_FAILURE() << "waitpid: " << strerror(errno);
            return result;
        }
    }
    if (WIFEXITED(status))
    {
        result.status = WEXITSTATUS(status);
    }
    else if (WIFSIGNALED(status))
    {
        // Follows the shell: SIGTERM, 15, gives 143 and SIGKILL, 9, gives 137.
        result.status = 128 + WTERMSIG(status);
    }
    return result;
}

std::string RegexQuote(const std::string &text)
{
    std::string out;
    for (char c : text)
    {
        // Puts a backslash before each character with a meaning in a regular expression: "a.b"
        // becomes "a\.b".
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
        {
            out += '\\';
        }
        out += c;
    }
    return out;
}

static std::string EnvOrFail(const char *name)
{
    const char *value = getenv(name);
    // Unset and empty are one failure. It does not stop the test, so the caller goes on with an
    // empty string.
    if (value == nullptr || value[0] == '\0')
    {
        ADD_FAILURE() << name << " is not set";
        return "";
    }
    return value;
}

std::string BuildDir()
{
    return EnvOrFail("KV_TEST_BINARY_DIR");
}

std::string Pk3Path()
{
    return EnvOrFail("KV_TEST_PK3");
}

} // namespace kvtest
