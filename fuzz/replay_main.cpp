// The entry point of the fuzz targets in builds without libFuzzer (the GCC
// sanitizer build): it feeds every file named on the command line, and every
// file inside a named folder (its subfolders included, in name order), to the
// target's LLVMFuzzerTestOneInput, once each, as libFuzzer replays a corpus.
// ctest runs each target over its committed inputs this way, so a target
// that no longer links fails the build and an input that faults or trips the
// undefined-behaviour sanitizer fails the suite.
//
//   fuzz_<name> FOLDER-OR-FILE...
//
// Each input is copied into a buffer of exactly its size, so a read past its
// end is caught.  The name of each input is printed before it runs, so the
// last name printed before a sanitizer report is the one that caused it.
// Ends with status 1 when no input was found: a seed folder that has gone
// empty or been renamed must not pass as a clean run.
//
// No input is timed: how long one takes depends on the machine and its
// load, not only on the input.  An input that never returns is stopped by
// the time limit of its ctest case, and the last "running" line names it.
//
// The inputs run in a child process that tells the parent, through a pipe,
// which input it starts and when that input returns.  The parent prints the
// closing line "<target>: ran N inputs" only when the child ran every input
// and ended with status 0.  An input that ends the program while it runs,
// however it does (exit, quick_exit, _Exit or _exit with any status, a
// signal), is named and ends the run with status 1: the inputs after it
// never ran, so a status of 0 must not pass them as clean, and no exit
// handler of the child is needed to notice.  (A debugger follows the child
// with "set follow-fork-mode child".)

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// An undefined-behaviour report ends the run with its stack, whatever the
// environment asks.
extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

namespace
{

namespace fs = std::filesystem;

// What the child tells the parent: NOTE_STARTED + i as input i starts,
// NOTE_RETURNED when it returns, NOTE_ALL_RAN after the last.
constexpr uint32_t NOTE_RETURNED = 0;
constexpr uint32_t NOTE_STARTED = 1;
constexpr uint32_t NOTE_ALL_RAN = UINT32_MAX;
int note_fd = -1;

void Note(uint32_t note)
{
    // Four bytes to a pipe are written whole.
    if (write(note_fd, &note, sizeof note) != static_cast<ssize_t>(sizeof note))
    {
        _exit(3);
    }
}

// The files the arguments name: a file as it is, a folder's regular files
// (recursively) sorted by path.  Returns false when an argument does not
// exist.
bool CollectInputs(int argc, char **argv, std::vector<fs::path> &inputs)
{
    for (int i = 1; i < argc; ++i)
    {
        const fs::path arg = argv[i];
        std::error_code ec;
        if (fs::is_directory(arg, ec))
        {
            std::vector<fs::path> found;
            for (fs::recursive_directory_iterator it(arg, ec), end; !ec && it != end; it.increment(ec))
            {
                if (it->is_regular_file(ec))
                {
                    found.push_back(it->path());
                }
            }
            if (ec)
            {
                std::fprintf(stderr, "cannot read the folder %s: %s\n", argv[i], ec.message().c_str());
                return false;
            }
            std::sort(found.begin(), found.end());
            inputs.insert(inputs.end(), found.begin(), found.end());
        }
        else if (fs::is_regular_file(arg, ec))
        {
            inputs.push_back(arg);
        }
        else
        {
            std::fprintf(stderr, "no such file or folder: %s\n", argv[i]);
            return false;
        }
    }
    return true;
}

bool ReadInput(const fs::path &path, std::vector<char> &bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// The child: runs every input, telling the parent of each.  Returns the
// child's status.
int RunInputs(const std::string &program, const std::vector<fs::path> &inputs)
{
    const char *const name = program.c_str();
    std::vector<char> bytes;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const fs::path &path = inputs[i];
        if (!ReadInput(path, bytes))
        {
            std::fprintf(stderr, "%s: cannot read %s\n", name, path.c_str());
            return 2;
        }
        std::printf("running %s (%zu bytes)\n", path.c_str(), bytes.size());
        std::fflush(stdout);
        // A buffer of exactly the input's size, as libFuzzer hands over.
        const std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), data.get());
        Note(NOTE_STARTED + static_cast<uint32_t>(i));
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
        Note(NOTE_RETURNED);
    }
    Note(NOTE_ALL_RAN);
    std::fflush(stdout);
    return 0;
}

// The parent: follows the child's notes until it ends, then judges the run.
int Supervise(const std::string &program, const std::vector<fs::path> &inputs, pid_t child, int notes)
{
    const char *const name = program.c_str();
    // The input running, as NOTE_STARTED + index, or NOTE_RETURNED.
    uint32_t running = NOTE_RETURNED;
    bool all_ran = false;
    uint32_t note;
    ssize_t n;
    while ((n = read(notes, &note, sizeof note)) != 0)
    {
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n != static_cast<ssize_t>(sizeof note))
        {
            break;
        }
        all_ran = note == NOTE_ALL_RAN;
        running = all_ran ? NOTE_RETURNED : note;
    }
    close(notes);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
    {
        if (errno != EINTR)
        {
            std::perror("waitpid");
            return 1;
        }
    }
    const std::string how = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                : "exit status " + std::to_string(WEXITSTATUS(status));
    if (running != NOTE_RETURNED && running - NOTE_STARTED < inputs.size())
    {
        std::fprintf(stderr, "%s: the input %s ended the program while it ran (%s)\n", name,
                     inputs[running - NOTE_STARTED].c_str(), how.c_str());
        return 1;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    {
        return WEXITSTATUS(status);
    }
    if (!WIFEXITED(status) || !all_ran)
    {
        std::fprintf(stderr, "%s: the run ended before its last input (%s)\n", name, how.c_str());
        return 1;
    }
    std::printf("%s: ran %zu input%s\n", name, inputs.size(), inputs.size() == 1 ? "" : "s");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string program = fs::path(argv[0]).filename().string();
    const char *const name = program.c_str();
    std::vector<fs::path> inputs;
    if (!CollectInputs(argc, argv, inputs))
    {
        return 2;
    }
    if (inputs.empty())
    {
        std::fprintf(stderr, "%s: no inputs to run (usage: %s FOLDER-OR-FILE...)\n", name, name);
        return 1;
    }
    int pipe_fds[2];
    // Not inherited by what an input may start, which would keep it open.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
    {
        std::perror("pipe");
        return 1;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0)
    {
        std::perror("fork");
        return 1;
    }
    if (child == 0)
    {
        // A parent that is ended (a time limit) takes the child with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(pipe_fds[0]);
        note_fd = pipe_fds[1];
        return RunInputs(program, inputs);
    }
    close(pipe_fds[1]);
    return Supervise(program, inputs, child, pipe_fds[0]);
}
