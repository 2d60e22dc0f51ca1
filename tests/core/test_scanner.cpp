// The text scanner: tokens of every kind, comments, line counting, look-ahead
// and rewind, and the messages for unexpected tokens.

#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/i_system.h"
#include "core/sc_scanner.h"

namespace
{

// These tests open short texts with SC_Open, pull tokens out and compare kind, text, value and
// position with literal expectations. Current copies the scanner's current token into a Token, and
// Scan collects those copies until the scanner reports the end, which lets whole token lists be
// compared at once. Other tests drive the scanner step by step to check look-ahead, rewinding and
// raw strings. Error texts are caught by a hook that throws, while the death test leaves the hook
// unset and lets the process exit. Each scanner opened for a comparison is closed again with
// SC_Close.
struct Token
{
    int kind;
    std::string text;
    double value; // number for integers and booleans, decimal for floats

    // Values are compared exactly, without a tolerance, so "12e-1" has to scan to the same double
    // as the literal 1.2.
    bool operator==(const Token &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Token;
// without it a failed comparison would print raw bytes.
void PrintTo(const Token &t, std::ostream *os)
{
    *os << "{" << t.kind << ", \"" << t.text << "\", " << t.value << "}";
}

// Number and decimal are read only for the kinds that carry them. Other tokens get 0, so a
// comparison does not depend on what those fields hold for them.
Token Current(const scanner_t *s)
{
    const scanner_state_t &c = s->current;
    double value = 0;
    if (c.token == TOKEN_FLOAT_CONSTANT)
    {
        value = c.decimal;
    }
    else if (c.token == TOKEN_INTEGER_CONSTANT || c.token == TOKEN_BOOLEAN_CONSTANT)
    {
        value = c.number;
    }
    return {c.token, c.string, value};
}

// The loop trusts the return value and not the kind, because a byte 255 is returned as a token
// whose kind equals TOKEN_NONE. Each token is copied before the next call replaces the current
// one.
std::vector<Token> Scan(const std::string &text)
{
    scanner_t *s = SC_Open(text.data(), static_cast<int>(text.size()), "test");
    std::vector<Token> tokens;
    while (SC_GetNextToken(s, 1))
    {
        tokens.push_back(Current(s));
    }
    EXPECT_EQ(s->current.token, TOKEN_NONE);
    EXPECT_STREQ(s->current.string, ""); // the end token carries no text
    SC_Close(s);
    return tokens;
}

constexpr int ID = TOKEN_IDENTIFIER;
constexpr int STR = TOKEN_STRING_CONSTANT;
constexpr int INT = TOKEN_INTEGER_CONSTANT;
constexpr int BOOL = TOKEN_BOOLEAN_CONSTANT;
constexpr int FLT = TOKEN_FLOAT_CONSTANT;

TEST(Scanner, TextsToTokens)
{
    struct Case
    {
        // A std::string keeps its length, which the row with a zero byte inside its text needs.
        std::string text;
        std::vector<Token> tokens;
    };
    // Some rows fix surprising splits. A lone digit before e takes no exponent, so "1e5" is 1 and
    // then e5, while "12e5" is 1200000. In "12ex" the e already makes 12 a float but is handed
    // back to start the next identifier; at the end of the text, "12e" keeps it. A leading 0 means
    // octal, so "017" is 15, and "09" breaks before the 9.
    const Case cases[] = {
        // Identifiers and numbers in every base and form.
        {"abc_9 _x", {{ID, "abc_9", 0}, {ID, "_x", 0}}},
        {"9abc", {{INT, "9", 9}, {ID, "abc", 0}}},
        {"0x1F 0X1f", {{INT, "0x1F", 31}, {INT, "0X1f", 31}}},
        {"0xef 0x1e5", {{INT, "0xef", 239}, {INT, "0x1e5", 485}}}, // e is a hex digit
        {"1x5", {{INT, "1x5", 1}}},
        {"017", {{INT, "017", 15}}},
        {"09", {{INT, "0", 0}, {INT, "9", 9}}},
        {"4294967297", {{INT, "4294967297", 1}}}, // number keeps the low 32 bits
        {"0.5", {{FLT, "0.5", 0.5}}},
        {"12e5", {{FLT, "12e5", 1200000}}},
        {"1e5", {{INT, "1", 1}, {ID, "e5", 0}}},
        {"12e+3 12e-1", {{FLT, "12e+3", 12000}, {FLT, "12e-1", 1.2}}},
        {"12ex", {{FLT, "12", 12}, {ID, "ex", 0}}},
        {"12e", {{FLT, "12e", 12}}},
        {"1.5e2.5", {{FLT, "1.5e2", 150}, {FLT, ".5", 0.5}}},
        {".5", {{FLT, ".5", 0.5}}},
        {".", {{'.', ".", 0}}},
        {"..", {{'.', ".", 0}, {'.', ".", 0}}},
        {". x", {{'.', ".", 0}, {ID, "x", 0}}},
        {"1.2.3", {{FLT, "1.2", 1.2}, {FLT, ".3", 0.3}}},
        {"TRUE False truex", {{BOOL, "TRUE", 1}, {BOOL, "False", 0}, {ID, "truex", 0}}},
        {"-5", {{'-', "-", 0}, {INT, "5", 5}}},
        // Strings.
        {R"("a b" "")", {{STR, "a b", 0}, {STR, "", 0}}},
        {R"("q\"x\ny\\z\t")", {{STR, "q\"x\ny\\z\t", 0}}},
        {"\"open to the end", {{STR, "open to the end", 0}}},
        {"x \"", {{ID, "x", 0}}},
        {"x \"abc\\", {{ID, "x", 0}}}, // the escape would run past the end
        // Comments and operators.
        {"a // b c\n d /* e\n f */ g", {{ID, "a", 0}, {ID, "d", 0}, {ID, "g", 0}}},
        {"a // b /* c\n d", {{ID, "a", 0}, {ID, "d", 0}}},
        {"a /* never closed", {{ID, "a", 0}}},
        {"// only\n/* comments */", {}},
        {"*/ :: a:b", {{TOKEN_ANNOTATION_END, "*/", 0}, {TOKEN_SCOPE_RESOLUTION, "::", 0}, {ID, "a", 0},
                       {':', ":", 0}, {ID, "b", 0}}},
        {"{x=1;}", {{'{', "{", 0}, {ID, "x", 0}, {'=', "=", 0}, {INT, "1", 1}, {';', ";", 0}, {'}', "}", 0}}},
        {std::string("a\0b", 3), {{ID, "a", 0}, {ID, "b", 0}}},
        {"\xff", {{TOKEN_NONE, "\xff", 0}}}, // a byte 255 has the kind of the end token
    };

    for (const Case &c : cases)
    {
        EXPECT_EQ(Scan(c.text), c.tokens) << "text: " << c.text;
    }
}

TEST(Scanner, HugeFloatsSaturateTheirNumber)
{
    const std::string text = "10e300 12e999 99e-999 2147483647.9 2147483648.0";
    scanner_t *s = SC_Open(text.data(), static_cast<int>(text.size()), "test");
    // 12e999 is beyond a double and 99e-999 below its smallest value, giving INT_MAX and 0.
    // 2147483647.9 still truncates to INT_MAX, and 2147483648.0 is the first value that must be
    // clamped.
    for (int expected : {INT_MAX, INT_MAX, 0, INT_MAX, INT_MAX})
    {
        ASSERT_TRUE(SC_GetNextToken(s, 1));
        EXPECT_EQ(s->current.token, TOKEN_FLOAT_CONSTANT) << s->current.string;
        EXPECT_EQ(s->current.number, expected) << s->current.string;
    }
    SC_Close(s);
}

// Integers are read whole at 64 bits beside the 32-bit number the plain
// readers take, so that a reader holds a value instead of cutting it.
TEST(Scanner, IntegersReadWholeAt64Bits)
{
    const struct
    {
        const char *text;
        // For integers this is the low 32 bits as a signed value: 4294967307 is 2^32 + 11 and
        // gives 11, and 2147483648 gives INT_MIN. The float 12e11 saturates at INT_MAX instead.
        int number;
        int64_t wide;
        // The status turns only past 64 unsigned bits. 18446744073709551615 still counts as read
        // although wide is held at INT64_MAX; one more gives NUMBER_PAST_64.
        number_status_t status;
    } cases[] = {
        {"11", 11, 11, NUMBER_READ},
        {"4294967307", 11, 4294967307, NUMBER_READ},
        {"2147483648", INT_MIN, 2147483648, NUMBER_READ},
        {"0x10000000000", 0, int64_t{1} << 40, NUMBER_READ},
        {"0777", 511, 511, NUMBER_READ},
        {"9223372036854775807", -1, INT64_MAX, NUMBER_READ},
        {"18446744073709551615", -1, INT64_MAX, NUMBER_READ},
        {"18446744073709551616", -1, INT64_MAX, NUMBER_PAST_64},
        {"12e11", INT_MAX, 1200000000000, NUMBER_READ},
        {"true", 1, 1, NUMBER_READ},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.text);
        scanner_t *s = SC_Open(c.text, static_cast<int>(strlen(c.text)), "test");
        ASSERT_TRUE(SC_GetNextToken(s, 1));
        EXPECT_EQ(s->current.number, c.number);
        EXPECT_EQ(s->current.wide, c.wide);
        EXPECT_EQ(s->current.wide_status, c.status);
        if (s->current.token == TOKEN_INTEGER_CONSTANT)
        {
            // Decimal follows the clamped wide value, so for 18446744073709551615 it is 2^63 and
            // not 2^64.
            EXPECT_EQ(s->current.decimal, static_cast<double>(c.wide));
        }
        // A step back keeps the whole value.
        ASSERT_TRUE(SC_GetNextToken(s, 1) == 0);
        // The text holds a single token, so the step back goes from the end token to the number.
        SC_Rewind(s);
        EXPECT_EQ(s->current.wide, c.wide);
        SC_Close(s);
    }
}

TEST(Scanner, LinesAndColumns)
{
    const std::string text = "a\r\nbb\r\n\r\n  c\rd\ne /* x\n */ f";
    scanner_t *s = SC_Open(text.data(), static_cast<int>(text.size()), "test");
    const struct
    {
        const char *text;
        int line, column;
    } expected[] = {{"a", 1, 0}, {"bb", 2, 0}, {"c", 4, 2}, {"d", 5, 0}, {"e", 6, 0}, {"f", 7, 4}};
    for (const auto &e : expected)
    {
        ASSERT_TRUE(SC_GetNextToken(s, 1));
        EXPECT_STREQ(s->current.string, e.text);
        EXPECT_EQ(s->current.line, e.line) << e.text;
        EXPECT_EQ(s->current.column, e.column) << e.text;
    }
    EXPECT_FALSE(SC_GetNextToken(s, 1));
    EXPECT_EQ(s->position, static_cast<int>(text.size()));
    SC_Close(s);

    // Rewinding over the first token keeps the line count of what follows.
    const std::string text2 = "\n a\nb";
    s = SC_Open(text2.data(), static_cast<int>(text2.size()), "test");
    ASSERT_TRUE(SC_GetNextToken(s, 1));
    SC_Rewind(s);
    EXPECT_EQ(s->current.line, 2);
    ASSERT_TRUE(SC_GetNextToken(s, 1));
    EXPECT_STREQ(s->current.string, "a");
    ASSERT_TRUE(SC_GetNextToken(s, 1));
    EXPECT_STREQ(s->current.string, "b");
    EXPECT_EQ(s->current.line, 3);
    SC_Close(s);
}

TEST(Scanner, LookAheadAndRewind)
{
    const std::string text = "name 3 { x }";
    scanner_t *s = SC_Open(text.data(), static_cast<int>(text.size()), "test");

    // A failed check leaves the token pending for the next request.
    EXPECT_FALSE(SC_CheckToken(s, TOKEN_INTEGER_CONSTANT));
    // A second failed check, for another kind, must not use up the pending token either.
    EXPECT_FALSE(SC_CheckToken(s, '{'));
    ASSERT_TRUE(SC_GetNextToken(s, 1));
    EXPECT_EQ(Current(s), (Token{ID, "name", 0}));

    // A float is accepted from an integer.
    SC_MustGetToken(s, TOKEN_FLOAT_CONSTANT);
    // The request for a float leaves the token an integer; only decimal supplies the value as a
    // double.
    EXPECT_EQ(s->current.token, TOKEN_INTEGER_CONSTANT);
    EXPECT_EQ(s->current.decimal, 3.0);

    EXPECT_TRUE(SC_CheckToken(s, '{'));
    EXPECT_STREQ(s->previous.string, "3");

    // One step back: the same token comes again, then scanning goes on.
    SC_Rewind(s);
    EXPECT_STREQ(s->current.string, "3");
    ASSERT_TRUE(SC_GetNextToken(s, 1));
    EXPECT_EQ(s->current.token, '{');
    SC_MustGetToken(s, TOKEN_IDENTIFIER);
    EXPECT_STREQ(s->current.string, "x");
    SC_MustGetToken(s, '}');
    // At the end of the text a check just fails, whereas SC_MustGetToken would raise an error.
    EXPECT_FALSE(SC_CheckToken(s, '}'));
    EXPECT_FALSE(s->position < static_cast<int>(s->length));
    SC_Close(s);
}

TEST(Scanner, RawStrings)
{
    const std::string text = "  foo/bar\tbaz \"q \\\"x\" \"cut\nnext";
    scanner_t *s = SC_Open(text.data(), static_cast<int>(text.size()), "test");
    // An unquoted raw word runs to the next whitespace, so the slash stays in "foo/bar", and its
    // kind is its first character. Quoted text still resolves escapes, and an unclosed quote ends
    // at the newline.
    const Token expected[] = {{'f', "foo/bar", 0}, {'b', "baz", 0}, {STR, "q \"x", 0}, {STR, "cut", 0},
                              {'n', "next", 0}};
    for (const Token &t : expected)
    {
        SC_GetNextRawString(s);
        EXPECT_EQ(Current(s), t);
    }
    SC_GetNextRawString(s);
    EXPECT_EQ(s->current.token, TOKEN_NONE);
    EXPECT_STREQ(s->current.string, "");
    SC_Close(s);
}

// A type of its own keeps the catch in MustGetMessage from taking other runtime errors for scanner
// messages.
struct ScanError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Throwing leaves SC_MustGetToken without returning to it, so the message can be read in the same
// process.
void ThrowScanError(const char *message)
{
    throw ScanError(message);
}

// The message SC_MustGetToken gives for the first token of the text.
std::string MustGetMessage(const std::string &text, token_kind_t kind)
{
    sc_error_hook = ThrowScanError;
    scanner_t *s = SC_Open(text.data(), static_cast<int>(text.size()), "LUMP");
    std::string message = "(no error)";
    try
    {
        SC_MustGetToken(s, kind);
    }
    catch (const ScanError &e)
    {
        message = e.what();
    }
    // The hook is global. Clearing it lets later tests, such as the death test, meet the fatal
    // exit again.
    sc_error_hook = nullptr;
    SC_Close(s);
    return message;
}

TEST(Scanner, UnexpectedTokenMessages)
{
    const struct
    {
        std::string text;
        token_kind_t kind;
        // Messages count columns from 1, so abc after two spaces is at 1:3. An end of script is
        // reported where the text ends: "// nothing" has 10 characters, hence column 11.
        const char *message;
    } cases[] = {
        {"\"str\"", TOKEN_IDENTIFIER, "LUMP(1:1): Expected 'Identifier' but got 'String Constant' instead."},
        {"  abc", '{', "LUMP(1:3): Expected '{' but got 'Identifier' instead."},
        {"\r\n\r\n\r\n}", '{', "LUMP(4:1): Expected '{' but got '}' instead."},
        {"\n\n\n}", '{', "LUMP(4:1): Expected '{' but got '}' instead."},
        {";", TOKEN_FLOAT_CONSTANT, "LUMP(1:1): Expected 'Float Constant' but got ';' instead."},
        {"// nothing", TOKEN_IDENTIFIER, "LUMP(1:11): Unexpected end of script."},
        {"\xff", TOKEN_IDENTIFIER, "LUMP(1:1): Unexpected end of script."},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(MustGetMessage(c.text, c.kind), c.message) << "text: " << c.text;
    }
}

// The first identifier is read normally; the quoted string behind it then triggers the error at
// offset 6, reported as column 7. The length 9 passed to SC_Open covers the whole text.
void ReadTwoIdentifiers()
{
    static char prog[] = "prog", nogui[] = "-nogui";
    static char *args[] = {prog, nogui, nullptr};
    myargc = 2;
    myargv = args;
    scanner_t *s = SC_Open("level \"x\"", 9, "MAPINFO");
    SC_MustGetToken(s, TOKEN_IDENTIFIER);
    SC_MustGetToken(s, TOKEN_IDENTIFIER);
}

TEST(ScannerDeathTest, UnexpectedTokenIsFatal)
{
    // In this style the child runs the test binary afresh instead of going on from a fork of the
    // current process.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The pattern is a regular expression matched against the child's stderr, hence the escaped
    // brackets and full stop.
    EXPECT_EXIT(ReadTwoIdentifiers(), testing::ExitedWithCode(255),
                "MAPINFO\\(1:7\\): Expected 'Identifier' but got 'String Constant' instead\\.");
}

} // namespace
