// The file services in a browser: the plain operations on the page's memory file system,
// and the calls that hand each change to the game folder's lasting storage.
#include "dos/os_files_web.h"

#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dos/dos_errors.h"
#include "dos/os_errors_posix.h"
#include "dos/os_files.h"
#include "dos/os_files_posix.h"

// The page's game folder (hosts/web/page/qxtools.js): each gives 0 or a DOS error code
// once the storage has taken the change.
// clang-format off
EM_ASYNC_JS(int, qxStoreFile, (const char* path), {
    return await Module.qxFolder.store(UTF8ToString(path));
});
// The await suspends the C++ caller until the page's promise settles, so the code after the call
// can rely on the result.
EM_ASYNC_JS(int, qxForgetFile, (const char* path), {
    return await Module.qxFolder.forget(UTF8ToString(path));
});
// clang-format on

namespace qx::os {
namespace {

// Gives code 0 as the empty FileFailure and every other code with a reason in words. Only
// kErrorDiskWrite is told apart, as full storage; the rest share one sentence.
FileFailure storageFailure(int dosError) {
    if (dosError == 0)
        return {};
    return {dosError, dosError == kErrorDiskWrite ? "the browser's storage is full"
                                                  : "the game folder refused the change"};
}

}  // namespace

FileFailure storeInGameFolder(const std::filesystem::path& path) {
    return storageFailure(qxStoreFile(path.c_str()));
}

FileFailure forgetInGameFolder(const std::filesystem::path& path) {
    return storageFailure(qxForgetFile(path.c_str()));
}

// The result of this close is dropped. A caller that needs it calls close first, which leaves the
// destructor nothing to do.
File::~File() {
    if (isOpen())
        ::close(FileAccess::release(*this));
}

// A name too long, or a file standing where a folder is needed, counts as a path not found. An
// errno outside the list, such as EIO, gives the caller's fallback, so openForReading reports it
// as access denied.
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
            return kErrorAccessDenied;
        case EEXIST:
            return kErrorFileExists;
        case ENOSPC:
        case EFBIG:
            return kErrorDiskWrite;
        default:
            return fallback;
    }
}

int openForReading(const std::filesystem::path& path, File& file, FileKind& kind) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return dosErrorFromErrno(errno, kErrorAccessDenied);
    // The open descriptor is asked, not the path, so the kind belongs to the very file that was
    // opened.
    struct stat status {};
    // Nothing owns fd until adopt below, so this way out has to close it itself.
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

// pread takes its own offset and leaves the position from which read goes on where it was.
int readAt(File& file, int64_t offset, void* buffer, size_t count, size_t& got) {
    ssize_t result = ::pread(FileAccess::fd(file), buffer, count, offset);
    if (result < 0)
        return kErrorDiskRead;
    got = static_cast<size_t>(result);
    return 0;
}

int read(File& file, void* buffer, size_t count, size_t& got) {
    ssize_t result = ::read(FileAccess::fd(file), buffer, count);
    if (result < 0)
        return kErrorDiskRead;
    got = static_cast<size_t>(result);
    return 0;
}

int truncate(File& file, int64_t length, int fallback) {
    if (::ftruncate(FileAccess::fd(file), static_cast<off_t>(length)) != 0)
        return dosErrorFromErrno(errno, fallback);
    return 0;
}

// write may take less than it was given, so the loop sends the rest from done on. A write of
// nothing ends as a failure, since the loop could otherwise run for ever; empty data gives 0
// without a call.
int writeAll(File& file, std::string_view data, int fallback) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t wrote = ::write(FileAccess::fd(file), data.data() + done, data.size() - done);
        if (wrote < 0)
            return dosErrorFromErrno(errno, fallback);
        if (wrote == 0)
            return fallback;
        done += static_cast<size_t>(wrote);
    }
    return 0;
}

int flushToDisk(File& file, int fallback) {
    (void)file;
    (void)fallback;
    // The memory file system has no disk; the saves store what they finish.
    return 0;
}

int close(File& file, int fallback) {
    // release marks the File closed first, so even a failed close is not repeated by the
    // destructor.
    if (::close(FileAccess::release(file)) != 0)
        return dosErrorFromErrno(errno, fallback);
    return 0;
}

int removeFile(const std::filesystem::path& path) {
    struct stat status {};
    // lstat looks at a link itself, and unlink removes just the link: its target stays.
    if (::lstat(path.c_str(), &status) != 0)
        return dosErrorFromErrno(errno, kErrorAccessDenied);
    if (S_ISDIR(status.st_mode))
        return kErrorAccessDenied;
    if (::unlink(path.c_str()) != 0)
        return dosErrorFromErrno(errno, kErrorAccessDenied);
    // The file is already gone from memory here; a code other than 0 means that the lasting
    // storage did not take the removal.
    return forgetInGameFolder(path).dosError;
}

std::filesystem::path pathFromUtf8(std::string_view name) {
    return std::filesystem::path(std::string(name));
}

std::string utf8FromPath(const std::filesystem::path& path) {
    return path.string();
}

void prepareProcess() {}

}  // namespace qx::os
