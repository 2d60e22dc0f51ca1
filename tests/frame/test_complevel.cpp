// Compatibility level choice, the options it resets and its fatal rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/p_info.h"
#include "actors/p_player.h"
#include "actors/p_settings.h"
#include "core/i_system.h"
#include "core/w_wad.h"
#include "frame/d_main.h"
#include "frame/g_compat.h"
#include "state/g_optbind.h"
#include "state/d_state.h"
#include "support/command_line.h"
#include "support/game_flags.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "actors/p_deh.h"

namespace
{

using kvtest::Bytes;
using kvtest::Lump;

}

// These are declared by hand at global scope, so the unnamed namespace is closed above and
// reopened below. Inside it the names would mean separate internal variables, not the program's
// own.
extern int default_monkeys, monkeys, default_dogs, dogs, default_skill;

namespace
{

using kvtest::CommandLine;

// Gives the tests here one starting point: no WAD directory, no net game, no strict play, skill 3,
// configured level 3 and game version 1.9. A test that needs something else sets it after SetUp
// and, for the configuration defaults it changes, often puts it back itself.
class Complevel : public testing::Test
{
  protected:
    // As a member it is built before SetUp runs and destroyed after TearDown, so what it keeps
    // predates the assignments below.
    kvtest::SavedGameFlags saved_flags_;
    void SetUp() override
    {
        G_ResetCompatState();
        W_ResetDirectory();
        netgame = 0;
        strictmode = 0;
        startskill = SKILL_3;
        default_complevel = 3;
        gameversion = GAMEVERSION_1_9;
    }
    void TearDown() override
    {
        // The directory is dropped here while the temporary folder still exists, since members
        // such as dir are destroyed only after TearDown.
        W_ResetDirectory();
    }
    kvtest::TempDir dir;
};

// One row of the choice of level: the inputs first, then what G_ReloadDefaults must leave behind.
struct LevelCase
{
    std::vector<std::string> args;
    const char *complvl;   // COMPLVL lump text, or null for none
    // Configured level as an index: 0 gives demo version 109, 1 gives 202, 2 gives 203 and 3 gives
    // 221.
    int default_level;
    int demo_version;
    // Expected force_complevel: the same index when an option or lump chose the level, with 4 for
    // 224, or -1 when the configured default was used.
    int force;
    gameversion_t version; // gameversion afterwards (starts at 1.9)
};

TEST_F(Complevel, ChosenFromOptionLumpOrDefault)
{
    // The option wins over the lump, and the lump over the configured default. With "-complevel
    // final" and a "tvq" lump the result is 109, not 203. Names match in either case, but the lump
    // text must match in full: "sarn " with its trailing space is passed over, and the default 1
    // gives 202 with force -1.
    const LevelCase cases[] = {
        {{"-complevel", "9"}, nullptr, 3, 202, 1, GAMEVERSION_1_9},
        {{"-complevel", "ultimate"}, nullptr, 3, 109, 0, GAMEVERSION_ULTIMATE},
        {{"-cl", "SARN"}, nullptr, 3, 202, 1, GAMEVERSION_1_9},
        {{"-complevel", "final"}, "tvq", 3, 109, 0, GAMEVERSION_FINAL},
        {{"-complevel", "24"}, nullptr, 0, 224, 4, GAMEVERSION_1_9},
        {{}, "vanilla", 3, 109, 0, GAMEVERSION_1_9},
        {{}, "TVQ", 3, 203, 2, GAMEVERSION_1_9},
        {{}, "tvq21", 0, 221, 3, GAMEVERSION_1_9},
        {{}, "zo24", 0, 224, 4, GAMEVERSION_1_9},
        {{}, "vanilla\n", 2, 203, -1, GAMEVERSION_1_9}, // 8 bytes: no match
        {{}, "sarn ", 1, 202, -1, GAMEVERSION_1_9},
        {{}, nullptr, 0, 109, -1, GAMEVERSION_1_9},
        {{}, nullptr, 3, 221, -1, GAMEVERSION_1_9},
    };
    for (const LevelCase &c : cases)
    {
        // Reading args[1] holds because each row with arguments has at least two, the option and
        // its value. A new row with a lone option and no lump text would read past the end.
        SCOPED_TRACE(c.complvl ? c.complvl : (c.args.empty() ? "default" : c.args[1]));
        // The filler lump means the WAD has content even in rows without COMPLVL.
        std::vector<Lump> lumps = {{"DUMMY", Bytes("x")}};
        if (c.complvl)
        {
            lumps.push_back({"COMPLVL", Bytes(c.complvl)});
        }
        kvtest::LoadWad(dir.File("data.wad"), lumps);
        // State left by the row before must not leak in. The "ultimate" row, for one, changes
        // gameversion, while the "SARN" row after it expects 1.9 to be untouched.
        G_ResetCompatState();
        gameversion = GAMEVERSION_1_9;
        default_complevel = c.default_level;
        CommandLine cl(c.args);
        G_ReloadDefaults(0);
        EXPECT_EQ(demo_version, c.demo_version);
        EXPECT_EQ(force_complevel, c.force);
        EXPECT_EQ(gameversion, c.version);
    }
}

TEST_F(Complevel, GameversLumpFollowsVanillaLump)
{
    const std::pair<const char *, gameversion_t> cases[] = {
        {"ultimate", GAMEVERSION_ULTIMATE}, {"final", GAMEVERSION_FINAL}, {"1.666", GAMEVERSION_1_9},
        {"1.9", GAMEVERSION_1_9},           {"plom", GAMEVERSION_FINAL2},
    };
    for (const auto &[text, expected] : cases)
    {
        kvtest::LoadWad(dir.File("data.wad"), {{"COMPLVL", Bytes("vanilla")}, {"GAMEVERS", Bytes(text)}});
        // Starting from a value that differs from the first four results shows that the lump
        // really set the version. "1.666" ends as 1.9, as "1.9" itself does.
        gameversion = GAMEVERSION_FINAL2;
        CommandLine cl({});
        G_ReloadDefaults(0);
        EXPECT_EQ(gameversion, expected) << text;
    }
}

TEST_F(Complevel, CompSwitchesPerLevel)
{
    for (int &c : default_comp)
    {
        c = 0;
    }
    // With the rest zeroed, this is the one switch set in the configuration, so the blocks below
    // can tell a value taken from it from one the level forces.
    default_comp[comp_vile] = 1;
    kvtest::LoadWad(dir.File("data.wad"), {{"DUMMY", Bytes("x")}});

    {
        CommandLine cl({"-complevel", "vanilla"});
        G_ReloadDefaults(0);
        // At the vanilla level the switches don't hold 0 or 1: each is -1, the configured
        // comp_vile included, and compatibility is set instead.
        for (int c : comp)
        {
            EXPECT_EQ(c, -1);
        }
        EXPECT_EQ(compatibility, 1);
    }
    {
        CommandLine cl({"-complevel", "sarn"});
        G_ReloadDefaults(0);
        // The configured 1 is ignored at this level, which uses fixed values of its own.
        EXPECT_EQ(comp[comp_vile], 0);
        EXPECT_EQ(comp[comp_telefrag], 1);
        EXPECT_EQ(comp[comp_friendlyspawn], 1);
        EXPECT_EQ(comp[comp_model], 0);
        EXPECT_EQ(compatibility, 0);
    }
    {
        CommandLine cl({"-complevel", "tvq"});
        G_ReloadDefaults(0);
        EXPECT_EQ(comp[comp_vile], 1);      // from the configuration
        EXPECT_EQ(comp[comp_respawn], 1);   // forced up to 220
        EXPECT_EQ(comp[comp_ledgeblock], 0);
    }
    {
        // A database change is undone by the next reset with the level kept.
        CommandLine cl({"-complevel", "tvq21"});
        G_ReloadDefaults(0);
        // Both changes go against the configuration, 1 to 0 and 0 to 1, so the second reload must
        // restore each from default_comp to pass.
        comp[comp_vile] = 0;
        comp[comp_stairs] = 1;
        G_ReloadDefaults(1);
        EXPECT_EQ(comp[comp_vile], 1);
        EXPECT_EQ(comp[comp_stairs], 0);
        EXPECT_EQ(demo_version, 221);
    }
}

TEST_F(Complevel, PatchedMaximumHealthSurvivesVanillaLevel)
{
    kvtest::LoadWad(dir.File("data.wad"), {{"DUMMY", Bytes("x")}});
    deh_set_maxhealth = true;
    deh_max_health = 150;
    // Vanilla comes first on purpose: it lowers deh_max_health to 100, and the next row must still
    // get 150 back, so the patched value has to outlive the reset. Outside vanilla the bonus limit
    // is twice the health, 2 * 150 = 300; in vanilla it stays at 100.
    struct
    {
        const char *level;
        int health, bonus;
    } const cases[] = {{"vanilla", 100, 100}, {"tvq21", 150, 300}, {"sarn", 150, 300}};
    for (const auto &c : cases)
    {
        CommandLine cl({"-complevel", c.level});
        G_ReloadDefaults(0);
        EXPECT_EQ(deh_max_health, c.health) << c.level;
        EXPECT_EQ(deh_max_health_bonus, c.bonus) << c.level;
    }
    // Without the patch flag the limits return to 100 and 200, and the 150 and 300 of the last row
    // must not linger.
    deh_set_maxhealth = false;
    {
        CommandLine cl({"-complevel", "tvq21"});
        G_ReloadDefaults(0);
        EXPECT_EQ(deh_max_health, 100);
        EXPECT_EQ(deh_max_health_bonus, 200);
    }
}

// Helper dogs take the free player starts: -dogs asks for up to three,
// and a larger number gets three with one line saying so.
TEST_F(Complevel, HelperDogsAreHeldToTheStartsTheyTake)
{
    kvtest::LoadWad(dir.File("data.wad"), {{"DUMMY", Bytes("x")}});
    const print_level_t was = verbosity;
    verbosity = PRINT_WARNING;
    // A null line means that the count is accepted and no notice may appear.
    const struct
    {
        std::vector<std::string> args;
        int dogs;
        const char *line;
    } cases[] = {
        {{"-complevel", "tvq21", "-dogs"}, 1, nullptr},
        {{"-complevel", "tvq21", "-dogs", "3"}, 3, nullptr},
        {{"-complevel", "tvq21", "-dogs", "1000"}, 3, "command line: -dogs 1000 is held to 3 (0 to 3)"},
        {{"-complevel", "tvq21", "-dogs", "2147483647"}, 3, "command line: -dogs 2147483647 is held to 3"},
        // Past 32 bits: held as it stands, not as its low bits (one dog).
        {{"-complevel", "tvq21", "-dogs", "4294967297"}, 3, "command line: -dogs 4294967297 is held to 3"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.args.back());
        CommandLine cl(c.args);
        // Both streams are captured, so the check doesn't depend on which one carries the notice.
        // Each capture must be ended before the next pass, as gtest allows one at a time per
        // stream.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        G_ReloadDefaults(0);
        const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(dogs, c.dogs);
        // Checked in both directions: a missing notice fails, and so does one for a count within
        // range.
        EXPECT_EQ(said.find("is held to") != std::string::npos, c.line != nullptr) << said;
        if (c.line)
        {
            EXPECT_NE(said.find(c.line), std::string::npos) << said;
        }
    }
    verbosity = was;
    dogs = 0;
}

TEST_F(Complevel, StrictRecordingForcesOptions)
{
    kvtest::LoadWad(dir.File("data.wad"), {{"DUMMY", Bytes("x")}});
    // Each of these defaults is the opposite of what strict recording demands, so the zeros below
    // can come only from the forcing.
    default_comp[comp_vile] = 1;
    default_monkeys = 1;
    default_weapon_recoil = 1;
    {
        CommandLine cl({"-complevel", "tvq21", "-skill", "4", "-record", "x"});
        G_ReloadDefaults(0);
        EXPECT_EQ(strictmode, 1);
        EXPECT_EQ(comp[comp_vile], 0);
        EXPECT_EQ(comp[comp_zombie], 1);
        EXPECT_EQ(comp[comp_pursuit], 1);
        EXPECT_EQ(comp[comp_reservedlineflag], 1);
        EXPECT_EQ(monkeys, 0);
        EXPECT_EQ(weapon_recoil, 0);
    }
    {
        // With -tas the recording isn't strict. The flag left at 1 by the block above must be
        // cleared, and monkeys follows the configuration again.
        CommandLine cl({"-complevel", "tvq21", "-recordfrom", "a", "b", "-tas"});
        G_ReloadDefaults(0);
        EXPECT_EQ(strictmode, 0);
        EXPECT_EQ(monkeys, 1);
    }
    default_comp[comp_vile] = 0;
    default_monkeys = 0;
    default_weapon_recoil = 0;
}

// The message is a regular expression searched for in the child's error output, so part of the
// text is enough.
struct FatalCase
{
    std::vector<std::string> args;
    int startskill;
    const char *message;
};

TEST_F(Complevel, InvalidCombinationsAreFatal)
{
    // In this style the child process starts the test program anew and runs this test up to the
    // death check, so the WAD loading below happens there too.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    kvtest::LoadWad(dir.File("data.wad"), {{"DUMMY", Bytes("x")}});
    const FatalCase cases[] = {
        {{"-complevel", "7"}, SKILL_3, "Invalid parameter '7' for -complevel, valid values are vanilla"},
        {{"-record", "demo", "-skill", "4"}, SKILL_4, "You must specify a compatibility level when recording"},
        {{"-record", "demo", "-complevel", "vanilla"}, SKILL_4, "You must specify a skill level when recording"},
        {{"-record", "d", "-cl", "9", "-uv", "-pistolstart"}, SKILL_4, "The -pistolstart option is not allowed"},
        {{"-complevel", "sarn", "-beta"}, SKILL_4, "Beta emulation requires complevel TVQ."},
        {{"-complevel", "sarn", "-dogs", "2"}, SKILL_4, "Helper dogs require complevel TVQ or TVQ21."},
        {{"-complevel", "tvq", "-skill", "0"}, SKILL_NOTHINGS, "'-skill 0' requires complevel Vanilla."},
        {{"-gameversion", "final"}, SKILL_4, "'-gameversion final' requires explicit '-complevel vanilla'."},
        {{"-gameversion", "final", "-complevel", "1.9"}, SKILL_4, "requires explicit '-complevel vanilla'"},
        {{"-record", "d", "-cl", "zo24", "-skill", "4"}, SKILL_4, "Recording ZO24 demos is currently not enabled"},
    };
    for (const FatalCase &c : cases)
    {
        // The statement runs in the child, so neither its startskill nor its exit reaches this
        // process. The skill is set directly beside the -skill argument because the rules look at
        // both: the row without -skill fails although startskill is SKILL_4.
        EXPECT_EXIT(
            {
                CommandLine cl(c.args);
                startskill = c.startskill;
                G_ReloadDefaults(0);
            },
            testing::ExitedWithCode(255), c.message);
    }

    // The accepted forms of the same options.
    CommandLine ok({"-gameversion", "final", "-complevel", "vanilla", "-skill", "0"});
    // This runs in the test process itself, so a fatal error here would end the whole program
    // rather than fail one check.
    startskill = SKILL_NOTHINGS;
    G_ReloadDefaults(0);
    EXPECT_EQ(demo_version, 109);
}

TEST_F(Complevel, DogsFromCommandLine)
{
    kvtest::LoadWad(dir.File("data.wad"), {{"DUMMY", Bytes("x")}});
    default_dogs = 2;
    // No option gives the configured 2, and a bare -dog gives 1 even when another option follows,
    // as "-fast" isn't taken as a count. The "sarn" level gives 0 despite the configured 2.
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{"-complevel", "tvq21"}, 2},
        {{"-complevel", "tvq21", "-dogs", "3"}, 3},
        {{"-complevel", "tvq21", "-dog"}, 1},
        {{"-complevel", "tvq21", "-dog", "-fast"}, 1},
        {{"-complevel", "sarn"}, 0},
    };
    for (const auto &[args, expected] : cases)
    {
        CommandLine cl(args);
        G_ReloadDefaults(0);
        EXPECT_EQ(dogs, expected);
    }
    default_dogs = 0;
}

TEST_F(Complevel, FastMonstersApplyOnce)
{
    // The first two states carry the fast flag and the third doesn't, so its 8 tics must never
    // change. An altspeed of -1 means no fast speed, which keeps types[1] at 5.
    state_t table[3] = {};
    table[0].tics = 1;
    table[0].flags = STATEF_SKILL5FAST;
    table[1].tics = 8;
    table[1].flags = STATEF_SKILL5FAST;
    table[2].tics = 8;
    mobjinfo_t types[2] = {};
    types[0].speed = 10;
    types[0].altspeed = 20;
    types[1].speed = 5;
    types[1].altspeed = -1;

    state_t *old_states = states;
    const int old_num_states = num_states;
    mobjinfo_t *old_info = mobjinfo;
    const int old_num_types = num_mobj_types;
    // The globals now point at local arrays, so they must be put back before the function returns.
    // The checks below are EXPECT, not ASSERT, so that a failure can't leave early and skip that.
    states = table;
    num_states = 3;
    mobjinfo = types;
    num_mobj_types = 2;

    for (int version : {221, 109})
    {
        demo_version = version;
        // The pass before ends with another value here, 2 after version 221.
        table[0].tics = 1;
        G_SetFastParms(1);
        // The repeat must do nothing: a second halving would take table[1] from 4 to 2.
        G_SetFastParms(1);
        EXPECT_EQ(types[0].speed, 20);
        EXPECT_EQ(types[1].speed, 5);
        EXPECT_EQ(table[1].tics, 4);
        EXPECT_EQ(table[2].tics, 8);
        G_SetFastParms(0);
        EXPECT_EQ(types[0].speed, 10);
        EXPECT_EQ(table[1].tics, 8);
        // Halving and doubling doesn't bring 1 tic back. At 109 it is halved to 0 and doubled to
        // 0; at 221 it is held at 1 when halved, then doubled to 2.
        EXPECT_EQ(table[0].tics, version >= 200 ? 2 : 0);
    }

    states = old_states;
    num_states = old_num_states;
    mobjinfo = old_info;
    num_mobj_types = old_num_types;
}

TEST_F(Complevel, SkillParameters)
{
    // Cleared so that the results come from the skill alone and not from command-line settings.
    clcoopspawns = 0;
    fastparm = 0;
    respawnparm = 0;
    G_SetSkillParms(SKILL_1);
    EXPECT_EQ(thingspawns, 0);
    EXPECT_EQ(doubleammo, 1);
    EXPECT_EQ(halfplayerdamage, 1);
    EXPECT_EQ(slowbrain, 1);
    EXPECT_EQ(fastmonsters, 0);
    G_SetSkillParms(SKILL_5);
    EXPECT_EQ(doubleammo, 1);
    EXPECT_EQ(halfplayerdamage, 0);
    EXPECT_EQ(fastmonsters, 1);
    EXPECT_EQ(respawnmonsters, 1);
    EXPECT_EQ(aggromonsters, 1);

    // The values go by position, so a change in the order of the fields changes their meaning. The
    // leading 2 is the one read back as thingspawns.
    custom_skill = {2, 1, 0, 1, 0, 1, 0, 1, 1, 1};
    G_SetSkillParms(SKILL_CUSTOM);
    EXPECT_EQ(thingspawns, 2);
    EXPECT_EQ(coopspawns, 1);
    EXPECT_EQ(fastmonsters, 0);
    EXPECT_EQ(respawnmonsters, 1);
    EXPECT_EQ(x2monsters, 1);
    // G_SetFastParms remembers whether fast mode is on, so it is switched off here. Otherwise a
    // later first call with 1 would do nothing.
    G_SetFastParms(0);
}

TEST_F(Complevel, CustomStartSkillFallsBackInStrictPlay)
{
    // In strict play a custom skill gives way to the configured one: 2 becomes SKILL_2, while 6
    // can't be used and becomes SKILL_4.
    const std::pair<int, int> cases[] = {{6, SKILL_4}, {2, SKILL_2}};
    for (const auto &[configured, expected] : cases)
    {
        default_skill = configured;
        // Set on each pass, because the validation overwrites it.
        startskill = SKILL_CUSTOM;
        strictmode = 1;
        D_ValidateStartSkill();
        EXPECT_EQ(startskill, expected);
    }
    // Outside strict play the custom skill stands, even though default_skill still holds a usable
    // 2.
    strictmode = 0;
    startskill = SKILL_CUSTOM;
    D_ValidateStartSkill();
    EXPECT_EQ(startskill, SKILL_CUSTOM);
    default_skill = 3;
}

} // namespace
