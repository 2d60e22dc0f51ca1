// Directory globbing: pattern matching, the sort order, listing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/i_glob.h"
#include "support/test_env.h"

namespace
{

// Collects the paths still to come from a glob, in the order it gives them, by calling I_NextGlob
// until it returns null. Each path is copied into a string, so the result does not depend on the
// glob's own memory. The glob is not ended here: the caller still has to call I_EndGlob.
std::vector<std::string> Drain(i_glob_t *glob)
{
    std::vector<std::string> paths;
    while (const char *path = I_NextGlob(glob))
    {
        paths.push_back(path);
    }
    return paths;
}

} // namespace

TEST(Glob, Matches)
{
    const int nocase = GLOB_FLAG_NOCASE;
    // A '*' may stand for nothing, so "trailing." and ".hidden" match "*.*", but the dot itself is
    // required and "readme" fails. In "abcbc" with "a*bc" the first "bc" leaves two characters
    // over, so the matcher has to go on and let '*' take "bc" as well.
    const struct
    {
        const char *name, *pattern;
        int flags;
        bool matches;
    } cases[] = {
        {"vark.wad", "*.wad", 0, true},
        {"MOD.WAD", "*.wad", 0, false},
        {"MOD.WAD", "*.wad", nocase, true},
        {"Mod.Wad", "*.WAD", nocase, true},
        {"readme", "*.*", nocase, false},
        {"trailing.", "*.*", nocase, true},
        {".hidden", "*.*", nocase, true},
        {"a", "a?", nocase, false},
        {"ab", "a?", nocase, true},
        {"abc", "a?", nocase, false},
        {"", "*", 0, true},
        {"", "?", 0, false},
        {"x.wad.bak", "*.wad", 0, false},
        {"x.wad.wad", "*.wad", 0, true},
        {"save12.dsg", "save??.dsg", 0, true},
        {"abcbc", "a*bc", 0, true},
        {"abcbd", "a*bc", 0, false},
        {"font.sf2", "*.sf?", 0, true},
        {"a*b", "a*b", 0, true},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(MatchesGlob(c.name, c.pattern, c.flags), c.matches)
            << "'" << c.name << "' with '" << c.pattern << "' flags " << c.flags;
    }
}

TEST(Glob, SortOrder)
{
    // SortFilenames reorders an array of pointers, not the strings. The list is taken by value so
    // the pointers refer to this call's own copy, and the result is built from them before that
    // copy goes away.
    auto sorted = [](std::vector<std::string> in, int flags) {
        std::vector<char *> names;
        for (auto &s : in)
        {
            names.push_back(s.data());
        }
        SortFilenames(names.data(), static_cast<int>(names.size()), flags);
        return std::vector<std::string>(names.begin(), names.end());
    };

    // Names equal without regard to case end up where this quicksort
    // (last element as pivot) leaves them.
    EXPECT_EQ(sorted({"b", "A", "a", "B"}, GLOB_FLAG_NOCASE), (std::vector<std::string>{"a", "A", "B", "b"}));
    // With no flag the order is by character code, so both capitals come before both small
    // letters.
    EXPECT_EQ(sorted({"b", "A", "a", "B"}, 0), (std::vector<std::string>{"A", "B", "a", "b"}));
    EXPECT_EQ(sorted({"c.wad", "B.wad", "a.wad", "D.wad", "e.wad"}, GLOB_FLAG_NOCASE),
              (std::vector<std::string>{"a.wad", "B.wad", "c.wad", "D.wad", "e.wad"}));
    EXPECT_EQ(sorted({"x"}, 3), (std::vector<std::string>{"x"}));

    // Already sorted and reversed listings of some size.
    std::vector<std::string> many, reversed;
    // The zero padding makes text order equal number order, from f00000 to f02999. With the last
    // element as pivot, both listings give the most uneven split: 2999 names on one side and none
    // on the other.
    for (int i = 0; i < 3000; ++i)
    {
        char name[16];
        snprintf(name, sizeof(name), "f%05d", i);
        many.push_back(name);
    }
    reversed.assign(many.rbegin(), many.rend());
    EXPECT_EQ(sorted(many, 3), many);
    EXPECT_EQ(sorted(reversed, 3), many);
}

TEST(Glob, ListsMatchingFilesOnly)
{
    kvtest::TempDir tmp;
    // "a.wad" and "A.wad" are two files only where the file system tells case apart; elsewhere the
    // count checked below would come out one short.
    for (const char *name : {"b.WAD", "a.wad", "C.Wad", "notes.txt", "z.pk3", "A.wad"})
    {
        kvtest::WriteFile(tmp.File(name), {0});
    }
    // Folders are never listed, even when their names match.
    ASSERT_EQ(mkdir(tmp.File("folder.wad").c_str(), 0755), 0);
    // This name matches too, but it is not expected below: the listing does not go down into
    // folders.
    kvtest::WriteFile(tmp.path + "/folder.wad/inner.wad", {0});

    i_glob_t *glob = I_StartMultiGlob(tmp.path.c_str(), GLOB_FLAG_NOCASE | GLOB_FLAG_SORTED, "*.wad", "*.zip", "*.pk3");
    ASSERT_NE(glob, nullptr);
    // Files added after the start but before the first read are seen.
    kvtest::WriteFile(tmp.File("late.zip"), {0});
    std::vector<std::string> expected;
    for (const char *name : {"A.wad", "a.wad", "b.WAD", "C.Wad", "late.zip", "z.pk3"})
    {
        expected.push_back(tmp.File(name));
    }
    // "A.wad" and "a.wad" compare equal; the quicksort decides their order.
    std::vector<std::string> got = Drain(glob);
    // Stops the test on a wrong count, since the checks below index the first two entries and step
    // past them.
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE((got[0] == tmp.File("A.wad") && got[1] == tmp.File("a.wad"))
                || (got[0] == tmp.File("a.wad") && got[1] == tmp.File("A.wad")));
    EXPECT_EQ(std::vector<std::string>(got.begin() + 2, got.end()),
              std::vector<std::string>(expected.begin() + 2, expected.end()));
    // Files added after the first read are not.
    kvtest::WriteFile(tmp.File("later.wad"), {0});
    // A glob that has run out keeps returning null, even though later.wad matches; the next glob,
    // started afresh, does list it.
    EXPECT_EQ(I_NextGlob(glob), nullptr);
    I_EndGlob(glob);

    // Case-sensitive and unsorted; a trailing '/' gives one separator.
    glob = I_StartGlob((tmp.path + "/").c_str(), "*.wad", 0);
    ASSERT_NE(glob, nullptr);
    std::vector<std::string> exact = Drain(glob);
    // An unsorted glob promises no order, so the test sorts the paths itself before comparing.
    std::sort(exact.begin(), exact.end());
    EXPECT_EQ(exact, (std::vector<std::string>{tmp.File("A.wad"), tmp.File("a.wad"), tmp.File("later.wad")}));
    I_EndGlob(glob);
}

TEST(Glob, MissingOrEmptyDirectory)
{
    kvtest::TempDir tmp;
    EXPECT_EQ(I_StartGlob(tmp.File("missing").c_str(), "*.*", 3), nullptr);
    std::string file = kvtest::WriteFile(tmp.File("file.wad"), {0});
    EXPECT_EQ(I_StartGlob(file.c_str(), "*.*", 3), nullptr);
    EXPECT_EQ(I_NextGlob(nullptr), nullptr);
    I_EndGlob(nullptr);

    ASSERT_EQ(mkdir(tmp.File("empty").c_str(), 0755), 0);
    // An empty folder differs from a missing one: the start succeeds and the first read returns
    // null.
    i_glob_t *glob = I_StartGlob(tmp.File("empty").c_str(), "*.*", 3);
    ASSERT_NE(glob, nullptr);
    EXPECT_EQ(I_NextGlob(glob), nullptr);
    EXPECT_EQ(I_NextGlob(glob), nullptr);
    I_EndGlob(glob);
}

TEST(GlobDeathTest, UnreadableDirectoryIsFatal)
{
    // In this style the child process runs the test again from its start, with its own folder and
    // glob, so the expected message leaves the front of the path open.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    kvtest::TempDir tmp;
    std::string dir = tmp.File("gone");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    i_glob_t *glob = I_StartGlob(dir.c_str(), "*", 3);
    ASSERT_NE(glob, nullptr);
    // The folder goes after the start has succeeded, so the error can only show at the first read.
    ASSERT_EQ(rmdir(dir.c_str()), 0);
    EXPECT_EXIT(I_NextGlob(glob), testing::ExitedWithCode(255), "Failed to enumerate directory .*gone");
    I_EndGlob(glob);
}
