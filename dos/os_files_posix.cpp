// The file services on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

#include "dos/dos_errors.h"
#include "dos/os_errors_posix.h"
#include "dos/os_files.h"

namespace qx::os {

struct FileAccess {
    static int fd(const File& file) { return static_cast<int>(file.handle_); }
    static void adopt(File& file, int fd) { file.handle_ = fd; }
    static int release(File& file) {
        int fd = static_cast<int>(file.handle_);
        file.handle_ = File::kClosed;
        return fd;
    }
};

namespace {

// Permission bits a newly created file gets: what the user's umask allows.
mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// DOS has one "read-only" attribute: a file nobody may write.
bool readOnly(const struct stat& status) {
    return (status.st_mode & 0222) == 0;
}

}  // namespace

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
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

int createExclusive(const std::filesystem::path& path, File& file) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return dosErrorFromErrno(errno, kErrorAccessDenied);
    FileAccess::adopt(file, fd);
    return 0;
}

int openForAppending(const std::filesystem::path& path, File& file, int64_t& length) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return dosErrorFromErrno(errno, kErrorAccessDenied);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || readOnly(status)) {
        ::close(fd);
        return kErrorAccessDenied;
    }
    length = status.st_size;
    FileAccess::adopt(file, fd);
    return 0;
}

int truncate(File& file, int64_t length, int fallback) {
    for (;;) {
        if (::ftruncate(FileAccess::fd(file), static_cast<off_t>(length)) == 0)
            return 0;
        if (errno != EINTR)
            return dosErrorFromErrno(errno, fallback);
    }
}

int createReplacement(const std::filesystem::path& folder,
                      const std::optional<std::filesystem::path>& existing, File& file,
                      std::filesystem::path& temporaryPath) {
    mode_t permissions = newFileMode();
    if (existing) {
        struct stat status {};
        if (::stat(existing->c_str(), &status) != 0)
            return dosErrorFromErrno(errno, kErrorAccessDenied);
        if (S_ISDIR(status.st_mode) || readOnly(status))
            return kErrorAccessDenied;
        permissions = status.st_mode & 07777;
    }
    std::string pattern = (folder / ".qxtools-save-XXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return dosErrorFromErrno(errno, kErrorAccessDenied);
    ::fchmod(fd, permissions);
    FileAccess::adopt(file, fd);
    temporaryPath = pattern;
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

int replaceWith(const std::filesystem::path& temporaryPath, const std::filesystem::path& finalPath,
                const std::filesystem::path& folder) {
    if (::rename(temporaryPath.c_str(), finalPath.c_str()) != 0)
        return dosErrorFromErrno(errno, kErrorAccessDenied);
    int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return 0;
}

void removeQuietly(const std::filesystem::path& path) {
    ::unlink(path.c_str());
}

int removeFile(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return kErrorAccessDenied;
    if (!std::filesystem::remove(path, error))
        return error ? dosErrorFromErrno(error.value(), kErrorAccessDenied) : kErrorFileNotFound;
    return 0;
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
