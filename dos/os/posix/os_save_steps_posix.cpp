// The steps of the writers (os_save_steps.h) that are the same on a POSIX disk and on the
// browser's memory file system: looking at a name, opening, writing, cutting and reading
// back a file.
#include "dos/os/posix/os_save_steps_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "dos/dos_errors.h"
#include "dos/os/os_save.h"
#include "dos/os/os_save_steps.h"
#include "dos/os/posix/os_errors_posix.h"
#include "dos/os/posix/os_files_posix.h"

namespace qx::os {
namespace {

// DOS has one "read-only" attribute: a file nobody may write, not even the superuser.
bool readOnly(const struct stat& status) {
    // Mode 0444 gives 0 and counts as read-only; 0644 leaves 0200 and does not.
    return (status.st_mode & 0222) == 0;
}

// A link shows up only when status comes from lstat, as in lookAt; fstat on an open descriptor
// tells of the file itself.
void describe(const struct stat& status, Entry& entry) {
    entry.kind = S_ISLNK(status.st_mode)   ? Entry::Kind::Link
                 : S_ISDIR(status.st_mode) ? Entry::Kind::Folder
                 : S_ISREG(status.st_mode) ? Entry::Kind::Ordinary
                                           : Entry::Kind::Special;
    entry.readOnly = readOnly(status);
    entry.names = static_cast<uint64_t>(status.st_nlink);
    entry.size = static_cast<int64_t>(status.st_size);
    entry.owner = status.st_uid;
    entry.ownedByUser = status.st_uid == ::geteuid();
    entry.group = status.st_gid;
    entry.mode = status.st_mode;
    entry.device = static_cast<uint64_t>(status.st_dev);
    entry.number = static_cast<uint64_t>(status.st_ino);
}

// An inode number is unique only within its device, so both must match.
bool sameFile(const struct stat& status, const Entry& entry) {
    return static_cast<uint64_t>(status.st_dev) == entry.device &&
           static_cast<uint64_t>(status.st_ino) == entry.number;
}

// Writes all of bytes, at offset or (offset -1) where the file's position is; 0 or errno.
int writeFully(int fd, std::string_view bytes, int64_t offset) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A short write goes on where it stopped: with 4 of 10 bytes written at offset 0, the next
        // call writes 6 at offset 4. pwrite leaves the descriptor's position alone.
        ssize_t wrote = offset < 0 ? ::write(fd, bytes.data() + done, bytes.size() - done)
                                   : ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                              static_cast<off_t>(offset + done));
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // Taken as a full disk, since trying again without progress could loop forever.
        if (wrote == 0)
            return ENOSPC;
        done += static_cast<size_t>(wrote);
    }
    return 0;
}

}  // namespace

FileFailure systemFailure(int error, int fallback) {
    return {dosErrorFromErrno(error, fallback), std::strerror(error)};
}

// Must directly follow the failed call, before anything else can change errno.
FileFailure lastFailure(int fallback) {
    return systemFailure(errno, fallback);
}

// Gives an open descriptor and sets path, or gives -1 with the reason in errno and leaves path as
// it was.
int createOwnFile(const std::filesystem::path& folder, std::string_view prefix, mode_t permissions,
                  std::filesystem::path& path, std::string (*part)()) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The process number in the name lets removeLeftovers tell whether the save that made the
        // file is still running.
        std::filesystem::path candidate =
            folder / (std::string(prefix) + std::to_string(::getpid()) + "-" + part());
        // O_EXCL makes a taken name fail with EEXIST, even when it is a link, so a file already
        // there is never opened.
        int fd =
            ::open(candidate.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, permissions);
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

// Looks at a link itself, not at what it leads to. After a failure entry holds only its defaults.
FileFailure lookAt(const std::filesystem::path& path, Entry& entry) {
    entry = {};
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return lastFailure(kErrorAccessDenied);
    describe(status, entry);
    return {};
}

FileFailure nameTaken() {
    return refused(std::strerror(EEXIST), kErrorFileExists);
}

FileFailure openInPlace(const std::filesystem::path& path, Entry& old, File& file) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return lastFailure(kErrorAccessDenied);
    // From here file owns the descriptor, so it is still open in file when a check below fails.
    FileAccess::adopt(file, fd);
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return lastFailure(kErrorAccessDenied);
    // Something else took the name since it was looked at.
    if (!S_ISREG(now.st_mode) || !sameFile(now, old))
        return refused(kNotOrdinary);
    // The size may have changed since the name was looked at, and readOldBytes relies on it.
    describe(now, old);
    return {};
}

FileFailure readOldBytes(File& file, const Entry& old, std::string& bytes) {
    bytes.assign(static_cast<size_t>(old.size), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::pread(FileAccess::fd(file), bytes.data() + got, bytes.size() - got,
                            static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return lastFailure(kErrorDiskRead);
        // The file got shorter meanwhile: with size 100 and the end met at 60, bytes is cut to 60
        // below.
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return {};
}

// Cuts only after writing: 60 new bytes over 100 old ones replace the first 60, then the rest
// goes. The first failure skips the later steps and is the one reported.
FileFailure rewriteWhole(File& file, std::string_view bytes) {
    const int fd = FileAccess::fd(file);
    int error = writeFully(fd, bytes, 0);
    if (error == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (error != 0)
        return systemFailure(error, kErrorDiskWrite);
    return {};
}

// Mode 04755 becomes 0755; the sticky bit goes too. A failure is ignored.
void clearSetIds(File& file, const Entry& entry) {
    if (entry.mode & 07000)
        (void)::fchmod(FileAccess::fd(file), entry.mode & 0777);
}

FileFailure openForAppending(const std::filesystem::path& path, const Entry& entry, File& file,
                             int64_t& length) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return lastFailure(kErrorAccessDenied);
    struct stat status {};
    // Checked before file takes the descriptor, so a refusal closes it here and leaves file
    // untouched.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !sameFile(status, entry)) {
        ::close(fd);
        return refused(kNotOrdinary);
    }
    FileAccess::adopt(file, fd);
    // Described afresh from the open file, so the mode and length are current even if entry is
    // older.
    Entry now;
    describe(status, now);
    clearSetIds(file, now);
    length = now.size;
    return {};
}

// Keeps the other status flags. On Linux even pwrite then writes at the end whatever its offset,
// so rewriteWhole must not follow on this descriptor.
void appendOnly(File& file) {
    const int fd = FileAccess::fd(file);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_APPEND);
}

// The descriptor's position does not move: without O_APPEND, a later writeWhole could start past
// the new end and leave a hole of zero bytes.
FileFailure cutFile(File& file, int64_t length) {
    for (;;) {
        if (::ftruncate(FileAccess::fd(file), static_cast<off_t>(length)) == 0)
            return {};
        if (errno != EINTR)
            return lastFailure(kErrorDiskWrite);
    }
}

// Starts at the descriptor's position, or at the end with O_APPEND. Success does not mean the
// bytes are on the disk; flushFile or flushData sees to that.
FileFailure writeWhole(File& file, std::string_view bytes) {
    if (int error = writeFully(FileAccess::fd(file), bytes, -1))
        return systemFailure(error, kErrorDiskWrite);
    return {};
}

FileFailure flushFile(File& file) {
    if (::fsync(FileAccess::fd(file)) != 0)
        return lastFailure(kErrorDiskWrite);
    return {};
}

// Unlike flushFile, may leave out details such as the modification time, but not a changed size
// needed to read the data back.
FileFailure flushData(File& file) {
    if (::fdatasync(FileAccess::fd(file)) != 0)
        return lastFailure(kErrorDiskWrite);
    return {};
}

// The descriptor is released first, so even after a failed close the destructor cannot close a
// number that may already belong to another file.
FileFailure closeFile(File& file) {
    if (::close(FileAccess::release(file)) != 0)
        return lastFailure(kErrorDiskWrite);
    return {};
}

void removeName(const std::filesystem::path& path) {
    ::unlink(path.c_str());
}

// Writes at the current position because a pipe or terminal has no offsets. Part of the bytes may
// already be out when it fails.
FileFailure writeStandardOutput(std::string_view bytes) {
    if (int error = writeFully(STDOUT_FILENO, bytes, -1))
        return systemFailure(error, kErrorDiskWrite);
    return {};
}

}  // namespace qx::os
