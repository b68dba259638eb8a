// Reading files on POSIX systems: never waiting, only ordinary files, bounded.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dos/dos_errors.h"
#include "dos/os/os_read.h"
#include "dos/os/os_read_bounded.h"
#include "dos/os/posix/os_errors_posix.h"
#include "dos/os/posix/os_files_posix.h"

namespace qx::os {

// Waits for a FIFO's writer as a reader of a pipe does.
FileFailure openStream(const std::filesystem::path& path, File& file) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return {dosErrorFromErrno(error, kErrorAccessDenied), std::strerror(error)};
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(fd);
        return {kErrorAccessDenied, std::string(kIsFolder)};
    }
    FileAccess::adopt(file, fd);
    return {};
}

FileFailure openRegularFile(const std::filesystem::path& path, File& file) {
    // Without blocking, so that a FIFO does not wait for a writer before it can be told from
    // a file; never as the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return {dosErrorFromErrno(error, kErrorAccessDenied), std::strerror(error)};
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return {kErrorAccessDenied, std::strerror(error)};
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return {kErrorAccessDenied,
                std::string(S_ISDIR(status.st_mode) ? kIsFolder : kNotOrdinary)};
    }
    // Reads of an ordinary file never wait anyway; the flag is dropped so that nothing
    // downstream sees EAGAIN.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FileAccess::adopt(file, fd);
    return {};
}

int64_t sizeHint(File& file) {
    struct stat status {};
    return ::fstat(FileAccess::fd(file), &status) == 0 ? status.st_size : 0;
}

FileFailure readSome(File& file, char* buffer, size_t count, size_t& got) {
    for (;;) {
        const ssize_t n = ::read(FileAccess::fd(file), buffer, count);
        if (n >= 0) {
            got = static_cast<size_t>(n);
            return {};
        }
        if (errno != EINTR)
            return {kErrorDiskRead, std::strerror(errno)};
    }
}

}  // namespace qx::os
