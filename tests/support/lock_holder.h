// Another running process that holds files locked, as a running copy of the
// game holds the temporary file of the write it is making: a child process
// opens each file, takes its advisory lock (flock) and keeps it until the
// holder goes away; and process numbers that no running process has, for
// the names of writes whose program is gone.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace kvtest
{

class LockHolder
{
  public:
    // Returns once the child holds every file (each must exist).
    explicit LockHolder(const std::vector<std::string> &paths);
    // Lets the files go: the child ends and is collected.
    ~LockHolder();
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    // The child's process number, running while the holder lasts.
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int release_ = -1; // closed to let the child end
};

// A process number that no running process has, within the system's
// range: that of a child that has ended and been collected (the number of
// a program killed while it wrote).  The system hands it out again only
// after it has gone through all the others.
pid_t DeadPid();
// The smallest process number past the system's largest: none can have it.
pid_t PastLargestPid();

} // namespace kvtest
