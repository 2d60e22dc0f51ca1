// Strings, paths, files, the data directory and the emulated DOS memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/i_system.h"
#include "core/m_misc.h"
#include "core/z_zone.h"
#include "support/command_line.h"
#include "support/test_env.h"

namespace
{

// Takes ownership of a malloc string.
std::string Take(char *s)
{
    // A null result becomes a marker text, because building a std::string from null is undefined.
    // FileCaseExists relies on this to compare "nothing found" like any other answer.
    if (!s)
    {
        return "(null)";
    }
    // The copy has to be made before free releases the characters it reads.
    std::string copy = s;
    free(s);
    return copy;
}

using kvtest::CommandLine;

} // namespace

TEST(Strings, DuplicateAndJoin)
{
    EXPECT_EQ(Take(M_StringDuplicate("")), "");
    EXPECT_EQ(Take(M_StringDuplicate("abc")), "abc");
    EXPECT_EQ(Take(M_StringJoin("a", "")), "a");
    // An empty piece adds nothing and does not end the join, wherever it stands in the list.
    EXPECT_EQ(Take(M_StringJoin("/home", "/", "user", ".wad", "")), "/home/user.wad");
    std::string long_text(5000, 'x');
    EXPECT_EQ(Take(M_StringJoin(long_text.c_str(), "y")), long_text + "y");
}

TEST(StringsDeathTest, JoinWithNullIsFatal)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The message counts arguments from 1, so with "a" and "b" ahead of it this null is argument
    // 3.
    const char *missing = nullptr;
    EXPECT_EXIT(M_StringJoin("a", "b", missing), testing::ExitedWithCode(255), "3 argument is NULL");
}

TEST(Strings, ReplaceEx)
{
    // Matching ignores case, and inserted text is not searched again: "aaa" with a -> aa gives six
    // letters instead of growing forever. In "bluebl" neither "bl" is a whole word, since one is
    // followed by "u" and the other preceded by "e". The "\x1b" literals are split because a hex
    // escape would otherwise swallow the digits that follow it.
    const struct
    {
        const char *text, *pattern, *replacement;
        bool whole_words;
        const char *expected;
    } cases[] = {
        {"%o was killed by %k", "%o", "Bob", false, "Bob was killed by %k"},
        {"he said HE he", "he", "she", false, "she said she she"},
        {"aaa", "a", "aa", false, "aaaaaa"},
        {"abcabc", "abc", "", false, ""},
        {"no match", "xyz", "q", false, "no match"},
        {"the", "the", "a", false, "a"},
        // Whole words: bounded by blanks, punctuation or the ends.
        {"Blue key needed", "blue", "\x1b" "1blue", true, "\x1b" "1blue key needed"},
        {"bluesky blue.", "blue", "B", true, "bluesky B."},
        {"(blue)blue-blue", "blue", "b", true, "(b)b-b"},
        {"ablue blueb", "blue", "b", true, "ablue blueb"},
        {"bluebl", "bl", "X", true, "bluebl"},
        {"dos prompt", "dos", "Linux", true, "Linux prompt"},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(Take(M_StringReplaceEx(c.text, c.pattern, c.replacement, c.whole_words)), c.expected)
            << c.text << " / " << c.pattern;
    }
}

TEST(Strings, Snprintf)
{
    char buf[16];
    // The result is the number of characters stored, not the 6 that the C snprintf would report: a
    // size of 4 leaves room for 3 and the terminator.
    EXPECT_EQ(M_snprintf(buf, 4, "%s", "abcdef"), 3);
    EXPECT_STREQ(buf, "abc");

    EXPECT_EQ(M_snprintf(buf, sizeof(buf), "%d-%s", 42, "x"), 4);
    EXPECT_STREQ(buf, "42-x");

    // Text that just fits and text that is one too long both return 4, so the return value alone
    // does not reveal truncation.
    EXPECT_EQ(M_snprintf(buf, 5, "%s", "abcd"), 4);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(M_snprintf(buf, 5, "%s", "abcde"), 4);
    EXPECT_STREQ(buf, "abcd");

    // With size 0 not even a terminator may be written, which the marker character shows.
    buf[0] = 'z';
    EXPECT_EQ(M_snprintf(buf, 0, "%s", "abc"), 0);
    EXPECT_EQ(buf[0], 'z');
}

TEST(Paths, BaseDirExtension)
{
    // A file in the root gives an empty directory, so directory + "/" + name restores the path. A
    // path without a slash gives "." instead, and one ending in a slash has an empty base name.
    const struct
    {
        const char *path, *base, *dir;
    } names[] = {
        {"/usr/share/games/vark.wad", "vark.wad", "/usr/share/games"},
        {"vark.wad", "vark.wad", "."},
        {"/vark.wad", "vark.wad", ""},
        {"dir/", "", "dir"},
        {"", "", "."},
    };
    for (const auto &n : names)
    {
        EXPECT_STREQ(M_BaseName(n.path), n.base) << n.path;
        // The directory is a new malloc string that Take frees, while the base name above is
        // compared without being freed.
        EXPECT_EQ(Take(M_DirName(n.path)), n.dir) << n.path;
    }

    // Only a dot after the last slash counts as an extension, so "my.demos/run" still gets one. A
    // trailing dot, as in "mod.", counts too and blocks the default.
    const struct
    {
        const char *path, *ext, *expected;
    } exts[] = {
        {"demo", ".lmp", "demo.lmp"},
        {"my.demos/run", ".lmp", "my.demos/run.lmp"},
        {"my.demos/run.old", ".lmp", "my.demos/run.old"},
        {"mod.", ".wad", "mod."},
        {"mod", ".wad", "mod.wad"},
    };
    for (const auto &e : exts)
    {
        EXPECT_EQ(Take(AddDefaultExtension(e.path, e.ext)), e.expected) << e.path;
    }
}

TEST(Files, FileCaseExists)
{
    kvtest::TempDir tmp;
    for (const char *name : {"lower.wad", "UPPER.WAD", "MIXED.wad", "Capital.wad", "exact.Wad", "noext"})
    {
        kvtest::WriteFile(tmp.File(name), {1});
    }
    // A folder whose name matches must not be reported as a file, whether asked for exactly or in
    // another case.
    ASSERT_EQ(mkdir(tmp.File("folder.wad").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(tmp.File("Sub.Dir").c_str(), 0755), 0);
    kvtest::WriteFile(tmp.path + "/Sub.Dir/inner", {1});

    const struct
    {
        const char *asked, *found; // found is null when nothing exists
    } cases[] = {
        {"LOWER.WAD", "lower.wad"},
        {"Lower.Wad", "lower.wad"},
        {"upper.wad", "UPPER.WAD"},
        {"mixed.WAD", "MIXED.wad"},
        {"CAPITAL.WAD", "Capital.wad"},
        {"exact.Wad", "exact.Wad"},
        {"NOEXT", "noext"},
        {"FOLDER.WAD", nullptr},
        {"folder.wad", nullptr},
        {"missing.wad", nullptr},
        // Only the file name changes case, never the folders.
        {"Sub.Dir/INNER", "Sub.Dir/inner"},
        {"sub.dir/inner", nullptr},
    };
    for (const auto &c : cases)
    {
        std::string expected = c.found ? tmp.File(c.found) : "(null)";
        EXPECT_EQ(Take(M_FileCaseExists(tmp.File(c.asked).c_str())), expected) << c.asked;
    }
}

TEST(Files, ReadFileAndLength)
{
    kvtest::TempDir tmp;
    // 70000 bytes is more than a 16-bit length can hold.
    std::vector<uint8_t> data(70000);
    for (size_t i = 0; i < data.size(); ++i)
    {
        // The cast keeps the value modulo 256, so i = 37 stores 259 - 256 = 3. Neighbouring bytes
        // differ, and a shifted or partial read shows up in the comparison.
        data[i] = static_cast<uint8_t>(i * 7);
    }
    std::string path = kvtest::WriteFile(tmp.File("data.bin"), data);
    EXPECT_EQ(M_FileLength(path.c_str()), 70000);

    byte *buffer = nullptr;
    ASSERT_EQ(M_ReadFile(path.c_str(), &buffer), 70000);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 70000), data);
    // The buffer comes from the zone allocator and goes back through Z_Free, not free.
    Z_Free(buffer);

    std::string empty = kvtest::WriteFile(tmp.File("empty"), {});
    // Any non-null address will do here; it is never read through. It proves that reading an empty
    // file sets the pointer to null itself.
    buffer = reinterpret_cast<byte *>(&data);
    EXPECT_EQ(M_ReadFile(empty.c_str(), &buffer), 0);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(M_FileLength(empty.c_str()), 0);
}

TEST(FilesDeathTest, UnreadableFilesAreFatal)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    kvtest::TempDir tmp;
    std::string missing = tmp.File("missing.wad");
    byte *buffer;
    EXPECT_EXIT(M_ReadFile(missing.c_str(), &buffer), testing::ExitedWithCode(255),
                "Couldn't read file .*missing\\.wad");
    // The path of a folder exists but cannot be read as a file, and ends in the same fatal error.
    EXPECT_EXIT(M_ReadFile(tmp.path.c_str(), &buffer), testing::ExitedWithCode(255), "Couldn't read file ");
    EXPECT_EXIT(M_FileLength(missing.c_str()), testing::ExitedWithCode(255),
                "SDL_GetPathInfo: No such file or directory");
}

TEST(FilesDeathTest, DataDir)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The directory is computed once per process, so each case runs in a
    // child of its own.
    const struct
    {
        // An empty XDG_DATA_HOME counts as not given, so the directory falls back to .local/share
        // under HOME.
        const char *xdg, *home, *expected;
    } cases[] = {
        {"/xdg/data", "/home/u", "/xdg/data"},
        {"", "/home/u", "/home/u/.local/share"},
        {nullptr, "/home/v", "/home/v/.local/share"},
    };
    for (const auto &c : cases)
    {
        // The child reports through its exit code, 0 only if both calls gave the expected path.
        // Its environment changes do not reach the parent or the next case.
        EXPECT_EXIT(
            {
                kvtest::ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
                kvtest::ScopedEnv home("HOME", c.home);
                bool ok = std::string(M_DataDir()) == c.expected;
                // Kept after the first call.
                setenv("XDG_DATA_HOME", "/elsewhere", 1);
                ok = ok && std::string(M_DataDir()) == c.expected;
                exit(ok ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << c.expected;
    }
}

TEST(DosMemoryDeathTest, SelectedDump)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The dump is chosen at the first call, so each case runs in a child.
    const struct
    {
        // List values are parsed with C prefixes, so 017 is 15 and 200 is 0xC8. They land on bytes
        // 0, 2, 4 and so on with zeros between: bytes 12 00 0F 00 read as 0x000F0012, low byte
        // first. The sixth value would fall on byte 10, past the dump. The next option ends the
        // list, and -setmem without a value keeps the default dump.
        std::vector<std::string> args;
        unsigned offset;
        int size;
        uint32_t expected;
    } cases[] = {
        {{}, 0, 2, 0x9257},
        {{}, 4, 4, 0x007006F4},
        {{}, 8, 2, 0x0016},
        {{"-setmem", "DOS622"}, 0, 4, 0x00199257},
        {{"-setmem", "dos71"}, 0, 4, 0x00C90F9E},
        {{"-setmem", "dosbox"}, 0, 4, 0xF1000000},
        {{"-setmem", "dosbox"}, 8, 2, 0x0007},
        // A list of values fills every other byte.
        {{"-setmem", "0x12", "017", "200", "0XFF", "5", "6"}, 0, 4, 0x000F0012},
        {{"-setmem", "0x12", "017", "200", "0XFF", "5", "6"}, 4, 4, 0x00FF00C8},
        {{"-setmem", "0x12", "017", "200", "0XFF", "5", "6"}, 8, 2, 0x0005},
        {{"-setmem", "1", "-fast", "2"}, 0, 4, 0x00000001},
        // Bytes beyond the 10-byte dump read as 0.
        {{}, 8, 4, 0x00000016},
        {{}, 100, 4, 0},
        {{"-setmem"}, 0, 2, 0x9257},
    };
    for (const auto &c : cases)
    {
        // The value starts as 0xAAAAAAAA to show which bytes are stored. A 2-byte read must leave
        // the upper half alone, so 0x9257 is expected as 0xAAAA9257.
        EXPECT_EXIT(
            {
                CommandLine cl(c.args);
                uint32_t value = 0xAAAAAAAA;
                I_GetMemoryValue(c.offset, &value, c.size);
                uint32_t expected = c.size == 2 ? (0xAAAA0000u | c.expected) : c.expected;
                exit(value == expected ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << "offset " << c.offset << " size " << c.size;
    }

    // Other sizes store nothing.
    EXPECT_EXIT(
        {
            uint32_t value = 0xAAAAAAAA;
            I_GetMemoryValue(0, &value, 1);
            I_GetMemoryValue(0, &value, 3);
            exit(value == 0xAAAAAAAA ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");

    // The bad entry is only noticed at the first memory read, when the arguments are parsed. The
    // block has no exit of its own, so accepting "lots" would fail the test.
    EXPECT_EXIT(
        {
            CommandLine cl({"-setmem", "0x10", "lots"});
            uint16_t value;
            I_GetMemoryValue(0, &value, 2);
        },
        testing::ExitedWithCode(255),
        "Invalid parameter 'lots' for -setmem, valid values are dos622, dos71, dosbox or memory dump \\(up to 10 "
        "bytes\\)\\.");
}
