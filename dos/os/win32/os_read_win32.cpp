// Reading files on Windows: only files on a disk, never a device, bounded.
#include <windows.h>

#include <string>

#include "dos/dos_errors.h"
#include "dos/os/os_read.h"
#include "dos/os/os_read_bounded.h"
#include "dos/os/win32/os_errors_win32.h"
#include "dos/os/win32/os_files_win32.h"

namespace qx::os {

// A file, a pipe or a device, not a folder.
FileFailure openStream(const std::filesystem::path& path, File& file) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return {dosErrorFromWin32(error, kErrorAccessDenied), systemMessage(error)};
    }
    FileAccess::adopt(file, handle);
    return {};
}

FileFailure openRegularFile(const std::filesystem::path& path, File& file) {
    // Backup semantics let a folder be opened too, so that it is told apart from a file; a
    // device or pipe is told by its type before anything is read.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return {dosErrorFromWin32(error, kErrorAccessDenied), systemMessage(error)};
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!onDisk(handle) || !GetFileInformationByHandle(handle, &information)) {
        CloseHandle(handle);
        return {kErrorAccessDenied, std::string(kNotOrdinary)};
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        CloseHandle(handle);
        return {kErrorAccessDenied, std::string(kIsFolder)};
    }
    FileAccess::adopt(file, handle);
    return {};
}

int64_t sizeHint(File& file) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(FileAccess::handle(file), &size) ? size.QuadPart : 0;
}

FileFailure readSome(File& file, char* buffer, size_t count, size_t& got) {
    DWORD n = 0;
    got = 0;
    if (!ReadFile(FileAccess::handle(file), buffer, static_cast<DWORD>(count), &n, nullptr)) {
        const DWORD error = GetLastError();
        // The end of a file, or of a pipe whose writer has gone.
        if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE)
            return {};
        return {kErrorDiskRead, systemMessage(error)};
    }
    got = n;
    return {};
}

}  // namespace qx::os
