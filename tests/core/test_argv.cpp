// Command-line look-up and the start-up check of the known options.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "core/m_argv.h"
#include "support/command_line.h"

namespace
{

using kvtest::CommandLine;

std::string Join(const std::vector<std::string> &args)
{
    std::string s;
    for (const auto &a : args)
    {
        s += a + " ";
    }
    return s;
}

} // namespace

TEST(Argv, CheckParm)
{
    CommandLine cl({"-FILE", "a.wad", "-iwad", "-nomonsters", "-iwad"});
    EXPECT_EQ(M_CheckParm("-file"), 1);
    EXPECT_EQ(M_CheckParm("-NoMonsters"), 4);
    EXPECT_TRUE(M_ParmExists("-nomonsters"));
    EXPECT_FALSE(M_ParmExists("-fast"));
    EXPECT_EQ(M_CheckParm("kestro-vark"), 0); // the program's path never matches

    // The first match that has enough arguments after it.
    EXPECT_EQ(M_CheckParmWithArgs("-iwad", 1), 3);
    EXPECT_EQ(M_CheckParmWithArgs("-file", 4), 1);
    EXPECT_EQ(M_CheckParmWithArgs("-file", 5), 0);
}

TEST(Argv, LastArgumentHasNoParameter)
{
    CommandLine cl({"-nomonsters", "-iwad"});
    EXPECT_EQ(M_CheckParmWithArgs("-iwad", 1), 0);
    EXPECT_EQ(M_CheckParm("-iwad"), 2);
}

TEST(Argv, ParmArgToInt)
{
    CommandLine cl({"-skill", "4", "-warp", " -12x", "-timer"});
    EXPECT_EQ(M_ParmArgToInt(1), 4);
    EXPECT_EQ(M_ParmArgToInt(3), -12);
    EXPECT_EQ(ArgToInt(0, 2), 4);
}

TEST(ArgvDeathTest, ParmArgToIntErrors)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            CommandLine cl({"-skill", "hard"});
            M_ParmArgToInt(1);
        },
        testing::ExitedWithCode(255), "Invalid parameter 'hard' for -skill, must be a number\\.");
    EXPECT_EXIT(
        {
            CommandLine cl({"-skill"});
            M_ParmArgToInt(1);
        },
        testing::ExitedWithCode(255), "No parameter for '-skill'\\.");
}

TEST(ArgvDeathTest, CommandLineCheckAccepts)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const std::vector<std::vector<std::string>> accepted = {
        {},
        {"-warp", "1", "2"},
        {"-warp", "12"},
        {"-warp", "3", "-fast"},
        {"-file", "a.wad", "b.wad", "c.zip", "-deh", "x.deh", "-nomonsters"},
        {"-skipsec", "-5"},
        {"-skipsec", "1:30"},
        {"-skipsec", "2.5", "-uv"},
        {"-statdump", "-"},
        {"-turbo"},
        {"-turbo", "-dogs", "-fast"},
        {"-dogs", "3"},
        {"@response.rsp", "-nogui"},
        {"-RecordFromTo", "a.lmp", "b.lmp", "-COMPLEVEL", "vanilla"},
        {"-setmem", "dos622", "-devparm"},
        // Options read by the video start-up, the start options and the
        // network debug log.
        {"-grabmouse", "-borderless", "-drone"},
        {"-wart", "1", "2"},
        {"-WART", "12", "-fast"},
        {"-netlog", "net.log"},
    };
    for (const auto &args : accepted)
    {
        EXPECT_EXIT(
            {
                CommandLine cl(args);
                M_CheckCommandLine();
                exit(0);
            },
            testing::ExitedWithCode(0), "")
            << Join(args);
    }
}

TEST(ArgvDeathTest, CommandLineCheckRejects)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const struct
    {
        std::vector<std::string> args;
        const char *message;
    } rejected[] = {
        {{"-bogus"}, "No such option '-bogus'\\."},
        {{"map01"}, "No such option 'map01'\\."},
        {{"-skill", "3", "4"}, "No such option '4'\\."},
        {{"-setmem", "1", "2"}, "No such option '2'\\."},
        {{"-warp", "-fast"}, "No parameter for '-warp'\\."},
        {{"-warp"}, "No parameter for '-warp'\\."},
        {{"-wart", "-fast"}, "No parameter for '-wart'\\."},
        {{"-netlog"}, "No parameter for '-netlog'\\."},
        {{"-borderless", "1"}, "No such option '1'\\."},
        {{"-file", "-nomonsters"}, "No parameter for '-file'\\."},
        {{"-deh"}, "No parameter for '-deh'\\."},
        {{"-iwad"}, "No parameter for '-iwad'\\."},
        {{"-config", "-fast"}, "No parameter for '-config'\\."},
        {{"-recordfrom", "a.lmp"}, "No parameter for '-recordfrom'\\."},
        {{"-skipsec", "-x"}, "No parameter for '-skipsec'\\."},
        {{"-skipsec"}, "No parameter for '-skipsec'\\."},
        {{"-statdump", "-x"}, "No parameter for '-statdump'\\."},
        {{"-statdump"}, "No parameter for '-statdump'\\."},
    };
    for (const auto &r : rejected)
    {
        EXPECT_EXIT(
            {
                CommandLine cl(r.args);
                M_CheckCommandLine();
                exit(0);
            },
            testing::ExitedWithCode(255), r.message)
            << Join(r.args);
    }
}
