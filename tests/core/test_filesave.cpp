// The temporary files of whole-file saves that killed writes left behind:
// a sweep of the folder removes those of the pattern whose write is over
// (its process gone, or an earlier process that had this one's number),
// and keeps everything else: the file of a write under way, in this
// process or in another running one, names of other forms, links and
// folders.
#include <gtest/gtest.h>

#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/m_filesave.h"
#include "support/lock_holder.h"
#include "support/test_env.h"

namespace test_filesave
{

namespace
{

std::set<std::string> Listing(const std::string &dir)
{
    std::set<std::string> names;
    if (DIR *d = opendir(dir.c_str()))
    {
        while (const dirent *e = readdir(d))
        {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
            {
                names.insert(name);
            }
        }
        closedir(d);
    }
    return names;
}

std::string Temporary(const std::string &target, pid_t pid, const std::string &count)
{
    return target + ".tmp" + std::to_string(pid) + "-" + count;
}

} // namespace

TEST(LeftTemporaries, OnlyThoseOfWritesThatAreOverAreRemoved)
{
    kvtest::TempDir dir;
    const pid_t dead = kvtest::DeadPid(), self = getpid(), parent = getppid();
    const std::vector<uint8_t> half = {1, 2, 3, 4};
    const std::set<std::string> gone = {
        Temporary("kestsav3.dsg", dead, "1"),     // its program was killed
        Temporary("KESTSAV0.DSG", dead, "2"),     // the suffix in any case
        Temporary("autosav6.dsg", self, "9999"),  // an earlier process with this number
    };
    for (const std::string &name : gone)
    {
        kvtest::WriteFile(dir.File(name), half);
    }
    // Held by a running process whose number is not one here: a copy of
    // the game in another process namespace sharing the folder.
    const std::string running = Temporary("kestsav4.dsg", dead, "1");
    std::set<std::string> kept = {
        "kestsav0.dsg",
        running,
        Temporary("kestsav6.dsg", parent, "1"), // its process runs, unlocked
        Temporary("notes.txt", dead, "1"),      // not a save
        Temporary(".dsg", dead, "1"),           // no name before the suffix
        "kestsav7.dsg.tmp" + std::to_string(dead),
        "kestsav8.dsg.tmpx-1",
        Temporary("kestsav9.dsg", dead, "1x"),
        Temporary("kestsav1.dsg", dead, "-1"),
    };
    for (const std::string &name : kept)
    {
        kvtest::WriteFile(dir.File(name), half);
    }
    const std::string elsewhere = kvtest::WriteFile(dir.File("elsewhere/target.dsg"), half);
    const std::string link = Temporary("kestsav2.dsg", dead, "4");
    ASSERT_EQ(symlink(elsewhere.c_str(), dir.File(link).c_str()), 0);
    const std::string folder = Temporary("kestsav2.dsg", dead, "5");
    ASSERT_EQ(mkdir(dir.File(folder).c_str(), 0755), 0);
    kept.insert({link, folder, "elsewhere"});

    kvtest::LockHolder holder({dir.File(running)});
    // The sweep of the folder a save of a slot writes into.
    EXPECT_EQ(M_RemoveLeftTemporaries(dir.File("kestsav0.dsg").c_str(), ".dsg"), int(gone.size()));
    EXPECT_EQ(Listing(dir.path), kept);
    EXPECT_EQ(kvtest::ReadFile(elsewhere), half);
}

namespace
{

struct Sweep
{
    std::string path;
    std::set<std::string> during;
    int removed = -1;
};

// In the middle of the write: a sweep of its folder, which finds the
// write's own file.
int SweepWhileWriting(void *data, m_save_out_t *out)
{
    Sweep *sweep = static_cast<Sweep *>(data);
    const int error = M_SaveFileWrite(out, "whole", 5);
    sweep->removed = M_RemoveLeftTemporaries(sweep->path.c_str(), ".dsg");
    sweep->during = Listing(sweep->path.substr(0, sweep->path.rfind('/')));
    return error;
}

} // namespace

// A write of this process holds its file: a sweep while it writes keeps
// it, and the write ends whole.
TEST(LeftTemporaries, FilesOfWritesUnderWayAreKept)
{
    kvtest::TempDir dir;
    Sweep sweep;
    sweep.path = dir.File("kestsav0.dsg");
    ASSERT_EQ(M_SaveFileFrom(sweep.path.c_str(), SweepWhileWriting, &sweep), 0);
    EXPECT_EQ(sweep.removed, 0);
    ASSERT_EQ(sweep.during.size(), 1u);
    const std::string own = *sweep.during.begin();
    EXPECT_EQ(own.rfind("kestsav0.dsg.tmp" + std::to_string(getpid()) + "-", 0), 0u) << own;
    EXPECT_EQ(Listing(dir.path), std::set<std::string>{"kestsav0.dsg"});
    EXPECT_EQ(kvtest::ReadFile(sweep.path), (std::vector<uint8_t>{'w', 'h', 'o', 'l', 'e'}));
}

} // namespace test_filesave
