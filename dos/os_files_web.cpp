// The file services in a browser. The program's folder is a folder of the page's memory file
// system that the page fills from the game folder before the program starts (a folder the
// user picked, or the browser's own storage). Every change the program makes reaches that
// lasting storage before the call returns: a new file, every write to it, a finished
// replacement, a removed file. A PC's disk keeps what the program handed to the system when
// the browser tab closes; the page's memory does not, so what a PC leaves to the system's
// cache is stored at once here. Temporary files of a save stay in memory; only the finished
// file is stored.
#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <system_error>

#include "dos/dos_errors.h"
#include "dos/os_errors_posix.h"
#include "dos/os_files.h"
#include "dos/save_file_names.h"

// The page's game folder: store gives 0 or a DOS error code. Both wait until the storage
// has taken the change.
EM_ASYNC_JS(int, qxStoreFile, (const char* path),
            { return await Module.qxFolder.store(UTF8ToString(path)); });
EM_ASYNC_JS(int, qxForgetFile, (const char* path),
            { return await Module.qxFolder.forget(UTF8ToString(path)); });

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

// The path each file open for writing was opened by, so that a flush knows what to store.
std::map<int, std::string> gWritePaths;

bool isTemporary(const std::filesystem::path& path) {
    return saverOf(std::string_view(path.filename().native())) != 0;
}

int adoptForWriting(File& file, int fd, const std::filesystem::path& path) {
    FileAccess::adopt(file, fd);
    gWritePaths[fd] = path.native();
    return 0;
}

// Stores the file open as fd in the lasting folder, unless it is a save's temporary file.
int store(int fd, int fallback) {
    auto entry = gWritePaths.find(fd);
    if (entry == gWritePaths.end() || isTemporary(entry->second))
        return 0;
    int error = qxStoreFile(entry->second.c_str());
    return error == 0 ? 0 : (error > 0 ? error : fallback);
}

bool readOnly(const struct stat& status) {
    return (status.st_mode & 0222) == 0;
}

}  // namespace

File::~File() {
    if (isOpen()) {
        int fd = FileAccess::release(*this);
        gWritePaths.erase(fd);
        ::close(fd);
    }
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
    int fd = ::open(path.c_str(), O_RDONLY);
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

int createExclusive(const std::filesystem::path& path, File& file) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0)
        return dosErrorFromErrno(errno, kErrorAccessDenied);
    adoptForWriting(file, fd, path);
    return store(fd, kErrorAccessDenied);
}

int openForAppending(const std::filesystem::path& path, File& file, int64_t& length) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    if (fd < 0)
        return dosErrorFromErrno(errno, kErrorAccessDenied);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || readOnly(status)) {
        ::close(fd);
        return kErrorAccessDenied;
    }
    length = status.st_size;
    return adoptForWriting(file, fd, path);
}

int truncate(File& file, int64_t length, int fallback) {
    if (::ftruncate(FileAccess::fd(file), static_cast<off_t>(length)) != 0)
        return dosErrorFromErrno(errno, fallback);
    return store(FileAccess::fd(file), fallback);
}

int createReplacement(const std::filesystem::path& folder,
                      const std::optional<std::filesystem::path>& existing, File& file,
                      std::filesystem::path& temporaryPath) {
    temporaryPath.clear();
    if (existing) {
        struct stat status {};
        if (::stat(existing->c_str(), &status) != 0)
            return dosErrorFromErrno(errno, kErrorAccessDenied);
        if (S_ISDIR(status.st_mode) || (S_ISREG(status.st_mode) && readOnly(status)))
            return kErrorAccessDenied;
    }
    static uint64_t serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, "%d-%012llx", static_cast<int>(::getpid()),
                      static_cast<unsigned long long>(++serial));
        std::filesystem::path candidate = folder / (std::string(kSaveFilePrefix) + suffix);
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            temporaryPath = candidate;
            return adoptForWriting(file, fd, candidate);
        }
        if (errno != EEXIST)
            return dosErrorFromErrno(errno, kErrorAccessDenied);
    }
    return kErrorAccessDenied;
}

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
    return store(FileAccess::fd(file), fallback);
}

int flushToDisk(File& file, int fallback) {
    // Every write was stored as it was made.
    (void)file;
    (void)fallback;
    return 0;
}

int close(File& file, int fallback) {
    int fd = FileAccess::release(file);
    gWritePaths.erase(fd);
    if (::close(fd) != 0)
        return dosErrorFromErrno(errno, fallback);
    return 0;
}

int replaceWith(const std::filesystem::path& temporaryPath, const std::filesystem::path& finalPath,
                const std::filesystem::path& folder) {
    (void)folder;
    if (::rename(temporaryPath.c_str(), finalPath.c_str()) != 0) {
        int renameError = errno;
        ::unlink(temporaryPath.c_str());
        return dosErrorFromErrno(renameError, kErrorAccessDenied);
    }
    // The storage takes the whole new file in one step: the old one stays whole until then.
    return qxStoreFile(finalPath.c_str());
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
    return qxForgetFile(path.c_str());
}

std::filesystem::path pathFromUtf8(std::string_view name) {
    return std::filesystem::path(std::string(name));
}

std::string utf8FromPath(const std::filesystem::path& path) {
    return path.string();
}

void prepareProcess() {}

}  // namespace qx::os
