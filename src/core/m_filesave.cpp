// Whole-file saves through a locked temporary file and a rename, and the
// removal of the temporary files killed writes left (see the header).
#include "core/m_filesave.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <limits>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

ssize_t (*m_save_write)(int fd, const void *data, size_t length) = write;

namespace
{

// A new file of that name, never one already there nor through a link.
int CreateNew(const char *path)
{
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

} // namespace

int (*m_save_create)(const char *path) = CreateNew;
int (*m_save_rename)(const char *from, const char *to) = rename;

namespace
{

// Room for length bytes from the file's start, taken from the file system
// now (a file system without its own call gets it written as zeros past
// the end by the C library).
int ReserveRoom(int fd, uint64_t length)
{
    if (length == 0)
    {
        return 0;
    }
    if (length > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
    {
        return EFBIG;
    }
    return posix_fallocate(fd, 0, static_cast<off_t>(length));
}

// Whether the system refused a temporary file beside the target, or the
// rename over it, rather than failing to hold it: the target itself may
// still be written in place.  EEXIST is every name taken.
bool Refusal(int error)
{
    switch (error)
    {
        case EACCES:
        case EPERM:
        case EROFS:
        case ENAMETOOLONG:
        case EEXIST:
        case EBUSY: // a file mounted on its own
        case EXDEV: // the same, as some systems say it
            return true;
        default:
            return false;
    }
}

} // namespace

int (*m_save_reserve)(int fd, uint64_t length) = ReserveRoom;

std::string M_SaveTarget(const char *path)
{
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth)
    {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        {
            break;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = readlink(current.c_str(), link.data(), link.size() - 1);
        if (n <= 0)
        {
            break;
        }
        link.resize(static_cast<size_t>(n));
        if (link[0] == '/')
        {
            current = link;
        }
        else
        {
            const size_t slash = current.rfind('/');
            current = (slash == std::string::npos) ? link : current.substr(0, slash + 1) + link;
        }
    }
    return current;
}

struct m_save_out_s
{
    int fd;
    int error;
    uint64_t unsent; // bytes written since the disk was last asked to take them
};

// The bytes after which a file's writing asks the disk to start taking
// what was written: a file of hundreds of MB then waits at its sync only
// for its last few MB, and a quit that comes there is not kept waiting.
constexpr uint64_t WRITE_BACK_BYTES = uint64_t{16} << 20;

int M_SaveFileWrite(m_save_out_t *out, const void *bytes, size_t length)
{
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    size_t left = length;
    while (left > 0 && out->error == 0)
    {
        const ssize_t n = m_save_write(out->fd, p, left);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            out->error = n < 0 && errno ? errno : EIO;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
        out->unsent += static_cast<uint64_t>(n);
    }
    if (out->unsent >= WRITE_BACK_BYTES)
    {
        // Only started here (a hint: the sync at the end still decides).
        sync_file_range(out->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        out->unsent = 0;
    }
    return out->error;
}

int M_SaveFileWriteAt(m_save_out_t *out, uint64_t offset, const void *bytes, size_t length)
{
    if (out->error != 0)
    {
        return out->error;
    }
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
    {
        out->error = EINVAL;
        return out->error;
    }
    if (lseek(out->fd, static_cast<off_t>(offset), SEEK_SET) < 0)
    {
        out->error = errno ? errno : EIO;
        return out->error;
    }
    M_SaveFileWrite(out, bytes, length);
    if (lseek(out->fd, 0, SEEK_END) < 0 && out->error == 0)
    {
        out->error = errno ? errno : EIO;
    }
    return out->error;
}

namespace
{

// How many names a save tries before it gives up: each that is taken (by
// what the sweep keeps, or by a sweep for a moment) costs one failed
// create, and only the first write of a process after such leftovers pays
// for them, as the counter goes on past the names they hold.
constexpr int NAME_TRIES = 1024;

// The name of the count-th temporary file process pid writes for the file
// named target (a path or a bare name): "<target>.tmp<pid>-<count>", both
// numbers in decimal without leading zeros.  The writer makes its names
// here and the sweep recognises a leftover by making the name again, so
// that the two can never disagree on what a temporary file is called.
std::string TemporaryName(std::string_view target, unsigned long pid, unsigned long count)
{
    std::string name(target);
    name += ".tmp";
    name += std::to_string(pid);
    name += '-';
    name += std::to_string(count);
    return name;
}

// The count of this process's next temporary file: the counter keeps two
// writes of one process apart, whichever thread they are made on.  Counts
// from 1; a count that wraps skips 0, which no name has.
unsigned NextCount()
{
    static std::atomic<unsigned> counter;
    unsigned count = ++counter;
    if (count == 0)
    {
        count = ++counter;
    }
    return count;
}

int RemoveLeftTemporariesOf(const std::string &target);

// The temporary file of a write, created new and locked.  -1 with *error
// set when it cannot be made: the create's errno, or EEXIST when every
// name tried was taken.
int OpenTemporary(const std::string &target, std::string *temp, int *error)
{
    // Beside the target, so that the rename stays on its file system.
    for (int tries = 0; tries < NAME_TRIES; ++tries)
    {
        *temp = TemporaryName(target, static_cast<unsigned long>(getpid()), NextCount());
        errno = 0;
        const int fd = m_save_create(temp->c_str());
        if (fd < 0 && errno == EEXIST)
        {
            // Something the sweep keeps has the name (a folder, a pipe, a
            // link, a file that a write of a process with this number in
            // another namespace holds, or a file on a file system without
            // locks): it is not ours to touch, and the next name is tried.
            continue;
        }
        if (fd < 0)
        {
            *error = errno ? errno : EIO;
            return -1;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        {
            if (errno == EWOULDBLOCK)
            {
                // A sweep holds the new file for a moment: it may remove
                // it.  The file is ours and empty; another name is taken.
                unlink(temp->c_str());
                close(fd);
                continue;
            }
            // A file system without locks: the file is written unlocked,
            // and no sweep removes it, as none can lock it.
            return fd;
        }
        // A sweep that locked and removed the file before the lock was
        // taken leaves it without a name.
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_nlink == 0)
        {
            close(fd);
            continue;
        }
        return fd;
    }
    // Every name tried was taken: no write of this file can begin.
    *error = EEXIST;
    return -1;
}

// M_SaveFileFrom, also telling through *unreplaceable (when given) that a
// failure came from the system refusing a temporary file beside the
// target or the rename over it.
int SaveFrom(const char *path, int (*produce)(void *data, m_save_out_t *out), void *data, bool *unreplaceable)
{
    if (unreplaceable)
    {
        *unreplaceable = false;
    }
    const std::string target = M_SaveTarget(path);
    // What a write of this file killed on the way left beside it.
    RemoveLeftTemporariesOf(target);
    std::string temp;
    int error = 0;
    const int fd = OpenTemporary(target, &temp, &error);
    if (fd < 0)
    {
        if (unreplaceable)
        {
            *unreplaceable = Refusal(error);
        }
        return error;
    }
    // The lock belongs to the open file, not to the descriptor: a second
    // descriptor of it keeps the file locked after the first is closed (and
    // its errors told) until the rename is done.
    const int lock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    m_save_out_t out = {fd, 0, 0};
    const int given_up = produce(data, &out);
    error = out.error ? out.error : given_up;
    if (error == 0 && fsync(fd) != 0)
    {
        error = errno ? errno : EIO;
    }
    if (close(fd) != 0 && error == 0)
    {
        error = errno ? errno : EIO;
    }
    if (error == 0 && m_save_rename(temp.c_str(), target.c_str()) != 0)
    {
        error = errno ? errno : EIO;
        // A file mounted on its own, or one of another owner in a folder
        // with the sticky bit: it can be written, not replaced.
        if (unreplaceable)
        {
            *unreplaceable = Refusal(error);
        }
    }
    if (error != 0)
    {
        unlink(temp.c_str());
    }
    if (lock >= 0)
    {
        close(lock);
    }
    return error;
}

} // namespace

int M_SaveFileFrom(const char *path, int (*produce)(void *data, m_save_out_t *out), void *data)
{
    return SaveFrom(path, produce, data, nullptr);
}

namespace
{

// The largest process number the system gives: one below its limit,
// /proc/sys/kernel/pid_max, or below the largest limit Linux allows when
// that cannot be read.
unsigned long LargestPid()
{
    unsigned long limit = 0;
    if (FILE *f = fopen("/proc/sys/kernel/pid_max", "re"))
    {
        if (fscanf(f, "%lu", &limit) != 1)
        {
            limit = 0;
        }
        fclose(f);
    }
    constexpr unsigned long LINUX_PID_LIMIT = 4194304;
    if (limit < 2 || limit > LINUX_PID_LIMIT)
    {
        limit = LINUX_PID_LIMIT;
    }
    return limit - 1;
}

// A decimal number of up to max_digits digits, or false.  Leading zeros
// are read here and refused by the caller's comparison of the whole name.
bool ReadDecimal(std::string_view digits, size_t max_digits, unsigned long long *value)
{
    if (digits.empty() || digits.size() > max_digits)
    {
        return false;
    }
    *value = 0;
    for (const char c : digits)
    {
        if (c < '0' || c > '9')
        {
            return false;
        }
        *value = *value * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

// The process number of a temporary file name that the writer makes for
// the file named base ("<base>.tmp<pid>-<n>", TemporaryName), or 0 when no
// write of this program gives that name: another file's name, numbers
// with leading zeros or signs, a process number past the system's
// largest, a count of 0 or past the writer's counter.
pid_t TemporaryOwner(std::string_view name, std::string_view base, unsigned long largest_pid)
{
    const std::string_view head = ".tmp";
    if (name.size() <= base.size() + head.size() || name.substr(0, base.size()) != base
        || name.substr(base.size(), head.size()) != head)
    {
        return 0;
    }
    const std::string_view numbers = name.substr(base.size() + head.size());
    const size_t dash = numbers.find('-');
    unsigned long long pid = 0, count = 0;
    if (dash == std::string_view::npos || !ReadDecimal(numbers.substr(0, dash), 10, &pid)
        || !ReadDecimal(numbers.substr(dash + 1), 10, &count) || pid == 0 || pid > largest_pid || count == 0
        || count > UINT_MAX)
    {
        return 0;
    }
    // The name exactly as the writer makes it.
    if (TemporaryName(base, static_cast<unsigned long>(pid), static_cast<unsigned long>(count)) != name)
    {
        return 0;
    }
    return static_cast<pid_t>(pid);
}

// Whether a write of process pid may be under way: it is running, and not
// this process (whose own writes hold their files locked).
bool OtherRunning(pid_t pid)
{
    if (pid == getpid())
    {
        return false;
    }
    return kill(pid, 0) == 0 || errno != ESRCH;
}

// Removes the file at path when it is a leftover: a regular file that no
// write holds locked (and that keeps its name while the lock is held).
bool RemoveUnheld(const std::string &path)
{
    struct stat named;
    if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
    {
        return false;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    bool removed = false;
    struct stat held;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode)
        && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
    {
        removed = unlink(path.c_str()) == 0;
    }
    close(fd);
    return removed;
}

// The sweep beside a resolved target (see M_RemoveLeftTemporaries).
int RemoveLeftTemporariesOf(const std::string &target)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty() || base == "." || base == "..")
    {
        return 0;
    }
    DIR *dir = opendir(folder.c_str());
    if (!dir)
    {
        return 0;
    }
    const unsigned long largest_pid = LargestPid();
    int removed = 0;
    while (const dirent *entry = readdir(dir))
    {
        const pid_t owner = TemporaryOwner(entry->d_name, base, largest_pid);
        if (owner > 0 && !OtherRunning(owner) && RemoveUnheld(folder + "/" + entry->d_name))
        {
            ++removed;
        }
    }
    closedir(dir);
    return removed;
}

} // namespace

int M_RemoveLeftTemporaries(const char *path)
{
    return RemoveLeftTemporariesOf(M_SaveTarget(path));
}

namespace
{

struct Whole
{
    const void *data;
    size_t length;
};

int WriteWhole(void *whole, m_save_out_t *out)
{
    const Whole *w = static_cast<const Whole *>(whole);
    return M_SaveFileWrite(out, w->data, w->length);
}

} // namespace

int M_SaveFile(const char *path, const void *data, size_t length)
{
    Whole whole = {data, length};
    return SaveFrom(path, WriteWhole, &whole, nullptr);
}

int M_SaveFileTelling(const char *path, const void *data, size_t length, bool *unreplaceable)
{
    Whole whole = {data, length};
    return SaveFrom(path, WriteWhole, &whole, unreplaceable);
}

int M_WriteInPlace(const char *path, const void *data, size_t length, bool *unchanged)
{
    *unchanged = true;
    const std::string target = M_SaveTarget(path);
    errno = 0;
    // Not cut at the open: the old content stays until the new one has
    // room.  A pipe with no reader refuses at once instead of waiting.
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        return errno ? errno : EIO;
    }
    struct stat st;
    if (fstat(fd, &st) != 0)
    {
        const int error = errno ? errno : EIO;
        close(fd);
        return error;
    }
    const bool regular = S_ISREG(st.st_mode);
    if (regular)
    {
        const int error = m_save_reserve(fd, length);
        if (error != 0)
        {
            // What a reservation that ran out of room added past the old
            // end goes again.
            struct stat now;
            if (fstat(fd, &now) == 0 && now.st_size != st.st_size)
            {
                (void)!ftruncate(fd, st.st_size);
            }
            close(fd);
            return error;
        }
    }
    *unchanged = false;
    m_save_out_t out = {fd, 0, 0};
    int error = M_SaveFileWrite(&out, data, length);
    if (error == 0 && regular && ftruncate(fd, static_cast<off_t>(length)) != 0)
    {
        error = errno ? errno : EIO;
    }
    if (error == 0 && fsync(fd) != 0 && regular)
    {
        error = errno ? errno : EIO;
    }
    if (close(fd) != 0 && error == 0)
    {
        error = errno ? errno : EIO;
    }
    return error;
}

std::string M_TemporaryNameFor(const char *path)
{
    // A name something already has (a leftover the sweep keeps) would make
    // the handler's exclusive create fail: the next count is taken, as a
    // write's does.
    const std::string target = M_SaveTarget(path);
    std::string name;
    for (int tries = 0; tries < NAME_TRIES; ++tries)
    {
        name = TemporaryName(target, static_cast<unsigned long>(getpid()), NextCount());
        struct stat st;
        if (lstat(name.c_str(), &st) != 0 && errno == ENOENT)
        {
            break;
        }
    }
    return name;
}
