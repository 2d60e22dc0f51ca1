// The temporary files of whole-file saves that killed writes left behind:
// the sweep before a write of a file removes that file's own leftovers
// whose write is over (its process gone, or an earlier process that had
// this one's number), named exactly as the writer names them, and keeps
// everything else: the file of a write under way, in this process or in
// another running one, the leftovers of other files, every name the writer
// never makes (the user's files), links, folders and pipes.
#include <gtest/gtest.h>

#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

} // namespace

TEST(LeftTemporaries, OnlyTheTargetsOwnLeftoversOfWritesThatAreOverAreRemoved)
{
    kvtest::TempDir dir;
    const std::string dead = std::to_string(kvtest::DeadPid());
    const std::string past = std::to_string(kvtest::PastLargestPid());
    const std::string self = std::to_string(getpid()), parent = std::to_string(getppid());
    const std::vector<uint8_t> half = {1, 2, 3, 4};
    const std::string own = "kestsav0.dsg.tmp";
    const std::set<std::string> gone = {
        own + dead + "-1",           // its program was killed
        own + dead + "-4294967295",  // the writer's last count
        own + self + "-9999",        // an earlier process with this number
    };
    // Held by a running process whose number is not one here: a copy of
    // the game in another process namespace sharing the folder.
    const std::string running = own + dead + "-2";
    std::set<std::string> kept = {
        "kestsav0.dsg",
        running,
        own + parent + "-1", // its process runs, unlocked
        // The user's files named like the leftovers of other files.
        "backup of my game.dsg.tmp2025-1",
        "backup of my game.dsg.tmp" + dead + "-1",
        "holiday.DSG.tmp1999-5",
        "notes.dsg.tmp300000-1",
        "speedrun.lmp.tmp2024-12",
        "notes.lmp.tmp12345-2",
        // Another slot's leftover: the next save of that slot sweeps it.
        "kestsav3.dsg.tmp" + dead + "-1",
        // Near misses of the target's own names.
        "KESTSAV0.DSG.tmp" + dead + "-1",
        "kestsav0.DSG.tmp" + dead + "-1",
        "xkestsav0.dsg.tmp" + dead + "-1",
        "kestsav0.dsg.TMP" + dead + "-1",
        own + "0" + dead + "-1",
        own + dead + "-01",
        own + "0-1",
        own + dead + "-0",
        own + past + "-1",
        own + "99999999999-1",
        own + dead + "-4294967296",
        own + "+" + dead + "-1",
        own + dead + "-+1",
        own + dead + "--1",
        own + "-" + dead + "-1",
        own + dead + "-1x",
        own + dead + "-1-2",
        own + dead + "-1.dsg",
        own + dead + "-",
        own + dead,
        own + "-1",
        own + "x-1",
        own,
    };
    for (const std::string &name : gone)
    {
        kvtest::WriteFile(dir.File(name), half);
    }
    for (const std::string &name : kept)
    {
        kvtest::WriteFile(dir.File(name), half);
    }
    const std::string elsewhere = kvtest::WriteFile(dir.File("elsewhere/target.dsg"), half);
    const std::string link = own + dead + "-4", folder = own + dead + "-5", fifo = own + dead + "-6";
    ASSERT_EQ(symlink(elsewhere.c_str(), dir.File(link).c_str()), 0);
    ASSERT_EQ(mkdir(dir.File(folder).c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(dir.File(fifo).c_str(), 0644), 0);
    kept.insert({link, folder, fifo, "elsewhere"});

    kvtest::LockHolder holder({dir.File(running)});
    EXPECT_EQ(M_RemoveLeftTemporaries(dir.File("kestsav0.dsg").c_str()), int(gone.size()));
    EXPECT_EQ(Listing(dir.path), kept);
    EXPECT_EQ(kvtest::ReadFile(elsewhere), half);
}

// A save through a symbolic link writes its temporary file beside the
// link's target, named after the target: the sweep looks there for that
// name, not for the link's.
TEST(LeftTemporaries, ALinksSweepLooksBesideItsTarget)
{
    kvtest::TempDir dir;
    const std::string dead = std::to_string(kvtest::DeadPid());
    const std::vector<uint8_t> half = {1, 2, 3, 4};
    const std::string target = kvtest::WriteFile(dir.File("real/saved.dsg"), half);
    kvtest::WriteFile(dir.File("real/saved.dsg.tmp" + dead + "-1"), half);
    kvtest::WriteFile(dir.File("real/slot.dsg.tmp" + dead + "-1"), half);
    kvtest::WriteFile(dir.File("links/slot.dsg.tmp" + dead + "-1"), half);
    ASSERT_EQ(symlink(target.c_str(), dir.File("links/slot.dsg").c_str()), 0);
    EXPECT_EQ(M_RemoveLeftTemporaries(dir.File("links/slot.dsg").c_str()), 1);
    EXPECT_EQ(Listing(dir.File("real")), (std::set<std::string>{"saved.dsg", "slot.dsg.tmp" + dead + "-1"}));
    EXPECT_EQ(Listing(dir.File("links")), (std::set<std::string>{"slot.dsg", "slot.dsg.tmp" + dead + "-1"}));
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
    sweep->removed = M_RemoveLeftTemporaries(sweep->path.c_str());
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
