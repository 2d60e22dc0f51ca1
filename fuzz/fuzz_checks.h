// The promises the network fuzz targets check on what the readers hand on:
// a failed check aborts, which the fuzzer reports as a finding.
#pragma once

#include <cstdlib>

namespace kvfuzz
{

inline void Check(bool condition)
{
    if (!condition)
    {
        abort();
    }
}

// Safe strings hold only printable characters and newlines.
inline void CheckSafe(const char *text)
{
    for (const char *c = text; *c != '\0'; c++)
    {
        const unsigned char u = static_cast<unsigned char>(*c);
        Check((u >= 0x20 && u <= 0x7e) || u == '\n');
    }
}

} // namespace kvfuzz
