// Reading files on POSIX systems: never waiting, only ordinary files, bounded.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "dos/dos_errors.h"
#include "dos/os_errors_posix.h"
#include "dos/os_files_posix.h"
#include "dos/os_read.h"
#include "dos/os_read_bounded.h"

namespace qx::os {
namespace {

// Opens path for reading as a stream: whatever it is but a folder, waiting for a FIFO's
// writer as a reader of a pipe does.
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

}  // namespace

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

FileFailure readBounded(const std::filesystem::path& path, size_t limit, std::string& bytes,
                        bool& cut, bool stream) {
    bytes.clear();
    cut = false;
    File file;
    if (FileFailure failure = stream ? openStream(path, file) : openRegularFile(path, file))
        return failure;
    const int fd = FileAccess::fd(file);
    struct stat status {};
    if (::fstat(fd, &status) == 0 && status.st_size > 0)
        bytes.reserve(std::min<size_t>(static_cast<size_t>(status.st_size), limit) + 1);
    // One byte past the bound tells whether the file holds more; the size the system gives
    // is not trusted (a file may grow while it is read).
    char buffer[65536];
    while (bytes.size() <= limit) {
        const size_t wanted = std::min(sizeof buffer, limit + 1 - bytes.size());
        const ssize_t got = ::read(fd, buffer, wanted);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            bytes.clear();
            return {kErrorDiskRead, std::strerror(error)};
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    if (bytes.size() > limit) {
        bytes.resize(limit);
        cut = true;
    }
    return {};
}

}  // namespace qx::os
