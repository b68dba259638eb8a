// The editor's claim on a level file on a POSIX disk (os_edit_lock.h): an
// open-file-description lock, which belongs to the descriptor rather than to the process's
// other descriptors of the file, and goes when that descriptor closes or the process ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dos/dos_errors.h"
#include "dos/os/os_edit_lock.h"
#include "dos/os/posix/os_errors_posix.h"

namespace qx::os {
namespace {

struct flock wholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end, however far the file grows
    return lock;
}

// An ordinary file at path, opened without following a link and without waiting.
int openFile(const std::filesystem::path& path, int access) {
    const int fd = ::open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = 0;  // no failure of the disk: not a file to claim
        return -1;
    }
    return fd;
}

}  // namespace

EditLock::~EditLock() {
    release();
}

EditLock::Outcome EditLock::take(const std::filesystem::path& path) {
    release();
    failure_ = {};
    // A write lock needs a descriptor open for writing; a file this user may not write is
    // not edited, and refused as such later. Any other failure to open it (the disk's own)
    // is told: the level is not edited unclaimed.
    const int fd = openFile(path, O_WRONLY);
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS || error == ELOOP ||
            error == ENOENT || error == ENXIO || error == ETXTBSY || error == 0) {
            return Outcome::Unavailable;
        }
        failure_ = {dosErrorFromErrno(error, kErrorAccessDenied), std::strerror(error)};
        return Outcome::Failed;
    }
    struct flock lock = wholeFile(F_WRLCK);
    int result = 0;
    do {
        result = ::fcntl(fd, F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        return error == EAGAIN || error == EACCES ? Outcome::Taken : Outcome::Unavailable;
    }
    handle_ = fd;
    return Outcome::Held;
}

void EditLock::release() {
    if (handle_ != kNone)
        ::close(static_cast<int>(handle_));
    handle_ = kNone;
}

bool isBeingEdited(const std::filesystem::path& path) {
    const int fd = openFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    // Asks only: nothing is taken, so no editor starting at this moment is turned away.
    struct flock lock = wholeFile(F_WRLCK);
    const bool edited = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return edited;
}

}  // namespace qx::os
