// Numbers read at 64 bits and held to a field's range with one line.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/m_hold.h"

namespace test_hold
{

// One reading: text and base go in, and the other three fields are what M_ReadInteger must give
// back. value is checked even when status is not NUMBER_READ: the nearer 64-bit end for a number
// past the range, 0 where there is no number.
struct ReadCase
{
    const char *text;
    int base;
    number_status_t status;
    int64_t value;
    const char *written;
};

TEST(HeldNumbers, ReadsWholeAt64BitsAndTellsWhatIsPast)
{
    // Base 0 lets the prefix choose: "0x1F" is 31 and "017" is octal, 1 * 8 + 7 = 15. In "0x" no
    // digit follows the prefix, so just the "0" is read and written holds "0".
    const ReadCase cases[] = {
        {"  42 rest", 10, NUMBER_READ, 42, "42"},
        {"-2147483648", 10, NUMBER_READ, INT32_MIN, "-2147483648"},
        {"4294967297", 10, NUMBER_READ, 4294967297LL, "4294967297"},
        {"+7", 10, NUMBER_READ, 7, "+7"},
        {"9223372036854775807", 10, NUMBER_READ, INT64_MAX, "9223372036854775807"},
        {"-9223372036854775808", 10, NUMBER_READ, INT64_MIN, "-9223372036854775808"},
        // 64 unsigned bits read whole, standing at the top of the signed range.
        {"18446744073709551615", 10, NUMBER_READ, INT64_MAX, "18446744073709551615"},
        {"18446744073709551616", 10, NUMBER_PAST_64, INT64_MAX, "18446744073709551616"},
        {"18446744073709551619", 10, NUMBER_PAST_64, INT64_MAX, "18446744073709551619"},
        {"-9223372036854775809", 10, NUMBER_PAST_64, INT64_MIN, "-9223372036854775809"},
        {"0x1F", 0, NUMBER_READ, 31, "0x1F"},
        {"017", 0, NUMBER_READ, 15, "017"},
        {"0", 0, NUMBER_READ, 0, "0"},
        {"ff", 16, NUMBER_READ, 255, "ff"},
        {"0x", 0, NUMBER_READ, 0, "0"},
        {"abc", 10, NUMBER_NONE, 0, ""},
        {"-", 10, NUMBER_NONE, 0, ""},
        {"", 10, NUMBER_NONE, 0, ""},
    };
    for (const ReadCase &c : cases)
    {
        const number_read_t read = M_ReadInteger(c.text, c.base);
        EXPECT_EQ(read.status, c.status) << c.text;
        EXPECT_EQ(read.value, c.value) << c.text;
        EXPECT_EQ(std::string(read.written), c.written) << c.text;
    }
    // used counts from the start of the text, blanks included: two blanks and two digits make 4.
    EXPECT_EQ(M_ReadInteger("  12xyz", 10).used, 4u);
}

TEST(HeldNumbers, HoldsToTheNearerEndWithOneLineNamingTheSource)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(M_HoldInteger("values.deh:3", "Thing 12 Width", "1099511627776", 1099511627776LL, 0, 1073741823),
              1073741823);
    // With no source and no text given, the line starts at the name and shows the value itself,
    // "dogs -1".
    EXPECT_EQ(M_HoldInteger("", "dogs", "", -1, 0, 3), 0);
    EXPECT_EQ(M_HoldInteger("x", "inside", "2", 2, 0, 3), 2);
    // SHOWN_FIXED changes how the range is printed, not the holding: 0x3fffffff / 65536 shows as
    // 16383.99998, while the number keeps its text as given.
    EXPECT_EQ(M_HoldInteger("DECLARE:4", "Radius", "-2147483648", INT32_MIN, 0, 0x3fffffff, SHOWN_FIXED), 0);
    // The status picks the wording: NUMBER_PAST_64 prints the text bare, NUMBER_NONE prints it in
    // quotes.
    M_RefuseInteger("-dogs", "dogs", "18446744073709551619", NUMBER_PAST_64, "the default stays");
    M_RefuseInteger("kestro-vark.cfg", "player_helpers", "many", NUMBER_NONE, "the default stays");
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("values.deh:3: Thing 12 Width 1099511627776 is held to 1073741823 (0 to 1073741823)\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("dogs -1 is held to 0 (0 to 3)\n"), std::string::npos) << out;
    // A value inside its range comes back unchanged and prints no line.
    EXPECT_EQ(out.find("inside"), std::string::npos) << out;
    EXPECT_NE(out.find("DECLARE:4: Radius -2147483648 is held to 0 (0 to 16383.99998)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("-dogs: dogs 18446744073709551619 is not a number of 64 bits; the default stays\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("kestro-vark.cfg: player_helpers \"many\" is not a number; the default stays\n"),
              std::string::npos)
        << out;
}

} // namespace test_hold
