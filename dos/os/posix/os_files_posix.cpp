// The file services on POSIX systems, and in a browser on the page's memory file system.
#include "dos/os/posix/os_files_posix.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "dos/dos_errors.h"
#include "dos/os/os_files.h"
#include "dos/os/posix/os_errors_posix.h"
#include "dos/os/posix/os_lasting_posix.h"
#include "dos/os/save_file_names.h"

namespace qx::os {

File::~File() {
    if (isOpen())
        ::close(FileAccess::release(*this));
}

int dosErrorFromErrno(int osError, int fallback) {
    switch (osError) {
        case ENOENT:
            return kErrorFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
            return kErrorPathNotFound;
        case EMFILE:
        case ENFILE:
            return kErrorTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return kErrorAccessDenied;
        case EEXIST:
            return kErrorFileExists;
        case ENOSPC:
        case EFBIG:
        case EDQUOT:
            return kErrorDiskWrite;
        default:
            return fallback;
    }
}

int openForReading(const std::filesystem::path& path, File& file, FileKind& kind) {
    // Without blocking, so that a pipe does not wait for a writer before it can be told
    // from a file; never as the controlling terminal.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return dosErrorFromErrno(errno, kErrorAccessDenied);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return kErrorAccessDenied;
    }
    kind = S_ISREG(status.st_mode)   ? FileKind::Regular
           : S_ISDIR(status.st_mode) ? FileKind::Directory
                                     : FileKind::Other;
    FileAccess::adopt(file, fd);
    return 0;
}

int fileSize(File& file, int64_t& size) {
    struct stat status {};
    if (::fstat(FileAccess::fd(file), &status) != 0)
        return kErrorDiskRead;
    size = status.st_size;
    return 0;
}

int readAt(File& file, int64_t offset, void* buffer, size_t count, size_t& got) {
    for (;;) {
        ssize_t result = ::pread(FileAccess::fd(file), buffer, count, offset);
        if (result >= 0) {
            got = static_cast<size_t>(result);
            return 0;
        }
        if (errno != EINTR)
            return kErrorDiskRead;
    }
}

std::string lastFailureReason() {
    return std::strerror(errno);
}

int read(File& file, void* buffer, size_t count, size_t& got) {
    for (;;) {
        ssize_t result = ::read(FileAccess::fd(file), buffer, count);
        if (result >= 0) {
            got = static_cast<size_t>(result);
            return 0;
        }
        if (errno != EINTR)
            return kErrorDiskRead;
    }
}

int truncate(File& file, int64_t length, int fallback) {
    for (;;) {
        if (::ftruncate(FileAccess::fd(file), static_cast<off_t>(length)) == 0)
            break;
        if (errno != EINTR)
            return dosErrorFromErrno(errno, fallback);
    }
    // The next write follows the new end, as on Windows: a file not opened for appending
    // would otherwise go on at its old end and leave a hole of zero bytes.
    if (::lseek(FileAccess::fd(file), static_cast<off_t>(length), SEEK_SET) < 0)
        return dosErrorFromErrno(errno, fallback);
    return 0;
}

int writeAll(File& file, std::string_view data, int fallback) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t wrote = ::write(FileAccess::fd(file), data.data() + done, data.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return dosErrorFromErrno(errno, fallback);
        }
        if (wrote == 0)
            return fallback;
        done += static_cast<size_t>(wrote);
    }
    return 0;
}

int flushToDisk(File& file, int fallback) {
    if (::fsync(FileAccess::fd(file)) != 0)
        return dosErrorFromErrno(errno, fallback);
    return 0;
}

int close(File& file, int fallback) {
    if (::close(FileAccess::release(file)) != 0)
        return dosErrorFromErrno(errno, fallback);
    return 0;
}

int removeFile(const std::filesystem::path& path) {
    // A link goes itself; what it leads to is never touched.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return dosErrorFromErrno(errno, kErrorAccessDenied);
    if (S_ISDIR(status.st_mode))
        return kErrorAccessDenied;
    if (::unlink(path.c_str()) != 0)
        return dosErrorFromErrno(errno, kErrorAccessDenied);
    return keepRemoval(path);
}

std::filesystem::path pathFromUtf8(std::string_view name) {
    return std::filesystem::path(std::string(name));
}

std::string utf8FromPath(const std::filesystem::path& path) {
    return path.string();
}

void prepareProcess() {
    // A write past the file-size limit must fail as a full disk does (error 101) rather
    // than kill the program with the file half written.
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace qx::os
