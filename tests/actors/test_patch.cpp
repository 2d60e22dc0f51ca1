// Patches: the reader (line ends, sections, comments, bracketed
// continuation, files, folders, INCLUDE), every section kind read back from
// the tables, text replacements, damaged patches and their messages, the
// state argument pass and the table checksums.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "../../fuzz/fuzz_harness.h"
#include "actors/p_deh.h"
#include "actors/p_deh_internal.h"
#include "actors/p_mobj.h"
#include "audio/s_sound.h"
#include "core/m_array.h"
#include "frame/d_main.h"
#include "frame/g_level.h"
#include "render/r_main.h"
#include "render/r_things.h"
#include "support/leak_check.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "actors/p_pspr.h"
#include "support/definition_tables.h"

// Feeds small patch texts to the reader and checks the globals they change and the lines they
// print. Most tests take one path: fresh tables from the fixture, a patch through Load or
// LoadFile, a search of the captured output, then a read of mobjinfo, states, weaponinfo and their
// like. Arguments of state actions need a second step, DEH_ValidateStateArgs, after the last patch
// is read. All of this is shared global state, so tests that loop over cases call TearDown and
// then SetUp by hand between them. Tests that expect the program to stop run in a child process or
// catch the error.
extern int message_colorized;

namespace
{

// Fresh tables and no patch effects; the static tables a patch changes
// are restored afterwards.
class PatchTest : public ::testing::Test
{
  protected:
    // The statics are copied out before anything is reset or patched, so TearDown has the values
    // from before the test. Calling this twice without a TearDown between would copy patched
    // values over the good ones, which is why the loops below call TearDown first.
    void SetUp() override
    {
        memcpy(saved_weapons, weaponinfo, sizeof(weaponinfo));
        memcpy(saved_max, maxammo, sizeof(maxammo));
        memcpy(saved_clip, clipammo, sizeof(clipammo));
        memcpy(saved_pars, qzx_pars, sizeof(qzx_pars));
        memcpy(saved_cpars, qzx_cpars, sizeof(qzx_cpars));
        saved_health = deh_initial_health;
        saved_infight = deh_species_infighting;
        saved_verbosity = verbosity;
        // Raised after the old level is saved, so that the lines the tests search for are printed
        // and can be captured.
        verbosity = PRINT_DEBUG;
        DEH_Reset();
        kvtest::UseBuiltInDefinitionTables();
    }
    void TearDown() override
    {
        // The patch effects go first, then the tables they were made in, then the number
        // translation. The saved copies are written back after the reset, so they have the last
        // word on weapons, ammo and par times.
        DEH_Reset();
        D_FreeDefinitionTables();
        QSPH_Reset();
        memcpy(weaponinfo, saved_weapons, sizeof(weaponinfo));
        memcpy(maxammo, saved_max, sizeof(maxammo));
        memcpy(clipammo, saved_clip, sizeof(clipammo));
        memcpy(qzx_pars, saved_pars, sizeof(qzx_pars));
        memcpy(qzx_cpars, saved_cpars, sizeof(qzx_cpars));
        deh_initial_health = saved_health;
        deh_species_infighting = saved_infight;
        // These are put to fixed values instead of being saved, so a test that sets one through a
        // patch (blood colour, BFG cells) doesn't leak it into the next case.
        deh_set_blood_color = false;
        deh_set_maxhealth = false;
        deh_set_bfgcells = false;
        deh_bfg_cells_per_shot = 40;
        message_colorized = 0;
        // ColouredVariants pushes a row here whose texts are literals, so freeing the array is all
        // the cleaning up it needs.
        array_free(color_strings);
        color_strings = nullptr;
        verbosity = saved_verbosity;
    }

    weaponinfo_t saved_weapons[NUMWEAPONINFO];
    int saved_max[NUMAMMO], saved_clip[NUMAMMO];
    // The copies take their size from the globals, not from these members, so the dimensions here
    // have to follow those of qzx_pars and qzx_cpars.
    int saved_pars[6][10], saved_cpars[35];
    int saved_health;
    bool saved_infight;
    print_level_t saved_verbosity;
};

// Reads a patch and gives everything it printed.
std::string Load(const std::string &text, const char *name = "test.deh")
{
    // Both streams are captured because the tests don't care which one a message went to.
    // GoogleTest allows one capture per stream at a time, so a caller must not have one open
    // already.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    DEH_LoadBuffer(name, text.data(), text.size());
    // The two captures are joined with standard output first, so the order of lines across the
    // streams is not the order they were printed in. The tests therefore search for text and don't
    // compare the whole.
    std::string out = testing::internal::GetCapturedStdout();
    return out + testing::internal::GetCapturedStderr();
}

// Reads a patch that is expected to stop the program.
void LoadFatal(const char *text)
{
    // Doesn't capture: EXPECT_EXIT runs this in a child process and matches the message against
    // the child's standard error, which a capture would keep from it.
    DEH_LoadBuffer("test.deh", text, strlen(text));
}

std::string LoadFile(const std::string &path)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Goes by path and not by buffer, so that an INCLUDE line can be looked up beside the file.
    // The return value is dropped here; the test of named pipes calls DEH_LoadFile itself to see
    // it.
    DEH_LoadFile(path.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    return out + testing::internal::GetCapturedStderr();
}

void WriteText(const std::string &path, const std::string &text)
{
    // The bytes go over as given, so a text's line ends reach the reader unchanged.
    kvtest::WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// One patch, one number read back afterwards and the number expected. Where a patch changes two
// things, the reader packs both into one number: an ammo per shot of 2 with its flag set reads as
// 2 * 10 + 1 = 21.
struct FieldCase
{
    const char *label;
    const char *patch;
    // Called after the patch is loaded and goes through the globals again, because the tables are
    // freed and rebuilt between cases and a pointer taken earlier would dangle. It gives a long
    // long so that signed fields and 32-bit flag sets compare alike.
    std::function<long long()> read;
    long long expected;
};

using PatchSections = PatchTest;

// Covers the number rules as well as the fields. Thing numbers start at 1 and rows at 0, so "Thing
// 2" changes mobjinfo[1], and a dropped item of 64 is stored as 63 and 0 as -1, which means none.
// Frame, weapon and ammo numbers are used as they stand.
TEST_F(PatchSections, EachSectionChangesItsField)
{
    // Worked values: SOLID, SHOOTABLE and COUNTKILL are 0x2, 0x4 and 0x400000, giving 0x400006,
    // the same as 4194310 in the next row. Scale is 16.16 fixed point, so 1.5 is 98304. A
    // projectile group of 0 is stored as 2 and an infighting group of 0 as 1. BFG cells of 30 must
    // reach both the variable and the weapon: 30 * 1000 + 30 * 10 + 1 = 30301.
    const FieldCase cases[] = {
        {"thing hit points", "Thing 2\nHit points = 77\n", [] { return mobjinfo[1].health; }, 77},
        {"thing bits by name", "Thing 2\nBits = SOLID+SHOOTABLE | COUNTKILL\n",
         [] { return static_cast<long long>(mobjinfo[1].flags); }, 0x400006},
        {"thing bits by number", "Thing 2\nBits = 4194310\n", [] { return static_cast<long long>(mobjinfo[1].flags); },
         4194310},
        {"thing state translated", "Thing 2\nInitial frame = 3000\n", [] { return mobjinfo[1].spawnstate; },
         NUM_ORIGINAL_STATES},
        {"dropped item none", "Thing 2\nDropped item = 0\n", [] { return mobjinfo[1].dropitem; }, -1},
        {"dropped item 64", "Thing 2\nDropped item = 64\n", [] { return mobjinfo[1].dropitem; }, 63},
        {"projectile group", "Thing 2\nProjectile group = 0\n", [] { return mobjinfo[1].projectilegroup; }, 2},
        {"infighting group", "Thing 2\nInfighting group = 0\n", [] { return mobjinfo[1].infightinggroup; }, 1},
        {"scale", "Thing 2\nScale = 1.5\n", [] { return mobjinfo[1].scale; }, 98304},
        {"negative scale", "Thing 2\nScale = -2\n", [] { return mobjinfo[1].scale; }, 0},
        {"blood colour", "Thing 2\nBlood Color = 3\n", [] { return mobjinfo[1].bloodcolor * 10 + deh_set_blood_color; },
         31},
        {"huge number clamps", "Thing 2\nHit points = 99999999999999\n", [] { return mobjinfo[1].health; }, INT_MAX},
        {"frame duration", "Frame 10\nDuration = 99\n", [] { return states[10].tics; }, 99},
        {"frame skill5fast", "Frame 10\nTVQ21 Bits = SKILL5FAST\n", [] { return states[10].flags; }, STATEF_SKILL5FAST},
        {"frame args", "Frame 10\nArgs2 = 7\n", [] { return states[10].args[1] * 100 + DEH_DefinedArgs(10); }, 702},
        {"pointer", "Pointer 0 (Frame 12)\nCodep frame = 185\n",
         [] { return static_cast<long long>(states[12].action == original_states[185].action); }, 1},
        {"weapon ammo per shot", "Weapon 3\nAmmo per shot = 2\n",
         [] { return weaponinfo[3].ammopershot * 10 + (weaponinfo[3].intflags & 1); }, 21},
        {"weapon state", "Weapon 3\nShooting frame = 20\n", [] { return weaponinfo[3].attackstate; }, 20},
        {"ammo max", "Ammo 1\nMax ammo = 99\n", [] { return maxammo[1]; }, 99},
        {"ammo per", "Ammo 2\nPer ammo = 9\n", [] { return clipammo[2]; }, 9},
        {"misc variable", "Misc\nInitial Health = 150\n", [] { return deh_initial_health; }, 150},
        {"misc infight", "Misc\nMonsters Infight = 221\n", [] { return deh_species_infighting; }, 1},
        {"misc bfg cells", "Misc\nBFG Cells/Shot = 30\n",
         [] { return deh_bfg_cells_per_shot * 1000 + weaponinfo[WP_BFG].ammopershot * 10 + deh_set_bfgcells; }, 30301},
        {"codeptr appends", "[CODEPTR]\nFRAME 1200 = Look\n",
         [] { return static_cast<long long>(states[NUM_ORIGINAL_STATES].action == ACT_Look); }, 1},
        {"pars episode", "[PARS]\npar 1 2 100\n", [] { return qzx_pars[0][2] * 10 + qzx_partimes; }, 1001},
        {"pars map", "[PARS]\npar 5 200\n", [] { return qzx_cpars[4]; }, 200},
        {"helper", "[HELPER]\ntype = 3\n", [] { return helper_type; }, 2},
        {"sprite by name", "[SPRITES]\nTROO = ABCD\n", [] { return static_cast<long long>(!strcmp(sprnames[0], "ABCD")); },
         1},
        {"sprite appended", "[SPRITES]\n300 = WXYZ\n",
         [] { return static_cast<long long>(!strcmp(sprnames[NUM_ORIGINAL_SPRITES], "WXYZ")); }, 1},
        {"sound by number", "[SOUNDS]\n5 = newsnd\n",
         [] { return static_cast<long long>(S_sfx[5].name && !strcmp(S_sfx[5].name, "newsnd")); }, 1},
        {"obituary by actor", "[STRINGS]\nObituary_Deh_Actor_3_Melee = %o was bitten\n",
         [] {
             // The pointer is tested before the compare, so a text that was not set fails the case
             // instead of crashing it. The number in an obituary key is the row itself: Actor_3 is
             // mobjinfo[3], while "Thing 3" would be mobjinfo[2].
             return static_cast<long long>(mobjinfo[3].hitobituary && !strcmp(mobjinfo[3].hitobituary, "%o was bitten"));
         },
         1},
    };
    for (const FieldCase &c : cases)
    {
        SCOPED_TRACE(c.label);
        // GoogleTest runs the fixture's pair once per test, not once per row. The first SetUp has
        // already run, so the pair is called in this order, and the TearDown after the test still
        // finds one SetUp to undo.
        TearDown();
        SetUp();
        Load(c.patch);
        // Read now and not earlier, since the row may have been appended, and the table moved,
        // while the patch was loading.
        EXPECT_EQ(c.read(), c.expected);
    }
}

// Numbers past the built-in range get rows in the order they are first met, also when they are met
// as a value: 1100 takes the first new row as a section header and 1200 the second as a next
// frame.
TEST_F(PatchSections, FrameChainAppendsAndLinks)
{
    Load("Frame 1100\nNext frame = 1200\n");
    // Stops the test if the rows were not appended, because the next check indexes the first of
    // them.
    ASSERT_EQ(num_states, NUM_ORIGINAL_STATES + 2);
    EXPECT_EQ(states[NUM_ORIGINAL_STATES].nextstate, NUM_ORIGINAL_STATES + 1);

    // No reset comes between, so this adds to the two rows above. Naming frame 2000 as a source is
    // enough to give it a row, the third, but there is no built-in action to copy, so frame 5
    // keeps its own.
    Load("Pointer 0 (Frame 5)\nCodep frame = 2000\n");
    EXPECT_EQ(num_states, NUM_ORIGINAL_STATES + 3);
    EXPECT_EQ(states[5].action, original_states[5].action);
}

TEST_F(PatchSections, ObituaryAndIconTextsAreOwnedCopies)
{
    // The key is given twice in one section, and the later text must win. The patch text is a
    // temporary that is gone once Load returns, so the checks below hold only if the tables have
    // copies of their own.
    Load("Thing 5\nObituary = %o met a wall\nObituary = %o met two walls\n\nWeapon 2\nCarousel Icon = ICON\n");
    EXPECT_STREQ(mobjinfo[4].obituary, "%o met two walls");
    EXPECT_STREQ(weaponinfo[2].carouselicon, "ICON");
}

// A reset puts back the music names the patches replaced (the tests and the
// fuzz targets read one patch after another).
TEST_F(PatchSections, ResetPutsBackTheMusicNames)
{
    // The slot is the place the name is kept in, so the same pointer shows each later change of
    // the name.
    char **slot = S_MusicNameSlot(1);
    ASSERT_NE(slot, nullptr);
    // A copy of the characters and not of the pointer, since the pointer in the slot is what the
    // patches replace.
    const std::string built_in = *slot;
    // The same entry is replaced twice, so that a reset has to go back past TUNE to the built-in
    // name and not just to the name the second patch found.
    Load("[MUSIC]\n1 = TUNE\n\n[MUSIC]\n1 = SONG\n");
    EXPECT_STREQ(*slot, "SONG");
    DEH_Reset();
    EXPECT_EQ(std::string(*slot), built_in);
    // A patch read after the reset must be able to replace the name again.
    Load("[MUSIC]\n1 = TUNE\n");
    EXPECT_STREQ(*slot, "TUNE");
}

// The message is a piece of the expected output, looked for with a plain search. Rows that begin
// with "test.deh:" check the line number too.
struct MessageCase
{
    const char *label;
    const char *patch;
    const char *message;
};

using PatchDamaged = PatchTest;

// Each patch must print its message, and four sample fields (health of thing 2, next frame and
// sprite of frame 3, ammo type of weapon 1) must read as before. A new row that aims at another
// field needs a check of its own for that field.
TEST_F(PatchDamaged, EachEndsWithItsMessageAndChangesNothing)
{
    // Thing messages show the number after it is lowered by one, so "Thing 0" is reported as -1
    // and "Thing 1000001" as 1000000. Frame, weapon and ammo numbers are reported as written. A
    // text length is refused when it runs past the end of the input, so no part of such a section
    // may be taken as a replacement.
    const MessageCase cases[] = {
        {"thing zero", "Thing 0\nHit points = 5\n", "test.deh:1: Invalid thing number: -1"},
        {"negative frame", "Frame -5\nDuration = 1\n", "Invalid frame number: -5"},
        // Numbers a million and more out are damage, not rows to grow.
        {"frame a million", "Frame 1000000\nDuration = 1\n", "test.deh:1: Invalid frame number: 1000000"},
        {"sprite a million", "Frame 3\nSprite number = 2000000\n",
         "test.deh:2: Invalid value for 'Sprite number': 2000000"},
        {"thing a million", "Thing 1000001\nHit points = 5\n", "test.deh:1: Invalid thing number: 1000000"},
        {"codeptr a million", "[CODEPTR]\nFRAME 1000000 = Look\n", "test.deh:2: Invalid frame number: 1000000"},
        // Past 32 bits a number is not cut to a row that exists (2^32 + 2
        // is not thing 2, 2^32 + 3 not frame 3).
        {"thing past 32 bits", "Thing 4294967298\nHit points = 5\n", "test.deh:1: Invalid thing number: 4294967297"},
        {"frame past 32 bits", "Frame 4294967299\nNext frame = 5\n", "test.deh:1: Invalid frame number: 4294967299"},
        {"codeptr past 32 bits", "[CODEPTR]\nFRAME 4294967299 = Look\n", "test.deh:2: Invalid frame number: 4294967299"},
        {"pointer past 32 bits", "Pointer 0 (Frame 4294967299)\nCodep frame = 5\n", "Invalid frame number: 4294967299"},
        {"weapon past 32 bits", "Weapon 4294967297\nAmmo type = 0\n", "Invalid weapon number: 4294967297"},
        {"number past 64 bits", "Thing 99999999999999999999999\nHit points = 5\n", "Invalid thing number: "},
        {"text past 32 bits", "Text 4294967297 1\nab\n", "Text section longer than the input"},
        {"negative next frame", "Frame 3\nNext frame = -5\n", "test.deh:2: Invalid value for 'Next frame': -5"},
        {"negative sprite", "Frame 3\nSprite number = -1\n", "Invalid value for 'Sprite number': -1"},
        {"negative sound", "Thing 2\nAlert sound = -3\n", "Invalid value for 'Alert sound': -3"},
        {"ammo type", "Weapon 1\nAmmo type = 7\n", "Invalid value for 'Ammo type': 7"},
        {"weapon number", "Weapon 9\nAmmo per shot = 3\n", "Invalid weapon number: 9"},
        {"ammo number", "Ammo 4\nMax ammo = 3\n", "Invalid ammo number: 4"},
        {"no equals", "Thing 2\nHit points 5\n", "test.deh:2: Failed to parse assignment"},
        {"bad start", "Thing two\nHit points = 5\n", "test.deh:1: Parse error on section start"},
        {"bad mnemonic", "[CODEPTR]\nFRAME 10 = NoSuch\n", "Invalid mnemonic 'NoSuch'"},
        {"codeptr key", "[CODEPTR]\nFRAMES10 = Look\n", "Failed to parse assignment: FRAMES10"},
        {"text too long", "Text 5 100\nabcdefgh\n", "Text section longer than the input"},
        {"text negative", "Text -1 3\nabc\n", "Parse error on section start"},
        {"include lower case", "include other.deh\n", "Parse error on section start"},
        {"pars episode", "[PARS]\npar 7 1 30\n", "Invalid episode or map: E7M1"},
        {"pars map", "[PARS]\npar 40 30\n", "Invalid map: MAP40"},
        {"music length", "[MUSIC]\nrunnin = toolongname\n", "Invalid music string length"},
        {"sprite length", "[SPRITES]\nTROO = AB\n", "Invalid sprite string length"},
        {"sprite no equals", "[SPRITES]\nTROO AB\n", "Failed to parse sprite assignment"},
        {"helper zero", "[HELPER]\ntype = 0\n", "Unknown helper replacemnt 0 for type"},
        {"misc unknown", "Misc\nNo Such Thing = 3\n", "Unknown Misc variable 'No Such Thing'"},
        {"misc known", "Misc\nNo Autofreeze = 1\n", "Known, unsupported Misc variable 'No Autofreeze'"},
        {"infight value", "Misc\nMonsters Infight = 5\n", "Invalid value for 'Monsters Infight': 5"},
        {"unsupported key", "Weapon 1\nSlot = 3\n", "Field 'Slot' is unsupported"},
        {"unknown key", "Thing 2\nNo Such Key = 3\n", "Field named 'No Such Key' not found"},
        {"missile bits", "Thing 2\nBits = MISSILE\n", "Thing 2 has MF_MISSILE without MF_NOBLOCKMAP"},
        {"pointer key", "Pointer 0 (Frame 12)\nOther = 3\n", "Unknown variable name 'Other'"},
        {"pointer negative", "Pointer 0 (Frame 12)\nCodep frame = -4\n", "Invalid state '-4'"},
        {"bracket capitals", "[strings]\nGOTARMOR = x\n", "Parse error on section start"},
    };
    for (const MessageCase &c : cases)
    {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        // Taken after SetUp, because the tables of the case before are gone by now. They are
        // copied as values, not references, for the same reason.
        const int health = mobjinfo[1].health;
        const int next = states[3].nextstate;
        const int sprite = states[3].sprite;
        const ammotype_t ammo = weaponinfo[1].ammo;
        const std::string out = Load(c.patch);
        // The whole output is shown when the search fails, which tells a message that was worded
        // differently from one that was not printed.
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(mobjinfo[1].health, health);
        EXPECT_EQ(states[3].nextstate, next);
        EXPECT_EQ(states[3].sprite, sprite);
        EXPECT_EQ(weaponinfo[1].ammo, ammo);
    }
}

// The statement runs in a child process, so the parent's tables are untouched and the three
// patches need no reset between them. The messages are regular expressions matched against the
// child's standard error, hence the escaped brackets.
TEST_F(PatchDamaged, FatalValues)
{
    EXPECT_EXIT(LoadFatal("Thing 2\nInfighting group = -1\n"), testing::ExitedWithCode(255),
                "Infighting groups must be >= 0 \\(check your dehacked\\)");
    EXPECT_EXIT(LoadFatal("Thing 2\nSplash group = -1\n"), testing::ExitedWithCode(255),
                "Splash groups must be >= 0 \\(check your dehacked\\)");
    // No loaded lump has this name, so looking it up ends the program and not just the line.
    EXPECT_EXIT(LoadFatal("Frame 2\nTranmap = NOSUCH\n"), testing::ExitedWithCode(255), "NOSUCH not found!");
}

// A fatal error is thrown back to the fuzz targets, which read on: what the
// reader holds for the patch (its line buffer, its name, a file's contents,
// an included file's path) goes with the frames it unwinds, from a buffer,
// a file, a file included by another and a lump alike.
TEST_F(PatchDamaged, AFatalErrorLeavesNothingBehind)
{
    // Without the leak checker the test would pass whatever was left behind, so it is skipped and
    // reported as such.
    if (!kvtest::LeakCheckAvailable())
    {
        GTEST_SKIP() << "built without the leak checker";
    }
    kvtest::TempDir dir;
    // Outlives the cases, whose functions hold it by reference.
    const std::string fatal = "Thing 2\nInfighting group = -1\n";
    WriteText(dir.File("fatal.deh"), fatal);
    // The first section is good and is read before the include, so the error is raised while the
    // outer file is still open and partly read.
    WriteText(dir.File("main.deh"), "Thing 2\nHit points = 21\n\nINCLUDE fatal.deh\n");
    const struct
    {
        const char *label;
        std::function<void()> read;
    } cases[] = {
        {"buffer", [&] { DEH_LoadBuffer("test.deh", fatal.data(), fatal.size()); }},
        {"long line", [] {
             // The 5000 spaces come after the value and leave it at -1, so the error is raised
             // while the reader holds a line far longer than usual.
             const std::string text = "Thing 2\nSplash group = -1" + std::string(5000, ' ') + "\n";
             DEH_LoadBuffer("test.deh", text.data(), text.size());
         }},
        {"file", [&] { DEH_LoadFile(dir.File("fatal.deh").c_str()); }},
        {"included file", [&] { DEH_LoadFile(dir.File("main.deh").c_str()); }},
        {"lump", [&] {
             // The archive has a single lump, so number 0 is the patch.
             kvtest::LoadWad(dir.File("fatal.wad"), {{"DEHACKED", std::vector<uint8_t>(fatal.begin(), fatal.end())}});
             DEH_LoadLump(0);
             W_ResetDirectory();
         }},
        {"state arguments", [] {
             // Reading this text raises no error. The stop comes from the argument pass, which
             // finds an eighth argument on a state whose action takes fewer.
             const std::string text = "Frame 0\nArgs8 = 1\n";
             DEH_LoadBuffer("test.deh", text.data(), text.size());
             DEH_ValidateStateArgs();
         }},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.label);
        kvtest::ExpectNoLeak([&] {
            // Lowers the printing that SetUp had raised. Nothing puts it back here; TearDown does.
            verbosity = PRINT_ALWAYS;
            // Starts as true and is cleared only when the read returns. A fatal error unwinds past
            // the line that clears it, so a true value afterwards means the error was raised.
            bool fatal_error = true;
            kvfuzz::RunCatchingFatal([&] {
                c.read();
                fatal_error = false;
            });
            EXPECT_TRUE(fatal_error);
        });
    }
}

// A value outside what its field holds is held at the nearer end with a
// line naming the patch line, the key and the value as written (past 32
// bits too); a value no table holds is refused with one.
TEST_F(PatchDamaged, ValuesOutsideTheirFieldAreHeldWithALine)
{
    // The expected column is what the field holds, which isn't the number in the message for all
    // rows. An infighting group is stored one higher than written, so the largest one accepted is
    // 2147483646, which lands on INT_MAX. A scale of 256 is stored as 256 * 65536. Par seconds
    // stop at INT_MAX / 35 = 61356675, so that 35 times the value, 2147483625, still fits an int.
    const FieldCase cases[] = {
        {"width past 32 bits", "Thing 12\nWidth = 1099511627776\n", [] { return mobjinfo[11].radius; },
         MAX_THING_SIZE},
        {"hit points 2^31", "Thing 12\nHit points = 2147483648\n", [] { return mobjinfo[11].health; }, INT_MAX},
        {"missile damage -2^40", "Thing 32\nMissile damage = -1099511627776\n", [] { return mobjinfo[31].damage; },
         INT_MIN},
        {"reaction time 2^31 - 1", "Thing 12\nReaction time = 2147483647\n",
         [] { return mobjinfo[11].reactiontime; }, 32767},
        {"reaction time -40000", "Thing 12\nReaction time = -40000\n", [] { return mobjinfo[11].reactiontime; },
         -32768},
        {"scale 40000", "Thing 12\nScale = 40000.5\n", [] { return mobjinfo[11].scale; }, 256LL << 16},
        {"scale past its end by a fraction", "Thing 12\nScale = 256.5\n", [] { return mobjinfo[11].scale; },
         256LL << 16},
        {"infighting group 2^31 - 1", "Thing 12\nInfighting group = 2147483647\n",
         [] { return mobjinfo[11].infightinggroup; }, INT_MAX},
        {"sprite subnumber 65536", "Frame 10\nSprite subnumber = 65536\n", [] { return states[10].frame; }, 65535},
        {"sprite subnumber -65536", "Frame 10\nSprite subnumber = -65536\n", [] { return states[10].frame; }, 0},
        {"duration 2^32 + 1", "Frame 10\nDuration = 4294967297\n", [] { return states[10].tics; }, INT_MAX},
        {"misc past 32 bits", "Misc\nInitial Health = 9999999999999999999\n",
         [] { return deh_initial_health; }, INT_MAX},
        {"ammo past 32 bits", "Ammo 0\nMax ammo = -4294967296\n", [] { return maxammo[0]; }, INT_MIN},
        {"par seconds", "[PARS]\npar 1 99999999999\n", [] { return qzx_cpars[0]; }, INT_MAX / 35},
    };
    // Line i belongs to case i, so a new case needs its line at the same place. The closing
    // newline is part of the search, so nothing may follow the range.
    const char *const lines[] = {
        "test.deh:2: Thing 12 Width 1099511627776 is held to 1073741823 (0 to 1073741823)\n",
        "test.deh:2: Thing 12 Hit points 2147483648 is held to 2147483647 (-2147483648 to 2147483647)\n",
        "test.deh:2: Thing 32 Missile damage -1099511627776 is held to -2147483648 (-2147483648 to 2147483647)\n",
        "test.deh:2: Thing 12 Reaction time 2147483647 is held to 32767 (-32768 to 32767)\n",
        "test.deh:2: Thing 12 Reaction time -40000 is held to -32768 (-32768 to 32767)\n",
        "test.deh:2: Thing 12 Scale 40000 is held to 256 (0 to 256)\n",
        "test.deh:2: Thing 12 Scale 256.5 is held to 256 (0 to 256)\n",
        "test.deh:2: Thing 12 Infighting group 2147483647 is held to 2147483646 (-2147483648 to 2147483646)\n",
        "test.deh:2: Frame 10 Sprite subnumber 65536 is held to 65535 (0 to 65535)\n",
        "test.deh:2: Frame 10 Sprite subnumber -65536 is held to 0 (0 to 65535)\n",
        "test.deh:2: Frame 10 Duration 4294967297 is held to 2147483647 (-2147483648 to 2147483647)\n",
        "test.deh:2: Misc Initial Health 9999999999999999999 is held to 2147483647 (-2147483648 to 2147483647)\n",
        "test.deh:2: Ammo 0 Max ammo -4294967296 is held to -2147483648 (-2147483648 to 2147483647)\n",
        "test.deh:2: [PARS] par 99999999999 is held to 61356675 (0 to 61356675)\n",
    };
    // Catches a case without a line, or a line without a case, when the test is built. It can't
    // see two lines that have changed places.
    static_assert(std::size(cases) == std::size(lines));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].label);
        TearDown();
        SetUp();
        const std::string out = Load(cases[i].patch);
        // The message and the stored value are checked apart, since either could be right without
        // the other.
        EXPECT_NE(out.find(lines[i]), std::string::npos) << out;
        EXPECT_EQ(cases[i].read(), cases[i].expected);
    }

    // These values name a row of a table. Holding one at the nearer end would pick some unrelated
    // state or thing, so the whole assignment is refused.
    const MessageCase refused[] = {
        {"next frame past 32 bits", "Frame 10\nNext frame = 4294967306\n",
         "test.deh:2: Invalid value for 'Next frame': 4294967306"},
        {"dropped item 2^31 - 1", "Thing 12\nDropped item = 2147483647\n",
         "test.deh:2: Invalid value for 'Dropped item': 2147483647"},
        {"pointer past 32 bits", "Pointer 0 (Frame 12)\nCodep frame = 4294967297\n",
         "test.deh:2: Invalid state '4294967297'"},
        {"helper past the thing table", "[HELPER]\ntype = 200000\n",
         "test.deh:2: [HELPER] type 200000 is past the thing table (no thing is numbered so); ignored"},
    };
    for (const MessageCase &c : refused)
    {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        // Taken after SetUp and before the patch, to show that a refused number neither changed
        // the field nor grew the table.
        const int types = num_mobj_types;
        const int drop = mobjinfo[11].dropitem;
        const std::string out = Load(c.patch);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(states[10].nextstate, 10);
        EXPECT_EQ(mobjinfo[11].dropitem, drop);
        EXPECT_EQ(num_mobj_types, types) << "no row appended";
        // The value when no patch has chosen a helper. It is checked for each row, but the last
        // one is the row that could change it: 200000 is past the thing table, and this section
        // doesn't append rows.
        EXPECT_EQ(helper_type, -1);
    }
}

// A number past 64 bits is no number the patch could mean: refused with a
// line naming it, and the field keeps what it had.
TEST_F(PatchDamaged, NumbersPast64BitsAreRefused)
{
    // Has 23 digits, while the largest signed number of 64 bits has 19. The rows below spell the
    // same digits out, and the negative one contains them after its sign, so one search serves
    // them all.
    constexpr const char *kPast = "99999999999999999999999";
    // The expected values are the built-in ones. For the argument it is 0 * 10 + -1: the argument
    // stays 0 and DEH_DefinedArgs still gives -1, so the refused number doesn't count as an
    // argument the patch gave.
    const FieldCase cases[] = {
        {"misc", "Misc\nInitial Health = 99999999999999999999999\n", [] { return deh_initial_health; }, 100},
        {"thing", "Thing 12\nHit points = -99999999999999999999999\n", [] { return mobjinfo[11].health; }, 60},
        {"flags", "Thing 12\nBits = 99999999999999999999999\n",
         [] { return static_cast<long long>(mobjinfo[11].flags); }, original_mobjinfo[11].flags},
        {"argument", "Frame 10\nArgs1 = 99999999999999999999999\n",
         [] { return states[10].args[0] * 10LL + DEH_DefinedArgs(10); }, -1},
        {"par", "[PARS]\npar 3 99999999999999999999999\n", [] { return qzx_cpars[2]; }, 120},
    };
    for (const FieldCase &c : cases)
    {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        // Compared again after the patch, to show the field didn't move. The expected column then
        // pins the value itself, so a wrong starting table can't pass unseen.
        const long long before = c.read();
        const std::string out = Load(c.patch);
        EXPECT_NE(out.find(" is not a number of 64 bits; the value stays as it was\n"), std::string::npos) << out;
        EXPECT_NE(out.find(kPast), std::string::npos) << out;
        // Refusing and holding are different outcomes: a number this long must not be moved to the
        // end of the range as one past 32 bits is.
        EXPECT_EQ(out.find(" is held to "), std::string::npos) << out;
        EXPECT_EQ(c.read(), before);
        EXPECT_EQ(c.read(), c.expected);
    }
}

// Flags fields are sets of 32 bits: a number of 32 bits, signed or not,
// stores its bit pattern; only one outside both is held, with its line.
TEST_F(PatchDamaged, FlagsKeepAll32Bits)
{
    // The accepted range runs from the lowest signed number to the highest unsigned one, so -1 and
    // 4294967295 both give all bits set. One step past either end is held and must not wrap:
    // 4294967296 becomes 0xFFFFFFFF and not 0. SOLID+TRANSLUCENT shows that the name of the top
    // bit works too, 0x2 + 0x80000000.
    const struct
    {
        const char *patch;
        std::function<uint32_t()> read;
        uint32_t expected;
        // Null where the number fits and nothing may be printed about it.
        const char *line;
    } cases[] = {
        {"Thing 12\nBits = 2147483648\n", [] { return mobjinfo[11].flags; }, 0x80000000u, nullptr},
        {"Thing 12\nBits = 4294967295\n", [] { return mobjinfo[11].flags; }, 0xFFFFFFFFu, nullptr},
        {"Thing 12\nBits = -1\n", [] { return mobjinfo[11].flags; }, 0xFFFFFFFFu, nullptr},
        {"Thing 12\nBits = -2147483648\n", [] { return mobjinfo[11].flags; }, 0x80000000u, nullptr},
        {"Thing 12\nBits = 4194310\n", [] { return mobjinfo[11].flags; }, 4194310u, nullptr},
        {"Thing 12\nBits = SOLID+TRANSLUCENT\n", [] { return mobjinfo[11].flags; }, 0x80000002u, nullptr},
        {"Thing 12\nBits = 4294967296\n", [] { return mobjinfo[11].flags; }, 0xFFFFFFFFu,
         "test.deh:2: Thing 12 Bits 4294967296 is held to 4294967295 (-2147483648 to 4294967295)\n"},
        {"Thing 12\nBits = -2147483649\n", [] { return mobjinfo[11].flags; }, 0x80000000u,
         "test.deh:2: Thing 12 Bits -2147483649 is held to -2147483648 (-2147483648 to 4294967295)\n"},
        {"Thing 12\nTVQ21 Bits = 2147483648\n", [] { return mobjinfo[11].flags2; }, 0x80000000u, nullptr},
        {"Thing 12\nQuib Bits = 4294967295\n", [] { return mobjinfo[11].flags_extra; }, 0xFFFFFFFFu, nullptr},
        {"Frame 10\nTVQ21 Bits = 2147483648\n", [] { return static_cast<uint32_t>(states[10].flags); },
         0x80000000u, nullptr},
        {"Weapon 1\nTVQ21 Bits = 4294967295\n", [] { return static_cast<uint32_t>(weaponinfo[1].flags); },
         0xFFFFFFFFu, nullptr},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.patch);
        TearDown();
        SetUp();
        const std::string out = Load(c.patch);
        EXPECT_EQ(c.read(), c.expected);
        // Works both ways: a held value must say so, and a value that fits must not.
        EXPECT_EQ(out.find(" is held to ") != std::string::npos, c.line != nullptr) << out;
        if (c.line)
        {
            EXPECT_NE(out.find(c.line), std::string::npos) << out;
        }
    }
}

// A line about a state, thing or sound past the built-in tables names it by
// the number the patch gave, not by the row it took.
TEST_F(PatchDamaged, LinesNameTheNumbersThePatchGave)
{
    std::string said = Load("Frame 3000\nDuration = 4294967297\n\n"
                            "Thing 3000\nHit points = 2147483648\n\n"
                            "Sound 800\nValue = 4294967296\n\n"
                            "[CODEPTR]\nFRAME 3001 = AddFlags\n\n"
                            "Frame 3001\nArgs1 = 4294967296\n");
    // Load has closed its own captures by now, so a second pair can be opened for the argument
    // pass.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    DEH_ValidateStateArgs();
    said += testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    const char *const lines[] = {
        "test.deh:2: Frame 3000 Duration 4294967297 is held to 2147483647 (-2147483648 to 2147483647)\n",
        "test.deh:5: Thing 3000 Hit points 2147483648 is held to 2147483647 (-2147483648 to 2147483647)\n",
        "test.deh:8: Sound 800 Value 4294967296 is held to 2147483647 (-2147483648 to 2147483647)\n",
        "test.deh:14: Frame 3001 AddFlags Args1 4294967296 is held to 4294967295 (-2147483648 to 4294967295)\n",
    };
    for (const char *line : lines)
    {
        EXPECT_NE(said.find(line), std::string::npos) << said;
    }
    // Asking for a number the patch has used finds its row and appends nothing. The thing is
    // looked up as 2999 because "Thing 3000" is lowered by one before it is translated.
    EXPECT_EQ(states[QSPH_StateTranslate(3000)].tics, INT32_MAX);
    EXPECT_EQ(mobjinfo[QSPH_ThingTranslate(2999)].health, INT32_MAX);

    // The fatal message has to follow the same rule and name state 3002, not the row it was given.
    Load("[CODEPTR]\nFRAME 3002 = Scream\n\nFrame 3002\nArgs3 = 1\n");
    EXPECT_EXIT(DEH_ValidateStateArgs(), testing::ExitedWithCode(255),
                "Action Scream on state 3002 expects no more than 0 nonzero args");
}

TEST_F(PatchDamaged, ShortTranslucencyMapIsRefused)
{
    kvtest::TempDir dir;
    // A full map is 65536 bytes, one for each pair of 256 colours. The two lumps are filled with
    // different values, so the byte read below shows which one was taken.
    kvtest::LoadWad(dir.File("t.wad"), {{"SHORTMAP", std::vector<uint8_t>(100, 1)},
                                        {"FULLMAP", std::vector<uint8_t>(65536, 2)}});
    EXPECT_NE(Load("Frame 2\nTranmap = SHORTMAP\n").find("Translucency map SHORTMAP is too short"), std::string::npos);
    // The frame is left without a map, so drawing can't read past the end of the 100 bytes.
    EXPECT_EQ(states[2].tranmap, nullptr);
    // The name is in lower case here and in capitals in the archive, and it must still be found.
    Load("Frame 2\nTranmap = fullmap\n");
    ASSERT_NE(states[2].tranmap, nullptr);
    // The last byte of a full map, which the short one doesn't have.
    EXPECT_EQ(states[2].tranmap[65535], 2);
}

// A frame a patch asked for past the pictures of its sprite stops the game
// when it is drawn; a thing whose sprite has no picture at all is left out
// with one warning.  Both messages name the patch line that set the state's
// picture or renamed its sprite.
TEST_F(PatchDamaged, FrameWithoutPictureNamesThePatchLine)
{
    // Looked up in the built-in names, which a patch leaves alone. The loop has no bound of its
    // own: it ends because the name is in that table.
    int troo = 0;
    while (strcmp(original_sprnames[troo], "TROO") != 0)
        troo++;
    struct Row
    {
        const char *label;
        const char *patch;
        int state;          // the drawn thing's state
        int pictureless;    // a sprite without pictures, or -1
        bool fatal;
        // A regular expression and not plain text, since both the exit check and the search below
        // take one. The sprite name is left open where the row picks the sprite by number or uses
        // the state's own.
        const char *message;
    };
    const Row rows[] = {
        {"frame past the pictures", "Frame 1\nSprite subnumber = 5\n", 1, -1, true,
         "invalid frame 5 for sprite [A-Z0-9]+ \\(state 1 set at fix.deh:2\\)"},
        {"sprite without pictures", "Frame 1\nSprite number = 7\n", 1, 7, false,
         "sprite [A-Z0-9]+ has no pictures in the loaded files; what shows it is not drawn "
         "\\(state 1 set at fix.deh:2\\)"},
        {"renamed sprite", "# renames\n[SPRITES]\nTROO = KVZZ\n", -1, troo, false,
         "sprite KVZZ has no pictures in the loaded files; what shows it is not drawn "
         "\\(sprite renamed at fix.deh:3\\)"},
        {"unpatched state", "Frame 2\nDuration = 3\n", -1, troo, false,
         "sprite TROO has no pictures in the loaded files; what shows it is not drawn\n"},
        // Numbers past the built-in tables are named as the patch wrote
        // them, not by the rows they took.
        {"new state past the pictures", "Frame 3000\nSprite subnumber = 5\n", NUM_ORIGINAL_STATES, -1, true,
         "invalid frame 5 for sprite [A-Z0-9]+ \\(state 3000 set at fix.deh:2\\)"},
        {"new sprite without a name", "Frame 3000\nSprite number = 300\n", NUM_ORIGINAL_STATES,
         NUM_ORIGINAL_SPRITES, false,
         "sprite number 300 has no name and no pictures; what shows it is not drawn "
         "\\(state 3000 set at fix.deh:2\\)"},
    };
    // The renderer's globals are not among those the fixture restores, so this test keeps and puts
    // back its own copies.
    spritedef_t *const saved_sprites = sprites;
    const fixed_t saved_view[4] = {viewx, viewy, viewcos, viewsin};
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        TearDown();
        SetUp();
        Load(row.patch, "fix.deh");
        // One picture for every sprite, none for the pictureless one.
        std::vector<spritedef_t> defs(static_cast<size_t>(num_sprites + NUM_ALT_SPRITES), spritedef_t{1, nullptr, 0});
        // The list is sized after the patch is loaded, so a sprite the patch appended has an entry
        // too. The picture pointers stay null, which is enough because each row stops or gives up
        // on the number of pictures.
        if (row.pictureless >= 0)
            defs[static_cast<size_t>(row.pictureless)].numframes = 0;
        // Points into a vector that lives for one pass of the loop. The next pass sets it again,
        // and the real pointer is put back after the last one, so nothing may draw in between.
        sprites = defs.data();
        int state = row.state;
        if (state < 0) // a state of the pictureless sprite
        {
            // Takes the first state that shows the sprite. The search relies on the built-in
            // states having one, as it has no end test.
            state = 0;
            while (states[state].sprite != row.pictureless)
                state++;
        }
        // Built by hand with just the fields the drawing needs. With the view at the origin and
        // its cosine at one, an x of 100 units puts the thing straight ahead, so it isn't dropped
        // as being behind the viewer before its picture is looked up.
        mobj_t thing{};
        thing.x = 100 * FRACUNIT;
        thing.state = &states[state];
        thing.sprite = states[state].sprite;
        // Keeps the low 15 bits, which hold the picture number; the bit above them is a drawing
        // flag.
        thing.frame = states[state].frame & 0x7FFF;
        // No alternate sprite or frame, so the state's own are the ones looked up.
        thing.altsprite = thing.altframe = -1;
        mobjinfo_t info{};
        info.scale = FRACUNIT;
        thing.info = &info;
        viewx = viewy = viewsin = 0;
        viewcos = FRACUNIT;
        if (row.fatal)
        {
            // The stop happens in a child process, so the loop goes on with the next row. Drawing
            // again in this process would end the whole test, hence the jump past the rest.
            EXPECT_EXIT(R_ProjectSprite(&thing, 0), testing::ExitedWithCode(255), row.message);
            continue;
        }
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // Drawn twice on purpose: the second call must find that the sprite has been reported
        // already.
        R_ProjectSprite(&thing, 0);
        R_ProjectSprite(&thing, 0);
        const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_THAT(printed, testing::ContainsRegex(row.message));
        // The first and the last match are at the same place when the text was not printed again
        // by the second draw.
        EXPECT_EQ(printed.find("has no pictures"), printed.rfind("has no pictures")) << "warned once";
    }
    sprites = saved_sprites;
    viewx = saved_view[0];
    viewy = saved_view[1];
    viewcos = saved_view[2];
    viewsin = saved_view[3];
}

using PatchReader = PatchTest;

TEST_F(PatchReader, LineEndsSignatureCommentsAndBlankLines)
{
    const struct
    {
        const char *label;
        const char *patch;
        // A speed of -1 means the line must not be read and the built-in speed stays.
        int health, speed;
    } cases[] = {
        {"lf", "Thing 2\nHit points = 11\nSpeed = 4\n", 11, 4},
        {"cr lf with signature", "Patch File for DeHackEd v3.0\r\nThing 2\r\nHit points = 11\r\nSpeed = 4\r\n", 11, 4},
        {"comment inside section", "Thing 2\n# note\nHit points = 11\nSpeed = 4\n", 11, 4},
        {"blank line ends section", "Thing 2\nHit points = 11\n\nSpeed = 4\n", 11, -1},
        {"no final line end", "Thing 2\nHit points = 11\nSpeed = 4", 11, 4},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        // Read from the fresh tables before the patch, for the row whose blank line ends the
        // section ahead of its Speed line.
        const int speed = mobjinfo[1].speed;
        Load(c.patch);
        EXPECT_EQ(mobjinfo[1].health, c.health);
        EXPECT_EQ(mobjinfo[1].speed, c.speed < 0 ? speed : c.speed);
    }
}

TEST_F(PatchReader, BracketedSectionsContinueAfterBlankLines)
{
    // The built-in text is the key under which a replacement is found, so it is fetched by its
    // mnemonic before the patch is read.
    const char *armor = DEH_StringForMnemonic("GOTARMOR");
    const char *mega = DEH_StringForMnemonic("GOTMEGA");
    // Shows both rules in one patch. The bracketed section goes on over its blank lines until
    // "Thing 2" starts another, while the thing section ends at its blank line, so the Speed line
    // belongs to nothing.
    Load("[STRINGS]\nGOTARMOR = Vest\n\nGOTMEGA = Mega\n\nThing 2\nHit points = 3\n\nSpeed = 9\n");
    EXPECT_STREQ(DEH_String(armor), "Vest");
    EXPECT_STREQ(DEH_String(mega), "Mega");
    EXPECT_EQ(mobjinfo[1].health, 3);
    EXPECT_NE(mobjinfo[1].speed, 9);
}

TEST_F(PatchReader, StringEscapesAndLoneCarriageReturn)
{
    const char *armor = DEH_StringForMnemonic("GOTARMOR");
    const char *mega = DEH_StringForMnemonic("GOTMEGA");
    const char *stim = DEH_StringForMnemonic("GOTSTIM");
    // The patch holds a backslash followed by the letter n, which becomes a line break. A
    // backslash at the end of a line joins the next one to it and drops that line's leading
    // spaces. A carriage return without a line feed is part of the text and doesn't end the line.
    Load("[STRINGS]\nGOTARMOR = one\\ntwo\nGOTMEGA = joined \\\n     here\nGOTSTIM = a\rb\n");
    EXPECT_STREQ(DEH_String(armor), "one\ntwo");
    EXPECT_STREQ(DEH_String(mega), "joined here");
    EXPECT_STREQ(DEH_String(stim), "a\rb");
}

TEST_F(PatchReader, TextSectionCountsCharacters)
{
    // A carriage return and line feed count as one character, so the 6 covers "Hello" and its line
    // end, and the next 4 are "Bye!". If the pair counted as two, the split would fall elsewhere
    // and the sections after it would be misread.
    Load("Text 6 4\r\nHello\r\nBye!\r\n\r\nThing 2\r\nHit points = 5\r\n");
    EXPECT_STREQ(DEH_String("Hello\n"), "Bye!");
    // The reader must be back in step after the counted text, with this section read as usual.
    EXPECT_EQ(mobjinfo[1].health, 5);
}

TEST_F(PatchReader, FilesFoldersAndStartUpOrder)
{
    kvtest::TempDir dir;
    // Written before a.deh, so the order expected below can't come from the order of creation. The
    // capital ending must be recognised as well.
    WriteText(dir.File("auto/b.DEH"), "Text 3 1\nabcB\n");
    WriteText(dir.File("auto/a.deh"), "Text 3 1\nabcA\n");
    WriteText(dir.File("auto/c.qzx"), "Thing 2\nHit points = 8\n");
    WriteText(dir.File("auto/d.txt"), "Thing 2\nHit points = 9\n");
    DEH_AutoLoadPatches(dir.File("auto").c_str());
    // Three patches and the null that closes the list, which counts as an entry. The .txt file is
    // left out, as the hit points of 8 and not 9 show further down.
    ASSERT_EQ(array_size(deh_filenames), 4);
    EXPECT_NE(std::string(deh_filenames[0]).find("a.deh"), std::string::npos);
    EXPECT_NE(std::string(deh_filenames[1]).find("b.DEH"), std::string::npos);
    EXPECT_NE(std::string(deh_filenames[2]).find("c.qzx"), std::string::npos);
    EXPECT_EQ(deh_filenames[3], nullptr);
    EXPECT_STREQ(DEH_String("abc"), "B"); // the later file wins
    EXPECT_EQ(mobjinfo[1].health, 8);
    EXPECT_TRUE(deh_loaded);

    // A path that isn't a folder must add nothing, not even a second closing null.
    DEH_AutoLoadPatches(dir.File("auto/a.deh").c_str()); // not a folder
    EXPECT_EQ(array_size(deh_filenames), 4);

    const std::string missing = LoadFile(dir.File("none.deh"));
    EXPECT_NE(missing.find("DEH_LoadFile: Unable to open '" + dir.File("none.deh") + "'."), std::string::npos);
    // Opening a named pipe to read waits until someone writes to it, so the loader has to turn it
    // down or start-up would hang here.
    ASSERT_EQ(mkfifo(dir.File("pipe.deh").c_str(), 0600), 0);
    EXPECT_EQ(DEH_LoadFile(dir.File("pipe.deh").c_str()), 0);
}

TEST_F(PatchReader, IncludeRules)
{
    kvtest::TempDir dir;
    // Holds a field and a text replacement, so that NOTEXT can be seen to drop one and keep the
    // other.
    WriteText(dir.File("inner.deh"), "Thing 2\nHit points = 21\n\nText 3 2\nabcxy\n");
    WriteText(dir.File("nested.deh"), "INCLUDE inner.deh\n");
    ASSERT_EQ(mkfifo(dir.File("pipe.deh").c_str(), 0600), 0);
    WriteText(dir.File("main.deh"), "INCLUDE NOTEXT inner.deh\n\nINCLUDE nested.deh\n\nINCLUDE missing.deh\n\n"
                                    "INCLUDE pipe.deh\n");
    const std::string out = LoadFile(dir.File("main.deh"));
    EXPECT_EQ(mobjinfo[1].health, 21);
    // Also shows that nested.deh did not get inner.deh read, since that include has no NOTEXT and
    // would have brought the replacement in.
    EXPECT_FALSE(DEH_HasStringReplacement("abc")); // NOTEXT
    // The message names the file that holds the forbidden line, not the one that included it.
    EXPECT_NE(out.find("nested.deh:1: Included files may not include other files"), std::string::npos) << out;
    EXPECT_NE(out.find("main.deh:5: Could not include \"missing.deh\""), std::string::npos) << out;
    EXPECT_NE(out.find("Could not include \"pipe.deh\""), std::string::npos) << out;
    // Both marks have to be cleared again after the last include, or the next patch would be taken
    // for an included one or lose its texts.
    EXPECT_FALSE(qzx_nested);
    EXPECT_FALSE(qzx_notext);

    kvtest::LoadWad(dir.File("i.wad"), {{"DEHACKED", {'I', 'N', 'C', 'L', 'U', 'D', 'E', ' ', 'x', '\n'}}});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Captured by hand because Load goes through a buffer, and a buffer isn't under the rule for
    // lumps.
    DEH_LoadLump(0);
    const std::string lump = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(lump.find("DEHACKED:1: DEHACKED lumps may not include files"), std::string::npos) << lump;
}

using PatchStrings = PatchTest;

TEST_F(PatchStrings, TableLookupGrowthAndLaterWins)
{
    EXPECT_STREQ(DEH_String("plain"), "plain");
    EXPECT_FALSE(DEH_HasStringReplacement("plain"));
    char from[16], to[16];
    for (int i = 0; i < 13; ++i)
    {
        snprintf(from, sizeof(from), "old%d", i);
        snprintf(to, sizeof(to), "new%d", i);
        DEH_AddStringReplacement(from, to);
        // The table starts at 16 places after a reset and doubles when a 13th text is added, so 12
        // of 16, three quarters, is the fullest it gets before growing. A text added earlier in
        // this test would shift the step.
        EXPECT_EQ(DEH_HashTableLength(), i < 12 ? 16 : 32) << i;
    }
    // Looks the texts up again after the table has grown, since an entry's place depends on the
    // table's length and each one has to be moved.
    for (int i = 0; i < 13; ++i)
    {
        snprintf(from, sizeof(from), "old%d", i);
        snprintf(to, sizeof(to), "new%d", i);
        EXPECT_STREQ(DEH_String(from), to);
    }
    const char *armor = DEH_StringForMnemonic("GOTARMOR");
    Load("[STRINGS]\nGOTARMOR = first\n");
    // The length is taken from the built-in text, so the patch stays valid if that wording
    // changes; 6 is the length of "second". Both ways of replacing share one table, so the later
    // patch wins over the [STRINGS] line before it.
    const std::string text = std::string("Text ") + std::to_string(strlen(armor)) + " 6\n" + armor + "second\n";
    Load(text);
    EXPECT_STREQ(DEH_String(armor), "second");
    // A replacement given as the text it replaces keeps it.
    DEH_AddStringReplacement(armor, DEH_String(armor));
    // The text passed in came from the table itself, so it has to be copied before the old entry
    // is let go.
    EXPECT_STREQ(DEH_String(armor), "second");
}

TEST_F(PatchStrings, FormatsKeepTheirConversions)
{
    // A replacement may be used as a format if it takes the same kinds of arguments in the same
    // order. %i and %d are one kind, a width or a sign for alignment doesn't matter, and %% takes
    // no argument. One argument more, another kind or a %n would make the call read or write what
    // was not passed.
    const struct
    {
        const char *label;
        const char *builtin;
        const char *replacement;
        bool taken;
    } cases[] = {
        {"same", "Health %i/%i", "HP %d of %d", true},
        {"same with width", "Saved %s", "Stored %-10s!", true},
        {"extra argument", "Saved %s", "Stored %s %s", false},
        {"other kind", "Health %i", "Health %s", false},
        {"writes memory", "Health %i", "Health %i%n", false},
        {"percent sign", "100%% done %s", "all %s done 100%%", true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.label);
        // There is no reset between the rows, so a later row replaces the text an earlier one gave
        // to the same format.
        DEH_AddStringReplacement(c.builtin, c.replacement);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const char *used = DEH_FormatString(c.builtin);
        const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        // Compares pointers and not text: a refused replacement must give back the very format the
        // caller passed in.
        EXPECT_EQ(used, c.taken ? DEH_String(c.builtin) : c.builtin);
        EXPECT_EQ(out.find("takes other arguments") != std::string::npos, !c.taken);
        EXPECT_STREQ(DEH_String(c.builtin), c.replacement); // shown as plain text either way
    }
    char buffer[64];
    // Uses the replacement from the first row, which no later row has touched, to show that the
    // formatting call goes through the same choice.
    DEH_snprintf(buffer, sizeof(buffer), "Health %i/%i", 5, 9);
    EXPECT_STREQ(buffer, "HP 5 of 9");
}

TEST_F(PatchStrings, ColouredVariants)
{
    DEH_AddStringReplacement("Got it", "Had it");
    // The literal is split because a hex escape takes in all the hex digits that follow, and the 2
    // would become part of it. The key is in lower case and the text asked for below isn't, so the
    // match must ignore case.
    array_push(color_strings, color_string_t{"got it", "\x1b" "2Got it"});
    EXPECT_STREQ(DEH_StringColorized("Got it"), "Had it");
    message_colorized = 1;
    // With colours on, the coloured text comes before the plain replacement. A text with no
    // coloured form still falls back to itself, as "Other" does.
    EXPECT_STREQ(DEH_StringColorized("Got it"), "\x1b" "2Got it");
    EXPECT_STREQ(DEH_StringColorized("Other"), "Other");
}

using PatchArgs = PatchTest;

TEST_F(PatchArgs, DefaultsAndTranslations)
{
    // Frames 10 and 11 have the same action, but frame 11 gives its fourth argument as 0. The
    // sound 800 and the thing 200 are both past the built-in tables, so the argument pass has to
    // give each a row.
    Load("[CODEPTR]\nFRAME 10 = MonsterBulletAttack\nFRAME 11 = MonsterBulletAttack\n"
         "FRAME 12 = WeaponMeleeAttack\nFRAME 13 = SpawnObject\n\n"
         "Frame 11\nArgs4 = 0\n\nFrame 12\nArgs4 = 800\n\nFrame 13\nArgs1 = 200\n");
    // Taken after the patch and before the argument pass, which may append sounds and things here
    // but no states.
    const int before = num_states;
    DEH_ValidateStateArgs();
    // The two rows differ at the fourth argument: the default of 3 is filled in where the patch
    // said nothing, while a written 0 stays 0. The pass must tell a given zero from a missing one.
    const int bullet[8] = {0, 0, 1, 3, 5, 0, 0, 0};
    const int explicit_zero[8] = {0, 0, 1, 0, 5, 0, 0, 0};
    for (int k = 0; k < 8; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(states[10].args[k], bullet[k]);
        EXPECT_EQ(states[11].args[k], explicit_zero[k]);
    }
    // The patch names one new sound, so its row is the last of the table and the table has grown
    // by one.
    EXPECT_EQ(states[12].args[3], num_sfx - 1);
    EXPECT_EQ(num_sfx, NUM_ORIGINAL_SFX + 1);
    EXPECT_EQ(states[13].args[0], num_mobj_types); // appended type index + 1
    EXPECT_EQ(num_states, before);
}

// An argument a patch gives is held to what its action takes once every
// patch is read, with a line naming the Args line, the state, the action and
// the value as written; defaults and arguments inside their range say nothing.
// A flags argument takes what a patch's flags fields take: any number of 32
// bits, signed or not, stores its bit pattern.
TEST_F(PatchArgs, ArgumentsAreHeldToTheirActionsRange)
{
    std::string out = Load("[CODEPTR]\nFRAME 14 = WeaponBulletAttack\nFRAME 185 = MonsterBulletAttack\n"
                           "FRAME 15 = WeaponProjectile\nFRAME 16 = FindTracer\n\n"
                           "Frame 14\nArgs3 = 2147483647\nArgs5 = -7\n\n"
                           "Frame 185\nArgs1 = 4294967296\nArgs3 = 300\nArgs4 = 20\n\n"
                           "Frame 15\nArgs1 = -2147483648\n\nFrame 16\nArgs2 = 512\n");
    // Gets the expected lines of both patches: five here and the flags ones in the loop below. Its
    // length is then the exact number of lines allowed.
    std::vector<std::string> lines = {
        "test.deh:8: Frame 14 WeaponBulletAttack Args3 2147483647 is held to 256 (0 to 256)\n",
        "test.deh:9: Frame 14 WeaponBulletAttack Args5 -7 is held to 0 (0 to 256)\n",
        ("test.deh:12: Frame 185 MonsterBulletAttack Args1 4294967296 is held to 2147483647 "
         "(-2147483648 to 2147483647)\n"),
        "test.deh:13: Frame 185 MonsterBulletAttack Args3 300 is held to 256 (0 to 256)\n",
        "test.deh:17: Frame 15 WeaponProjectile Args1 -2147483648 is held to 0 (0 to 1000000)\n",
    };

    // Each flags argument of each flags action, one state a value.
    const struct
    {
        const char *written;
        uint32_t stored;
        const char *held; // the value it is held to, or null
    } flags_values[] = {
        {"2147483648", 0x80000000u, nullptr},
        {"4294967295", 0xFFFFFFFFu, nullptr},
        {"-1", 0xFFFFFFFFu, nullptr},
        {"4294967296", 0xFFFFFFFFu, "4294967295"},
        {"-2147483649", 0x80000000u, "-2147483648"},
    };
    const struct
    {
        const char *mnemonic;
        int first; // its first flags argument
    } flags_actions[] = {{"AddFlags", 0}, {"RemoveFlags", 0}, {"JumpIfFlagsSet", 1}};
    // One argument for one state: k counts from 0, while the key in the patch counts from 1.
    struct Given
    {
        int state, k;
        const char *mnemonic, *written, *held;
        uint32_t stored;
    };
    std::vector<Given> given;
    for (const auto &action : flags_actions)
    {
        // Each of these actions has two flags arguments side by side, from its first one on. Three
        // actions, two arguments and five values make 30 entries.
        for (int k = action.first; k < action.first + 2; ++k)
        {
            for (const auto &v : flags_values)
            {
                // The size before the push gives the state number, so the entries take states 20
                // to 49 with none used twice and none shared with the first patch.
                given.push_back({20 + static_cast<int>(given.size()), k, action.mnemonic, v.written, v.held,
                                 v.stored});
            }
        }
    }
    std::string flags_patch = "[CODEPTR]\n";
    for (const Given &g : given)
    {
        flags_patch += "FRAME " + std::to_string(g.state) + " = " + g.mnemonic + "\n";
    }
    int line = static_cast<int>(given.size()) + 1;
    for (const Given &g : given)
    {
        const std::string key = "Args" + std::to_string(g.k + 1);
        flags_patch += "\nFrame " + std::to_string(g.state) + "\n" + key + " = " + g.written + "\n";
        line += 3;
        if (g.held)
        {
            // Two of the five values are held, so the 30 entries add 12 lines to the five above,
            // 17 in all.
            lines.push_back("flags.deh:" + std::to_string(line) + ": Frame " + std::to_string(g.state) + " " +
                            g.mnemonic + " " + key + " " + g.written + " is held to " + g.held +
                            " (-2147483648 to 4294967295)\n");
        }
    }
    // Read on top of the first patch under another name. The single argument pass that follows
    // covers both, and its lines must name the right patch for each argument.
    out += Load(flags_patch, "flags.deh");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    DEH_ValidateStateArgs();
    const std::string said = out + testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    // A mix of held values, given ones and defaults: on state 14 the 5 is a default and the 0
    // after it is the held -7; on state 185 the 20 was given and the 5 after it is a default.
    const int bullets[8] = {0, 0, 256, 5, 0, 0, 0, 0};
    const int monster[8] = {INT32_MAX, 0, 256, 20, 5, 0, 0, 0};
    for (int k = 0; k < 8; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(states[14].args[k], bullets[k]);
        EXPECT_EQ(states[185].args[k], monster[k]);
    }
    EXPECT_EQ(states[15].args[0], 0);
    EXPECT_EQ(states[16].args[0], 0);
    EXPECT_EQ(states[16].args[1], 512);
    for (const Given &g : given)
    {
        SCOPED_TRACE(g.state);
        // The arguments are signed, so the bit pattern is compared: a stored -1 and 4294967295 are
        // the same value here.
        EXPECT_EQ(static_cast<uint32_t>(states[g.state].args[g.k]), g.stored);
    }
    for (const std::string &held : lines)
    {
        EXPECT_NE(said.find(held), std::string::npos) << said;
    }
    size_t count = 0;
    // Counts the held lines, stepping on by one from each match so that the loop moves forward and
    // ends.
    for (size_t at = said.find(" is held to "); at != std::string::npos; at = said.find(" is held to ", at + 1))
    {
        ++count;
    }
    // The searches above find lines that are missing; this finds lines too many, such as one for a
    // default or for a value inside its range.
    EXPECT_EQ(count, lines.size()) << said;
}

TEST_F(PatchArgs, TooManyArgumentsIsFatal)
{
    // One argument is given, yet the message says 3 found: the count goes by the position of the
    // last nonzero argument and not by how many there are.
    Load("[CODEPTR]\nFRAME 20 = Scream\n\nFrame 20\nArgs3 = 1\n");
    EXPECT_EXIT(DEH_ValidateStateArgs(), testing::ExitedWithCode(255),
                "Action Scream on state 20 expects no more than 0 nonzero args \\(3 found\\)\\. Check your dehacked\\.");
}

using PatchChecksum = PatchTest;

TEST_F(PatchChecksum, SumsFollowTheTables)
{
    // The digest is raw bytes and may contain zeros, so the string is built with its length and
    // not up to the first zero.
    const auto sum = [](void (*op)(sha1_context_t *)) {
        sha1_context_t sha1;
        SHA1_Init(&sha1);
        op(&sha1);
        byte digest[20];
        SHA1_Final(&sha1, digest);
        return std::string(reinterpret_cast<char *>(digest), 20);
    };
    for (int i = 0; i < NUM_DEH_SECTIONS; ++i)
    {
        SCOPED_TRACE(deh_section_types[i].name);
        const bool has = deh_section_types[i].sha1_sum != nullptr;
        const std::string name = deh_section_types[i].name;
        // These five sections are the ones that feed a checksum. A section that gains or loses a
        // sum has to be changed here as well.
        EXPECT_EQ(has, name == "Ammo" || name == "Frame" || name == "Misc" || name == "Thing" || name == "Weapon");
    }
    const struct
    {
        const char *label;
        void (*op)(sha1_context_t *);
        const char *patch;
    } cases[] = {
        {"ammo", DEH_AmmoSHA1Sum, "Ammo 0\nMax ammo = 7\n"},
        {"frame", DEH_FrameSHA1Sum, "Frame 7\nDuration = 77\n"},
        {"thing", DEH_ThingSHA1Sum, "Thing 7\nMass = 77\n"},
        {"weapon", DEH_WeaponSHA1Sum, "Weapon 7\nAmmo per shot = 7\n"},
        {"misc", DEH_MiscSHA1Sum, "Misc\nInitial Health = 70\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string before = sum(c.op);
        // Summing twice without a change must agree, or the difference after the patch would prove
        // nothing.
        EXPECT_EQ(sum(c.op), before);
        // The patches pile up with no reset between them. That does no harm, because each case
        // compares with a sum taken just before its own patch.
        Load(c.patch);
        EXPECT_NE(sum(c.op), before);
    }
    // Ammo: clip then max of each type, 32-bit big-endian.
    sha1_context_t sha1;
    // Builds the ammo sum by hand to pin the order and width of what goes in. It reads the tables
    // as they are now, with the maximum of 7 from the first case, just as the section's own
    // function does.
    SHA1_Init(&sha1);
    for (int i = 0; i < NUMAMMO; ++i)
    {
        SHA1_UpdateInt32(&sha1, static_cast<uint32_t>(clipammo[i]));
        SHA1_UpdateInt32(&sha1, static_cast<uint32_t>(maxammo[i]));
    }
    byte digest[20];
    SHA1_Final(&sha1, digest);
    EXPECT_EQ(sum(DEH_AmmoSHA1Sum), std::string(reinterpret_cast<char *>(digest), 20));
}

} // namespace
