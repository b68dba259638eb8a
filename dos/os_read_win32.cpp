// Reading files on Windows: only files on a disk, never a device, bounded.
#include <windows.h>

#include <algorithm>
#include <string>

#include "dos/dos_errors.h"
#include "dos/os_errors_win32.h"
#include "dos/os_files_win32.h"
#include "dos/os_read.h"
#include "dos/os_read_bounded.h"

namespace qx::os {
namespace {

// Opens path for reading as a stream: a file, a pipe or a device, not a folder.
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

}  // namespace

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

FileFailure readBounded(const std::filesystem::path& path, size_t limit, std::string& bytes,
                        bool& cut, bool stream) {
    bytes.clear();
    cut = false;
    File file;
    if (FileFailure failure = stream ? openStream(path, file) : openRegularFile(path, file))
        return failure;
    char buffer[65536];
    while (bytes.size() <= limit) {
        const DWORD wanted = static_cast<DWORD>(std::min(sizeof buffer, limit + 1 - bytes.size()));
        DWORD got = 0;
        if (!ReadFile(FileAccess::handle(file), buffer, wanted, &got, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE)
                break;
            bytes.clear();
            return {kErrorDiskRead, systemMessage(error)};
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    if (bytes.size() > limit) {
        bytes.resize(limit);
        cut = true;
    }
    return {};
}

}  // namespace qx::os
