// The file services on Windows, through the wide-character Win32 calls. Windows matches
// names without regard to case itself; a handle that turns out to be a device rather than a
// file on a disk is refused with 5.
#include "dos/os/win32/os_files_win32.h"

#include <windows.h>

#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

#include "dos/dos_errors.h"
#include "dos/os/os_files.h"
#include "dos/os/win32/os_errors_win32.h"

namespace qx::os {

// Call it straight after the call that failed: the thread's last error is overwritten by later
// Win32 calls, even by a CloseHandle while cleaning up.
int lastError(int fallback) {
    return dosErrorFromWin32(GetLastError(), fallback);
}

bool onDisk(HANDLE handle) {
    return GetFileType(handle) == FILE_TYPE_DISK;
}

std::string systemMessage(unsigned long error) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and writes its address through the cast
    // pointer, so it has to go back with LocalFree. IGNORE_INSERTS leaves marks such as %1 as they
    // are, since no arguments are passed for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    if (text != nullptr)
        LocalFree(text);
    // System messages end in a full stop and a line break, which would split a sentence built
    // around them: "Access is denied." and its CR LF become "Access is denied".
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.'))
        wide.pop_back();
    if (wide.empty())
        return "system error " + std::to_string(error);
    return utf8FromPath(std::filesystem::path(wide));
}

// A failure to close is lost here; a writer that must know about it calls close first, which
// leaves the File closed so that nothing is closed twice.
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
        // The three codes ReplaceFileW has of its own for a replacement that did not go through.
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

// A folder or a device opens with success too: the caller has to look at kind before reading. On
// failure, file and kind are left untouched.
int openForReading(const std::filesystem::path& path, File& file, FileKind& kind) {
    // Backup semantics let a folder be opened too, so that it is told apart from a file.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError(kErrorAccessDenied);
    // Stays Other for a device, and for a disk handle whose attributes cannot be read.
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

std::string lastFailureReason() {
    return systemMessage(GetLastError());
}

int readAt(File& file, int64_t offset, void* buffer, size_t count, size_t& got) {
    // The offset travels in the OVERLAPPED as two halves: 0x100000005 gives Offset 5 and
    // OffsetHigh 1. The handle was not opened for overlapped use, so the call still waits for the
    // data.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD done = 0;
    // A count above 1 GiB is cut to that, so got may be less than count before the end of the
    // file.
    const DWORD asked = count < kMaxTransfer ? static_cast<DWORD>(count) : kMaxTransfer;
    if (!ReadFile(FileAccess::handle(file), buffer, asked, &done, &at)) {
        // A read with an offset at or past the end fails with this error instead of giving 0
        // bytes; it is turned into success with got 0.
        if (GetLastError() != ERROR_HANDLE_EOF)
            return kErrorDiskRead;
        done = 0;
    }
    got = done;
    return 0;
}

// Reads from the handle's own position and moves it on, unlike readAt, which is told where to
// read.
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

// SetEndOfFile cuts at the handle's position, so the position is moved first and stays at length
// afterwards: the next writeAll goes on from there.
int truncate(File& file, int64_t length, int fallback) {
    LARGE_INTEGER at{};
    at.QuadPart = length;
    if (!SetFilePointerEx(FileAccess::handle(file), at, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(FileAccess::handle(file))) {
        return lastError(fallback);
    }
    return 0;
}

// Writes at the handle's position in blocks of at most kMaxTransfer: 2.5 GiB takes calls of 1, 1
// and 0.5 GiB. After a failure, the part already written stays in the file.
int writeAll(File& file, std::string_view data, int fallback) {
    size_t done = 0;
    while (done < data.size()) {
        const size_t left = data.size() - done;
        const DWORD asked = left < kMaxTransfer ? static_cast<DWORD>(left) : kMaxTransfer;
        DWORD wrote = 0;
        if (!WriteFile(FileAccess::handle(file), data.data() + done, asked, &wrote, nullptr))
            return lastError(fallback);
        // A call that succeeds without writing anything would keep this loop going forever. It
        // sets no error to translate, hence the plain fallback.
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
    // The File is marked closed before the result is known, so its destructor does not try the
    // handle again after a failure.
    if (!CloseHandle(FileAccess::release(file)))
        return lastError(fallback);
    return 0;
}

int removeFile(const std::filesystem::path& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastError(kErrorAccessDenied);
    // Folders are refused with 5 here; a read-only file is refused by DeleteFileW itself, which
    // comes out as 5 too.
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
    // The first call only measures, the second fills. The size is passed explicitly, so no closing
    // zero is counted: the two bytes C3 A9 give length 1. Flags of 0 let malformed UTF-8 through
    // with replacement characters.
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
    // The system runs the handler on a thread of its own, so it can wait there while the main
    // thread finishes a save.
    SetConsoleCtrlHandler(waitForSave, TRUE);
}

}  // namespace qx::os
