// The file services on POSIX systems.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

#include "dos/dos_errors.h"
#include "dos/os_errors_posix.h"
#include "dos/os_files.h"
#include "dos/save_file_names.h"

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

// DOS has one "read-only" attribute: a file nobody may write, not even the superuser.
bool readOnly(const struct stat& status) {
    return (status.st_mode & 0222) == 0;
}

// True when the user may open the file at path for writing, as the system would decide it
// for the program's effective user.
bool mayWrite(const std::filesystem::path& path, const struct stat& status) {
    return !readOnly(status) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Signals are held back from the moment a temporary file exists until it has taken the
// old file's place or is removed, so that a signal that ends the program never leaves one
// behind: it takes effect right after. One save at a time.
struct SaveInProgress {
    bool active = false;
    sigset_t previousMask{};
    std::string temporaryPath;
};
SaveInProgress gSave;

void holdSignals() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &gSave.previousMask);
    gSave.active = true;
}

void releaseSignalsNow() {
    gSave.active = false;
    gSave.temporaryPath.clear();
    ::pthread_sigmask(SIG_SETMASK, &gSave.previousMask, nullptr);
}

// Once the temporary file of the save in progress is gone, by rename or removal.
void releaseSignals(const std::filesystem::path& temporaryPath) {
    if (gSave.active && temporaryPath.native() == gSave.temporaryPath)
        releaseSignalsNow();
}

// Removes the temporary files that saves of processes no longer running left in folder
// (a save killed outright cannot remove its own). Files of running processes, whoever
// they belong to, and anything that is not an ordinary file stay.
void removeLeftovers(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        pid_t saver = static_cast<pid_t>(saverOf(std::string_view(name)));
        if (saver <= 0 || (::kill(saver, 0) == 0 || errno != ESRCH))
            continue;
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) == 0 && S_ISREG(status.st_mode))
            ::unlink(entry.path().c_str());
    }
}

// Creates a new temporary file of this process in folder with permissions (less the umask).
int createTemporary(const std::filesystem::path& folder, mode_t permissions,
                    std::filesystem::path& path) {
    static uint64_t serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        uint64_t random = (static_cast<uint64_t>(now.tv_nsec) << 16) ^ ++serial;
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, "%d-%012llx", static_cast<int>(::getpid()),
                      static_cast<unsigned long long>(random & 0xFFFFFFFFFFFFull));
        std::filesystem::path candidate = folder / (std::string(kSaveFilePrefix) + suffix);
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        permissions);
        if (fd >= 0) {
            path = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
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
    // Without blocking and never as the controlling terminal, as for reading: a pipe is
    // refused at once instead of waiting for a reader.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

int createReplacement(const std::filesystem::path& folder,
                      const std::optional<std::filesystem::path>& existing, File& file,
                      std::filesystem::path& temporaryPath) {
    temporaryPath.clear();
    // What the new file replaces: an ordinary file (found through a link or not) hands on
    // its permissions, less set-uid, set-gid and sticky, and its owner where the system
    // allows it; anything else is replaced as if it were not there.
    std::optional<struct stat> replaced;
    bool replacesLink = false;
    if (existing) {
        struct stat entry {};
        if (::lstat(existing->c_str(), &entry) != 0)
            return dosErrorFromErrno(errno, kErrorAccessDenied);
        replacesLink = S_ISLNK(entry.st_mode);
        struct stat target = entry;
        if (replacesLink && ::stat(existing->c_str(), &target) != 0)
            target.st_mode = 0;  // a link to nothing
        if (S_ISDIR(target.st_mode))
            return kErrorAccessDenied;
        if (S_ISREG(target.st_mode)) {
            if (!mayWrite(*existing, target))
                return kErrorAccessDenied;
            replaced = target;
        }
    }

    removeLeftovers(folder);
    // Held from before the temporary file exists, so that no signal falls between. A new
    // file gets 0666 less the umask; a replacement its permissions below.
    std::filesystem::path created;
    holdSignals();
    int fd = createTemporary(folder, replaced ? 0600 : 0666, created);
    int createError = errno;
    if (fd < 0) {
        releaseSignalsNow();
        // A folder that takes no new file, holding an ordinary file the user may write:
        // DOS would write that file, so it is written in place (the one case where a
        // failed write can leave it cut short).
        if ((createError == EACCES || createError == EPERM) && replaced && !replacesLink) {
            int inPlace = ::open(existing->c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK |
                                                        O_NOCTTY | O_CLOEXEC);
            if (inPlace < 0)
                return dosErrorFromErrno(errno, kErrorAccessDenied);
            FileAccess::adopt(file, inPlace);
            return 0;
        }
        return dosErrorFromErrno(createError, kErrorAccessDenied);
    }
    if (replaced) {
        // Owner and group where the system allows it (the superuser, or a group of the
        // user's); then the permissions, which a change of owner may have cut.
        if (::fchown(fd, replaced->st_uid, replaced->st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), replaced->st_gid);
        ::fchmod(fd, replaced->st_mode & 0777);
    }
    FileAccess::adopt(file, fd);
    gSave.temporaryPath = created.native();
    temporaryPath = created;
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
    if (::rename(temporaryPath.c_str(), finalPath.c_str()) != 0) {
        int renameError = errno;
        ::unlink(temporaryPath.c_str());
        releaseSignals(temporaryPath);
        return dosErrorFromErrno(renameError, kErrorAccessDenied);
    }
    releaseSignals(temporaryPath);
    int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return 0;
}

void removeQuietly(const std::filesystem::path& path) {
    ::unlink(path.c_str());
    releaseSignals(path);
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
