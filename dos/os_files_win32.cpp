// The file services on Windows, through the wide-character Win32 calls. Windows matches
// names without regard to case itself. A new file of a name that Windows takes for a device
// (CON, NUL, AUX.QX, ...) is refused with 5, since it could never be a file there.
#include <windows.h>

#include <atomic>
#include <climits>
#include <string>

#include "dos/dos_errors.h"
#include "dos/os_errors_win32.h"
#include "dos/os_files.h"

namespace qx::os {

struct FileAccess {
    // A closed File holds what INVALID_HANDLE_VALUE is, (HANDLE)-1.
    static_assert(File::kClosed == -1);
    static HANDLE handle(const File& file) { return reinterpret_cast<HANDLE>(file.handle_); }
    static void adopt(File& file, HANDLE handle) {
        file.handle_ = reinterpret_cast<intptr_t>(handle);
    }
    static HANDLE release(File& file) {
        HANDLE handle = reinterpret_cast<HANDLE>(file.handle_);
        file.handle_ = File::kClosed;
        return handle;
    }
};

namespace {

// Not named by MinGW's headers.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

// The largest block one ReadFile or WriteFile call is given.
constexpr DWORD kMaxTransfer = 1u << 30;

// Every handle may be read, written and renamed by others meanwhile, as on POSIX systems:
// the game or a second editor may look at a level while it is being written.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int lastError(int fallback) {
    return dosErrorFromWin32(GetLastError(), fallback);
}

// A handle opened on a device (a name such as CON or NUL.QX1) rather than a file on a disk.
bool onDisk(HANDLE handle) {
    return GetFileType(handle) == FILE_TYPE_DISK;
}

// A name that Windows takes for a device in every folder: CON, PRN, AUX, NUL, COM1 to COM9,
// LPT1 to LPT9, with any extension ("AUX.QX" too).
bool deviceName(const std::filesystem::path& path) {
    std::wstring base = path.filename().native();
    base = base.substr(0, base.find(L'.'));
    for (wchar_t& c : base)
        c = (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL")
        return true;
    return base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) &&
           base[3] >= L'1' && base[3] <= L'9';
}

// Creates a new file for writing; an existing one is refused with 80 and a device with 5.
int createNew(const std::filesystem::path& path, File& file) {
    if (deviceName(path))
        return kErrorAccessDenied;
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError(kErrorAccessDenied);
    if (!onDisk(handle)) {
        CloseHandle(handle);
        return kErrorAccessDenied;
    }
    FileAccess::adopt(file, handle);
    return 0;
}

}  // namespace

File::~File() {
    if (isOpen())
        CloseHandle(FileAccess::release(*this));
}

int dosErrorFromWin32(unsigned long osError, int fallback) {
    switch (osError) {
        case ERROR_FILE_NOT_FOUND:
            return kErrorFileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return kErrorPathNotFound;
        case ERROR_TOO_MANY_OPEN_FILES:
            return kErrorTooManyOpenFiles;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
        case ERROR_NOT_READY:
        case ERROR_PRIVILEGE_NOT_HELD:
        case ERROR_UNABLE_TO_REMOVE_REPLACED:
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
            return kErrorAccessDenied;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return kErrorFileExists;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case kErrorDiskQuotaExceeded:
        case ERROR_FILE_TOO_LARGE:
            return kErrorDiskWrite;
        default:
            return fallback;
    }
}

int openForReading(const std::filesystem::path& path, File& file, FileKind& kind) {
    // Backup semantics let a folder be opened too, so that it is told apart from a file.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError(kErrorAccessDenied);
    kind = FileKind::Other;
    BY_HANDLE_FILE_INFORMATION information{};
    if (onDisk(handle) && GetFileInformationByHandle(handle, &information)) {
        kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Directory
                                                                         : FileKind::Regular;
    }
    FileAccess::adopt(file, handle);
    return 0;
}

int fileSize(File& file, int64_t& size) {
    LARGE_INTEGER value{};
    if (!GetFileSizeEx(FileAccess::handle(file), &value))
        return kErrorDiskRead;
    size = value.QuadPart;
    return 0;
}

int readAt(File& file, int64_t offset, void* buffer, size_t count, size_t& got) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD done = 0;
    const DWORD asked = count < kMaxTransfer ? static_cast<DWORD>(count) : kMaxTransfer;
    if (!ReadFile(FileAccess::handle(file), buffer, asked, &done, &at)) {
        if (GetLastError() != ERROR_HANDLE_EOF)
            return kErrorDiskRead;
        done = 0;
    }
    got = done;
    return 0;
}

int read(File& file, void* buffer, size_t count, size_t& got) {
    DWORD done = 0;
    const DWORD asked = count < kMaxTransfer ? static_cast<DWORD>(count) : kMaxTransfer;
    if (!ReadFile(FileAccess::handle(file), buffer, asked, &done, nullptr)) {
        if (GetLastError() != ERROR_HANDLE_EOF)
            return kErrorDiskRead;
        done = 0;
    }
    got = done;
    return 0;
}

int createExclusive(const std::filesystem::path& path, File& file) {
    return createNew(path, file);
}

int createReplacement(const std::filesystem::path& folder,
                      const std::optional<std::filesystem::path>& existing, File& file,
                      std::filesystem::path& temporaryPath) {
    if (existing) {
        DWORD attributes = GetFileAttributesW(existing->c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return lastError(kErrorAccessDenied);
        // DOS's read-only attribute is Windows' own.
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
            return kErrorAccessDenied;
    }
    // A name no other save picks at the same moment: this process's number and a counter,
    // and a fresh try whenever the name is taken.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::wstring name = L".qxtools-save-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(counter++);
        std::filesystem::path candidate = folder / name;
        int error = createNew(candidate, file);
        if (error == 0) {
            temporaryPath = candidate;
            return 0;
        }
        if (error != kErrorFileExists)
            return error;
    }
    return kErrorAccessDenied;
}

int writeAll(File& file, std::string_view data, int fallback) {
    size_t done = 0;
    while (done < data.size()) {
        const size_t left = data.size() - done;
        const DWORD asked = left < kMaxTransfer ? static_cast<DWORD>(left) : kMaxTransfer;
        DWORD wrote = 0;
        if (!WriteFile(FileAccess::handle(file), data.data() + done, asked, &wrote, nullptr))
            return lastError(fallback);
        if (wrote == 0)
            return fallback;
        done += wrote;
    }
    return 0;
}

int flushToDisk(File& file, int fallback) {
    if (!FlushFileBuffers(FileAccess::handle(file)))
        return lastError(fallback);
    return 0;
}

int close(File& file, int fallback) {
    if (!CloseHandle(FileAccess::release(file)))
        return lastError(fallback);
    return 0;
}

int replaceWith(const std::filesystem::path& temporaryPath, const std::filesystem::path& finalPath,
                const std::filesystem::path& folder) {
    (void)folder;
    // An existing file is replaced in one step that keeps its name as spelt on disk, its
    // attributes and its permissions; a new name is given to the finished file directly.
    if (GetFileAttributesW(finalPath.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (ReplaceFileW(finalPath.c_str(), temporaryPath.c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            return 0;
        }
        if (GetLastError() != ERROR_FILE_NOT_FOUND)
            return lastError(kErrorAccessDenied);
    }
    if (!MoveFileExW(temporaryPath.c_str(), finalPath.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return lastError(kErrorAccessDenied);
    }
    return 0;
}

void removeQuietly(const std::filesystem::path& path) {
    DeleteFileW(path.c_str());
}

int removeFile(const std::filesystem::path& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastError(kErrorAccessDenied);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return kErrorAccessDenied;
    if (!DeleteFileW(path.c_str()))
        return lastError(kErrorAccessDenied);
    return 0;
}

std::filesystem::path pathFromUtf8(std::string_view name) {
    if (name.empty() || name.size() > INT_MAX)
        return {};
    const int size = static_cast<int>(name.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, name.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name.data(), size, wide.data(), length);
    return std::filesystem::path(std::move(wide));
}

std::string utf8FromPath(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty() || wide.size() > INT_MAX)
        return {};
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

void prepareProcess() {
    // A drive that is not ready (an empty card reader) fails as DOS's "access denied" instead
    // of stopping the program with a system dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

}  // namespace qx::os
