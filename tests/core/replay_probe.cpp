// A fuzz target for the tests of the replay entry point (fuzz/replay_main.cpp),
// linked to it as every target is.  An input is a list of lines, each one
// done in turn: "say TEXT" prints TEXT as a line of the standard output;
// "exit N" ends the program with exit(N), "quick_exit N" with
// quick_exit(N), "_Exit N" with _Exit(N), "_exit N" with _exit(N), "kill"
// with SIGKILL; any other line does nothing, and the input returns after
// its last line.

#include <algorithm>
#include <cstddef>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

void Do(const std::string &line)
{
    if (line.rfind("say ", 0) == 0)
    {
        std::printf("%s\n", line.c_str() + 4);
        std::fflush(stdout);
    }
    else if (line.rfind("exit ", 0) == 0)
    {
        std::exit(std::atoi(line.c_str() + 5));
    }
    else if (line.rfind("quick_exit ", 0) == 0)
    {
        std::quick_exit(std::atoi(line.c_str() + 11));
    }
    else if (line.rfind("_Exit ", 0) == 0)
    {
        std::_Exit(std::atoi(line.c_str() + 6));
    }
    else if (line.rfind("_exit ", 0) == 0)
    {
        _exit(std::atoi(line.c_str() + 6));
    }
    else if (line == "kill")
    {
        std::raise(SIGKILL);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    for (size_t start = 0; start < input.size();)
    {
        const size_t end = std::min(input.find('\n', start), input.size());
        Do(input.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
