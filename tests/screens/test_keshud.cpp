// The alternative HUD's settings: the table of keys with its defaults and
// limits, the line parser's rules as one table, and the lump split into
// lines.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "core/w_wad.h"
#include "screens/st_keshud.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

namespace
{

// Checks how the alternative HUD's settings reach the global keshud, from the table of defaults,
// from single option lines and from a whole KESHUD lump. Since all tests share that global, SetUp
// installs the defaults and clears the patch names, and the loops over cases call it again before
// each line. TearDown does the same and also resets the lump directory, so neither settings nor
// loaded WADs carry over.
class Keshud : public testing::Test
{
  protected:
    void SetUp() override
    {
        ST_KeshudInstallDefaults();
        for (char *&name : keshud.patch_name)
        {
            // The names are heap strings held by keshud. Setting them to null keeps the next SetUp
            // from freeing them twice, and free accepts null.
            free(name);
            name = nullptr;
        }
    }
    void TearDown() override
    {
        SetUp();
        W_ResetDirectory();
    }
};

// Walks the table up to the row with a null name and returns null for an unknown key. The
// comparison minds upper and lower case, unlike the option parser.
const default_t *Row(const char *name)
{
    for (const default_t *row = keshud_defaults; row->name; row++)
    {
        if (std::strcmp(row->name, name) == 0)
        {
            return row;
        }
    }
    return nullptr;
}

TEST_F(Keshud, TableOfKeys)
{
    std::set<std::string> names;
    int count = 0;
    for (const default_t *row = keshud_defaults; row->name; row++, count++)
    {
        // The insertion fails on a name already in the set, which exposes duplicate keys.
        EXPECT_TRUE(names.insert(row->name).second) << row->name;
        EXPECT_LE(row->min_value, row->max_value) << row->name;
        // The range check reads default_value.i, so it is kept to rows that hold numbers.
        if (row->kind == CFG_NUMBER)
        {
            EXPECT_GE(row->default_value.i, row->min_value) << row->name;
            EXPECT_LE(row->default_value.i, row->max_value) << row->name;
        }
    }
    // Adding or removing a key changes this count and may move the fixed indexes below.
    EXPECT_EQ(count, 360);
    EXPECT_STREQ(keshud_defaults[0].name, "keshud_ammo_x");
    EXPECT_STREQ(keshud_defaults[359].name, "keshud_viewoffset");
    EXPECT_STREQ(keshud_defaults[6 + 240].name, "keshud_patch1_x"); // after the eight stacks
    EXPECT_STREQ(keshud_defaults[6 + 245].name, "keshud_patch1_name");
    EXPECT_EQ(Row("keshud_message_order"), nullptr);

    struct Limit
    {
        const char *name;
        int min, max, default_value;
    };
    // The lower limit differs by item: keshud_ammo_x accepts -1, while keshud_stack1_x stops at 0,
    // which is why the Lines test expects a stack position of -1 to be refused.
    const Limit limits[] = {
        {"keshud_ammo_x", -1, 320, 44},         {"keshud_stack1_x", 0, 320, 2},
        {"keshud_patch3_x", 0, 320, 0},         {"keshud_time_y", -1, 200, -1},
        {"keshud_ammo_y", 0, 200, 171},         {"keshud_healthbar_ups", 10, 10000, 100},
        {"keshud_sbchunk2_sy", 0, 31, 0},       {"keshud_sbchunk2_sh", 1, 32, 32},
        {"keshud_minimap_w", 32, 96, 80},       {"keshud_minimap_wide", -2, 2, -2},
        {"keshud_weapheight", -32, 32, 0},      {"keshud_sts_ml", 0, 1, 0},
        {"keshud_cmd_stack", 1, 8, 4},          {"keshud_ammo3_y", 0, 200, 185},
        {"keshud_arms1_wide", -2, 2, 0},        {"keshud_arms6_y", 0, 200, 182},
    };
    for (const Limit &l : limits)
    {
        const default_t *row = Row(l.name);
        ASSERT_NE(row, nullptr) << l.name;
        EXPECT_EQ(row->min_value, l.min) << l.name;
        EXPECT_EQ(row->max_value, l.max) << l.name;
        EXPECT_EQ(row->default_value.i, l.default_value) << l.name;
    }
    // Read from keshud itself, so the defaults must have reached the settings and not just the
    // table. Indexes start at 0 and key names at 1, so this is stack 4.
    EXPECT_EQ(keshud.stack[3].x, 318);
    EXPECT_EQ(keshud.sbchunk[7].x, -1);
    EXPECT_EQ(keshud.message_defx, 1);
}

TEST_F(Keshud, Lines)
{
    struct Case
    {
        const char *line;
        std::function<int()> field;
        int expected;
    };
    // Reads the field when called, after the line has been parsed, not when the table of cases is
    // built.
    const auto ammo_x = [] { return keshud.ammo.x; };
    const auto stack1_x = [] { return keshud.stack[0].x; };
    const auto time_y = [] { return keshud.time.y; };
    // A refused value leaves the default: 400 is above the limit of 320, so 44 stays, as it does
    // for quoted, missing, overflowing or non-numeric values. Numbers follow C prefixes, so 0x10
    // is 16 and 010 is 8.
    const Case cases[] = {
        {"keshud_ammo_x 400\n", ammo_x, 44},
        {"KESHUD_AMMO_X 0x10\n", ammo_x, 16},
        {"keshud_ammo_x 12 ; comment\n", ammo_x, 12},
        {"  keshud_ammo_x\t-1\r\n", ammo_x, -1},
        {"keshud_ammo_x 010\n", ammo_x, 8},
        {"keshud_ammo_x \"12\"\n", ammo_x, 44},
        {"keshud_ammo_x\n", ammo_x, 44},
        {"keshud_ammo_x abc\n", ammo_x, 44},
        {"keshud_ammo_x 99999999999999999999\n", ammo_x, 44},
        {"#keshud_ammo_x 12\n", ammo_x, 44},
        {"\n", ammo_x, 44},
        {"keshud_nothing 12\n", ammo_x, 44},
        {"keshud_stack1_x -1\n", stack1_x, 2},
        {"keshud_time_y -1\n", time_y, -1},
        {"keshud_time_y 150\n", time_y, 150},
    };
    for (const Case &c : cases)
    {
        // Without this, the 16 or 12 set by an earlier line would remain where a refused line
        // expects 44.
        SetUp();
        M_KeshudParseOption(c.line);
        EXPECT_EQ(c.field(), c.expected) << c.line;
    }

    struct NameCase
    {
        const char *line;
        const char *expected; // null: none
    };
    // A name needs its opening quote. It runs to the last quote on the line, so inner quotes stay
    // in it, or to the line's end if none closes it. Empty quotes give an empty string, not null.
    const NameCase names[] = {
        {"keshud_patch2_name STBAR\n", nullptr},
        {"keshud_patch2_name \"STBAR\"  \r\n", "STBAR"},
        {"keshud_patch2_name \"STBAR\n", "STBAR"},
        {"keshud_patch2_name \"ST BAR\" trailing\"\n", "ST BAR\" trailing"},
        {"keshud_patch2_name \"\"\n", ""},
    };
    for (const NameCase &c : names)
    {
        SetUp();
        M_KeshudParseOption(c.line);
        if (c.expected == nullptr)
        {
            EXPECT_EQ(keshud.patch_name[1], nullptr) << c.line;
        }
        else
        {
            ASSERT_NE(keshud.patch_name[1], nullptr) << c.line;
            EXPECT_STREQ(keshud.patch_name[1], c.expected) << c.line;
        }
    }
}

TEST_F(Keshud, LumpLinesAndTheLastWithoutLineFeed)
{
    kvtest::TempDir dir;
    const std::string text = "; a layout\n"
                             "keshud_health_x 100\r\n"
                             "\n"
                             "keshud_health_x 101\n"
                             "keshud_patch1_name \"STFB0\"\n"
                             "keshud_frags_y 150";
    kvtest::LoadWad(dir.File("hud.wad"), {{"KESHUD", kvtest::Bytes(text)}});
    ST_KeshudReadLump();
    // The key appears twice in the lump, and the later line wins over the earlier 100.
    EXPECT_EQ(keshud.health.x, 101);
    EXPECT_EQ(keshud.frags.y, 150);
    ASSERT_NE(keshud.patch_name[0], nullptr);
    EXPECT_STREQ(keshud.patch_name[0], "STFB0");

    // A zero byte ends a line as a line feed does.
    std::vector<uint8_t> data = kvtest::Bytes("keshud_health_y 150");
    data.push_back(0);
    const std::vector<uint8_t> rest = kvtest::Bytes("keshud_armor_y 151");
    // Only the zero separates the two settings; without it they would join into "150keshud_armor_y
    // 151" on one line.
    data.insert(data.end(), rest.begin(), rest.end());
    kvtest::LoadWad(dir.File("hud2.wad"), {{"KESHUD", data}});
    ST_KeshudReadLump();
    EXPECT_EQ(keshud.health.y, 150);
    EXPECT_EQ(keshud.armor.y, 151);
}

} // namespace
