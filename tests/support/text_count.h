// How often a text stands in what a test captured (a line the program
// prints once, a name its lines give), overlapping places counted.
#pragma once

#include <string_view>

namespace kvtest
{

inline int CountOf(std::string_view text, std::string_view what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
    {
        ++n;
    }
    return n;
}

} // namespace kvtest
