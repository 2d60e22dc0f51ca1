// Finding the base data file in the search folders and telling its game
// mode, mission and description.
//
// The search folders, the home and preference folders and the lump
// directory are kept for the whole run of the program, so every case runs in
// a child process of its own (EXPECT_EXIT), in a sandbox of temporary
// folders set up by the test.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/d_iwad.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/w_wad.h"
#include "support/command_line.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "support/zip_builder.h"

using kvtest::BuildWad;
using kvtest::Lump;
using kvtest::ScopedEnv;
using kvtest::TempDir;
using kvtest::RegexQuote;
using kvtest::WadWith;
using kvtest::WriteFile;

namespace
{

// Temporary home, data and system folders, a working folder, and a
// environment that points at them and at nothing else.
struct Sandbox
{
    TempDir root;
    std::string cwd = root.File("cwd");
    std::string home = root.File("home");
    std::string data = root.File("data");
    std::string sys1 = root.File("sys1");
    std::string sys2 = root.File("sys2");
    ScopedEnv env_home{"HOME", home.c_str()};
    ScopedEnv env_data{"XDG_DATA_HOME", data.c_str()};
    ScopedEnv env_dirs{"XDG_DATA_DIRS", (sys1 + ":" + sys2).c_str()};
    ScopedEnv env_wad{"VARKWADDIR", nullptr};
    ScopedEnv env_path{"VARKWADPATH", nullptr};

    Sandbox()
    {
        WriteFile(cwd + "/.keep", {});
    }

    std::string PrefDir() const
    {
        return data + "/kestro-vark";
    }
};

// In the child: enters the working folder, sends standard output to
// standard error (where the parent reads it), and sets the command line.
void EnterChild(const Sandbox &box, const std::vector<std::string> &args)
{
    fflush(stdout);
    dup2(2, 1);
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (chdir(box.cwd.c_str()) != 0)
    {
        _exit(2);
    }
    kvtest::SetCommandLine(args);
}

[[noreturn]] void LeaveChild(void)
{
    fflush(stdout);
    fflush(stderr);
    _exit(0);
}

// Identifies and prints the result for the parent to match.
[[noreturn]] void IdentifyAndReport(void)
{
    IdentifyVersion();
    fprintf(stderr, "RESULT mode=%d mission=%d desc=[%s] file=[%s]\n", gamemode, gamemission,
            gamedescription, wadfiles[0]);
    LeaveChild();
}

std::string Result(int mode, int mission, const std::string &desc, const std::string &file)
{
    return " - \"" + RegexQuote(desc) + "\" version.*RESULT mode=" + std::to_string(mode) +
           " mission=" + std::to_string(mission) + " desc=\\[" + RegexQuote(desc) + "\\] file=\\[" +
           RegexQuote(file) + "\\]";
}

// Prints the search list, one entry a line, for the parent to match.
[[noreturn]] void ReportDirs(void)
{
    BuildIWADDirList();
    fprintf(stderr, "BEGIN\n");
    for (int i = 0; i < array_size(iwad_dirs); ++i)
    {
        fprintf(stderr, "DIR[%s]\n", iwad_dirs[i]);
    }
    fprintf(stderr, "END\n");
    LeaveChild();
}

std::string DirLines(const std::vector<std::string> &dirs)
{
    std::string out;
    for (const std::string &dir : dirs)
    {
        out += "DIR\\[" + RegexQuote(dir) + "\\]\n";
    }
    return out;
}

} // namespace

// Every table row is found by name and takes the table's mode, mission and
// description, whatever maps it holds.
TEST(IdentifyVersion, TableRowsByName)
{
    for (const iwad_entry_t &row : iwads)
    {
        if (row.mode == GAMEMODE_UNDETERMINED)
        {
            continue;
        }
        // vark.wad rows are reached only through the map scan (below).
        if (std::string(row.name) == "vark.wad")
        {
            continue;
        }
        SCOPED_TRACE(row.name);
        Sandbox box;
        // Maps that would classify it otherwise if the name were ignored.
        WriteFile(box.cwd + "/" + row.name, WadWith({"E1M1"}, true));
        EXPECT_EXIT(
            {
                EnterChild(box, {});
                IdentifyAndReport();
            },
            testing::ExitedWithCode(0), Result(row.mode, row.mission, row.description, row.name));
    }
}

// A file of undetermined mode is told apart by its maps, scanning the whole
// directory; the description is that of the row with the final mode and
// mission, or the mode's text.
TEST(IdentifyVersion, ClassifiedByMaps)
{
    struct Case
    {
        const char *file;
        std::vector<std::string> lumps;
        gamemode_t mode;
        gamemission_t mission;
        const char *description;
    };
    std::vector<std::string> three_episodes;
    for (int e = 1; e <= 3; ++e)
    {
        for (int m = 1; m <= 9; ++m)
        {
            three_episodes.push_back("E" + std::to_string(e) + "M" + std::to_string(m));
        }
    }
    std::vector<std::string> four_episodes = three_episodes;
    four_episodes.push_back("E4M1");

    const Case cases[] = {
        {"vark.wad", three_episodes, GAMEMODE_REGISTERED, MISSION_VARK, "VARK Registered"},
        {"vark.wad", four_episodes, GAMEMODE_RETAIL, MISSION_VARK, iwads[5].description},
        {"VARK.WAD", {"PLAYPAL", "e1m1", "e4m1", "e3m1"}, GAMEMODE_RETAIL, MISSION_VARK,
         iwads[5].description},
        {"vark.wad", {"E1M1"}, GAMEMODE_SHAREWARE, MISSION_VARK, "Shareware mode"},
        {"mine.wad", {"THINGS", "map01"}, GAMEMODE_COMMERCIAL, MISSION_VARK2, "Commercial mode"},
        {"mine.wad", {"E4M1"}, GAMEMODE_RETAIL, MISSION_NONE, "Retail mode"},
        {"mine.wad", {"E3M1"}, GAMEMODE_REGISTERED, MISSION_NONE, "Registered mode"},
        // Whichever of MAP01 and E1M1 comes first decides.
        {"mine.wad", {"E1M1", "MAP01"}, GAMEMODE_SHAREWARE, MISSION_VARK, "Shareware mode"},
        {"mine.wad", {"MAP01", "E4M1"}, GAMEMODE_COMMERCIAL, MISSION_VARK2, "Commercial mode"},
    };

    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " " + c.description);
        Sandbox box;
        const std::string path = WriteFile(box.root.File("wads/") + c.file, WadWith(c.lumps, true));
        EXPECT_EXIT(
            {
                EnterChild(box, {"-iwad", path});
                IdentifyAndReport();
            },
            testing::ExitedWithCode(0), Result(c.mode, c.mission, c.description, c.file));
    }
}

// The first table row found anywhere wins over any folder order; the file
// name's case does not matter.
TEST(IdentifyVersion, RowOrderBeatsFolderOrder)
{
    Sandbox box;
    WriteFile(box.cwd + "/vark.wad", WadWith({"E1M1"}, true));
    WriteFile(box.cwd + "/plom.wad", WadWith({"E1M1"}, true));
    WriteFile(box.data + "/games/vark/VARK2.WAD", WadWith({"MAP01"}, true));
    EXPECT_EXIT(
        {
            EnterChild(box, {});
            IdentifyAndReport();
        },
        testing::ExitedWithCode(0), Result(2, 1, "VARK II: Ashen Reach", "VARK2.WAD"));
}

// The search list: current folder, preferences, VARKWADDIR, VARKWADPATH, the
// user's and the system's data folders, the Steam folders under the home
// folder, then the folder of a file chosen with -iwad.
TEST(IdentifyVersion, SearchFolderOrder)
{
    Sandbox box;
    ScopedEnv wad_dir("VARKWADDIR", "/w/dir");
    ScopedEnv wad_path("VARKWADPATH", "/p/a::/p/b");

    std::vector<std::string> expected = {
        ".",
        box.PrefDir(),
        "/w/dir",
        "/p/a",
        "",
        "/p/b",
        box.data + "/games/vark",
        box.sys1 + "/games/vark",
        box.sys2 + "/games/vark",
    };
    std::string pattern = "BEGIN\n" + DirLines(expected);
    // Two classic-edition folders, then fourteen Steam folders.
    pattern += "DIR\\[" + RegexQuote(box.sys1) + "/[^]\n]+\\]\n";
    pattern += "DIR\\[" + RegexQuote(box.sys2) + "/[^]\n]+\\]\n";
    for (int i = 0; i < 14; ++i)
    {
        pattern += "DIR\\[" + RegexQuote(box.home) + "/\\.steam/root/steamapps/common/[^]\n]+/[^]\n]+\\]\n";
    }
    EXPECT_EXIT(
        {
            EnterChild(box, {});
            ReportDirs();
        },
        testing::ExitedWithCode(0), pattern + "END");

    // Without XDG_DATA_DIRS the standard system folders are used.
    ScopedEnv no_dirs("XDG_DATA_DIRS", nullptr);
    EXPECT_EXIT(
        {
            EnterChild(box, {});
            ReportDirs();
        },
        testing::ExitedWithCode(0),
        DirLines({box.data + "/games/vark", "/usr/local/share/games/vark", "/usr/share/games/vark"}));
}

// A base data file chosen with -iwad puts its folder at the end of the
// search list, so add-on files next to it are found by name.
TEST(IdentifyVersion, IwadFolderJoinsSearchList)
{
    Sandbox box;
    const std::string folder = box.root.File("mine");
    WriteFile(folder + "/base.wad", WadWith({"MAP01"}, true));
    WriteFile(folder + "/addon.wad", WadWith({"MAP02"}, true));
    EXPECT_EXIT(
        {
            EnterChild(box, {"-iwad", folder + "/base"});
            IdentifyVersion();
            BuildIWADDirList();
            char *addon = D_TryFindWADByName("addon");
            fprintf(stderr, "LAST[%s] ADDON[%s]\n", iwad_dirs[array_size(iwad_dirs) - 1], addon);
            LeaveChild();
        },
        testing::ExitedWithCode(0),
        "LAST\\[" + RegexQuote(folder) + "\\] ADDON\\[" + RegexQuote(folder) + "/addon\\.wad\\]");
}

// VARKWADDIR naming a file: the file is taken for the first row tried and
// for any name not found as given.
TEST(IdentifyVersion, SearchEntryThatIsAFile)
{
    Sandbox box;
    const std::string file = WriteFile(box.root.File("any/mine.wad"), WadWith({"MAP01"}, true));
    ScopedEnv wad_dir("VARKWADDIR", file.c_str());
    EXPECT_EXIT(
        {
            EnterChild(box, {});
            IdentifyAndReport();
        },
        testing::ExitedWithCode(0), Result(2, 1, "Commercial mode", "mine.wad"));
    EXPECT_EXIT(
        {
            EnterChild(box, {});
            fprintf(stderr, "FOUND[%s]\n", D_FindWADByName("whatever.wad"));
            LeaveChild();
        },
        testing::ExitedWithCode(0), "FOUND\\[" + RegexQuote(file) + "\\]");
    // An add-on is not replaced by the file: only its own name finds it.
    EXPECT_EXIT(
        {
            EnterChild(box, {});
            fprintf(stderr, "ADDON[%s] SAME[%s]\n", D_TryFindWADByName("no-such-addon.wad"),
                    D_TryFindWADByName("MINE.wad"));
            LeaveChild();
        },
        testing::ExitedWithCode(0), "ADDON\\[no-such-addon\\.wad\\] SAME\\[" + RegexQuote(file) + "\\]");
}

TEST(IdentifyVersion, AddIWADPathSplitsAtColons)
{
    struct Case
    {
        const char *list;
        const char *suffix;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a::b", "", {"a", "", "b"}},
        {"a:", "", {"a"}},
        {":a", "/s", {"/s", "a/s"}},
        {"a::b:", "/s", {"a/s", "/s", "b/s"}},
        {"", "/s", {}},
        {"only", "/s", {"only/s"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.list);
        AddIWADPath(c.list, c.suffix);
        std::vector<std::string> got(iwad_dirs, iwad_dirs + array_size(iwad_dirs));
        EXPECT_EQ(got, c.expected);
        for (int i = 0; i < array_size(iwad_dirs); ++i)
        {
            free(iwad_dirs[i]);
        }
        array_free(iwad_dirs);
    }
}

TEST(IdentifyVersion, ModeAndMissionByName)
{
    gamemode_t mode;
    gamemission_t mission;
    D_GetModeAndMissionByIWADName("TOLVANE1.wad", &mode, &mission);
    EXPECT_EQ(mode, GAMEMODE_RETAIL);
    EXPECT_EQ(mission, MISSION_TOLVANE);
    D_GetModeAndMissionByIWADName("vark.wad", &mode, &mission);
    EXPECT_EQ(mode, GAMEMODE_UNDETERMINED);
    EXPECT_EQ(mission, MISSION_VARK);
    D_GetModeAndMissionByIWADName("vark2.wad.bak", &mode, &mission);
    EXPECT_EQ(mode, GAMEMODE_UNDETERMINED);
    EXPECT_EQ(mission, MISSION_NONE);
}

// Names without an extension are tried with .wad, .zip and .lmp in that
// order; a name with one is looked for as it is; nothing found gives the
// name back.
TEST(FindWAD, TryFindWADByName)
{
    struct Case
    {
        std::vector<std::string> files;
        const char *name;
        const char *found; // file name in the search folder, or null for the name itself
    };
    const Case cases[] = {
        {{"mymod.zip"}, "mymod", "mymod.zip"},
        {{"mymod.lmp", "mymod.zip"}, "mymod", "mymod.zip"},
        {{"mymod.lmp", "mymod.zip", "MYMOD.WAD"}, "mymod", "MYMOD.WAD"},
        {{"mymod.lmp"}, "mymod", "mymod.lmp"},
        {{"other.wad"}, "mymod", nullptr},
        {{"mod.pk3"}, "mod.pk3", "mod.pk3"},
        {{"a.b.wad"}, "a.b", nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Sandbox box;
        const std::string folder = box.root.File("mods");
        for (const std::string &file : c.files)
        {
            WriteFile(folder + "/" + file, WadWith({"X"}, true));
        }
        ScopedEnv wad_path("VARKWADPATH", folder.c_str());
        const std::string expected = c.found ? folder + "/" + c.found : c.name;
        EXPECT_EXIT(
            {
                EnterChild(box, {});
                fprintf(stderr, "FOUND[%s]\n", D_TryFindWADByName(c.name));
                LeaveChild();
            },
            testing::ExitedWithCode(0), "FOUND\\[" + RegexQuote(expected) + "\\]");
    }
}

TEST(IdentifyVersionDeath, NoBaseDataFileAnywhere)
{
    Sandbox box;
    WriteFile(box.cwd + "/mine.wad", WadWith({"MAP01"}, true));
    EXPECT_EXIT(
        {
            EnterChild(box, {});
            IdentifyVersion();
        },
        testing::ExitedWithCode(255),
        "IWAD not found!\n\nPlace an IWAD file \\(e\\.g\\. vark\\.wad, vark2\\.wad\\)\n"
        "in one of the IWAD search directories, e\\.g\\.\n" +
            RegexQuote(box.PrefDir()));
}

TEST(IdentifyVersionDeath, InvalidBaseDataFiles)
{
    struct Case
    {
        const char *file;
        std::vector<std::string> args;
        const char *message;
    };
    Sandbox box;
    WriteFile(box.cwd + "/nomaps.wad", WadWith({"PLAYPAL", "E5M1", "MAP1"}, true));
    WriteFile(box.cwd + "/empty.wad", BuildWad({}, true));
    WriteFile(box.cwd + "/notes.txt", kvtest::Bytes("not a data file"));
    kvtest::WriteZip(box.cwd + "/noroot.pk3", {{"maps/inner.wad", WadWith({"MAP01"}, true)},
                                               {"readme.txt", kvtest::Bytes("hello")}});
    const Case cases[] = {
        {"no map lumps", {"-iwad", "nomaps.wad"}, "Unknown or invalid IWAD file\\."},
        {"data file without lumps", {"-iwad", "empty"}, "Failed to load empty\\.wad"},
        {"plain file", {"-iwad", "notes.txt"}, "Unknown or invalid IWAD file\\."},
        {"archive without a root data file", {"-iwad", "noroot.pk3"},
         "Unknown or invalid IWAD file\\."},
        {"missing file", {"-iwad", "nosuch"}, "IWAD file 'nosuch\\.wad' not found!"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.file);
        EXPECT_EXIT(
            {
                EnterChild(box, c.args);
                IdentifyVersion();
            },
            testing::ExitedWithCode(255), c.message);
    }
}
