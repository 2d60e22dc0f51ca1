// Fuzzes the reader of response files (the "@file" argument): the input is
// the file's text, split into arguments in place.  No argument may hold a
// control byte, and the arguments written back as the launcher writes them
// (each quoted when it must be, blank-separated) must read back the same.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/m_argv.h"
#include "fuzz_checks.h"

namespace
{

std::vector<std::string> Split(const char *text, size_t length)
{
    // One byte more for the last terminator.
    std::vector<char> buffer(text, text + length);
    buffer.push_back('\0');
    std::vector<char *> args;
    M_SplitResponseText(buffer.data(), length, args);
    std::vector<std::string> split;
    for (const char *arg : args)
    {
        kvfuzz::Check(arg >= buffer.data() && arg < buffer.data() + buffer.size());
        split.emplace_back(arg);
    }
    return split;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::vector<std::string> args = Split(reinterpret_cast<const char *>(data), size);
    std::string written;
    for (const std::string &arg : args)
    {
        kvfuzz::Check(M_ResponseFileCanHold(arg));
        written += (written.empty() ? "" : " ") + (M_ArgumentNeedsQuotes(arg) ? M_QuotedArgument(arg) : arg);
    }
    kvfuzz::Check(Split(written.data(), written.size()) == args);
    return 0;
}
