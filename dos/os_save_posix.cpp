// Saving whole files on POSIX systems, by the rules stated in os_save.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_errors.h"
#include "dos/os_own_files_posix.h"
#include "dos/os_save.h"
#include "dos/save_file_names.h"

namespace qx::os {
namespace {

// The start of the name of the copy of the old bytes an in-place save keeps while it
// writes (.qxtools-kept-PID-RANDOM-NAME). Unlike a temporary file it is never removed as a
// leftover: after a kill it is the only whole copy of those bytes.
constexpr std::string_view kKeptCopyPrefix = ".qxtools-kept-";

// An in-place save holds the old bytes in memory to put them back; a larger file is
// refused rather than rewritten without that safety.
constexpr size_t kLargestInPlace = size_t{256} << 20;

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
    const int moved = createsNew ? moveToFreeName(temporaryPath, path)
                                 : ::rename(temporaryPath.c_str(), path.c_str());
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
    // Named after the file it keeps, so that a person who finds it knows what it is.
    const std::string keeps = "-" + path.filename().string().substr(0, 100);
    int keptFd = createOwnFile(folder, kKeptCopyPrefix, 0600, keptPath, keeps);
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

}  // namespace qx::os
