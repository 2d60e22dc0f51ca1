// Loose data-file arguments, response files, the program and preference
// folders, autoload folders and the save and screenshot folders.
//
// Cases that depend on state kept for the whole run (the folder caches, the
// loose-file flags) run in child processes of their own (EXPECT_EXIT).

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

#include "core/d_iwad.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/w_wad.h"
#include "frame/d_files.h"
#include "support/command_line.h"
#include "support/game_flags.h"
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

// The arguments after the program name.
std::vector<std::string> GetArgs()
{
    // myargv[0] is the program name and is skipped, so myargc must be at least 1; with 0 the range
    // would begin after its end.
    return std::vector<std::string>(myargv + 1, myargv + myargc);
}

// The arguments joined with single spaces, and as a pattern that matches
// exactly that line.
std::string Joined(const std::vector<std::string> &args)
{
    std::string out;
    for (const std::string &arg : args)
    {
        // The separator depends on the text gathered so far, not on the position: nothing is put
        // in front while out is still empty. {"-file", "a.wad"} gives "-file a.wad", and a leading
        // empty argument leaves no trace in the line.
        out += (out.empty() ? "" : " ") + arg;
    }
    return out;
}

// EXPECT_EXIT accepts a match anywhere in the child's stderr, so the brackets pin both ends of the
// line: an extra argument at the front or the back makes the match fail. The paths are quoted
// because a dot in them would otherwise match any character.
std::string ArgsLine(const std::vector<std::string> &args)
{
    return "ARGS\\[" + RegexQuote(Joined(args)) + "\\]";
}

// For use in a child process. The line goes to stderr, the stream that EXPECT_EXIT matches. _exit
// runs no exit handlers or static destructors and flushes no stdio buffers, hence the explicit
// flush before it.
[[noreturn]] void PrintArgsAndLeave()
{
    fprintf(stderr, "ARGS[%s]\n", Joined(GetArgs()).c_str());
    fflush(stderr);
    _exit(0);
}

// A demo-like file of size bytes, zero except for the given bytes.
std::vector<uint8_t> DemoBytes(size_t size, const std::vector<std::pair<size_t, uint8_t>> &set)
{
    std::vector<uint8_t> bytes(size, 0);
    for (const auto &[offset, value] : set)
    {
        // The offset is not checked, so each one in a case must be below size.
        bytes[offset] = value;
    }
    return bytes;
}

// False for a path that does not exist as well as for one that is not a folder. stat follows
// links, so a link to a folder counts as a folder.
bool IsDir(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// ---------------------------------------------------------------------------
// Loose file arguments

TEST(LooseFiles, BecomeOptions)
{
    TempDir dir;
    const std::string t = dir.path;
    // A header that passes the demo check: version 109 in byte 0, then skill 3, episode 1 and map
    // 1. The two files must really exist, since a ".lmp" argument is judged by its content; the
    // last of the sorted cases shows that a missing one becomes an add-on.
    const auto demo = DemoBytes(32, {{0, 109}, {1, 3}, {2, 1}, {3, 1}});
    WriteFile(t + "/run.lmp", demo);
    WriteFile(t + "/run2.lmp", demo);

    struct Case
    {
        const char *what;
        std::vector<std::string> args;
        std::vector<std::string> expected;
    };
    // The first six cases are sorted into the fixed order of other files, -iwad, -file, -deh,
    // -playdemo. The data files below /g, /x and /y are never created here, so those are sorted by
    // name alone. From "bare name" on, the whole line must come back untouched: a single argument
    // that is an option, a response file, a bare name or too short keeps even "/g/a.wad" from
    // being moved behind -file.
    const Case cases[] = {
        {"one of each kind",
         {t + "/vark2.wad", t + "/mod.pk3", t + "/fix.deh", t + "/run.lmp"},
         {"-iwad", t + "/vark2.wad", "-file", t + "/mod.pk3", "-deh", t + "/fix.deh", "-playdemo",
          t + "/run.lmp"}},
        {"any order and case",
         {t + "/run.lmp", "/x/MOD.WAD", t + "/patch.QZX", "./VARK.WAD", "/y/b.zip"},
         {"-iwad", "./VARK.WAD", "-file", "/x/MOD.WAD", "/y/b.zip", "-deh", t + "/patch.QZX",
          "-playdemo", t + "/run.lmp"}},
        {"second demo is an add-on",
         {t + "/run.lmp", t + "/run2.lmp"},
         {"-file", t + "/run2.lmp", "-playdemo", t + "/run.lmp"}},
        {"second base data file is an add-on",
         {"/g/vark.wad", "/g/TOLVANE2.WAD"},
         {"-iwad", "/g/vark.wad", "-file", "/g/TOLVANE2.WAD"}},
        {"other files sort first",
         {"/g/a.wad", "/g/readme.txt", "/g/x.y", "/g/wad"},
         {"/g/readme.txt", "/g/x.y", "/g/wad", "-file", "/g/a.wad"}},
        {"missing demo is an add-on", {t + "/missing.lmp"}, {"-file", t + "/missing.lmp"}},
        {"bare name", {"mod.wad"}, {"mod.wad"}},
        {"an option among paths", {"/g/a.wad", "-fast"}, {"/g/a.wad", "-fast"}},
        {"a response file among paths", {"/g/a.wad", "@args"}, {"/g/a.wad", "@args"}},
        {"too short", {"/g/a.wad", "/a"}, {"/g/a.wad", "/a"}},
        {"no arguments", {}, {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The new command line is set inside the child and vanishes with it, so the next case
        // starts from the parent's unchanged myargv.
        EXPECT_EXIT(
            {
                kvtest::SetCommandLine(c.args);
                M_AddLooseFiles();
                PrintArgsAndLeave();
            },
            testing::ExitedWithCode(0), ArgsLine(c.expected));
    }
}

// A ".lmp" file is a demo when the skill, episode and map bytes of its
// header are in range; a file too short for its header is not.
TEST(LooseFiles, DemoHeaderCheck)
{
    struct Case
    {
        const char *what;
        std::vector<uint8_t> bytes;
        bool demo;
    };
    // Byte 0 holds the version. For 109 and 111 the three checked bytes follow at 1 to 3, for 203
    // at 8 to 10, for 221 at 7 to 9. With 255 in byte 0 the version moves to byte 27 and the same
    // distances count from there: 27 + 7 = 34 for version 221, 27 + 8 = 35 for version 202, 27 + 1
    // = 28 for version 109. Version 202 thus needs byte 37, which a file of 38 bytes has and one
    // of 37 bytes lacks. The limits case passes with 5, 9 and 99; skill 6, episode 10 and map 100
    // each fail.
    const Case cases[] = {
        {"version 109", DemoBytes(32, {{0, 109}, {1, 3}, {2, 1}, {3, 1}}), true},
        {"limits of version 111", DemoBytes(32, {{0, 111}, {1, 5}, {2, 9}, {3, 99}}), true},
        {"skill 6", DemoBytes(32, {{0, 109}, {1, 6}, {2, 1}, {3, 1}}), false},
        {"map 100", DemoBytes(32, {{0, 109}, {1, 1}, {2, 1}, {3, 100}}), false},
        {"unknown version 110", DemoBytes(32, {{0, 110}}), false},
        {"old header", DemoBytes(32, {{0, 2}, {1, 1}, {2, 9}}), true},
        {"version 203", DemoBytes(32, {{0, 203}, {8, 3}, {9, 2}, {10, 30}}), true},
        {"version 221", DemoBytes(32, {{0, 221}, {7, 3}, {8, 10}, {9, 1}}), false},
        {"31 bytes", DemoBytes(31, {{0, 109}, {1, 3}, {2, 1}, {3, 1}}), false},
        {"extended version 221", DemoBytes(40, {{0, 255}, {27, 221}, {34, 4}, {35, 1}, {36, 1}}),
         true},
        {"extended version 202", DemoBytes(38, {{0, 255}, {27, 202}, {35, 4}, {36, 1}, {37, 1}}),
         true},
        {"extended version 202 cut short", DemoBytes(37, {{0, 255}, {27, 202}, {35, 4}, {36, 1}}),
         false},
        {"extended version 221 in 32 bytes", DemoBytes(32, {{0, 255}, {27, 221}}), false},
        {"extended version 109", DemoBytes(32, {{0, 255}, {27, 109}, {28, 2}, {29, 4}, {30, 7}}),
         true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = WriteFile(dir.File("demo.lmp"), c.bytes);
        // A file that fails the check is not dropped: it still has to appear, behind -file instead
        // of -playdemo.
        EXPECT_EXIT(
            {
                kvtest::SetCommandLine({path});
                M_AddLooseFiles();
                PrintArgsAndLeave();
            },
            testing::ExitedWithCode(0), ArgsLine({c.demo ? "-playdemo" : "-file", path}));
    }
}

// ---------------------------------------------------------------------------
// Response files

namespace
{

// Saves and restores the command line around a test.  An expanded command
// line keeps its vector and the file's text for the rest of the run; here
// they are released: the text starts at the first new argument (one byte
// earlier when the file starts with a quote).
struct SavedArgs
{
    // Taken when the object is constructed, so it must be declared before anything replaces the
    // command line.
    int argc = myargc;
    char **argv = myargv;
    // The vector that Set installed. The destructor compares it with myargv to see whether the
    // response file was expanded. Set must have run by then: with a null here, the destructor
    // would take the original vector for an expanded one and free it.
    char **given = nullptr;
    // Set by the test when the file's text begins with a quote, because the first argument then
    // starts at the second byte of the text.
    bool starts_quoted = false;
    void Set(const std::vector<std::string> &args)
    {
        kvtest::SetCommandLine(args);
        // Read after SetCommandLine, which is what puts the new vector into myargv.
        given = myargv;
    }
    ~SavedArgs()
    {
        // When the file was ignored, myargv is still the vector from Set and nothing here may be
        // freed.
        if (myargv != given)
        {
            // free needs the exact start of the text. For the text "a b"c with its opening quote,
            // myargv[1] points at the a, one byte in, so one is taken off. The text goes first
            // because its address is read through the vector that is freed next.
            free(myargv[1] - (starts_quoted ? 1 : 0));
            free(myargv);
        }
        myargc = argc;
        myargv = argv;
    }
};

} // namespace

TEST(ResponseFile, Splitting)
{
    struct Case
    {
        const char *what;
        std::string text;
        std::vector<std::string> expected;
    };
    std::string many_text;
    std::vector<std::string> many;
    // Builds 300 arguments, -a0 to -a299, with a line end after every seventh one from -a0 on and
    // a space after the others, so both separators occur in one long file. The text ends in a
    // space, which must not add an empty argument.
    for (int i = 0; i < 300; ++i)
    {
        many.push_back("-a" + std::to_string(i));
        many_text += many.back() + (i % 7 == 0 ? "\n" : " ");
    }
    // A separator at the very start yields an empty first argument, while runs of them later on,
    // or at the end, yield none. Inside quotes a doubled quote stands for one quote character,
    // which is why two quoted words written together come out as one argument. The text with
    // control bytes is given its length, 12, because it contains a zero byte that would otherwise
    // end it; its literal is split after \x7f so that the following e is not read as another hex
    // digit.
    const Case cases[] = {
        {"quoted spaces", "-file \"My Maps/a.wad\"", {"-file", "My Maps/a.wad"}},
        {"quote inside", "ab\"cd", {"ab\"cd"}},
        {"letter after quote", "\"a b\"c", {"a b", "c"}},
        {"doubled quote inside quotes", "-file \"my \"\"best\"\".wad\" x", {"-file", "my \"best\".wad", "x"}},
        {"two quoted words written together", "\"a b\"\"c d\"", {"a b\"c d"}},
        {"leading space", " -fast", {"", "-fast"}},
        {"leading newline", "\n-fast\n", {"", "-fast"}},
        {"white space and control bytes",
         std::string("a\tb\r\nc\0d\x7f" "e  ", 12),
         {"a", "b", "c", "d", "e"}},
        {"tilde, braces and UTF-8 stay whole",
         "-file /home/me/~mods/\xc3\xa4.wad {x|y}",
         {"-file", "/home/me/~mods/\xc3\xa4.wad", "{x|y}"}},
        {"quoted UTF-8", "\"Dir ~/\xc3\xbc x.wad\"", {"Dir ~/\xc3\xbc x.wad"}},
        {"unterminated quote", "-file \"open end", {"-file", "open end"}},
        {"quote ends at a line end", "\"open\nnext", {"open", "next"}},
        {"no fixed limit", many_text, many},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Declared inside the loop, so the expanded vector and text of one case are released
        // before the next case sets its own.
        SavedArgs saved;
        saved.starts_quoted = c.text[0] == '"';
        TempDir dir;
        // Copied from begin to end rather than as a C string, which keeps the zero byte of the
        // control-byte case.
        WriteFile(dir.File("args.rsp"), std::vector<uint8_t>(c.text.begin(), c.text.end()));
        // The argument leaves out the extension of args.rsp, so each case also relies on ".rsp"
        // being added to the name.
        saved.Set({"@" + dir.File("args")});
        FindResponseFile();
        EXPECT_EQ(GetArgs(), c.expected);
    }
}

// The file's arguments follow the program name; arguments before the "@"
// argument are dropped, those after it follow; "@" arguments inside the
// file stay as they are.
TEST(ResponseFile, SurroundingArgumentsAndExtension)
{
    SavedArgs saved;
    TempDir dir;
    WriteFile(dir.File("args.txt"), kvtest::Bytes("-skill 3 @more"));
    // A name that already has an extension is looked up as it stands. "@more" and "@other" name no
    // file written here, and a missing response file would stop the program, so the test could not
    // get past the next call if either were expanded.
    saved.Set({"-nomonsters", "@" + dir.File("args.txt"), "-fast", "@other"});
    FindResponseFile();
    EXPECT_EQ(GetArgs(), (std::vector<std::string>{"-skill", "3", "@more", "-fast", "@other"}));
}

// Two ways to get no text: an empty file, and a folder whose name ends in ".rsp", which exists but
// cannot be read like a file. In both the command line must stay as it was, "@" argument included.
TEST(ResponseFile, EmptyOrUnreadableIsIgnoredWithWarning)
{
    TempDir dir;
    WriteFile(dir.File("empty.rsp"), {});
    std::filesystem::create_directories(dir.File("folder.rsp"));
    for (const char *name : {"empty", "folder"})
    {
        SCOPED_TRACE(name);
        SavedArgs saved;
        const std::string arg = "@" + dir.File(name);
        saved.Set({"-fast", arg});
        testing::internal::CaptureStderr();
        FindResponseFile();
        const std::string err = testing::internal::GetCapturedStderr();
        // Here myargv is still the vector that Set installed, so the destructor of saved frees
        // nothing.
        EXPECT_EQ(GetArgs(), (std::vector<std::string>{"-fast", arg}));
        // The warning has to give the full name with the added extension, not the argument as
        // typed.
        EXPECT_NE(err.find(dir.File(name) + ".rsp"), std::string::npos) << err;
    }
}

TEST(ResponseFileDeath, MissingFile)
{
    TempDir dir;
    // In contrast to an empty or unreadable file, one that does not exist ends the program, so the
    // call needs a child process.
    EXPECT_EXIT(
        {
            kvtest::SetCommandLine({"@" + dir.File("nosuch")});
            FindResponseFile();
        },
        testing::ExitedWithCode(255), "No such response file!");
}

// ---------------------------------------------------------------------------
// Program and preference folders

TEST(VarkDirs, ProgramFolderIsTheRunningProgramsFolder)
{
    // /proc/self/exe is a link to the running binary; canonical resolves it, which gives the real
    // folder even if the tests were started through a link.
    const std::string expected =
        std::filesystem::canonical("/proc/self/exe").parent_path().string();
    // The program name is replaced by a relative path into some other folder. A result built from
    // myargv[0] would contain "elsewhere" and fail the match.
    EXPECT_EXIT(
        {
            kvtest::SetCommandLine({});
            myargv[0] = const_cast<char *>("elsewhere/kestro-vark");
            fprintf(stderr, "EXE[%s]\n", D_VarkExeDir());
            _exit(0);
        },
        testing::ExitedWithCode(0), "EXE\\[" + RegexQuote(expected) + "\\]");
}

TEST(VarkDirs, PreferenceFolder)
{
    struct Case
    {
        const char *what;
        bool set_data, set_home;
        const char *data_value;
        const char *expected; // below the temporary folder; null: the program folder
    };
    // The expected order of choice: XDG_DATA_HOME if it is set and not empty, then .local/share
    // below HOME, then the program folder. An empty XDG_DATA_HOME counts as one that is not set.
    const Case cases[] = {
        {"data home", true, true, "/data", "/data/kestro-vark"},
        {"home only", false, true, nullptr, "/home/.local/share/kestro-vark"},
        {"empty data home", true, true, "", "/home/.local/share/kestro-vark"},
        {"neither", false, false, nullptr, nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // Both a null and an empty data_value give an empty string here; set_data then decides
        // whether the variable is set to that empty string or passed as null.
        const std::string data =
            c.data_value == nullptr ? "" : (*c.data_value ? dir.path + c.data_value : "");
        ScopedEnv env_data("XDG_DATA_HOME", c.set_data ? data.c_str() : nullptr);
        ScopedEnv env_home("HOME", c.set_home ? dir.File("home").c_str() : nullptr);
        const std::string expected = c.expected ? dir.path + c.expected : "";
        EXPECT_EXIT(
            {
                // Found again for this case, not the folder of an earlier test.
                D_ResetVarkPrefDir();
                const char *pref = D_VarkPrefDir();
                if (c.expected == nullptr)
                {
                    // Compares the pointers, not the text: the fallback has to hand out the very
                    // string that D_VarkExeDir returns.
                    fprintf(stderr, "SAME[%d]\n", pref == D_VarkExeDir());
                }
                else
                {
                    // Nothing in the test creates this folder or its parents, so finding it shows
                    // that D_VarkPrefDir made the whole path. The mode must be exactly 0700, open
                    // to the owner alone; the mask leaves out the file type bits.
                    struct stat st;
                    const bool made = stat(pref, &st) == 0 && S_ISDIR(st.st_mode) &&
                                      (st.st_mode & 0777) == 0700;
                    fprintf(stderr, "PREF[%s] MADE[%d]\n", pref, made);
                }
                _exit(0);
            },
            testing::ExitedWithCode(0),
            c.expected ? "PREF\\[" + RegexQuote(expected) + "\\] MADE\\[1\\]" : std::string("SAME\\[1\\]"));
    }
}

// ---------------------------------------------------------------------------
// Add-on files and autoload folders

namespace
{

// The paths passed to the autoload callbacks, in call order. It is a global because the callbacks,
// Record and a lambda without captures, have no other place to put their results.
std::vector<std::string> visited;

// Stores a copy of the text, so the record does not depend on how long the caller keeps its path.
void Record(const char *path)
{
    visited.push_back(path);
}

// Declared early because the destructor of FreshDirectory calls it before its definition.
void FreeRoots();

// An empty lump directory for in-process tests, emptied again afterwards.
struct FreshDirectory
{
    FreshDirectory()
    {
        W_ResetDirectory();
        visited.clear();
    }
    // Clears the roots as well, so that the folders of a deleted TempDir are not searched by a
    // later test in the same process.
    ~FreshDirectory()
    {
        W_ResetDirectory();
        FreeRoots();
    }
};

// Each entry comes from malloc, through strdup in SetRoots, and is freed before the array that
// holds its address. SetRoots pushes right after this call, so array_free must leave
// autoload_paths ready for array_push.
void FreeRoots()
{
    for (int i = 0; i < array_size(autoload_paths); ++i)
    {
        free(autoload_paths[i]);
    }
    array_free(autoload_paths);
}

void SetRoots(const std::vector<std::string> &roots)
{
    FreeRoots();
    for (const std::string &root : roots)
    {
        // A copy of its own, because FreeRoots will free it and the caller's strings may be gone
        // by then.
        array_push(autoload_paths, strdup(root.c_str()));
    }
}

} // namespace

TEST(Autoload, BaseDataFileFolders)
{
    struct Case
    {
        const char *file;
        std::vector<std::string> folders; // per root
    };
    // The folders run from the general to the particular: all files, the game family, the single
    // game, then the file's own name in lower case. VARK2.WAD gives all-all, vark-all, vark2-all
    // and vark2.wad. Names without a known family, such as Mine.wad, get just the first and the
    // last.
    const Case cases[] = {
        {"VARK2.WAD", {"all-all", "vark-all", "vark2-all", "vark2.wad"}},
        {"sorvanta.wad", {"all-all", "vark-all", "vark2-all", "sorvanta.wad"}},
        {"vark.wad", {"all-all", "vark-all", "vark1-all", "vark.wad"}},
        {"plom3v.wad", {"all-all", "plom-all", "plom3v.wad"}},
        {"torlasl.wad", {"all-all", "torla-all", "torlasl.wad"}},
        {"tolvane1.wad", {"all-all", "tolvane-all", "tolvane1-all", "tolvane1.wad"}},
        {"gratdm.wad", {"all-all", "tolvane-all", "tolvane2-all", "gratdm.wad"}},
        {"zint.wad", {"all-all", "zint.wad"}},
        {"Mine.wad", {"all-all", "mine.wad"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.file);
        TempDir dir;
        FreshDirectory fresh;
        ASSERT_EQ(W_AddPath(WriteFile(dir.File(c.file), WadWith({"MAP01"}, true)).c_str()), 1);
        const std::vector<std::string> roots = {dir.File("r1"), dir.File("r2")};
        SetRoots(roots);

        AutoloadIWadDir(Record);

        // The root is the outer loop: all folders below r1 come first, then the same ones below
        // r2. For VARK2.WAD that makes 2 x 4 = 8 paths.
        std::vector<std::string> expected;
        for (const std::string &root : roots)
        {
            for (const std::string &folder : c.folders)
            {
                expected.push_back(root + "/" + folder);
            }
        }
        EXPECT_EQ(visited, expected);
        // Neither the roots nor the folders exist beforehand, so AutoloadIWadDir must have created
        // each path together with its parents.
        for (const std::string &path : expected)
        {
            EXPECT_TRUE(IsDir(path)) << path;
        }
    }
}

// File by file, root by root, including files the callback itself adds;
// these folders are not created.
TEST(Autoload, AddOnFolders)
{
    TempDir dir;
    FreshDirectory fresh;
    // The base data file goes in first. It must not turn up among the visited folders, because
    // AutoloadPWadDir deals with add-ons only.
    ASSERT_EQ(W_AddPath(WriteFile(dir.File("vark2.wad"), WadWith({"MAP01"}, true)).c_str()), 1);
    ASSERT_EQ(W_AddPath(WriteFile(dir.File("a.wad"), WadWith({"ALUMP"})).c_str()), 1);
    ASSERT_EQ(W_AddPath(WriteFile(dir.File("sub/B.WAD"), WadWith({"BLUMP"})).c_str()), 1);
    // Static so that the lambda below can use it without a capture. The value is assigned in a
    // separate statement because a static initialiser runs only once, while the temporary folder
    // changes if the test is repeated.
    static std::string extra;
    extra = WriteFile(dir.File("c.wad"), WadWith({"CLUMP"}));
    const std::vector<std::string> roots = {dir.File("r1"), dir.File("r2")};
    SetRoots(roots);

    // On the first visit the callback loads c.wad, so the number of files grows while they are
    // being walked. A count taken before the loop would miss the last two paths of the expected
    // six (three files times two roots).
    AutoloadPWadDir([](const char *path) {
        visited.push_back(path);
        if (visited.size() == 1)
        {
            W_AddPath(extra.c_str());
        }
    });

    std::vector<std::string> expected;
    // The file from "sub/B.WAD" is expected as "b.wad": its folder is dropped and its name put in
    // lower case.
    for (const char *name : {"a.wad", "b.wad", "c.wad"})
    {
        for (const std::string &root : roots)
        {
            expected.push_back(root + "/" + name);
        }
    }
    EXPECT_EQ(visited, expected);
    EXPECT_FALSE(IsDir(dir.File("r1/a.wad")));
}

namespace
{

// Searches from the end, so the last loaded of several lumps with the same name is found. At most
// 8 characters are compared, the full width of a lump name, which need not end in a zero byte.
// Returns -1 if there is none.
int LumpIndex(const char *name)
{
    for (int i = numlumps - 1; i >= 0; --i)
    {
        if (strncasecmp(lumpinfo[i].name, name, 8) == 0)
        {
            return i;
        }
    }
    return -1;
}

} // namespace

// Data files of a folder load sorted without regard to case, then the
// folder itself; sub-folders and other files are not loaded as data files.
TEST(Autoload, LoadsFolderDataFilesInOrder)
{
    TempDir dir;
    FreshDirectory fresh;
    ASSERT_EQ(W_AddPath(WriteFile(dir.File("vark2.wad"), WadWith({"MAP01"}, true)).c_str()), 1);
    const std::string folder = dir.File("auto");
    WriteFile(folder + "/b.WAD", WadWith({"BLUMP"}));
    WriteFile(folder + "/a.wad", WadWith({"ALUMP"}));
    kvtest::WriteZip(folder + "/C.pk3", {{"clump.lmp", kvtest::Bytes("c")}});
    WriteFile(folder + "/notes.txt", kvtest::Bytes("notes"));
    WriteFile(folder + "/deeper/z.wad", WadWith({"ZLUMP"}));

    EXPECT_EQ(AutoLoadWADs(folder.c_str()), 1);

    // The base data file and the two ".wad" files. The zip file adds lumps but no entry here, and
    // a.wad comes before b.WAD although it was written later.
    ASSERT_EQ(array_size(wadfiles), 3);
    EXPECT_STREQ(wadfiles[1], "a.wad");
    EXPECT_STREQ(wadfiles[2], "b.WAD");
    const int a = LumpIndex("ALUMP"), b = LumpIndex("BLUMP"), c = LumpIndex("CLUMP");
    // Together these checks also prove that all three lumps were found: a is above 0, and b and c
    // are larger still, so none of them can be the -1 of a failed search.
    EXPECT_GT(a, 0);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    // notes.txt is not a data file, but it becomes the lump NOTES when the folder itself is added,
    // after everything found inside it.
    EXPECT_GT(LumpIndex("NOTES"), c);
    EXPECT_EQ(LumpIndex("ZLUMP"), -1);

    const int before = numlumps;
    // A folder that does not exist gives 0 and must leave the lump directory as it was.
    EXPECT_EQ(AutoLoadWADs(dir.File("missing").c_str()), 0);
    EXPECT_EQ(numlumps, before);
}

TEST(AddFile, FindsByNameOrStops)
{
    kvtest::SavedGameFlags saved_flags;
    TempDir dir;
    FreshDirectory fresh;
    WriteFile(dir.File("mods/addon.wad"), WadWith({"ALUMP"}));
    ScopedEnv env_data("XDG_DATA_HOME", dir.File("data").c_str());
    ScopedEnv env_path("VARKWADPATH", dir.File("mods").c_str());
    // The argument has neither a folder nor an extension, so addon.wad can only be reached through
    // VARKWADPATH with ".wad" added. wadfiles holds the bare file name, not the path.
    EXPECT_EXIT(
        {
            D_AddFile("addon");
            fprintf(stderr, "FILES[%d %s]\n", array_size(wadfiles), wadfiles[0]);
            _exit(0);
        },
        testing::ExitedWithCode(0), "FILES\\[1 addon\\.wad\\]");
    EXPECT_EXIT(D_AddFile("nosuch"), testing::ExitedWithCode(255), "Failed to load nosuch");
}

// ---------------------------------------------------------------------------
// Save and screenshot folders

namespace
{

struct SaveCase
{
    const char *what;
    std::vector<std::string> args;        // "$" stands for the temporary folder
    std::vector<std::pair<std::string, std::vector<std::string>>> addons;  // -file data files
    const char *savegame_dir;             // "$..." or empty
    const char *screenshot_dir;
    // 1 organises into a folder named after a data file, 0 does not; -1 for the saves means
    // undecided.
    int organize_saves, organize_shots;
    const char *old_file;                 // a file in the preference folder, or null
    std::string save, shot;               // expected, "$" and "%" (preference folder) replaced
    // The value of organize_savefiles after the choice. It stays -1 if -save settled the folder
    // and no decision was needed.
    int organize_after;
    std::vector<std::string> made;        // folders that must exist
    std::vector<std::string> not_made;    // folders that must not exist
};

std::string Expand(std::string text, const std::string &t)
{
    const std::string pref = t + "/data/kestro-vark";
    std::string out;
    for (char ch : text)
    {
        // Text that was put in is not scanned again, since the loop runs over the original, so a
        // "$" or "%" in the temporary path does no harm.
        out += ch == '$' ? t : ch == '%' ? pref : std::string(1, ch);
    }
    return out;
}

} // namespace

// In the child: loads the data files, sets the command line and entries,
// chooses the folders and prints them for the parent to match.
[[noreturn]] void RunSaveCase(const SaveCase &c, const std::string &t)
{
    // The preference folder of this case's environment, not an earlier test's.
    D_ResetVarkPrefDir();
    // The parent can match only stderr, so stdout is joined to it. Flushing first keeps text still
    // buffered from the parent out of the matched stream, and turning buffering off keeps both
    // streams in the order they were written.
    fflush(stdout);
    dup2(2, 1);
    setvbuf(stdout, nullptr, _IONBF, 0);
    // The default screenshot folders, "." and "./screenshots", are relative to the working folder,
    // so the child moves into the temporary one to keep them out of the caller's. Status 2 makes
    // the parent's check for 0 fail if that is not possible.
    if (chdir((t + "/cwd").c_str()) != 0)
    {
        _exit(2);
    }
    W_AddPath((t + "/vark2.wad").c_str());
    // The base data file is loaded first and has index 0, so 1 is the first add-on, if there is
    // one.
    mainwadfile = c.addons.empty() ? 0 : 1;
    for (const auto &addon : c.addons)
    {
        W_AddPath((t + "/" + addon.first).c_str());
    }
    W_InitMultipleFiles();
    gamemode = GAMEMODE_COMMERCIAL;
    gamemission = MISSION_VARK2;

    std::vector<std::string> args;
    for (const std::string &arg : c.args)
    {
        args.push_back(Expand(arg, t));
    }
    kvtest::SetCommandLine(args);
    // savegame_dir and screenshot_dir point into these buffers, so the strings must outlive the
    // block that fills them.
    static std::string save_dir, shot_dir;
    save_dir = Expand(c.savegame_dir, t);
    shot_dir = Expand(c.screenshot_dir, t);
    savegame_dir = save_dir.data();
    screenshot_dir = shot_dir.data();
    organize_savefiles = c.organize_saves;
    organize_screenshots = c.organize_shots;

    D_SetSavegameDirectory();
    fprintf(stderr, "SAVE[%s] SHOT[%s] ORG[%d]\n", basesavegame, screenshotdir,
            organize_savefiles);
    // Made folders are printed before the ones that must not exist. The parent builds its pattern
    // in the same order, and a change to one side has to be made on the other.
    for (const auto &list : {c.made, c.not_made})
    {
        for (const std::string &path : list)
        {
            fprintf(stderr, "MADE[%s]=%d\n", Expand(path, t).c_str(),
                    IsDir(Expand(path, t)));
        }
    }
    fflush(stdout);
    _exit(0);
}

TEST(SavegameDirectory, Choices)
{
    // A save folder is wanted only down to its parent: with "$/D" organised, "$/D" is made but
    // "$/D/vark2.wad" is not, while the screenshot folder is made in full. In the case of replaced
    // maps, the MAP01 of a.wad is overridden by the one in B.wad, so a.wad has no map left in use
    // and B.wad names the folder.
    const SaveCase cases[] = {
        {"undecided, no old saves: organised below the preferences",
         {}, {}, "", "", -1, 0, nullptr,
         "%/savegames/vark2.wad", ".", 1, {"%/savegames"}, {"%/savegames/vark2.wad"}},
        {"undecided, an old save: the preference folder itself",
         {}, {}, "", "", -1, 0, "old.DSG", "%", ".", 0, {}, {"%/savegames"}},
        {"undecided, only what a killed save left: no old saves",
         {}, {}, "", "", -1, 0, "kestsav0.dsg.tmp4194304-1",
         "%/savegames/vark2.wad", ".", 1, {"%/savegames"}, {"%/savegames/vark2.wad"}},
        {"-save wins over every entry",
         {"-save", "$/S"}, {}, "$/ignored", "", -1, 1, nullptr,
         "$/S", "$/S/screenshots/vark2.wad", -1, {"$/S/screenshots/vark2.wad"}, {"$/ignored"}},
        {"configured folders, organised",
         {}, {}, "$/D", "$/E", 1, 1, nullptr,
         "$/D/vark2.wad", "$/E/vark2.wad", 1, {"$/D", "$/E/vark2.wad"}, {"$/D/vark2.wad"}},
        {"-shotdir",
         {"-shotdir", "$/T"}, {}, "", "$/E", 0, 1, nullptr, "%", "$/T", 0, {"$/T"}, {"$/E"}},
        {"organised screenshots below the working folder",
         {}, {}, "", "", 0, 1, nullptr, "%", "./screenshots/vark2.wad", 0, {}, {}},
        {"the add-on that holds maps names the folder",
         {}, {{"a.wad", {"DEHACKED"}}, {"b.wad", {"MAP02"}}}, "", "", 1, 0, nullptr,
         "%/savegames/b.wad", ".", 1, {}, {}},
        {"an add-on whose maps are all replaced is not the map file",
         {}, {{"a.wad", {"MAP01"}}, {"B.wad", {"MAP01", "MAP02"}}}, "", "", 1, 0, nullptr,
         "%/savegames/B.wad", ".", 1, {}, {}},
        {"add-ons without maps: the base data file",
         {}, {{"a.wad", {"DEHACKED"}}}, "", "", 1, 0, nullptr,
         "%/savegames/vark2.wad", ".", 1, {}, {}},
    };
    for (const SaveCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir dir;
        FreshDirectory fresh;
        const std::string t = dir.path;
        ScopedEnv env_data("XDG_DATA_HOME", (t + "/data").c_str());
        // Written for the sake of its folder: WriteFile creates cwd, which the child changes into.
        WriteFile(t + "/cwd/.keep", {});
        WriteFile(t + "/vark2.wad", WadWith({"MAP01", "MAP02"}, true));
        for (const auto &[name, lumps] : c.addons)
        {
            WriteFile(t + "/" + name, WadWith(lumps));
        }
        if (c.old_file)
        {
            // This also creates the preference folder before the child starts, so the child meets
            // a folder that is already in use.
            WriteFile(t + "/data/kestro-vark/" + c.old_file, {1});
        }

        std::string expected = "SAVE\\[" + RegexQuote(Expand(c.save, t)) + "\\] SHOT\\[" +
                               RegexQuote(Expand(c.shot, t)) + "\\] ORG\\[" +
                               std::to_string(c.organize_after) + "\\]";
        for (const std::string &path : c.made)
        {
            // The ".*" has to run across line ends, because each MADE entry is printed on a line
            // of its own.
            expected += ".*MADE\\[" + RegexQuote(Expand(path, t)) + "\\]=1";
        }
        for (const std::string &path : c.not_made)
        {
            expected += ".*MADE\\[" + RegexQuote(Expand(path, t)) + "\\]=0";
        }

        EXPECT_EXIT(RunSaveCase(c, t), testing::ExitedWithCode(0), expected);
    }
}

TEST(SavegameDirectory, PrintsBothFolders)
{
    TempDir dir;
    ScopedEnv env_data("XDG_DATA_HOME", dir.File("data").c_str());
    WriteFile(dir.File("vark2.wad"), WadWith({"MAP01"}, true));
    // Both folders are given by options, and the text is expected on stdout, so stdout is joined
    // to stderr as in RunSaveCase. The pattern also asks for the empty line after the two folders.
    EXPECT_EXIT(
        {
            fflush(stdout);
    dup2(2, 1);
    setvbuf(stdout, nullptr, _IONBF, 0);
            W_AddPath(dir.File("vark2.wad").c_str());
            W_InitMultipleFiles();
            kvtest::SetCommandLine({"-save", dir.File("S"), "-shotdir", dir.File("T")});
            D_SetSavegameDirectory();
            fflush(stdout);
            _exit(0);
        },
        testing::ExitedWithCode(0),
        "Savegame directory: " + RegexQuote(dir.File("S")) + "\nScreenshot directory: " +
            RegexQuote(dir.File("T")) + "\n\n");
}

// A save folder that cannot be listed counts as one without saves: the saves
// are organised, and start-up goes on.
TEST(SavegameDirectory, UnlistableFolderCountsAsWithoutSaves)
{
    TempDir dir;
    ScopedEnv env_data("XDG_DATA_HOME", dir.File("data").c_str());
    // If the folder could be listed, this old save would keep the saves unorganised and give
    // ORG[0]; the expected 1 therefore shows that the failed listing was taken as no saves.
    WriteFile(dir.File("D/old.dsg"), {1});
    // dup returns the lowest free descriptor number, and a limit equal to it leaves no number for
    // a new file: if 3 is the lowest free one, only 0 to 2 remain and all are taken. Files already
    // open keep working, so stderr can still be written. D_VarkPrefDir is called before the limit
    // is set, so that the preference folder is already found when opening files starts to fail.
    EXPECT_EXIT(
        {
            kvtest::SetCommandLine({});
            static std::string save_dir;
            save_dir = dir.File("D");
            savegame_dir = save_dir.data();
            organize_savefiles = -1;
            D_VarkPrefDir();
            // No file can be opened any more, so no folder can be listed.
            const int lowest_free = dup(2);
            close(lowest_free);
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(lowest_free);
            setrlimit(RLIMIT_NOFILE, &limit);
            D_SetSavegameDirectory();
            fprintf(stderr, "ORG[%d]\n", organize_savefiles);
            _exit(0);
        },
        testing::ExitedWithCode(0), "ORG\\[1\\]");
}
