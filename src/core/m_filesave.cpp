// Whole-file saves through a locked temporary file and a rename, and the
// removal of the temporary files killed writes left (see the header).
#include "core/m_filesave.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <limits>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

ssize_t (*m_save_write)(int fd, const void *data, size_t length) = write;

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

// How many fresh names a save tries when a sweep takes each from it.
constexpr int NAME_TRIES = 8;

// The temporary file of a write, created new and locked.  -1 with *error
// set when it cannot be made.
int OpenTemporary(const std::string &target, std::string *temp, int *error)
{
    // Beside the target, so that the rename stays on its file system; the
    // counter keeps two saves of one process apart, whichever thread they
    // are written on.
    static std::atomic<unsigned> counter;
    for (int tries = 0; tries < NAME_TRIES; ++tries)
    {
        *temp = target + ".tmp" + std::to_string(static_cast<long>(getpid())) + "-" + std::to_string(++counter);
        const int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
    *error = EBUSY;
    return -1;
}

} // namespace

int M_SaveFileFrom(const char *path, int (*produce)(void *data, m_save_out_t *out), void *data)
{
    const std::string target = M_SaveTarget(path);
    std::string temp;
    int error = 0;
    const int fd = OpenTemporary(target, &temp, &error);
    if (fd < 0)
    {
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
    if (error == 0 && rename(temp.c_str(), target.c_str()) != 0)
    {
        error = errno ? errno : EIO;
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

namespace
{

// The process number of a temporary file's name "<name><suffix>.tmp<pid>-<n>",
// or 0 when the name is not one.
pid_t TemporaryOwner(std::string_view name, std::string_view suffix)
{
    const size_t tmp = name.rfind(".tmp");
    if (tmp == std::string_view::npos || tmp <= suffix.size())
    {
        return 0;
    }
    const std::string_view target = name.substr(0, tmp);
    const std::string_view end = target.substr(target.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i)
    {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(end[i]) != lower(suffix[i]))
        {
            return 0;
        }
    }
    // Digits, "-", digits: the process number within pid_t's range.
    const std::string_view numbers = name.substr(tmp + 4);
    const size_t dash = numbers.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == numbers.size())
    {
        return 0;
    }
    unsigned long long pid = 0;
    for (size_t i = 0; i < numbers.size(); ++i)
    {
        const char c = numbers[i];
        if (i == dash)
        {
            continue;
        }
        if (c < '0' || c > '9')
        {
            return 0;
        }
        if (i < dash)
        {
            pid = pid * 10 + static_cast<unsigned>(c - '0');
            if (pid > INT_MAX)
            {
                return 0;
            }
        }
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

} // namespace

int M_RemoveLeftTemporaries(const char *path, const char *suffix)
{
    const std::string target = M_SaveTarget(path);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    DIR *dir = opendir(folder.c_str());
    if (!dir)
    {
        return 0;
    }
    int removed = 0;
    while (const dirent *entry = readdir(dir))
    {
        const pid_t owner = TemporaryOwner(entry->d_name, suffix);
        if (owner > 0 && !OtherRunning(owner) && RemoveUnheld(folder + "/" + entry->d_name))
        {
            ++removed;
        }
    }
    closedir(dir);
    return removed;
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
    return M_SaveFileFrom(path, WriteWhole, &whole);
}
