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
// Each input gets 10 seconds, as the fuzzing runs of scripts/fuzz.sh give
// it: one that runs longer is named (with the stack where it was when
// sanitized) and ends the run with status 1, so that a slow input fails its
// case by name instead of meeting the case's own time limit unnamed.
//
// An input that ends the program while it runs (exit or quick_exit, with
// any status) is named too and ends the run with status 1: the inputs after
// it never ran, so a status of 0 must not pass them as clean.

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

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

constexpr unsigned INPUT_SECONDS = 10;

// What the alarm and an exit during an input report: whole lines, made
// before each input starts, so that the handlers only write them.
std::string overdue_line;
std::string ended_line;
// True while LLVMFuzzerTestOneInput runs.
bool input_running = false;

void WriteAll(const char *text, size_t length)
{
    while (length > 0)
    {
        const ssize_t n = write(STDERR_FILENO, text, length);
        if (n <= 0)
        {
            return;
        }
        text += n;
        length -= static_cast<size_t>(n);
    }
}

void InputOverdue(int)
{
    WriteAll(overdue_line.data(), overdue_line.size());
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_print_stack_trace();
#endif
    _exit(1);
}

// At exit: an exit from inside an input fails the run, naming the input.
// The target's own exit handlers, registered later, have run by now.
void EndedDuringInput()
{
    if (input_running)
    {
        WriteAll(ended_line.data(), ended_line.size());
        _exit(1);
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
    std::signal(SIGALRM, InputOverdue);
    std::atexit(EndedDuringInput);
    std::at_quick_exit(EndedDuringInput);
    std::vector<char> bytes;
    for (const fs::path &path : inputs)
    {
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
        overdue_line = program + ": the input " + path.string() + " ran longer than " +
                       std::to_string(INPUT_SECONDS) + " s\n";
        ended_line = program + ": the input " + path.string() + " ended the program while it ran\n";
        alarm(INPUT_SECONDS);
        input_running = true;
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
        input_running = false;
        alarm(0);
    }
    std::printf("%s: ran %zu input%s\n", name, inputs.size(), inputs.size() == 1 ? "" : "s");
    return 0;
}
