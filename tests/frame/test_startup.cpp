// Steps of the start-up sequence run in-process: the turbo scale, the start
// options, the game version choice, the banner, the flash fix-up, the demo
// options, the input set-up and the date flags.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "actors/p_deh.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/m_config.h"
#include "frame/d_main.h"
#include "frame/g_ticcmd.h"
#include "frame/g_weapon.h"
#include "net/net_client.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "state/d_state.h"
#include "support/command_line.h"
#include "support/game_flags.h"
#include "support/kept_ints.h"

namespace
{

// Runs one start-up routine per test in the test process and compares the globals it leaves
// behind. Most tests walk a table: each row installs a command line through kvtest::CommandLine or
// sets the mode globals, calls the routine and checks the result. The routines write to globals
// that outlive a test, so this fixture and the saved_flags and KeptInts objects guard the values,
// and loops reset whatever an earlier row could leave behind. Options that must end the program
// run in a child process through EXPECT_EXIT.
class StartupTurbo : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_[0] = forwardmove[0];
        saved_[1] = forwardmove[1];
        saved_[2] = default_sidemove[0];
        saved_[3] = default_sidemove[1];
    }
    void TearDown() override
    {
        forwardmove[0] = saved_[0];
        forwardmove[1] = saved_[1];
        default_sidemove[0] = saved_[2];
        default_sidemove[1] = saved_[3];
    }
    int saved_[4] = {};
};

TEST_F(StartupTurbo, TurboScalesTheSpeedTables)
{
    struct
    {
        // Brace-initialising the rows extends the life of the arrays behind these lists to that of
        // cases. Giving the struct a constructor that takes the list would leave args pointing at
        // dead arrays.
        std::initializer_list<const char *> args;
        // Walk and run speeds forward, then sideways. A bare -turbo means 200 percent, also when
        // another option follows it. The percentage is held to 10-400: 5 acts as 10, so 25 becomes
        // 2 (2.5 cut). 1000 acts as 400, so 24 becomes 96, while 50 would become 200 and stops at
        // 127.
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
        // The scaling is done in place, so each row has to start from the base speeds; otherwise
        // it would scale the previous row's result.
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

// Nothing resets the start values between rows, so the expectations also require
// D_ReadStartOptions to set its defaults on every call: the -episode row expects map 1 right after
// -wart left map 5.
TEST(Startup, StartOptions)
{
    kvtest::SavedGameFlags saved_flags;
    // -warp also asks a demo to skip to the map.
    const kvtest::KeptInts start{&startskill, &startepisode, &startmap, &autostart, &playback_warp};
    struct
    {
        std::initializer_list<const char *> args;
        gamemode_t mode;
        // Skill is the option's number less one, and -2 when no skill is given; -uv overrides
        // -skill, and -nm overrides -uv. The argument 13 is split into episode 1, map 3 in the
        // registered mode but is map 13 in the commercial one. -wart leaves episode 0.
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
        // The first option names the failing row; the myargc check covers the row without options.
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
    // This style starts the test binary afresh for each death test instead of only forking, so the
    // code leading up to the statement runs again in the child.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The parentheses in args({...}) matter: braces do not shield commas from the preprocessor, so
    // args{"-skill", "7"} would be split into extra macro arguments. The values 7 and 100 lie just
    // past the upper limits in the messages.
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
    kvtest::SavedGameFlags saved_flags;
    struct
    {
        std::initializer_list<const char *> args;
        gamemode_t mode;
        gamemission_t mission;
        // The mission decides where the mode alone does not: commercial gives GAMEVERSION_FINAL
        // for MISSION_WQZ but GAMEVERSION_1_9 for MISSION_VARK2. In the last row the option wins
        // over the 1.9 that shareware would give.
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
        // Without this reset a version chosen for an earlier row could still be there and satisfy
        // a later one.
        gameversion = GAMEVERSION_1_9;
        InitGameVersion();
        EXPECT_EQ(gameversion, c.version);
    }
}

TEST(Startup, DateFlags)
{
    kvtest::SavedGameFlags saved_flags;
    struct
    {
        int month, day, casual, failsafe;
        // Expected flags in the order they are checked below. December 24 and 25 both set flakes
        // and allow_flakes, but only the 24th sets faint_flakes. April 1 sets nothing when
        // casual_play is off or fail_safe is on.
        int cheese, src_ain, frights, flakes, allow, faint;
    } cases[] = {
        {4, 1, 1, 0, 1, 0, 0, 0, 0, 0},   {10, 7, 1, 0, 0, 1, 0, 0, 0, 0},
        {10, 31, 1, 0, 0, 0, 1, 0, 0, 0}, {12, 24, 1, 0, 0, 0, 0, 1, 1, 1},
        {12, 25, 1, 0, 0, 0, 0, 1, 1, 0}, {4, 1, 1, 1, 0, 0, 0, 0, 0, 0},
        {4, 1, 0, 0, 0, 0, 0, 0, 0, 0},   {6, 15, 1, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases)
    {
        // Cleared for each row, so that a flag raised for one date cannot be mistaken for the
        // result of the next.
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

TEST(Startup, GameVersionTable)
{
    const struct
    {
        const char *key;
        gameversion_t version;
    } keys[] = {{"1.9", GAMEVERSION_1_9},
                {"ultimate", GAMEVERSION_ULTIMATE},
                {"final", GAMEVERSION_FINAL},
                {"final2", GAMEVERSION_FINAL2},
                {"plom", GAMEVERSION_PLOM}};
    for (size_t i = 0; i < std::size(keys); ++i)
    {
        // An ASSERT, because a table that ended early would show its null key here, and going on
        // would read past its end.
        ASSERT_NE(gameversions[i].key, nullptr);
        EXPECT_STREQ(gameversions[i].key, keys[i].key);
        EXPECT_EQ(gameversions[i].version, keys[i].version);
    }
    // The null key right after the last version marks the end of the table. The checks below index
    // rows directly, so the order of the rows is fixed too.
    EXPECT_EQ(gameversions[std::size(keys)].key, nullptr);
    EXPECT_STREQ(gameversions[0].description, "Vark 1.9");
    EXPECT_EQ(std::string(gameversions[3].description), std::string(gameversions[2].description) + " (alt)");
    EXPECT_STREQ(gameversions[4].description, "Plom Quest");
}

TEST(Startup, BannerIsLookedUpPaddedAndPatchedWithVersion19)
{
    kvtest::SavedGameFlags saved_flags;
    struct
    {
        gamemode_t mode;
        gamemission_t mission;
        const char *text;
        // Numbers of spaces expected on each side of the text. The v%i.%i stays unfilled in this
        // banner; filling it in is left to D_BannerWithVersion.
        int before, after;
    } cases[] = {
        {GAMEMODE_COMMERCIAL, MISSION_SORVANTA, "VARK 2: Sorvanta Experiment v%i.%i", 19, 27},
        {GAMEMODE_COMMERCIAL, MISSION_WQZ, "VARK 2: WQZ - Vortaleen v%i.%i", 21, 27},
        {GAMEMODE_COMMERCIAL, MISSION_VARK2, "VARK 2: Ashen Reach v%i.%i", 25, 27},
        {GAMEMODE_REGISTERED, MISSION_VARK, "VARK Registered Startup v%i.%i", 28, 27},
        {GAMEMODE_SHAREWARE, MISSION_VARK, "VARK Shareware Startup v%i.%i", 28, 27},
        {GAMEMODE_UNDETERMINED, MISSION_NONE, "Public VARK - v%i.%i", 21, 27},
    };
    for (const auto &c : cases)
    {
        gamemode = c.mode;
        gamemission = c.mission;
        EXPECT_EQ(D_StartupBanner(), std::string(c.before, ' ') + c.text + std::string(c.after, ' '));
    }
    gamemode = GAMEMODE_RETAIL;
    const std::string retail = D_StartupBanner();
    EXPECT_EQ(retail.find_first_not_of(' '), 25u);
    // Counts trailing spaces: the length less the index of the last other character, less one.
    EXPECT_EQ(retail.size() - retail.find_last_not_of(' ') - 1, 24u);

    // Spaces at both ends go, the first two %i become 1 and 9, and a third stays as text. The
    // caller owns the returned buffer and has to free it.
    char *patched = D_BannerWithVersion("   My Own Mod v%i.%i (%i)   ");
    EXPECT_STREQ(patched, "My Own Mod v1.9 (%i)");
    free(patched);
}

// An action a patch put into the flash chain: any but the light ones.
constexpr auto OtherAction = static_cast<actionid_t>(ACT_Light2 + 100);

// State 47 drops from 5 tics to 4 only if the chain from it holds no foreign action up to its end,
// which is state 0 or a state of -1 tics. Any other duration is kept, and a chain that loops must
// still let the call return.
TEST(Startup, FlashFixUpFollowsTheChain)
{
    struct Link
    {
        int tics;
        actionid_t action;
        int next;
    };
    struct
    {
        const char *name;
        std::vector<Link> chain; // states 47, 48, ...
        int tics47;
    } cases[] = {
        {"built-in chain", {{5, ACT_Light1, 48}, {4, ACT_Light2, 0}}, 4},
        {"ends in a lasting state", {{5, ACT_Light1, 48}, {-1, ACT_NULL, 48}}, 4},
        {"patched action", {{5, ACT_Light1, 48}, {4, OtherAction, 49}, {1, ACT_NULL, 0}}, 5},
        {"patched action on the last state", {{5, ACT_Light1, 48}, {4, OtherAction, 0}}, 5},
        {"other duration kept", {{6, ACT_Light1, 0}}, 6},
        {"loop", {{5, ACT_NULL, 48}, {1, ACT_NULL, 47}}, 5},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The first link lands on index 47 and the table ends with the last link, so every next
        // value in a row has to be 0 or lie within the chain.
        std::vector<state_t> table(47 + c.chain.size());
        for (size_t i = 0; i < c.chain.size(); ++i)
        {
            table[47 + i].tics = c.chain[i].tics;
            table[47 + i].action = c.chain[i].action;
            table[47 + i].nextstate = c.chain[i].next;
        }
        // The global pointer is lent the local table and must be put back before the table dies at
        // the end of this pass. The check in between is an EXPECT, since an ASSERT would return
        // and leave states dangling.
        state_t *const saved = states;
        const int saved_count = num_states;
        states = table.data();
        num_states = static_cast<int>(table.size());
        D_FixFlashState();
        EXPECT_EQ(states[47].tics, c.tics47);
        states = saved;
        num_states = saved_count;
    }
}

TEST(Startup, SkipsecReadsMinutesAndSeconds)
{
    kvtest::SavedGameFlags saved_flags;
    const kvtest::KeptInts skip{&playback_skiptics, &playback_warp};
    struct
    {
        std::initializer_list<const char *> args;
        // Seconds times 35 tics, with the fraction cut: 1:30 is 90 * 35 = 3150, and 2.5 gives 87
        // from 87.5. A number with nothing after its colon counts as seconds, so 5: is 175.
        int skiptics;
    } cases[] = {
        {{"-playdemo", "d", "-skipsec", "1:30"}, 3150},
        {{"-playdemo", "d", "-skipsec", "2.5"}, 87},
        {{"-skipsec", "10"}, 0}, // no demo: nothing to skip
        // The leading numbers count; the rest is ignored.
        {{"-playdemo", "d", "-skipsec", "1:30abc"}, 3150},
        {{"-playdemo", "d", "-skipsec", "5:"}, 175},
        {{"-playdemo", "d", "-skipsec", "90s"}, 3150},
        {{"-playdemo", "d", "-skipsec", "1:2:3"}, 2170},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(*(c.args.end() - 1));
        kvtest::CommandLine args(c.args);
        playback_skiptics = 0;
        // Read before the call, because a row without a skip must leave the setting as it was.
        const int drawers = nodrawers;
        D_ReadDemoOptions();
        EXPECT_EQ(playback_skiptics, c.skiptics);
        // A skip runs without drawing, music and sound on the fast clock
        // until it ends.
        EXPECT_EQ(nodrawers, c.skiptics != 0 ? 1 : drawers);
        EXPECT_EQ(I_GetTime == I_GetTime_FastDemo, c.skiptics != 0);
        // Ends the skip the row began. Otherwise the row without a demo would still find the fast
        // clock of the row before it.
        G_EnableWarp(0);
        gameaction = GAMEACTION_NONE;
    }

    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // No number, numbers too large in either part, not a number, and a missing minute part; unlike
    // 5: above, :30 is refused.
    for (const char *bad : {"soon", "1e30", "1:1e30", "nan", ":30"})
    {
        SCOPED_TRACE(bad);
        EXPECT_EXIT(
            {
                kvtest::CommandLine args({"-playdemo", "d", "-skipsec", bad});
                D_ReadDemoOptions();
            },
            testing::ExitedWithCode(255), "for -skipsec, should be min:sec");
    }
}

TEST(Startup, InputSetUpChoosesViewFunctionsAndSlots)
{
    kvtest::SavedGameFlags saved_flags;
    struct
    {
        // The faked view needs lowres and fake together and no net game, unless that game is solo.
        // For the angle raw input wins; otherwise lowres with fake selects interpolation, even in
        // a net game, and anything else leaves a null pointer.
        int lowres, fake, net, solo, raw;
        void (*local)(void);
        void (*angle)(void);
    } cases[] = {
        {1, 1, 0, 0, 0, UpdateLocalView_FakeLongTics, CalcViewAngle_LerpFakeLongTics},
        {1, 1, 1, 1, 1, UpdateLocalView_FakeLongTics, CalcViewAngle_RawInput},
        {1, 1, 1, 0, 0, ClearLocalView, CalcViewAngle_LerpFakeLongTics},
        {1, 0, 0, 0, 0, ClearLocalView, nullptr},
        {0, 1, 0, 0, 0, ClearLocalView, nullptr},
        {0, 1, 0, 0, 1, ClearLocalView, CalcViewAngle_RawInput},
    };
    kvtest::CommandLine args({});
    for (const auto &c : cases)
    {
        lowres_turn = c.lowres;
        fake_longtics = c.fake;
        netgame = c.net;
        solonet = c.solo;
        raw_input = c.raw;
        net_client_connected = 0;
        weapon_slots_selection = 2;
        // Cleared so that the '1' found afterwards must come from this row's D_InitInput call.
        slots[0].button = 0;
        D_InitInput();
        EXPECT_EQ(UpdateLocalView, c.local);
        EXPECT_EQ(CalcViewAngle, c.angle);
        EXPECT_EQ(slots[0].button, '1'); // the weapon slots were set up
    }
    netgame = solonet = 0;
}

} // namespace
