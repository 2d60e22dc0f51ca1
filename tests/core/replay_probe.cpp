// A fuzz target for the tests of the replay entry point (fuzz/replay_main.cpp),
// linked to it as every target is: an input "exit N" ends the program with
// exit(N), "quick_exit N" with quick_exit(N), "_Exit N" with _Exit(N),
// "_exit N" with _exit(N), "kill" with SIGKILL; any other input returns.

#include <cstddef>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    if (input.rfind("exit ", 0) == 0)
    {
        std::exit(std::atoi(input.c_str() + 5));
    }
    if (input.rfind("quick_exit ", 0) == 0)
    {
        std::quick_exit(std::atoi(input.c_str() + 11));
    }
    if (input.rfind("_Exit ", 0) == 0)
    {
        std::_Exit(std::atoi(input.c_str() + 6));
    }
    if (input.rfind("_exit ", 0) == 0)
    {
        _exit(std::atoi(input.c_str() + 6));
    }
    if (input == "kill")
    {
        std::raise(SIGKILL);
    }
    return 0;
}
