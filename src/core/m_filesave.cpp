// Whole-file saves through a temporary file and a rename (see the header).
#include "core/m_filesave.h"

#include <atomic>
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

struct m_save_out_s
{
    int fd;
    int error;
};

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
    }
    return out->error;
}

int M_SaveFileFrom(const char *path, int (*produce)(void *data, m_save_out_t *out), void *data)
{
    const std::string target = M_SaveTarget(path);
    // Beside the target, so that the rename stays on its file system; the
    // counter keeps two saves of one process apart, whichever thread they
    // are written on.
    static std::atomic<unsigned> counter;
    const std::string temp =
        target + ".tmp" + std::to_string(static_cast<long>(getpid())) + "-" + std::to_string(++counter);
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        return errno ? errno : EIO;
    }
    m_save_out_t out = {fd, 0};
    const int given_up = produce(data, &out);
    int error = out.error ? out.error : given_up;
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
