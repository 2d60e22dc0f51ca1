// Command-line look-up and the start-up check of the known options.

#include <gtest/gtest.h>

#include <climits>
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
    // Each argument is followed by a blank, the last one too, and an empty list gives an empty
    // string. The result only labels a failed check in the accept and reject tables below.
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
    // Positions count from 1, since 0 is the program's path: "-FILE" is 1, "a.wad" 2, the first
    // "-iwad" 3, "-nomonsters" 4 and the second "-iwad" 5. That leaves 0 free to mean "not found".
    CommandLine cl({"-FILE", "a.wad", "-iwad", "-nomonsters", "-iwad"});
    // Letter case is ignored both ways: a lower-case name finds an upper-case argument here, and a
    // mixed-case name a lower-case one on the next line.
    EXPECT_EQ(M_CheckParm("-file"), 1);
    EXPECT_EQ(M_CheckParm("-NoMonsters"), 4);
    EXPECT_TRUE(M_ParmExists("-nomonsters"));
    EXPECT_FALSE(M_ParmExists("-fast"));
    EXPECT_EQ(M_CheckParm("kestro-vark"), 0); // the program's path never matches

    // The first match that has enough arguments after it.
    EXPECT_EQ(M_CheckParmWithArgs("-iwad", 1), 3);
    // Four arguments follow "-FILE", and the count takes in those that are options themselves.
    // Asking for 4 is therefore met and asking for 5 is not.
    EXPECT_EQ(M_CheckParmWithArgs("-file", 4), 1);
    EXPECT_EQ(M_CheckParmWithArgs("-file", 5), 0);
}

TEST(Argv, LastArgumentHasNoParameter)
{
    CommandLine cl({"-nomonsters", "-iwad"});
    // "-iwad" is found at 2, but nothing comes after it, so the look-up that wants one argument
    // gives 0 while the plain one still finds it.
    EXPECT_EQ(M_CheckParmWithArgs("-iwad", 1), 0);
    EXPECT_EQ(M_CheckParm("-iwad"), 2);
}

TEST(Argv, ParmArgToInt)
{
    CommandLine cl({"-skill", "4", "-warp", " -12x", "-timer"});
    EXPECT_EQ(M_ParmArgToInt(1), 4);
    // The option at 3 has its argument at 4, " -12x": the leading blank is skipped and reading
    // stops at the "x", which leaves -12.
    EXPECT_EQ(M_ParmArgToInt(3), -12);
    // The two numbers are added to find the argument: 0 + 2 is position 2, the "4" after "-skill".
    EXPECT_EQ(ArgToInt(0, 2), 4);
}

TEST(ArgvDeathTest, ParmArgToIntErrors)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The statement runs in a child process, so both the command line and the exit stay out of
    // this one. The expected message is a regular expression, hence the escaped dot.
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

// A numeric parameter is read whole at 64 bits: past the option's values,
// past 32 bits included, it is held with one line naming the option, never
// cut to its low bits; one past 64 bits, or no number, is refused.
TEST(Argv, NumbersPast32BitsAreHeldWithALine)
{
    // verbosity is shared by the whole program, so it is put back at the end. Only EXPECT checks
    // stand in between, and a failed one still runs on to that line.
    const print_level_t was = verbosity;
    verbosity = PRINT_WARNING;
    // The large numbers are chosen so that their low 32 bits look harmless: 4294967396 is 2^32 +
    // 100, and cutting it would give 100, which lies within 10 to 400. Only the held value 400
    // shows that the whole number was read.
    const struct
    {
        const char *written;
        // Both bounds are inclusive. The expected line names them except where they are the full
        // range of int.
        int low, high;
        int taken;       // by both readers
        const char *said; // null for none
    } cases[] = {
        {"100", 10, 400, 100, nullptr},
        {"4294967396", 10, 400, 400, "command line: -turbo 4294967396 is held to 400 (10 to 400)"},
        {"4294967297", INT_MIN, INT_MAX, INT_MAX, "command line: -turbo 4294967297 is held to 2147483647"},
        {"-4294967296", INT_MIN, INT_MAX, INT_MIN, "command line: -turbo -4294967296 is held to -2147483648"},
        {"1099511627776", 0, 3, 3, "command line: -turbo 1099511627776 is held to 3 (0 to 3)"},
        {"5", 10, 400, 10, "command line: -turbo 5 is held to 10 (10 to 400)"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.written);
        CommandLine cl({"-turbo", c.written});
        // Pass 0 uses the reader without a fallback, pass 1 the one with the fallback 7. No row
        // expects 7, so falling back instead of holding the value fails the check.
        for (int pass = 0; pass < 2; ++pass)
        {
            // Both streams are captured and joined, so the check holds whichever one the line goes
            // to. Each capture has to be fetched before the next pass starts a new one.
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            const int taken = pass == 0 ? ArgToIntIn(1, 1, c.low, c.high) : M_ArgIntegerOr(1, 1, c.low, c.high, 7);
            const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
            EXPECT_EQ(taken, c.taken);
            // This works in both directions: a held value must be reported, and "100", which is in
            // range, must not be.
            EXPECT_EQ(said.find("is held to") != std::string::npos, c.said != nullptr) << said;
            if (c.said)
            {
                EXPECT_NE(said.find(c.said), std::string::npos) << said;
            }
        }
    }
    // An option that goes without its parameter keeps its value.
    for (const char *written : {"18446744073709551619", "many"})
    {
        SCOPED_TRACE(written);
        CommandLine cl({"-turbo", written});
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The fallback 200 lies strictly between 10 and 400, so a number held to either bound
        // cannot be mistaken for it. 18446744073709551619 is 2^64 + 3; cut to 64 bits it would be
        // 3 and come out as 10.
        EXPECT_EQ(M_ArgIntegerOr(1, 1, 10, 400, 200), 200);
        const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(std::string("command line: -turbo ")), std::string::npos) << said;
        EXPECT_NE(said.find("; the option is ignored"), std::string::npos) << said;
    }
    verbosity = was;
}

TEST(ArgvDeathTest, ARequiredNumberPast64BitsIsRefused)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // ArgToInt has no fallback to return, so the number that M_ArgIntegerOr reports and ignores
    // above ends the program here.
    EXPECT_EXIT(
        {
            CommandLine cl({"-frags", "18446744073709551619"});
            ArgToInt(1, 1);
        },
        testing::ExitedWithCode(255),
        "Invalid parameter '18446744073709551619' for -frags, must be a number\\.");
}

TEST(ArgvDeathTest, CommandLineCheckAccepts)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Some options take a varying number of parameters: "-warp" one or two, "-turbo" and "-dogs"
    // none or one. A leading "-" does not always make an option: "-5" serves as a parameter of
    // "-skipsec", and a lone "-" as one of "-statdump".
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
        // The child reaches exit(0) only if the check returns, so status 0 means the line was
        // accepted. The empty pattern matches whatever was printed.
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
    // An argument left over once an option has its parameters is looked up as an option itself: in
    // "-skill 3 4" the 3 is used and the 4 refused. A following option does not count as a
    // parameter, so "-warp -fast" lacks one. "-recordfrom" is refused even with one.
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
        // If the check let the line through, exit(0) would end the child with the wrong status, so
        // a missed error cannot pass.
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
