// The game program started as a process: version, usage, option check,
// response files, the dedicated-server refusal, a missing resource package,
// the order of the start-up steps and a quit signal at the exit screen.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/kv_version.h"
#include "support/demo_builder.h"
#include "support/game_home.h"
#include "support/map_builder.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

using kvtest::BuildWad;
using kvtest::Lump;
using kvtest::RunProcess;
using kvtest::TempDir;
using kvtest::WriteFile;

namespace
{

std::string Program()
{
    return kvtest::BuildDir() + "/kestro-vark";
}

// A private home: preference, configuration and data folders inside a
// temporary folder, with the resource package in the preference folder.
struct Home : kvtest::GameHome
{
    using GameHome::GameHome;

    // A base data file with one playable level (a square room with a
    // player start), its flats and wall textures.
    std::string Iwad() const
    {
        return WriteFile(dir.path + "/wads/vark2.wad", kvtest::BuildBaseDataWad({kvtest::SquareRoomMap()}));
    }
};

TEST(Program, VersionPrintsTheBannerAndTouchesNothing)
{
    Home home(false);
    for (const char *option : {"-version", "--version"})
    {
        const auto r = RunProcess({Program(), option}, home.env);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, PROJECT_STRING "\n\n");
    }
    EXPECT_FALSE(std::filesystem::exists(home.dir.path + "/data"));
}

TEST(Program, HelpPrintsTheUsageText)
{
    Home home(false);
    const auto r = RunProcess({Program(), "-help"}, home.env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Usage: kestro-vark [options] \n\nGeneral options: \n"
                         "  -file <files>          Load the specified PWAD files.\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("See CMDLINE.txt for a complete list of supported command line options."),
              std::string::npos);
}

TEST(Program, FatalEndings)
{
    Home home(false);
    const std::string rsp = WriteFile(home.dir.File("args.rsp"), kvtest::Bytes("-dedicated -Skill 3\n"));
    struct
    {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-nogui", "-nosuchoption"}, "-nosuchoption"},
        {{"-nogui", "-dedicated", "-SKILL", "3"},
         "The command line parameter '-skill' was specified to a dedicated server.\n"
         "Game parameters should be specified to the first player to join a server, \n"
         "not to the server itself. "},
        // Options of a response file are expanded (and not checked).
        {{"-nogui", "@" + rsp},
         "The command line parameter '-skill' was specified to a dedicated server."},
        {{"-nogui", "-devparm", "-nosuchoption"}, "kestro-vark.pk3 not found"},
    };
    // A copy of the program in a folder of its own, so that no package
    // beside the build is found.
    const std::string program = home.dir.File("bin/kestro-vark");
    std::filesystem::create_directories(home.dir.File("bin"));
    std::filesystem::copy_file(Program(), program);
    for (const auto &c : cases)
    {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto r = RunProcess(argv, home.env);
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(r.status, 255);
        EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    }
}

TEST(Program, StartupStepsRunInOrder)
{
    Home home;
    // -skipsec with a bad value ends the run with a fatal error right after
    // the subsystems have started, before the window opens.
    const auto r = RunProcess(
        {Program(), "-nogui", "-nosound", "-verbose", "-iwad", home.Iwad(), "-skipsec", "bad"}, home.env);
    EXPECT_EQ(r.status, 255) << r.out << r.err;
    EXPECT_NE(r.err.find("Invalid parameter 'bad' for -skipsec, should be min:sec"), std::string::npos)
        << r.err;

    const char *const steps[] = {
        PROJECT_STRING,
        "W_Init: Init WADfiles.",
        "M_Init: Init miscellaneous info.",
        "R_Init: Init VARK refresh daemon.",
        "P_Init: Init Playloop state.",
        "I_Init: Setting up machine state.",
        "NET_Init: Init network subsystem.",
        "D_CheckNetGame: Checking network game status.",
        "S_Init: Setting up sound.",
        "HU_Init: Setting up heads up display.",
        "ST_Init: Init status bar.",
        "VX_Init: ",
    };
    size_t at = 0;
    for (const char *step : steps)
    {
        const size_t found = r.out.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << r.out;
        at = found + 1;
    }
}

// Options that the video start-up, the start options and the network read
// pass the option check: the program starts, opens its window and runs
// until it is stopped.  Its start-up lines each end once.
TEST(Program, OptionsReadElsewhereStart)
{
    Home home;
    const std::string iwad = home.Iwad();
    const std::vector<std::vector<std::string>> options = {
        {"-grabmouse"},
        {"-borderless"},
        {"-wart", "1"},
        {"-netlog", home.dir.File("net.log")},
    };
    for (const auto &option : options)
    {
        SCOPED_TRACE(option[0]);
        std::vector<std::string> argv = {Program(), "-nogui", "-nosound", "-verbose", "-iwad", iwad};
        argv.insert(argv.end(), option.begin(), option.end());
        // Asked to quit once the window is open; a program that stopped on
        // its own before would not have printed the line.
        const auto r = kvtest::RunProcessUntil(argv, home.env, "", "ResetResolution: ");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ((r.out + r.err).find("No such option"), std::string::npos) << r.err;
        for (const char *line : {"SDL ", "ResetResolution: "})
        {
            // Debug lines go to the error stream.
            const size_t at = r.err.find(line);
            ASSERT_NE(at, std::string::npos) << "the window opened\n" << r.out << r.err;
            const size_t end = r.err.find('\n', at);
            ASSERT_NE(end, std::string::npos);
            EXPECT_NE(r.err.compare(end, 2, "\n\n"), 0) << line;
        }
    }
}

// At game speed 10 % the melt into the level lasts many seconds (hundreds
// of frames), and the wipe shows its frames without the event pump.
// SIGTERM once the wipe is under way is received by the wipe, at the
// frame that first looks after it came, and answered there: the wipe stops
// and the program's exit begins, with no further frame, as it does in play.
TEST(Program, QuitDuringAWipeAtLowSpeed)
{
    Home home;
    const auto r = kvtest::RunProcessUntil(
        {Program(), "-nogui", "-nosound", "-verbose", "-iwad", home.Iwad(), "-warp", "1", "-speed", "10"}, home.env,
        "", "Screen wipe: melt");
    ASSERT_TRUE(r.stopped) << "no wipe\n" << r.out << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    // Debug lines go to the error stream: what it said after the SIGTERM.
    const std::string answer = r.err.substr(r.err_at_stop);
    const std::regex received("(^|\n)Screen wipe: melt cut short by a quit request at its frame [0-9]+\n");
    std::smatch at;
    ASSERT_TRUE(std::regex_search(answer, at, received)) << "the wipe did not receive the request\n" << answer;
    EXPECT_EQ(answer.find("Screen wipe: melt done"), std::string::npos) << answer;
    // The exit's first step is the next thing the program does.
    EXPECT_EQ(answer.compare(size_t(at.position(0) + at.length(0)), 14, "Exit Sequence["), 0) << answer;
}

// The exit screen of an add-on (its ENVARK lump, the setting on) waits for
// the player after a recording played with -playdemo ends the program; a
// SIGTERM while it waits closes it, and the exit goes on to write the
// configuration (with the player's values) and ends with status 0.
TEST(Program, AQuitSignalClosesTheExitScreenAndTheExitWrites)
{
    Home home;
    std::vector<uint8_t> screen(4000);
    for (size_t i = 0; i < screen.size(); i += 2)
    {
        screen[i] = 'K';
        screen[i + 1] = 0x1F;
    }
    const std::string addon = WriteFile(home.dir.File("addon.wad"), BuildWad({{"ENVARK", screen}}));
    std::vector<uint8_t> demo = kvtest::DemoHeader(2, 1, 1, {1, 0, 0, 0});
    for (int tic = 0; tic < 4; ++tic)
    {
        demo.insert(demo.end(), {0, 0, 0, 0, 0});
    }
    demo.push_back(0x80);
    const std::string lmp = WriteFile(home.dir.File("short.lmp"), demo);
    // The player's settings, and no other line: the exit writes them all.
    const std::string config = WriteFile(home.dir.File("data/kestro-vark/kestro-vark.cfg"),
                                         kvtest::Bytes("show_envark 1\nhud_crosshair 3\n"));
    const auto r = kvtest::RunProcessUntil({Program(), "-nogui", "-nosound", "-verbose", "-iwad", home.Iwad(), "-file",
                                            addon, "-playdemo", lmp},
                                           home.env, "", "Exit Sequence[2]: D_EndVark");
    ASSERT_TRUE(r.stopped) << "no exit screen\n" << r.out << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string answer = r.err.substr(r.err_at_stop);
    EXPECT_NE(answer.find("D_EndVark: closed by a quit signal\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("Exit Sequence[2]: M_SaveDefaults"), std::string::npos) << answer;
    const std::vector<uint8_t> saved = kvtest::ReadFile(config);
    const std::string text(saved.begin(), saved.end());
    EXPECT_NE(text.find("\nautosave "), std::string::npos) << "the configuration is written whole\n" << text;
    const struct
    {
        const char *key, *value;
    } kept[] = {{"show_envark", "1"}, {"hud_crosshair", "3"}};
    for (const auto &k : kept)
    {
        const size_t at = text.find(std::string("\n") + k.key + " ");
        ASSERT_NE(at, std::string::npos) << k.key << "\n" << text;
        const std::string line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
        EXPECT_EQ(line.substr(line.find_last_of(' ') + 1), k.value) << line;
    }
}

} // namespace
