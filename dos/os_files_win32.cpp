// The file services on Windows, through the wide-character Win32 calls. Windows matches
// names without regard to case itself; a handle that turns out to be a device rather than a
// file on a disk is refused with 5.
#include <windows.h>

#include <climits>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "dos/dos_errors.h"
#include "dos/os_errors_win32.h"
#include "dos/os_files.h"
#include "dos/save_file_names.h"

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

// Has to follow the failed call directly, since another Win32 call may overwrite the thread's
// error code.
int lastError(int fallback) {
    return dosErrorFromWin32(GetLastError(), fallback);
}

// A handle opened on a device (a name such as CON or NUL.QX1) rather than a file on a disk.
bool onDisk(HANDLE handle) {
    return GetFileType(handle) == FILE_TYPE_DISK;
}

// Creates a new file for writing; an existing one is refused with 80 and a device with 5.
int createNew(const std::filesystem::path& path, File& file) {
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

// True when the user may open the file at path for writing, as Windows decides it for
// this program: neither read-only nor denied by its permissions nor held by another
// program that lets nobody write it.
bool mayWrite(const std::filesystem::path& path) {
    HANDLE handle = CreateFileW(path.c_str(), FILE_WRITE_DATA, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

// The full path Windows gives for what handle leads to, with links resolved; empty when it
// gives none.
std::wstring resolvedPath(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD length =
            GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
    return {};
}

std::wstring resolvedPath(const std::filesystem::path& path) {
    HANDLE handle = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    std::wstring resolved = resolvedPath(handle);
    CloseHandle(handle);
    return resolved;
}

// True when the entry at path is a link (a symbolic link, a junction, or what Wine shows
// of a POSIX link) rather than a file of its folder: what it leads to is somewhere else.
bool isLink(const std::filesystem::path& path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return true;
    const std::wstring resolved = resolvedPath(path);
    const std::wstring folder = resolvedPath(path.parent_path());
    if (resolved.empty() || folder.empty())
        return true;
    std::wstring expected = folder;
    if (expected.back() != L'\\')
        expected += L'\\';
    expected += path.filename().native();
    return CompareStringOrdinal(resolved.c_str(), static_cast<int>(resolved.size()),
                                expected.c_str(), static_cast<int>(expected.size()),
                                TRUE) != CSTR_EQUAL;
}

// What a name in a folder stands for: nothing, an ordinary file, a folder, or something else.
enum class Entry { Missing, File, Folder, Other };

// What path leads to, through a link when it is one.
Entry entryAt(const std::filesystem::path& path) {
    HANDLE handle = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return Entry::Missing;
    BY_HANDLE_FILE_INFORMATION information{};
    Entry entry = Entry::Other;
    if (onDisk(handle) && GetFileInformationByHandle(handle, &information)) {
        entry =
            (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Entry::Folder : Entry::File;
    }
    CloseHandle(handle);
    return entry;
}

// The prefix of a save's temporary files, as Windows spells names.
const std::wstring kTemporaryPrefix(kSaveFilePrefix.begin(), kSaveFilePrefix.end());

// A console's Ctrl+C, Ctrl+Break or closing waits from the moment a temporary file exists
// until it has taken the old file's place or is removed, so that ending the program never
// leaves one behind: it takes effect right after. One save at a time.
struct SaveInProgress {
    bool active = false;
    std::wstring temporaryPath;
};
SaveInProgress gSave;
std::mutex gSaveLock;

BOOL WINAPI waitForSave(DWORD event) {
    (void)event;
    std::lock_guard<std::mutex> finished(gSaveLock);
    return FALSE;  // on to the next handler, or to Windows' own end of the program
}

void holdBreaks() {
    gSaveLock.lock();
    gSave.active = true;
}

void releaseBreaksNow() {
    gSave.active = false;
    gSave.temporaryPath.clear();
    gSaveLock.unlock();
}

// Once the temporary file of the save in progress is gone, by rename or removal.
void releaseBreaks(const std::filesystem::path& temporaryPath) {
    if (gSave.active && temporaryPath.native() == gSave.temporaryPath)
        releaseBreaksNow();
}

bool processRunning(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr)
        return GetLastError() != ERROR_INVALID_PARAMETER;  // there, but not ours to ask
    DWORD exitCode = 0;
    bool running = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

// Removes the temporary files that saves of processes no longer running left in folder
// (a save ended outright cannot remove its own). Files of running processes, and anything
// that is not an ordinary file, stay.
void removeLeftovers(const std::filesystem::path& folder) {
    const std::wstring pattern = (folder / (kTemporaryPrefix + L"*")).native();
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const DWORD saver = saverOf(std::wstring_view(found.cFileName));
        if (saver == 0 ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
            processRunning(saver)) {
            continue;
        }
        DeleteFileW((folder / found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Creates a new temporary file of this process in folder.
int createTemporary(const std::filesystem::path& folder, File& file, std::filesystem::path& path) {
    static uint64_t serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        const uint64_t random = (static_cast<uint64_t>(now.QuadPart) << 16) ^ ++serial;
        wchar_t suffix[40];
        std::swprintf(suffix, 40, L"%lu-%012llx", GetCurrentProcessId(),
                      static_cast<unsigned long long>(random & 0xFFFFFFFFFFFFull));
        std::filesystem::path candidate = folder / (kTemporaryPrefix + suffix);
        int error = createNew(candidate, file);
        if (error == 0) {
            path = candidate;
            return 0;
        }
        if (error != kErrorFileExists)
            return error;
    }
    return kErrorFileExists;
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
        // A file held by another program, a write-protected disk and a drive that is not ready all
        // read as access denied.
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
    // Stays Other for a device and when the query fails, so only a confirmed disk file is reported
    // as Regular.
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
    // The offset travels as two 32-bit halves: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD done = 0;
    // A larger count is cut to 1 GiB, so got can be below count before the end of the file; a
    // caller that wants it all has to read again.
    const DWORD asked = count < kMaxTransfer ? static_cast<DWORD>(count) : kMaxTransfer;
    if (!ReadFile(FileAccess::handle(file), buffer, asked, &done, &at)) {
        // With an offset given, a read at or past the end fails with this code; it is reported as
        // success with no bytes.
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

int openForAppending(const std::filesystem::path& path, File& file, int64_t& length) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError(kErrorAccessDenied);
    BY_HANDLE_FILE_INFORMATION information{};
    LARGE_INTEGER size{};
    const LARGE_INTEGER zero{};
    if (!onDisk(handle) || !GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) ||
        !GetFileSizeEx(handle, &size) || !SetFilePointerEx(handle, zero, nullptr, FILE_END)) {
        CloseHandle(handle);
        return kErrorAccessDenied;
    }
    length = size.QuadPart;
    FileAccess::adopt(file, handle);
    return 0;
}

int truncate(File& file, int64_t length, int fallback) {
    LARGE_INTEGER at{};
    at.QuadPart = length;
    // SetEndOfFile cuts at the file pointer, so the pointer must be moved first. It stays there,
    // and the next write lands at the new end.
    if (!SetFilePointerEx(FileAccess::handle(file), at, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(FileAccess::handle(file))) {
        return lastError(fallback);
    }
    return 0;
}

int createReplacement(const std::filesystem::path& folder,
                      const std::optional<std::filesystem::path>& existing, File& file,
                      std::filesystem::path& temporaryPath) {
    temporaryPath.clear();
    // What the new file replaces: an ordinary file (found through a link or not) must be
    // one the user may write; a folder is refused; anything else is replaced as if it were
    // not there. ReplaceFileW hands the old file's attributes and permissions on.
    bool replacesFile = false;
    bool replacesLink = false;
    if (existing) {
        const DWORD attributes = GetFileAttributesW(existing->c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return lastError(kErrorAccessDenied);
        replacesLink = isLink(*existing, attributes);
        const Entry target = replacesLink                              ? entryAt(*existing)
                             : (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Entry::Folder
                                                                       : Entry::File;
        if (target == Entry::Folder)
            return kErrorAccessDenied;
        if (target == Entry::File) {
            // DOS's read-only attribute is Windows' own.
            if ((attributes & FILE_ATTRIBUTE_READONLY) || !mayWrite(*existing))
                return kErrorAccessDenied;
            replacesFile = true;
        }
    }

    removeLeftovers(folder);
    // Held from before the temporary file exists, so that no Ctrl+C falls between.
    std::filesystem::path created;
    holdBreaks();
    int error = createTemporary(folder, file, created);
    if (error != 0) {
        releaseBreaksNow();
        // A folder that takes no new file, holding an ordinary file the user may write:
        // DOS would write that file, so it is written in place (the one case where a
        // failed write can leave it cut short).
        if (error == kErrorAccessDenied && replacesFile && !replacesLink) {
            HANDLE inPlace = CreateFileW(existing->c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                         TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (inPlace == INVALID_HANDLE_VALUE)
                return lastError(kErrorAccessDenied);
            FileAccess::adopt(file, inPlace);
            return 0;
        }
        return error;
    }
    gSave.temporaryPath = created.native();
    temporaryPath = created;
    return 0;
}

int writeAll(File& file, std::string_view data, int fallback) {
    size_t done = 0;
    while (done < data.size()) {
        const size_t left = data.size() - done;
        // Data of 2.5 GiB goes out as blocks of 1, 1 and 0.5 GiB, unless a call writes less; done
        // advances by what was written, not by what was asked.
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
    // FlushFileBuffers needs a handle with write access, so a File from openForReading fails here.
    if (!FlushFileBuffers(FileAccess::handle(file)))
        return lastError(fallback);
    return 0;
}

int close(File& file, int fallback) {
    // The File is marked closed before the handle goes, so the destructor cannot close a handle
    // value that Windows may have given out again.
    if (!CloseHandle(FileAccess::release(file)))
        return lastError(fallback);
    return 0;
}

int replaceWith(const std::filesystem::path& temporaryPath, const std::filesystem::path& finalPath,
                const std::filesystem::path& folder) {
    (void)folder;
    // An existing file is replaced in one step that keeps its name as spelt on disk, its
    // attributes and its permissions; a new name, or a link (which is replaced, never
    // followed), is given to the finished file directly.
    const DWORD attributes = GetFileAttributesW(finalPath.c_str());
    bool moved = false;
    DWORD failure = ERROR_SUCCESS;
    if (attributes != INVALID_FILE_ATTRIBUTES && !isLink(finalPath, attributes)) {
        moved = ReplaceFileW(finalPath.c_str(), temporaryPath.c_str(), nullptr,
                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
        failure = moved ? ERROR_SUCCESS : GetLastError();
    }
    if (!moved && (failure == ERROR_SUCCESS || failure == ERROR_FILE_NOT_FOUND)) {
        moved = MoveFileExW(temporaryPath.c_str(), finalPath.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        failure = moved ? ERROR_SUCCESS : GetLastError();
    }
    if (!moved) {
        DeleteFileW(temporaryPath.c_str());
        releaseBreaks(temporaryPath);
        return dosErrorFromWin32(failure, kErrorAccessDenied);
    }
    releaseBreaks(temporaryPath);
    return 0;
}

void removeQuietly(const std::filesystem::path& path) {
    DeleteFileW(path.c_str());
    releaseBreaks(path);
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
    // The conversion takes lengths as int and fails on a length of zero, so both cases give an
    // empty path here.
    if (name.empty() || name.size() > INT_MAX)
        return {};
    const int size = static_cast<int>(name.size());
    // The first call only counts, the second fills. As the size is given, no terminator is
    // counted: the two bytes C3 A9 give length 1.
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
    // The same two passes the other way: the single wide character U+20AC gives length 3. The last
    // two arguments must be null for UTF-8.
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
    // Windows calls the handler on a thread of its own, while the program's other threads go on
    // running.
    SetConsoleCtrlHandler(waitForSave, TRUE);
}

}  // namespace qx::os
