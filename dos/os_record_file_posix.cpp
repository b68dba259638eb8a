// The file of records on POSIX systems (the level file), by the rules stated in os_save.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "dos/dos_errors.h"
#include "dos/os_files_posix.h"
#include "dos/os_own_files_posix.h"
#include "dos/os_save.h"
#include "dos/save_file_names.h"

namespace qx::os {

RecordFile::RecordFile() = default;

RecordFile::~RecordFile() {
    if (!unnamed_.empty())
        ::unlink(unnamed_.c_str());
}

FileFailure RecordFile::create(const std::filesystem::path& path) {
    if (file_.isOpen())
        (void)close();
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) == 0)
        return refused(std::strerror(EEXIST), kErrorFileExists);
    const std::filesystem::path folder =
        path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    removeLeftovers(folder);
    std::filesystem::path unnamed;
    const int fd = createOwnFile(folder, kSaveFilePrefix, 0666, unnamed);
    if (fd < 0)
        return lastFailure(kErrorAccessDenied);
    // Every record goes after the last, even after a cut back.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_APPEND);
    FileAccess::adopt(file_, fd);
    path_ = path;
    unnamed_ = unnamed;
    length_ = 0;
    return {};
}

// Gives the file create made its name, now that it holds its first record; a file that
// appeared under that name meanwhile is never replaced.
FileFailure RecordFile::name() {
    const int moved = moveToFreeName(unnamed_, path_);
    if (moved != 0) {
        const int error = errno;
        ::unlink(unnamed_.c_str());
        unnamed_.clear();
        ::close(FileAccess::release(file_));
        return systemFailure(error, kErrorAccessDenied);
    }
    unnamed_.clear();
    return {};
}

FileFailure RecordFile::openAtEnd(const std::filesystem::path& path) {
    if (file_.isOpen())
        (void)close();
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0)
        return lastFailure(kErrorAccessDenied);
    if (S_ISLNK(entry.st_mode))
        return refused(kIsLink);
    if (S_ISDIR(entry.st_mode))
        return refused(kIsFolder);
    if (!S_ISREG(entry.st_mode))
        return refused(kNotOrdinary);
    if (readOnly(entry))
        return refused(kIsReadOnly);
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return lastFailure(kErrorAccessDenied);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !sameFile(status, entry)) {
        ::close(fd);
        return refused(kNotOrdinary);
    }
    if (status.st_mode & 07000)
        (void)::fchmod(fd, status.st_mode & 0777);
    FileAccess::adopt(file_, fd);
    path_ = path;
    unnamed_.clear();
    length_ = status.st_size;
    return {};
}

FileFailure RecordFile::append(std::string_view record) {
    if (!file_.isOpen())
        return refused("not open", kErrorFileNotOpenForOutput);
    const int error = writeFully(FileAccess::fd(file_), record, -1);
    if (error == 0) {
        length_ += static_cast<int64_t>(record.size());
        return unnamed_.empty() ? FileFailure{} : name();
    }
    // Nothing of a record that did not fit stays; a file made here that never held a record
    // gets no name.
    if (!unnamed_.empty()) {
        ::close(FileAccess::release(file_));
        ::unlink(unnamed_.c_str());
        unnamed_.clear();
    } else {
        (void)cutBack(length_);
    }
    return systemFailure(error, kErrorDiskWrite);
}

FileFailure RecordFile::cutBack(int64_t length) {
    if (!file_.isOpen())
        return refused("not open", kErrorFileNotOpenForOutput);
    const int fd = FileAccess::fd(file_);
    for (;;) {
        if (::ftruncate(fd, static_cast<off_t>(length)) == 0)
            break;
        if (errno != EINTR)
            return lastFailure(kErrorDiskWrite);
    }
    length_ = length;
    if (::fsync(fd) != 0)
        return lastFailure(kErrorDiskWrite);
    return {};
}

FileFailure RecordFile::close() {
    // Made but never written: no file of that name.
    if (!unnamed_.empty()) {
        ::unlink(unnamed_.c_str());
        unnamed_.clear();
    }
    if (!file_.isOpen())
        return {};
    if (::close(FileAccess::release(file_)) != 0)
        return lastFailure(kErrorDiskWrite);
    return {};
}

}  // namespace qx::os
