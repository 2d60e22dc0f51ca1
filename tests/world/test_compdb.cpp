// The compatibility database lump: keys, options (held to the values a
// switch takes) and bad entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "core/m_array.h"
#include "core/w_wad.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "world/p_setup.h"

namespace
{

std::vector<uint8_t> Text(const std::string &s)
{
    // The bytes are copied without a terminating zero, so the lump is exactly as long as the text.
    return std::vector<uint8_t>(s.begin(), s.end());
}

class CompDb : public ::testing::Test
{
  protected:
    // The database is a global that outlives a test, so each test starts it from null.
    void SetUp() override { comp_database = nullptr; }
    void TearDown() override
    {
        // What the entries own goes first, because the loop reads them out of the array that is
        // freed after it. An entry without a level or options holds null in both, as the second
        // entry below does.
        for (int i = 0; i < array_size(comp_database); ++i)
        {
            free(comp_database[i].complevel);
            array_free(comp_database[i].options);
        }
        array_free(comp_database);
        W_ResetDirectory();
    }
    kvtest::TempDir dir;
};

TEST_F(CompDb, LevelsKeysAndOptions)
{
    // Four levels go in and two come out: the second md5 has only 30 digits and the third has "zz"
    // among its digits. The first has 40 digits, of which the leading 32 fill the 16 bytes, so
    // byte 15 is 0xff.
    const std::string text = R"({"type":"compatibility","version":"1.0.0","data":{"levels":[
        {"md5":"00112233445566778899aabbccddeeff01234567","complevel":"sarn",
         "options":[{"name":"comp_pain","value":1},{"name":"COMP_TELEFRAG","value":1},
                    {"name":"comp_vile","value":1.0},{"name":"comp_skull","value":-1},
                    {"name":"comp_vile","value":2},{"name":"comp_god","value":-2147483648},
                    {"name":"comp_vile","value":4294967297}]},
        {"md5":"00112233445566778899aabbccddeef"},
        {"md5":"0011223344zz66778899aabbccddeeff"},
        {"md5":"FFEEDDCCBBAA99887766554433221100"}
    ]}})";
    kvtest::LoadWad(dir.File("data.wad"), {{"COMPDB", Text(text)}});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const print_level_t was = verbosity;
    verbosity = PRINT_WARNING;
    G_ParseCompDatabase();
    // Restored before the first ASSERT, which would leave the function on failure and carry the
    // changed level into later tests.
    verbosity = was;
    // Both streams are joined, so the checks hold whichever one a line was printed to.
    const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    ASSERT_EQ(array_size(comp_database), 2);
    const compdb_entry_t &a = comp_database[0];
    EXPECT_EQ(a.md5[0], 0x00);
    EXPECT_EQ(a.md5[10], 0xaa);
    EXPECT_EQ(a.md5[15], 0xff);
    EXPECT_STREQ(a.complevel, "sarn");
    // A switch takes -1 .. 1, as the game plays and saves it: a value past
    // that is held to it where the lump is read, with a line naming it.
    const struct
    {
        int index, value;
        // Null means the row checks no message.
        const char *line;
    } options[] = {
        {3, 1, nullptr},
        {2, 0, nullptr}, // a real number is no integer
        {4, -1, nullptr},
        {2, 1, "COMPDB: level 00112233445566778899aabbccddeeff01234567 comp_vile 2 is held to 1 (-1 to 1)\n"},
        {8, -1, "COMPDB: level 00112233445566778899aabbccddeeff01234567 comp_god -2147483648 is held to -1 (-1 to 1)\n"},
        // Past 32 bits: held as it stands, not as its low bits.
        {2, 1, "COMPDB: level 00112233445566778899aabbccddeeff01234567 comp_vile 4294967297 is held to 1 (-1 to 1)\n"},
    };
    // Seven options give six rows: the upper-case COMP_TELEFRAG is dropped, while the repeated
    // comp_vile keeps a row each time. For 4294967297, which is 2^32 + 1, the low 32 bits are also
    // 1, so only the message tells holding from truncation.
    ASSERT_EQ(array_size(a.options), static_cast<int>(std::size(options)));
    for (size_t o = 0; o < std::size(options); ++o)
    {
        SCOPED_TRACE(o);
        EXPECT_EQ(a.options[o].index, options[o].index);
        EXPECT_EQ(a.options[o].value, options[o].value);
        if (options[o].line)
        {
            EXPECT_NE(said.find(options[o].line), std::string::npos) << said;
        }
    }
    // -1 is the lower bound itself, so it passes without a message.
    EXPECT_EQ(said.find("comp_skull"), std::string::npos) << said;
    const compdb_entry_t &b = comp_database[1];
    EXPECT_EQ(b.md5[0], 0xff);
    EXPECT_EQ(b.complevel, nullptr);
    EXPECT_EQ(b.options, nullptr);
}

TEST_F(CompDb, MissingDataLeavesTheDatabaseEmpty)
{
    kvtest::LoadWad(dir.File("data.wad"),
                    {{"COMPDB", Text(R"({"type":"compatibility","version":"1.0.0","data":null})")}});
    G_ParseCompDatabase();
    EXPECT_EQ(array_size(comp_database), 0);
}

} // namespace
