// Saving files in a browser. The rules are those of every system (os_save.h) as far as the
// page's memory file system has their concepts (it has no links, owners or devices the
// programs could meet); what is finished is stored in the game folder before the call
// returns: a save's whole new file in one step, the level file after each record.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "dos/dos_errors.h"
#include "dos/os_errors_posix.h"
#include "dos/os_files_posix.h"
#include "dos/os_game_folder_web.h"
#include "dos/os_save.h"
#include "dos/save_file_names.h"

namespace qx::os {
namespace {

FileFailure systemFailure(int error, int fallback) {
    return {dosErrorFromErrno(error, fallback), std::strerror(error)};
}

FileFailure lastFailure(int fallback) {
    return systemFailure(errno, fallback);
}

FileFailure refused(std::string_view reason, int dosError = kErrorAccessDenied) {
    return {dosError, std::string(reason)};
}

bool readOnly(const struct stat& status) {
    return (status.st_mode & 0222) == 0;
}

// What the rules refuse at path before anything is written; nothing when it may be.
FileFailure refusedForWriting(const struct stat& status) {
    if (S_ISLNK(status.st_mode))
        return refused(kIsLink);
    if (S_ISDIR(status.st_mode))
        return refused(kIsFolder);
    if (!S_ISREG(status.st_mode))
        return refused(kNotOrdinary);
    if (readOnly(status))
        return refused(kIsReadOnly);
    return {};
}

// A new file of this program in folder, under a save's temporary name, which the page
// never stores; -1 with errno set when none can be made.
int createTemporary(const std::filesystem::path& folder, std::filesystem::path& path) {
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, "%d-%08x", static_cast<int>(::getpid()), ++serial);
        std::filesystem::path candidate = folder / (std::string(kSaveFilePrefix) + suffix);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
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

int writeFully(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0)
            return errno;
        if (wrote == 0)
            return ENOSPC;
        done += static_cast<size_t>(wrote);
    }
    return 0;
}

}  // namespace

struct Save::State {
    std::filesystem::path path;
    std::filesystem::path temporaryPath;
    int temporaryFd = -1;

    ~State() {
        if (temporaryFd >= 0)
            ::close(temporaryFd);
        if (!temporaryPath.empty())
            ::unlink(temporaryPath.c_str());
    }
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
    struct stat old {};
    if (::lstat(path.c_str(), &old) == 0) {
        if (rules.newOnly)
            return refused(std::strerror(EEXIST), kErrorFileExists);
        if (FileFailure failure = refusedForWriting(old))
            return failure;
    } else if (errno != ENOENT) {
        return lastFailure(kErrorAccessDenied);
    }
    auto state = std::make_unique<State>();
    state->path = path;
    const std::filesystem::path folder =
        path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    state->temporaryFd = createTemporary(folder, state->temporaryPath);
    if (state->temporaryFd < 0)
        return lastFailure(kErrorAccessDenied);
    state_ = std::move(state);
    return {};
}

FileFailure Save::write(std::string_view bytes) {
    if (!state_)
        return refused("no save in progress", kErrorFileNotOpenForOutput);
    if (int error = writeFully(state_->temporaryFd, bytes)) {
        state_.reset();
        return systemFailure(error, kErrorDiskWrite);
    }
    return {};
}

FileFailure Save::finish() {
    if (!state_)
        return refused("no save in progress", kErrorFileNotOpenForOutput);
    std::unique_ptr<State> state = std::move(state_);
    const int fd = state->temporaryFd;
    state->temporaryFd = -1;
    if (::close(fd) != 0)
        return lastFailure(kErrorDiskWrite);
    if (::rename(state->temporaryPath.c_str(), state->path.c_str()) != 0)
        return lastFailure(kErrorAccessDenied);
    state->temporaryPath.clear();
    // The game folder takes the whole new file in one step: its old file stays whole
    // until then.
    return storeInGameFolder(state->path);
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
    if (int error = writeFully(STDOUT_FILENO, bytes))
        return systemFailure(error, kErrorDiskWrite);
    return {};
}

bool standardOutputIsTerminal() {
    return false;
}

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
    std::filesystem::path unnamed;
    const int fd = createTemporary(folder, unnamed);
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

// Gives the file create made its name, now that it holds its first record, and stores it.
FileFailure RecordFile::name() {
    struct stat entry {};
    const bool taken = ::lstat(path_.c_str(), &entry) == 0;
    if (taken || ::rename(unnamed_.c_str(), path_.c_str()) != 0) {
        const int error = taken ? EEXIST : errno;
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
    if (FileFailure failure = refusedForWriting(entry))
        return failure;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    if (fd < 0)
        return lastFailure(kErrorAccessDenied);
    FileAccess::adopt(file_, fd);
    path_ = path;
    unnamed_.clear();
    length_ = entry.st_size;
    return {};
}

FileFailure RecordFile::append(std::string_view record) {
    if (!file_.isOpen())
        return refused("not open", kErrorFileNotOpenForOutput);
    if (int error = writeFully(FileAccess::fd(file_), record)) {
        // Nothing of a record that did not fit stays; a file made here that never held a
        // record gets no name.
        if (!unnamed_.empty()) {
            ::close(FileAccess::release(file_));
            ::unlink(unnamed_.c_str());
            unnamed_.clear();
        } else {
            (void)::ftruncate(FileAccess::fd(file_), static_cast<off_t>(length_));
        }
        return systemFailure(error, kErrorDiskWrite);
    }
    if (!unnamed_.empty()) {
        if (FileFailure failure = name())
            return failure;
    }
    // The record is in the game folder before the program goes on, as on a disk.
    if (FileFailure failure = storeInGameFolder(path_)) {
        (void)::ftruncate(FileAccess::fd(file_), static_cast<off_t>(length_));
        if (length_ == 0) {
            // The first record never reached the folder: no file of that name.
            ::close(FileAccess::release(file_));
            ::unlink(path_.c_str());
            (void)forgetInGameFolder(path_);
        }
        return failure;
    }
    length_ += static_cast<int64_t>(record.size());
    return {};
}

FileFailure RecordFile::cutBack(int64_t length) {
    if (!file_.isOpen())
        return refused("not open", kErrorFileNotOpenForOutput);
    if (::ftruncate(FileAccess::fd(file_), static_cast<off_t>(length)) != 0)
        return lastFailure(kErrorDiskWrite);
    length_ = length;
    return storeInGameFolder(path_);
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
