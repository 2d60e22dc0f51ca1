// A child process holding files locked (see lock_holder.h).
#include "support/lock_holder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kvtest
{

LockHolder::LockHolder(const std::vector<std::string> &paths)
{
    int ready[2], release[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0)
    {
        ADD_FAILURE() << "no pipe for the lock holder";
        return;
    }
    // The child calls only what is safe after a fork of a program with
    // threads: it reports each lock by a byte, then waits for the end of
    // the release pipe.
    std::vector<const char *> names;
    for (const std::string &path : paths)
    {
        names.push_back(path.c_str());
    }
    pid_ = fork();
    if (pid_ == 0)
    {
        close(ready[0]);
        close(release[1]);
        for (const char *name : names)
        {
            const int fd = open(name, O_RDONLY);
            const char held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
            if (write(ready[1], &held, 1) != 1)
            {
                _exit(1);
            }
        }
        char end;
        while (read(release[0], &end, 1) > 0)
        {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    if (pid_ < 0)
    {
        ADD_FAILURE() << "no lock holder process";
        close(ready[0]);
        return;
    }
    for (const std::string &path : paths)
    {
        char held = 0;
        EXPECT_EQ(read(ready[0], &held, 1), 1) << path;
        EXPECT_EQ(held, 1) << "not locked: " << path;
    }
    close(ready[0]);
}

LockHolder::~LockHolder()
{
    if (release_ >= 0)
    {
        close(release_);
    }
    if (pid_ > 0)
    {
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

pid_t DeadPid()
{
    const pid_t child = fork();
    if (child == 0)
    {
        _exit(0);
    }
    if (child < 0)
    {
        ADD_FAILURE() << "no child process to end";
        return PastLargestPid();
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return child;
}

pid_t PastLargestPid()
{
    // Process numbers stay below the limit.
    long limit = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> limit;
    return static_cast<pid_t>(limit > 0 ? limit : 4194304);
}

} // namespace kvtest
