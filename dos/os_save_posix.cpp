// Saving files on POSIX systems, by the rules stated in os_save.h.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_errors.h"
#include "dos/os_errors_posix.h"
#include "dos/os_files_posix.h"
#include "dos/os_save.h"
#include "dos/save_file_names.h"

namespace qx::os {
namespace {

// The start of the name of the copy of the old bytes an in-place save keeps while it
// writes. Unlike a temporary file it is never removed as a leftover: after a kill it is
// the only whole copy of those bytes.
constexpr std::string_view kKeptCopyPrefix = ".qxtools-kept-";

// An in-place save holds the old bytes in memory to put them back; a larger file is
// refused rather than rewritten without that safety.
constexpr size_t kLargestInPlace = size_t{256} << 20;

FileFailure systemFailure(int error, int fallback) {
    return {dosErrorFromErrno(error, fallback), std::strerror(error)};
}

FileFailure lastFailure(int fallback) {
    return systemFailure(errno, fallback);
}

FileFailure refused(std::string_view reason, int dosError = 5) {
    return {dosError, std::string(reason)};
}

// DOS has one "read-only" attribute: a file nobody may write, not even the superuser.
bool readOnly(const struct stat& status) {
    return (status.st_mode & 0222) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Signals are held back while a save has files of its own in the folder (a temporary
// file, a kept copy), so that a signal that ends the program never leaves one behind: it
// takes effect right after. Saves may nest (one holds while another runs).
struct SignalHold {
    int depth = 0;
    sigset_t previousMask{};
};
SignalHold gHold;

void holdSignals() {
    if (gHold.depth++ == 0) {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &gHold.previousMask);
    }
}

void releaseSignals() {
    if (gHold.depth > 0 && --gHold.depth == 0)
        ::pthread_sigmask(SIG_SETMASK, &gHold.previousMask, nullptr);
}

// An unpredictable part of a name: 64 bits from the system's random source.
std::string randomPart() {
    uint64_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        static uint64_t serial = 0;
        value = (static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull) ^
                (static_cast<uint64_t>(::getpid()) << 32) ^ ++serial;
    }
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Creates a new file of this process in folder, named prefix, the process id, a dash and a
// random part, with exclusive create and no-follow: a planted file or link at the name is
// never opened, another name is tried.
int createOwnFile(const std::filesystem::path& folder, std::string_view prefix, mode_t permissions,
                  std::filesystem::path& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate =
            folder / (std::string(prefix) + std::to_string(::getpid()) + "-" + randomPart());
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

// Removes the temporary files that saves of processes no longer running left in folder (a
// save killed outright cannot remove its own). Files of running processes, whoever they
// belong to, and anything that is not an ordinary file stay.
void removeLeftovers(const std::filesystem::path& folder) {
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        return;
    const int folderFd = ::dirfd(directory);
    while (const struct dirent* entry = ::readdir(directory)) {
        const std::string_view name(entry->d_name);
        const pid_t saver = static_cast<pid_t>(saverOf(name));
        if (saver <= 0 || saver == ::getpid() || ::kill(saver, 0) == 0 || errno != ESRCH)
            continue;
        struct stat status {};
        if (::fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode)) {
            ::unlinkat(folderFd, entry->d_name, 0);
        }
    }
    ::closedir(directory);
}

void flushFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

int writeFully(int fd, std::string_view bytes, int64_t offset) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t wrote = offset < 0 ? ::write(fd, bytes.data() + done, bytes.size() - done)
                                   : ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                              static_cast<off_t>(offset + done));
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (wrote == 0)
            return ENOSPC;
        done += static_cast<size_t>(wrote);
    }
    return 0;
}

// Copies every extended attribute of the file at `from` (the ACLs among them) to fd. False
// when one of them cannot be read or set by this user.
bool copyAttributes(const std::filesystem::path& from, int fd) {
    ssize_t size = ::llistxattr(from.c_str(), nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    std::vector<char> names(static_cast<size_t>(size) + 1);
    size = ::llistxattr(from.c_str(), names.data(), names.size());
    if (size < 0)
        return false;
    for (ssize_t at = 0; at < size;) {
        const char* name = names.data() + at;
        at += static_cast<ssize_t>(std::strlen(name)) + 1;
        ssize_t length = ::lgetxattr(from.c_str(), name, nullptr, 0);
        if (length < 0)
            return false;
        std::vector<char> value(static_cast<size_t>(length) + 1);
        length = ::lgetxattr(from.c_str(), name, value.data(), value.size());
        if (length < 0 || ::fsetxattr(fd, name, value.data(), static_cast<size_t>(length), 0) != 0)
            return false;
    }
    return true;
}

// Gives the new file at fd the identity of the old one: owner, group, permissions less
// the set-id bits, extended attributes. False when any of it cannot be kept.
bool takeIdentity(int fd, const std::filesystem::path& old, const struct stat& status) {
    if (::fchown(fd, status.st_uid, status.st_gid) != 0) {
        struct stat now {};
        if (::fstat(fd, &now) != 0 || now.st_uid != status.st_uid || now.st_gid != status.st_gid)
            return false;
    }
    if (::fchmod(fd, status.st_mode & 0777) != 0)
        return false;
    return copyAttributes(old, fd);
}

}  // namespace

struct Save::State {
    enum class Mode { Replace, InPlace };
    Mode mode = Mode::Replace;
    bool createsNew = false;
    std::filesystem::path path;
    std::filesystem::path folder;
    struct stat old {};

    // Replace: the temporary file, written as bytes come.
    int temporaryFd = -1;
    std::filesystem::path temporaryPath;
    bool holding = false;

    // In place: the file itself, and the new bytes until finish.
    int fileFd = -1;
    std::string newBytes;

    ~State() { discard(); }

    void discard() {
        if (temporaryFd >= 0)
            ::close(temporaryFd);
        temporaryFd = -1;
        if (!temporaryPath.empty())
            ::unlink(temporaryPath.c_str());
        temporaryPath.clear();
        if (fileFd >= 0)
            ::close(fileFd);
        fileFd = -1;
        if (holding)
            releaseSignals();
        holding = false;
    }

    FileFailure beginInPlace();
    FileFailure finishReplace();
    FileFailure finishInPlace();
};

Save::Save() = default;
Save::~Save() = default;

bool Save::active() const {
    return state_ != nullptr;
}

void Save::abandon() {
    state_.reset();
}

FileFailure Save::begin(const std::filesystem::path& path, SaveRules rules) {
    state_.reset();
    auto state = std::make_unique<State>();
    state->path = path;
    state->folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();

    if (::lstat(path.c_str(), &state->old) != 0) {
        if (errno != ENOENT)
            return lastFailure(kErrorAccessDenied);
        state->createsNew = true;
    } else if (rules.newOnly) {
        return refused(std::strerror(EEXIST), kErrorFileExists);
    } else if (S_ISLNK(state->old.st_mode)) {
        return refused(kIsLink);
    } else if (S_ISDIR(state->old.st_mode)) {
        return refused(kIsFolder);
    } else if (!S_ISREG(state->old.st_mode)) {
        return refused(kNotOrdinary);
    } else if (readOnly(state->old)) {
        return refused(kIsReadOnly);
    } else if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return lastFailure(kErrorAccessDenied);
    }

    // A file with other names keeps them only when written where it is.
    if (!state->createsNew && state->old.st_nlink > 1) {
        if (FileFailure failure = state->beginInPlace())
            return failure;
        state_ = std::move(state);
        return {};
    }

    removeLeftovers(state->folder);
    // Held from before the temporary file exists, so that no signal falls between.
    holdSignals();
    state->holding = true;
    state->temporaryFd = createOwnFile(state->folder, kSaveFilePrefix,
                                       state->createsNew ? 0666 : 0600, state->temporaryPath);
    if (state->temporaryFd < 0) {
        const int error = errno;
        state->discard();
        // A folder that takes no new file, holding a file the user may write: DOS would
        // write that file, so it is written in place.
        if (!state->createsNew && (error == EACCES || error == EPERM || error == EROFS)) {
            if (FileFailure failure = state->beginInPlace())
                return failure;
            state_ = std::move(state);
            return {};
        }
        return systemFailure(error, kErrorAccessDenied);
    }
    if (!state->createsNew && !takeIdentity(state->temporaryFd, path, state->old)) {
        state->discard();
        if (FileFailure failure = state->beginInPlace())
            return failure;
    }
    state_ = std::move(state);
    return {};
}

FileFailure Save::State::beginInPlace() {
    mode = Mode::InPlace;
    fileFd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fileFd < 0)
        return lastFailure(kErrorAccessDenied);
    struct stat now {};
    if (::fstat(fileFd, &now) != 0)
        return lastFailure(kErrorAccessDenied);
    // Something else took the name since it was looked at.
    if (!S_ISREG(now.st_mode) || !sameFile(now, old))
        return refused(kNotOrdinary);
    if (static_cast<uint64_t>(now.st_size) > kLargestInPlace)
        return refused("cannot be rewritten in place with its old bytes kept safe: larger than " +
                       std::to_string(kLargestInPlace) + " bytes");
    old = now;
    return {};
}

FileFailure Save::write(std::string_view bytes) {
    if (!state_)
        return refused("no save in progress", kErrorFileNotOpenForOutput);
    if (state_->mode == State::Mode::InPlace) {
        state_->newBytes += bytes;
        return {};
    }
    if (int error = writeFully(state_->temporaryFd, bytes, -1)) {
        state_.reset();
        return systemFailure(error, kErrorDiskWrite);
    }
    return {};
}

FileFailure Save::finish() {
    if (!state_)
        return refused("no save in progress", kErrorFileNotOpenForOutput);
    std::unique_ptr<State> state = std::move(state_);
    return state->mode == State::Mode::InPlace ? state->finishInPlace() : state->finishReplace();
}

FileFailure Save::State::finishReplace() {
    if (::fsync(temporaryFd) != 0)
        return lastFailure(kErrorDiskWrite);
    const int fd = temporaryFd;
    temporaryFd = -1;
    if (::close(fd) != 0)
        return lastFailure(kErrorDiskWrite);
    // A new file never replaces one that appeared meanwhile.
    int moved = 0;
    if (createsNew) {
        moved =
            ::renameat2(AT_FDCWD, temporaryPath.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
        // A file system without that kind of move: a second name, then the first goes.
        if (moved != 0 && errno == EINVAL) {
            moved = ::link(temporaryPath.c_str(), path.c_str());
            if (moved == 0)
                ::unlink(temporaryPath.c_str());
        }
    } else {
        moved = ::rename(temporaryPath.c_str(), path.c_str());
    }
    if (moved != 0)
        return lastFailure(kErrorAccessDenied);
    temporaryPath.clear();
    flushFolder(folder);
    discard();
    return {};
}

FileFailure Save::State::finishInPlace() {
    // The old bytes, to put back when the new ones do not fit.
    std::string oldBytes(static_cast<size_t>(old.st_size), '\0');
    size_t got = 0;
    while (got < oldBytes.size()) {
        ssize_t n =
            ::pread(fileFd, oldBytes.data() + got, oldBytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return lastFailure(kErrorDiskRead);
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    oldBytes.resize(got);

    holdSignals();
    holding = true;
    // A flushed copy beside the file, when the folder takes one, for a kill in the middle.
    std::filesystem::path keptPath;
    int keptFd = createOwnFile(folder, kKeptCopyPrefix, 0600, keptPath);
    if (keptFd >= 0) {
        const bool kept = writeFully(keptFd, oldBytes, -1) == 0 && ::fsync(keptFd) == 0;
        ::close(keptFd);
        if (!kept) {
            ::unlink(keptPath.c_str());
            keptPath.clear();
        } else {
            flushFolder(folder);
        }
    }

    int error = writeFully(fileFd, newBytes, 0);
    if (error == 0 && ::ftruncate(fileFd, static_cast<off_t>(newBytes.size())) != 0)
        error = errno;
    if (error == 0 && ::fsync(fileFd) != 0)
        error = errno;
    bool restored = true;
    if (error != 0) {
        restored = writeFully(fileFd, oldBytes, 0) == 0 &&
                   ::ftruncate(fileFd, static_cast<off_t>(oldBytes.size())) == 0 &&
                   ::fsync(fileFd) == 0;
    }
    if (old.st_mode & 07000)
        (void)::fchmod(fileFd, old.st_mode & 0777);
    // A kept copy whose bytes could not be put back is the one whole copy left.
    if (!keptPath.empty() && restored)
        ::unlink(keptPath.c_str());
    discard();
    if (error != 0)
        return systemFailure(error, kErrorDiskWrite);
    return {};
}

FileFailure saveFile(const std::filesystem::path& path, std::string_view bytes, SaveRules rules) {
    Save save;
    if (FileFailure failure = save.begin(path, rules))
        return failure;
    if (FileFailure failure = save.write(bytes))
        return failure;
    return save.finish();
}

FileFailure writeStandardOutput(std::string_view bytes) {
    if (int error = writeFully(STDOUT_FILENO, bytes, -1))
        return systemFailure(error, kErrorDiskWrite);
    return {};
}

bool standardOutputIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

RecordFile::RecordFile() = default;

RecordFile::~RecordFile() = default;

FileFailure RecordFile::create(const std::filesystem::path& path) {
    if (file_.isOpen())
        (void)close();
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return lastFailure(kErrorAccessDenied);
    FileAccess::adopt(file_, fd);
    path_ = path;
    length_ = 0;
    created_ = true;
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
    length_ = status.st_size;
    created_ = false;
    return {};
}

FileFailure RecordFile::append(std::string_view record) {
    if (!file_.isOpen())
        return refused("not open", kErrorFileNotOpenForOutput);
    const int error = writeFully(FileAccess::fd(file_), record, -1);
    if (error == 0) {
        length_ += static_cast<int64_t>(record.size());
        return {};
    }
    // Nothing of a record that did not fit stays; a file made here that holds no record is
    // no level at all.
    if (created_ && length_ == 0) {
        struct stat entry {};
        struct stat status {};
        const bool ours = ::fstat(FileAccess::fd(file_), &status) == 0 &&
                          ::lstat(path_.c_str(), &entry) == 0 && sameFile(entry, status);
        ::close(FileAccess::release(file_));
        if (ours)
            ::unlink(path_.c_str());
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
    // A file made by create writes where the last write ended, not at the end: the next
    // record goes right after the cut, with no gap of zeros.
    if (::lseek(fd, static_cast<off_t>(length), SEEK_SET) < 0)
        return lastFailure(kErrorDiskWrite);
    length_ = length;
    if (::fsync(fd) != 0)
        return lastFailure(kErrorDiskWrite);
    return {};
}

FileFailure RecordFile::close() {
    if (!file_.isOpen())
        return {};
    if (::close(FileAccess::release(file_)) != 0)
        return lastFailure(kErrorDiskWrite);
    return {};
}

}  // namespace qx::os
