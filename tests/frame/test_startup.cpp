// Steps of the start-up sequence run in-process: the turbo scale, the start
// options, the game version choice and the date flags.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_config.h"
#include "frame/d_main.h"
#include "frame/g_ticcmd.h"
#include "saves/g_demo.h"
#include "support/command_line.h"

namespace
{

TEST(Startup, TurboScalesTheSpeedTables)
{
    struct
    {
        std::initializer_list<const char *> args;
        int fw, fr, sw, sr;
    } cases[] = {
        {{}, 25, 50, 24, 40},
        {{"-turbo"}, 50, 100, 48, 80},
        {{"-turbo", "5"}, 2, 5, 2, 4},
        {{"-turbo", "1000"}, 100, 127, 96, 127},
        {{"-turbo", "-file", "x.wad"}, 50, 100, 48, 80},
    };
    for (const auto &c : cases)
    {
        kvtest::CommandLine args(c.args);
        forwardmove[0] = 25;
        forwardmove[1] = 50;
        default_sidemove[0] = 24;
        default_sidemove[1] = 40;
        D_ApplyTurbo();
        EXPECT_EQ(forwardmove[0], c.fw);
        EXPECT_EQ(forwardmove[1], c.fr);
        EXPECT_EQ(default_sidemove[0], c.sw);
        EXPECT_EQ(default_sidemove[1], c.sr);
    }
}

TEST(Startup, StartOptions)
{
    struct
    {
        std::initializer_list<const char *> args;
        gamemode_t mode;
        int skill, episode, map, autostart;
    } cases[] = {
        {{}, GAMEMODE_REGISTERED, -2, 1, 1, 0},
        {{"-skill", "0"}, GAMEMODE_REGISTERED, -1, 1, 1, 1},
        {{"-skill", "2", "-uv"}, GAMEMODE_REGISTERED, 3, 1, 1, 1},
        {{"-uv", "-nm"}, GAMEMODE_REGISTERED, 4, 1, 1, 1},
        {{"-warp", "13"}, GAMEMODE_REGISTERED, -2, 1, 3, 1},
        {{"-warp", "1", "3"}, GAMEMODE_REGISTERED, -2, 1, 3, 1},
        {{"-warp", "13"}, GAMEMODE_COMMERCIAL, -2, 1, 13, 1},
        {{"-wart", "5"}, GAMEMODE_REGISTERED, -2, 0, 5, 1},
        {{"-episode", "3"}, GAMEMODE_REGISTERED, -2, 3, 1, 1},
    };
    for (const auto &c : cases)
    {
        kvtest::CommandLine args(c.args);
        SCOPED_TRACE(myargc > 1 ? myargv[1] : "(none)");
        gamemode = c.mode;
        D_ReadStartOptions();
        EXPECT_EQ(startskill, c.skill);
        EXPECT_EQ(startepisode, c.episode);
        EXPECT_EQ(startmap, c.map);
        EXPECT_EQ(autostart, c.autostart);
    }
}

TEST(Startup, BadStartOptionsAreFatal)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            kvtest::CommandLine args({"-skill", "7"});
            D_ReadStartOptions();
        },
        testing::ExitedWithCode(255), "Invalid parameter '7' for -skill, valid values are 1-6");
    EXPECT_EXIT(
        {
            kvtest::CommandLine args({"-episode", "100"});
            D_ReadStartOptions();
        },
        testing::ExitedWithCode(255), "Invalid parameter '100' for -episode, valid values are 1-99.");
    EXPECT_EXIT(
        {
            kvtest::CommandLine args({"-gameversion", "foo"});
            InitGameVersion();
        },
        testing::ExitedWithCode(255), "Unknown game version 'foo'");
}

TEST(Startup, GameVersionFollowsTheModeUnlessGiven)
{
    struct
    {
        std::initializer_list<const char *> args;
        gamemode_t mode;
        gamemission_t mission;
        gameversion_t version;
    } cases[] = {
        {{}, GAMEMODE_SHAREWARE, MISSION_VARK, GAMEVERSION_1_9},
        {{}, GAMEMODE_COMMERCIAL, MISSION_WQZ, GAMEVERSION_FINAL},
        {{}, GAMEMODE_COMMERCIAL, MISSION_VARK2, GAMEVERSION_1_9},
        {{}, GAMEMODE_RETAIL, MISSION_PLOM, GAMEVERSION_PLOM},
        {{}, GAMEMODE_RETAIL, MISSION_VARK, GAMEVERSION_ULTIMATE},
        {{"-gameversion", "final2"}, GAMEMODE_SHAREWARE, MISSION_VARK, GAMEVERSION_FINAL2},
    };
    for (const auto &c : cases)
    {
        kvtest::CommandLine args(c.args);
        gamemode = c.mode;
        gamemission = c.mission;
        gameversion = GAMEVERSION_1_9;
        InitGameVersion();
        EXPECT_EQ(gameversion, c.version);
    }
}

TEST(Startup, DateFlags)
{
    struct
    {
        int month, day, casual, failsafe;
        int cheese, src_ain, frights, flakes, allow, faint;
    } cases[] = {
        {4, 1, 1, 0, 1, 0, 0, 0, 0, 0},   {10, 7, 1, 0, 0, 1, 0, 0, 0, 0},
        {10, 31, 1, 0, 0, 0, 1, 0, 0, 0}, {12, 24, 1, 0, 0, 0, 0, 1, 1, 1},
        {12, 25, 1, 0, 0, 0, 0, 1, 1, 0}, {4, 1, 1, 1, 0, 0, 0, 0, 0, 0},
        {4, 1, 0, 0, 0, 0, 0, 0, 0, 0},   {6, 15, 1, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases)
    {
        cheese = src_ain = frights = flakes = allow_flakes = faint_flakes = 0;
        casual_play = c.casual;
        fail_safe = c.failsafe;
        D_SetDateFlags(c.month, c.day);
        EXPECT_EQ(cheese, c.cheese);
        EXPECT_EQ(src_ain, c.src_ain);
        EXPECT_EQ(frights, c.frights);
        EXPECT_EQ(flakes, c.flakes);
        EXPECT_EQ(allow_flakes, c.allow);
        EXPECT_EQ(faint_flakes, c.faint);
    }
}

} // namespace
