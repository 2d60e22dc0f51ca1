// Whole-file saves through a temporary file and a rename (see the header).
#include "core/m_filesave.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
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

int M_SaveFile(const char *path, const void *data, size_t length)
{
    const std::string target = M_SaveTarget(path);
    static unsigned counter;
    // Beside the target, so that the rename stays on its file system.
    const std::string temp =
        target + ".tmp" + std::to_string(static_cast<long>(getpid())) + "-" + std::to_string(++counter);
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        return errno ? errno : EIO;
    }
    int error = 0;
    const unsigned char *p = static_cast<const unsigned char *>(data);
    size_t left = length;
    while (left > 0 && error == 0)
    {
        const ssize_t n = m_save_write(fd, p, left);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            error = n < 0 && errno ? errno : EIO;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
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
    return error;
}
