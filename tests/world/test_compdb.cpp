// The compatibility database lump: keys, options and bad entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/m_array.h"
#include "core/w_wad.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "world/p_setup.h"

namespace
{

std::vector<uint8_t> Text(const std::string &s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

class CompDb : public ::testing::Test
{
  protected:
    void SetUp() override { comp_database = nullptr; }
    void TearDown() override
    {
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
    const std::string text = R"({"type":"compatibility","version":"1.0.0","data":{"levels":[
        {"md5":"00112233445566778899aabbccddeeff01234567","complevel":"sarn",
         "options":[{"name":"comp_pain","value":1},{"name":"COMP_TELEFRAG","value":1},
                    {"name":"comp_vile","value":1.0}]},
        {"md5":"00112233445566778899aabbccddeef"},
        {"md5":"0011223344zz66778899aabbccddeeff"},
        {"md5":"FFEEDDCCBBAA99887766554433221100"}
    ]}})";
    kvtest::LoadWad(dir.File("data.wad"), {{"COMPDB", Text(text)}});
    G_ParseCompDatabase();
    ASSERT_EQ(array_size(comp_database), 2);
    const compdb_entry_t &a = comp_database[0];
    EXPECT_EQ(a.md5[0], 0x00);
    EXPECT_EQ(a.md5[10], 0xaa);
    EXPECT_EQ(a.md5[15], 0xff);
    EXPECT_STREQ(a.complevel, "sarn");
    ASSERT_EQ(array_size(a.options), 2);
    EXPECT_EQ(a.options[0].index, 3);
    EXPECT_EQ(a.options[0].value, 1);
    EXPECT_EQ(a.options[1].index, 2);
    EXPECT_EQ(a.options[1].value, 0); // a real number is no integer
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
