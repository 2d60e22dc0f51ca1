// Reading and holding the numbers users and data files give (see m_hold.h).
// The digits are gathered by hand rather than through strtoll so that a
// value past 64 bits is told apart from one at the end of the range, and
// the characters as written are kept for the line that names them.
#include "core/m_hold.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/i_system.h"

namespace
{

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z')
    {
        return c - 'A' + 10;
    }
    return 99;
}

std::string Prefix(std::string_view source)
{
    return source.empty() ? std::string() : std::string(source) + ": ";
}

} // namespace

std::string M_ShownNumber(int64_t value, number_shown_t shown)
{
    char text[40];
    if (shown == SHOWN_FIXED)
    {
        std::snprintf(text, sizeof(text), "%.10g", static_cast<double>(value) / 65536.0);
    }
    else
    {
        std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
    }
    return text;
}

int64_t M_TruncateTo64(double value)
{
    if (std::isnan(value))
    {
        return 0;
    }
    if (value >= 9223372036854775807.0)
    {
        return INT64_MAX;
    }
    if (value <= -9223372036854775808.0)
    {
        return INT64_MIN;
    }
    return static_cast<int64_t>(value);
}

number_read_t M_ReadInteger(std::string_view text, int base)
{
    number_read_t read{NUMBER_NONE, 0, {}, 0};
    size_t at = 0;
    while (at < text.size() && isspace(static_cast<unsigned char>(text[at])))
    {
        ++at;
    }
    const size_t start = at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    {
        negative = text[at] == '-';
        ++at;
    }
    const auto hex_prefix = [&] {
        return at + 2 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
               DigitValue(text[at + 2]) < 16;
    };
    if (base == 0)
    {
        if (hex_prefix())
        {
            base = 16;
            at += 2;
        }
        else if (at + 1 < text.size() && text[at] == '0' && DigitValue(text[at + 1]) < 8)
        {
            base = 8;
        }
        else
        {
            base = 10;
        }
    }
    else if (base == 16 && hex_prefix())
    {
        at += 2;
    }
    const size_t digits = at;
    // The magnitude, in 64 unsigned bits while it fits.
    uint64_t magnitude = 0;
    bool past = false;
    const uint64_t limit = UINT64_MAX / static_cast<uint64_t>(base);
    while (at < text.size() && DigitValue(text[at]) < base)
    {
        const uint64_t digit = static_cast<uint64_t>(DigitValue(text[at]));
        if (magnitude > limit || magnitude * static_cast<uint64_t>(base) > UINT64_MAX - digit)
        {
            past = true;
        }
        else
        {
            magnitude = magnitude * static_cast<uint64_t>(base) + digit;
        }
        ++at;
    }
    if (at == digits)
    {
        return read;
    }
    read.written = text.substr(start, at - start);
    read.used = at;
    constexpr uint64_t kMostNegative = static_cast<uint64_t>(INT64_MAX) + 1;
    if (negative && !past && magnitude > kMostNegative)
    {
        past = true;
    }
    if (past)
    {
        read.status = NUMBER_PAST_64;
        read.value = negative ? INT64_MIN : INT64_MAX;
        return read;
    }
    read.status = NUMBER_READ;
    if (negative)
    {
        read.value = magnitude == kMostNegative ? INT64_MIN : -static_cast<int64_t>(magnitude);
    }
    else
    {
        read.value = magnitude > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(magnitude);
    }
    return read;
}

int64_t M_HoldInteger(std::string_view source, std::string_view field, std::string_view written, int64_t value,
                      int64_t low, int64_t high, number_shown_t shown)
{
    if (value >= low && value <= high)
    {
        return value;
    }
    const int64_t held = value < low ? low : high;
    const std::string as_written = written.empty() ? M_ShownNumber(value, SHOWN_INTEGER) : std::string(written);
    I_Printf(PRINT_WARNING, "%s%.*s %s is held to %s (%s to %s)", Prefix(source).c_str(),
             static_cast<int>(field.size()), field.data(), as_written.c_str(), M_ShownNumber(held, shown).c_str(),
             M_ShownNumber(low, shown).c_str(), M_ShownNumber(high, shown).c_str());
    return held;
}

void M_RefuseInteger(std::string_view source, std::string_view field, std::string_view written,
                     number_status_t status, std::string_view outcome)
{
    const std::string what = status == NUMBER_PAST_64 ? std::string(written) + " is not a number of 64 bits"
                                                      : "\"" + std::string(written) + "\" is not a number";
    I_Printf(PRINT_WARNING, "%s%.*s %s; %.*s", Prefix(source).c_str(), static_cast<int>(field.size()),
             field.data(), what.c_str(), static_cast<int>(outcome.size()), outcome.data());
}
