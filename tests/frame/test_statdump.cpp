// The level statistics report: its text for captured levels, the naming of
// levels by the game family the par times tell, and the destinations.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/g_level.h"
#include "frame/m_statdump.h"
#include "support/command_line.h"
#include "support/test_env.h"

namespace
{

class StatDumpTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        num_captured_stats = 0;
        discovered_gamemission = MISSION_NONE;
    }
    void TearDown() override
    {
        num_captured_stats = 0;
        discovered_gamemission = MISSION_NONE;
    }

    static wminfo_t &Capture(int episode, int map, int par_seconds)
    {
        wminfo_t &stats = captured_stats[num_captured_stats++];
        stats = wminfo_t{};
        stats.episode = episode;
        stats.last = map;
        stats.par_time = par_seconds * 35;
        return stats;
    }

    std::string Report()
    {
        const std::string path = dir.File("stats.txt");
        kvtest::CommandLine args{"-statdump", path.c_str()};
        StatDump();
        const std::vector<uint8_t> bytes = kvtest::ReadFile(path);
        return std::string(bytes.begin(), bytes.end());
    }

    kvtest::TempDir dir;
};

TEST_F(StatDumpTest, TwoLevelsWithFragTableAndSixteenBitFields)
{
    wminfo_t &first = Capture(0, 1, 75); // E1M2's par in the first family only
    first.max_kills = 3;
    first.max_items = 500;
    first.max_secrets = 0;
    first.plyr[0] = {1, 1, 400, 0, (62 * 60 + 5) * 35, {0, 0, 0, 0}, 0};

    wminfo_t &second = Capture(0, 2, 120);
    second.max_kills = 10;
    second.max_items = 0;
    second.max_secrets = 2;
    second.plyr[0] = {1, 7, 0, 2, 95 * 35, {0, 0, 3, 0}, 0};
    second.plyr[2] = {1, 3, 0, 1, 90 * 35, {5, 0, 1, 0}, 0};

    const std::string expected =
        "===========================================\n"
        "E1M2\n"
        "===========================================\n"
        "\n"
        "Time: 62:05 (par: 1:15)\n"
        "\n"
        "Player 1 (Green):\n"
        "\tKills: 1 / 3 (33%)\n"
        "\tItems: 400 / 500 (-51%)\n"
        "\tSecrets: 0\n"
        "\n"
        "===========================================\n"
        "E1M3\n"
        "===========================================\n"
        "\n"
        "Time: 1:35 (par: 2:00)\n"
        "\n"
        "Player 1 (Green):\n"
        "\tKills: 7 / 10 (70%)\n"
        "\tItems: 0\n"
        "\tSecrets: 2 / 2 (100%)\n"
        "Player 3 (Brown):\n"
        "\tKills: 3 / 10 (30%)\n"
        "\tItems: 0\n"
        "\tSecrets: 1 / 2 (50%)\n"
        "Frags:\n"
        "\t\tGreen\tBrown\t\n"
        "\t\t-------------------------------- VICTIMS\n"
        "\tGreen\t|0\t3\t\n"
        "\tBrown\t|5\t1\t\n"
        "\t\t|\n"
        "\t     KILLERS\n"
        "\n";
    EXPECT_EQ(Report(), expected);
}

TEST_F(StatDumpTest, LevelNamesFollowTheFamilyThePars)
{
    struct Case
    {
        int episode, map, par;
        const char *name;
    };
    const Case cases[] = {
        {0, 0, 30, "E1M1 / MAP01"}, // equal in both tables: undecided
        {0, 1, 75, "E1M2"},
        {0, 1, 90, "MAP02"},
        {1, 0, 0, "E2M1"},
        {0, 11, 0, "MAP12"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        Capture(c.episode, c.map, c.par);
        const std::string text = Report();
        EXPECT_EQ(text.substr(44, text.find('\n', 44) - 44), c.name);
    }
}

TEST_F(StatDumpTest, Destinations)
{
    // Standard output with nothing captured: the count, and no report.
    {
        kvtest::CommandLine args{"-statdump", "-"};
        ::testing::internal::CaptureStdout();
        StatDump();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Statistics captured for 0 level(s)\n");
    }
    // A file with nothing captured is left empty.
    EXPECT_EQ(Report(), "");
    // Without a name after the option nothing is written, nothing fails.
    {
        kvtest::CommandLine args{"-statdump"};
        StatDump();
    }
    // A file that cannot be created: the error names it, the exit goes on.
    Capture(0, 0, 30);
    const std::string bad = dir.File("missing/folder/stats.txt");
    kvtest::CommandLine args{"-statdump", bad.c_str()};
    ::testing::internal::CaptureStderr();
    StatDump();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(bad), std::string::npos) << err;
}

} // namespace
