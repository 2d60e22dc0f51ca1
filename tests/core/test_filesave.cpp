// The temporary files of whole-file saves that killed writes left behind:
// the sweep before a write of a file removes that file's own leftovers
// whose write is over (its process gone, or an earlier process that had
// this one's number), named exactly as the writer names them, and keeps
// everything else: the file of a write under way, in this process or in
// another running one, the leftovers of other files, every name the writer
// never makes (the user's files), links, folders and pipes.  A write that
// finds a name it tries taken by such a thing leaves it and takes the next,
// and tells a caller who may write in place when no temporary file can be
// made or the target cannot be replaced.
#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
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

namespace
{

// The next names a write of path in this process tries, first to last:
// the count that M_TemporaryNameFor takes is the one before them.
std::vector<std::string> NextNames(const std::string &path, unsigned long how_many)
{
    const std::string taken = M_TemporaryNameFor(path.c_str());
    const size_t dash = taken.rfind('-');
    const unsigned long count = std::stoul(taken.substr(dash + 1));
    std::vector<std::string> names;
    for (unsigned long i = 1; i <= how_many; ++i)
    {
        names.push_back(taken.substr(0, dash + 1) + std::to_string(count + i));
    }
    return names;
}

// The create hook's obstacles: each name in `racing` is made a file of
// another writer's just before the write's own create of it (after its
// sweep), as a copy of the game with this process number in another
// namespace, on a file system without locks, would make it.
std::set<std::string> racing;
int (*real_create)(const char *path) = nullptr;

int CreateAfterRacer(const char *path)
{
    if (racing.count(path))
    {
        kvtest::WriteFile(path, {'r', 'a', 'c', 'e', 'r'});
    }
    return real_create(path);
}

// A create that finds every name taken, counting its calls.
int creates = 0;
int EveryNameTaken(const char *)
{
    ++creates;
    errno = EEXIST;
    return -1;
}

int FolderRefusesNewFiles(const char *)
{
    errno = EACCES;
    return -1;
}

// A create or a rename that fails with error.
template <int error> int CreateFails(const char *)
{
    errno = error;
    return -1;
}
template <int error> int RenameFails(const char *, const char *)
{
    errno = error;
    return -1;
}

ssize_t DiskFull(int, const void *, size_t)
{
    errno = ENOSPC;
    return -1;
}

mode_t KindOf(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

} // namespace

// The first names a write tries are taken, by every kind of thing the sweep
// keeps: the write passes over them, leaves each as it was, and ends whole
// under the next name.
TEST(TakenTemporaryNames, TheWriteTakesTheNextNameAndLeavesWhatIsThere)
{
    const std::vector<uint8_t> saved = {'s', 'a', 'v', 'e', 'd'}, theirs = {'t', 'h', 'e', 'i', 'r', 's'};
    struct
    {
        const char *kind;
        mode_t mode;
        // Makes it at path before the write; null for one made while the
        // write is under way, after its sweep.
        void (*make)(const std::string &path);
        bool held; // locked by a running write of another process
    } cases[] = {
        {"folder", S_IFDIR, [](const std::string &path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); }, false},
        {"pipe", S_IFIFO, [](const std::string &path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }, false},
        {"link to a file", S_IFLNK,
         [](const std::string &path) { ASSERT_EQ(symlink("theirs", path.c_str()), 0); }, false},
        {"dangling link", S_IFLNK,
         [](const std::string &path) { ASSERT_EQ(symlink("nothing here", path.c_str()), 0); }, false},
        {"file held by a write of another namespace", S_IFREG,
         [](const std::string &path) { kvtest::WriteFile(path, {'t', 'h', 'e', 'i', 'r', 's'}); }, true},
        {"file made after the sweep", S_IFREG, nullptr, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.kind);
        kvtest::TempDir dir;
        const std::string target = dir.File("kestsav0.dsg");
        kvtest::WriteFile(dir.File("theirs"), theirs);
        const std::vector<std::string> taken = NextNames(target, 2);
        std::unique_ptr<kvtest::LockHolder> holder;
        if (c.make)
        {
            for (const std::string &name : taken)
            {
                c.make(name);
            }
        }
        else
        {
            racing.insert(taken.begin(), taken.end());
        }
        if (c.held)
        {
            holder = std::make_unique<kvtest::LockHolder>(taken);
        }
        real_create = m_save_create;
        m_save_create = CreateAfterRacer;
        const int error = M_SaveFile(target.c_str(), saved.data(), saved.size());
        m_save_create = real_create;
        racing.clear();
        holder.reset();

        EXPECT_EQ(error, 0);
        EXPECT_EQ(kvtest::ReadFile(target), saved);
        std::set<std::string> expected = {"kestsav0.dsg", "theirs"};
        for (const std::string &name : taken)
        {
            expected.insert(name.substr(name.rfind('/') + 1));
            EXPECT_EQ(KindOf(name), c.mode) << name;
        }
        EXPECT_EQ(Listing(dir.path), expected);
        EXPECT_EQ(kvtest::ReadFile(dir.File("theirs")), theirs);
        if (c.mode == S_IFREG)
        {
            const std::vector<uint8_t> racer = {'r', 'a', 'c', 'e', 'r'};
            EXPECT_EQ(kvtest::ReadFile(taken[0]), c.make ? theirs : racer);
        }
    }
}

// The name a fatal signal's handler will create is one nothing has now: a
// taken name (a folder the sweep keeps) is passed over for the next.
TEST(TakenTemporaryNames, TheSignalWritersNameIsOneNothingHas)
{
    kvtest::TempDir dir;
    const std::string path = dir.File("demo.lmp");
    const std::vector<std::string> next = NextNames(path, 2);
    ASSERT_EQ(mkdir(next[0].c_str(), 0755), 0);
    EXPECT_EQ(M_TemporaryNameFor(path.c_str()), next[1]);
    EXPECT_EQ(KindOf(next[0]), S_IFDIR);
}

// A save that fails says whether the target could have been written in
// place: only when the system refused a temporary file beside it (a
// folder or file system that refuses new files, a name too long to be
// given a temporary name, every name taken) or the rename over it (a file
// mounted on its own, another owner's file in a folder with the sticky
// bit), not when the file system is full or failing, nor when the write
// went wrong.  The target is untouched and nothing is left beside it in
// every case.
TEST(TakenTemporaryNames, AFailedSaveTellsWhetherTheTargetCouldNotBeReplaced)
{
    const std::vector<uint8_t> before = {'o', 'l', 'd'}, saved = {'n', 'e', 'w'};
    struct
    {
        const char *name;
        int (*create)(const char *path);
        ssize_t (*write)(int fd, const void *data, size_t length);
        int (*rename)(const char *from, const char *to);
        std::string file; // in the test's folder
        int error;
        bool unreplaceable;
    } cases[] = {
        {"written", nullptr, nullptr, nullptr, "kestrel.cfg", 0, false},
        {"a folder that refuses new files", FolderRefusesNewFiles, nullptr, nullptr, "kestrel.cfg", EACCES, true},
        {"a read-only file system", CreateFails<EROFS>, nullptr, nullptr, "kestrel.cfg", EROFS, true},
        {"every name taken", EveryNameTaken, nullptr, nullptr, "kestrel.cfg", EEXIST, true},
        {"a name with no room for the temporary's", nullptr, nullptr, nullptr, std::string(250, 'k'), ENAMETOOLONG,
         true},
        {"the rename refused by a sticky folder", nullptr, nullptr, RenameFails<EPERM>, "kestrel.cfg", EPERM, true},
        {"the rename refused to its owner", nullptr, nullptr, RenameFails<EACCES>, "kestrel.cfg", EACCES, true},
        {"a file mounted on its own", nullptr, nullptr, RenameFails<EBUSY>, "kestrel.cfg", EBUSY, true},
        {"a missing folder", nullptr, nullptr, nullptr, "missing/kestrel.cfg", ENOENT, false},
        {"no room for the temporary file", CreateFails<ENOSPC>, nullptr, nullptr, "kestrel.cfg", ENOSPC, false},
        {"a quota reached", CreateFails<EDQUOT>, nullptr, nullptr, "kestrel.cfg", EDQUOT, false},
        {"no descriptor left", CreateFails<EMFILE>, nullptr, nullptr, "kestrel.cfg", EMFILE, false},
        {"a failing disk at the rename", nullptr, nullptr, RenameFails<EIO>, "kestrel.cfg", EIO, false},
        {"a full disk", nullptr, DiskFull, nullptr, "kestrel.cfg", ENOSPC, false},
        {"a folder in the target's place", nullptr, nullptr, nullptr, "folder.cfg", EISDIR, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        kvtest::TempDir dir;
        ASSERT_EQ(mkdir(dir.File("folder.cfg").c_str(), 0755), 0);
        const std::string target = dir.File(c.file);
        const bool was_there = c.file.find('/') == std::string::npos && c.file != "folder.cfg";
        if (was_there)
        {
            kvtest::WriteFile(target, before);
        }
        const std::set<std::string> listed = Listing(dir.path);
        int (*const create)(const char *) = m_save_create;
        int (*const renamer)(const char *, const char *) = m_save_rename;
        creates = 0;
        if (c.create)
        {
            m_save_create = c.create;
        }
        if (c.write)
        {
            m_save_write = c.write;
        }
        if (c.rename)
        {
            m_save_rename = c.rename;
        }
        bool unreplaceable = !c.unreplaceable;
        const int error = M_SaveFileTelling(target.c_str(), saved.data(), saved.size(), &unreplaceable);
        m_save_create = create;
        m_save_write = write;
        m_save_rename = renamer;

        EXPECT_EQ(error, c.error) << strerror(error);
        EXPECT_EQ(unreplaceable, c.unreplaceable);
        if (c.error != 0)
        {
            EXPECT_EQ(Listing(dir.path), listed);
        }
        if (was_there)
        {
            EXPECT_EQ(kvtest::ReadFile(target), c.error ? before : saved);
        }
        if (c.create == EveryNameTaken)
        {
            // Many names, then an end.
            EXPECT_GT(creates, 100);
        }
    }
}

// A reservation that finds no room, after lengthening the file with
// zeros as the C library's own does where the file system has no call of
// its own.
int ReserveFindsNoRoom(int fd, uint64_t length)
{
    if (ftruncate(fd, static_cast<off_t>(length)) != 0)
    {
        return errno;
    }
    return ENOSPC;
}

// A write in place never cuts the file: the new content is written whole
// over an older one longer or shorter than it, and where its room cannot
// be had (a full file system, a quota) the file keeps its content and its
// length, and says it was not changed.
TEST(WriteInPlace, TheNewContentOrTheOldOneWhole)
{
    const std::vector<uint8_t> longer(10000, 'n'), shorter = {'n', 'e', 'w'}, old(5000, 'o');
    struct
    {
        const char *name;
        const std::vector<uint8_t> *content;
        int (*reserve)(int fd, uint64_t length);
        int error;
    } cases[] = {
        {"a longer content", &longer, nullptr, 0},
        {"a shorter content", &shorter, nullptr, 0},
        {"no room", &longer, ReserveFindsNoRoom, ENOSPC},
        {"a quota reached", &longer, [](int, uint64_t) { return EDQUOT; }, EDQUOT},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        kvtest::TempDir dir;
        const std::string target = kvtest::WriteFile(dir.File("kestrel.cfg"), old);
        int (*const reserve)(int, uint64_t) = m_save_reserve;
        if (c.reserve)
        {
            m_save_reserve = c.reserve;
        }
        bool unchanged = false;
        const int error = M_WriteInPlace(target.c_str(), c.content->data(), c.content->size(), &unchanged);
        m_save_reserve = reserve;
        EXPECT_EQ(error, c.error) << strerror(error);
        EXPECT_EQ(unchanged, c.error != 0);
        EXPECT_EQ(kvtest::ReadFile(target), c.error ? old : *c.content);
        EXPECT_EQ(Listing(dir.path), std::set<std::string>{"kestrel.cfg"});
    }
}

} // namespace test_filesave
