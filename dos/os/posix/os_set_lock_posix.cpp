// The lock over a set of files saved as one, on a POSIX disk (os_save_steps.h): flock on
// the set's first file, which every run and every user that saves the set takes, and which
// the system lets go when the process ends however it ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/os/os_save_steps.h"

namespace qx::os {

SetLock::~SetLock() {
    if (handle >= 0)
        ::close(static_cast<int>(handle));
}

void lockSet(const std::filesystem::path& anchor, SetLock& lock) {
    constexpr int kFlags = O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    // A save replaces the file by another under the same name: the lock that counts is the
    // one on the file the name holds once the lock is taken, so a lock taken on a file
    // replaced meanwhile is taken again on the new one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(anchor.c_str(), O_RDONLY | kFlags);
        // A file the user may write but not read: a lock needs no reading.
        if (fd < 0 && errno == EACCES)
            fd = ::open(anchor.c_str(), O_WRONLY | kFlags);
        if (fd < 0)
            return;
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return;
        }
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        struct stat named {};
        if (locked == 0 && ::lstat(anchor.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino) {
            lock.handle = fd;
            return;
        }
        ::close(fd);
        if (locked != 0)
            return;
    }
}

}  // namespace qx::os
